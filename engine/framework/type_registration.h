// Registration entries: the one way a type info reaches the engine. Each entry owns its type info as a
// function-local static (built on the first call, alive until the process ends) and registers it under the
// constant hash of its type path; an ordered list of steps runs entries and stops at the first refusal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/framework/engine.h"
#include "engine/framework/type_info.h"

namespace wexo {

// The descriptor a user-data entry builds its type from; the creator keeps ownership of all three.
using S_USER_DATA_TYPE = S_USER_DATA_TYPE_INFO_RECORD;

// Plain form: the type info's default construction.
template <std::uint32_t Hash, class Info> ResultWord RegisterPlainType(CEngine* engine) {
    static Info info;
    return engine->RegisterTypeInfo(Hash, &info);
}

// Named form: the static keeps the texts of the first call (a null description becomes the empty text);
// later calls register the same static and ignore their texts.
template <std::uint32_t Hash, class Info>
ResultWord RegisterNamedType(CEngine* engine, const char* name, const char* description) {
    static Info info(name, description != nullptr ? description : "");
    return engine->RegisterTypeInfo(Hash, &info);
}

// Valued form: the static is built from the value read through the reference on the first call.
template <std::uint32_t Hash, class Info, class Value>
ResultWord RegisterValuedType(CEngine* engine, const Value& value) {
    static Info info(value);
    return engine->RegisterTypeInfo(Hash, &info);
}

// User-data form.
template <std::uint32_t Hash, class Info>
ResultWord RegisterUserDataType(CEngine* engine, const S_USER_DATA_TYPE& type) {
    static Info info(type);
    return engine->RegisterTypeInfo(Hash, &info);
}

// A category: a null type below its path parent (a second parent where the category also belongs to
// another group).
template <std::uint32_t Hash, std::uint32_t Parent, std::uint32_t SecondParent = 0>
ResultWord RegisterCategory(CEngine* engine, const char* name, const char* description) {
    return RegisterNamedType<Hash, CNullTypeInfo<Hash, Parent, SecondParent>>(engine, name, description);
}

// One step of an ordered registration list: a named entry with its texts, or a plain entry (name null).
struct S_TYPE_REGISTRATION_STEP {
    ResultWord (*m_named)(CEngine*, const char*, const char*);
    ResultWord (*m_plain)(CEngine*);
    const char* m_name;
};

constexpr S_TYPE_REGISTRATION_STEP NamedStep(ResultWord (*entry)(CEngine*, const char*, const char*),
                                             const char* name) {
    return S_TYPE_REGISTRATION_STEP{entry, nullptr, name};
}
constexpr S_TYPE_REGISTRATION_STEP PlainStep(ResultWord (*entry)(CEngine*)) {
    return S_TYPE_REGISTRATION_STEP{nullptr, entry, nullptr};
}

// Runs the steps in order, named entries with their name and the empty description; stops at the first
// refused registration. Answers how many steps were accepted (== count on success).
std::size_t RunTypeRegistrationSteps(CEngine* engine, const S_TYPE_REGISTRATION_STEP* steps,
                                     std::size_t count);

template <std::size_t N>
bool RunTypeRegistrationSteps(CEngine* engine, const S_TYPE_REGISTRATION_STEP (&steps)[N]) {
    return RunTypeRegistrationSteps(engine, steps, N) == N;
}

} // namespace wexo
