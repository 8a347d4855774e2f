// The name, signature text and name hash that declare a host function or a script function to call.
#pragma once

#include "engine/script/vm/name_hash.h"

#include <cstdint>

namespace wexo {

struct S_HOST_FUNCTION_SIGNATURE {
    const char* m_name;
    const char* m_signature;
    uint32_t m_nameHash;
};

inline void MakeHostFunctionSignature(S_HOST_FUNCTION_SIGNATURE* out, const char* name,
                                      const char* signature) {
    out->m_name = name;
    out->m_signature = signature;
    out->m_nameHash = zop::HashName(name);
}

inline S_HOST_FUNCTION_SIGNATURE MakeHostFunctionSignature(const char* name, const char* signature) {
    S_HOST_FUNCTION_SIGNATURE record;
    MakeHostFunctionSignature(&record, name, signature);
    return record;
}

} // namespace wexo
