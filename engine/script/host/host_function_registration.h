// How a set of host functions announces itself to the framework: one static type info per function,
// registered under the name hash of its type path. Every host-function list builds its entries here, and a
// whole list is one step of an ordered registration list.
#pragma once

#include "engine/core/hash.h"
#include "engine/framework/result.h"
#include "engine/script/host/host_function_type_info.h"

#include <cstddef>
#include <string_view>

namespace wexo {

class CEngine;

// One entry of a registration list: the hash to register the type info under, and the type info.
struct S_HOST_FUNCTION_ENTRY {
    uint32_t m_typeHash;
    ITypeInfo* m_typeInfo;
};

// A host function's type path is the host-function category's path, "::" and the function's full name.
inline constexpr char kHostFunctionTypePathPrefix[] = "TypeInfo::Object::Script::HostFunction::";

// The framework's name hash (the one every type path is registered by, not the script symbol hash) of
// the type path of a full name such as "wexo::math::AbsF". Evaluated when the program is built.
template <std::size_t N> constexpr uint32_t HostFunctionTypeHash(const char (&fullName)[N]) {
    constexpr std::size_t kPrefixLength = sizeof(kHostFunctionTypePathPrefix) - 1;
    char path[kPrefixLength + N] = {};
    for (std::size_t i = 0; i < kPrefixLength; ++i) {
        path[i] = kHostFunctionTypePathPrefix[i];
    }
    for (std::size_t i = 0; i + 1 < N; ++i) {
        path[kPrefixLength + i] = fullName[i];
    }
    return qhgl::ComputeNameHash(std::string_view(path, kPrefixLength + N - 1));
}

static_assert(HostFunctionTypeHash("wexo::math::AbsF") == 0x81333C33u);
static_assert(HostFunctionTypeHash("wexo::math::AbsF") ==
              TypeHash("TypeInfo::Object::Script::HostFunction::wexo::math::AbsF"));

namespace internal {

// The entry of one function: its type info is a function-local static, built on the first call and
// alive until the process ends; the engine's type table only refers to it.
template <uint32_t NameHash>
S_HOST_FUNCTION_ENTRY MakeHostFunctionEntry(const char* fullName, const char* signature,
                                            zop::HostFunction body) {
    static CScriptHostFunctionNullTypeInfo<NameHash> info(MakeHostFunctionSignature(fullName, signature),
                                                          body, "");
    return S_HOST_FUNCTION_ENTRY{NameHash, &info};
}

} // namespace internal

// A list's entries and their number, for the list functions:
//     static const S_HOST_FUNCTION_ENTRY kEntries[] = {...};
//     return HostFunctionList(kEntries, count);
template <std::size_t N>
const S_HOST_FUNCTION_ENTRY* HostFunctionList(const S_HOST_FUNCTION_ENTRY (&entries)[N], std::size_t* count) {
    *count = N;
    return entries;
}

// Registers the entries in list order; stops at the first refusal and answers it (success otherwise).
ResultWord RegisterHostFunctionEntries(CEngine* engine, const S_HOST_FUNCTION_ENTRY* entries,
                                       std::size_t count);

// The plain registration entry of a whole list, for an ordered list of steps:
//     PlainStep(&RegisterHostFunctionList<&GetMathHostFunctions>)
template <const S_HOST_FUNCTION_ENTRY* (*List)(std::size_t*)>
ResultWord RegisterHostFunctionList(CEngine* engine) {
    std::size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = List(&count);
    return RegisterHostFunctionEntries(engine, entries, count);
}

// The entry of the host function wexo::Space::Function with its signature text, for a list such as
//     static const S_HOST_FUNCTION_ENTRY kEntries[] = {QH_HOST_FUNCTION_ENTRY(math, AbsF, "d_d"), ...};
#define QH_HOST_FUNCTION_ENTRY(Space, Function, Signature)                                                   \
    ::wexo::internal::MakeHostFunctionEntry<::wexo::HostFunctionTypeHash("wexo::" #Space "::" #Function)>(   \
        "wexo::" #Space "::" #Function, Signature, &::wexo::Space::Function)

} // namespace wexo
