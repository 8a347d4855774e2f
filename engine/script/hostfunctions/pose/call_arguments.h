// Argument access shared by the rig and pose host functions: the arguments fetched into the call
// record's slot buffer, (array offset, start) pairs resolved with bounds checks, and script errors.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/script/vm/cell.h"

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo {
struct S_SCRIPT_ARRAY;
struct S_SCRIPT_CALL_ARENA;
} // namespace wexo

namespace wexo::pose::detail {

class CCallArguments {
public:
    CCallArguments(zop::CHostCallContext* context, const char* functionName)
        : m_context(context), m_name(functionName) {}

    // Fetches every argument of the call into the call record's slot buffer. On failure (no call record,
    // more arguments than the buffer holds, an argument that does not convert) the arguments are removed,
    // a script error is raised and false is returned; the body then returns Failed().
    bool Fetch();

    uint16_t Count() const { return m_count; }
    bool Has(int k) const { return k >= 0 && k < m_count; }
    // Slot readers: the fallback when the slot is missing or holds another kind of value.
    int32_t Integer(int k, int32_t fallback = 0) const;
    float Decimal(int k, float fallback = 0.0f) const;
    bool Boolean(int k, bool fallback = false) const;
    const zop::S_VALUE* Slot(int k) const { return Has(k) ? &m_slots[k] : nullptr; }

    // The pair at slots k (array offset) and k + 1 (start, in elements of `unitBytes`): the address of the
    // start element when every element start + i * stride, i = 0 .. count - 1, lies inside the array;
    // null otherwise (and a script error is raised). A count of 0 or less touches nothing and resolves the
    // pair without checks on its elements.
    void* Pair(int k, uint32_t unitBytes, int64_t count, int64_t stride = 1);
    qhgl::S_VECTOR4* Vectors(int k, int64_t count, int64_t stride = 1) {
        return static_cast<qhgl::S_VECTOR4*>(Pair(k, 16, count, stride));
    }
    float* Decimals(int k, int64_t count, int64_t stride = 1) {
        return static_cast<float*>(Pair(k, 4, count, stride));
    }
    // count matrices of four vector elements each, from the start element on.
    qhgl::S_MATRIX* Matrices(int k, int64_t count) {
        return static_cast<qhgl::S_MATRIX*>(Pair(k, 16, count > 0 ? 4 * count : 0));
    }

    // Raises a script error naming the function and the reason; returns the failed-call result.
    uint16_t Fail(const char* reason);
    static constexpr uint16_t Failed() { return zop::kHostCallFailed; }

    zop::CHostCallContext* Context() const { return m_context; }
    S_SCRIPT_CALL_ARENA* Arena() const { return m_arena; }
    const char* Name() const { return m_name; }

private:
    zop::CHostCallContext* m_context;
    const char* m_name;
    S_SCRIPT_CALL_ARENA* m_arena = nullptr;
    zop::S_VALUE* m_slots = nullptr;
    uint16_t m_count = 0;
    bool m_failed = false;
};

// The descriptor an array offset names, when it is one the arena made (on the arena's array list).
const S_SCRIPT_ARRAY* ResolveListedArray(const S_SCRIPT_CALL_ARENA* arena, int32_t offset);

// Array results and scratch tables made in the call arena.
// A new vector array of n elements (element kind 3): its offset, or 0 when it does not fit; *data gets its
// elements (null for 0).
uint32_t NewVectorArray(S_SCRIPT_CALL_ARENA* arena, int32_t n, qhgl::S_VECTOR4** data);

} // namespace wexo::pose::detail
