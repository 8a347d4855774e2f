// The maths host functions of scripts (namespace wexo::math) and the type infos that announce them to
// the framework. Every body has the host-function shape: it takes the call context and answers the
// number of values it pushed, or 0xFFFF when the call fails.
#pragma once

#include "engine/script/vm/cell.h"

#include <cstddef>
#include <cstdint>

namespace wexo {
class ITypeInfo;
}

namespace wexo::math {

// The name hash of a text, usable in constant expressions (same formula as the script symbol hash).
constexpr uint32_t ScriptNameHashContinue(uint32_t hash, const char* text) {
    for (; *text != '\0'; ++text) {
        const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
        hash ^= value + 0x9E3779B9u + (hash << 6) + (hash >> 2);
    }
    return hash;
}
// A host function is registered under the name hash of its type path: the category path, "::" and
// the function's full name.
constexpr uint32_t HostFunctionTypeHash(const char* fullName) {
    return ScriptNameHashContinue(ScriptNameHashContinue(0, "TypeInfo::Object::Script::HostFunction::"), fullName);
}

struct S_HOST_FUNCTION_ENTRY {
    uint32_t m_typeHash;
    ITypeInfo* m_typeInfo;
};

// Every maths host function's type info with its registration hash, in registration order. The type
// infos are built on the first call and live until the process ends.
const S_HOST_FUNCTION_ENTRY* GetMathHostFunctions(size_t* count);

#define QH_MATH_HOST_FUNCTION(Name) uint16_t Name(zop::CHostCallContext* context);

// Curves.
QH_MATH_HOST_FUNCTION(FloatFCurve)
QH_MATH_HOST_FUNCTION(FloatFCurveArray)

#undef QH_MATH_HOST_FUNCTION

} // namespace wexo::math
