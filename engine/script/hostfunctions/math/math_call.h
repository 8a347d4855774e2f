// The call of a maths host function: the host-call argument reader with the array cursor of slot 0's
// element count and result arrays; and the array compositions that scripts pass by reference.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/script/host/host_call_arguments.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/cell.h"

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo::math {

// One host call of a maths function: the host-call argument reader (silent: a failed array resolution
// fails the call without a script error) with the array cursor of slot 0's element count and result
// arrays. A body makes one on its stack, calls Fetch, reads its scalars and arrays, and answers Failed()
// when Fetch or any array resolution failed.
class CMathCall : public CHostCallArguments {
public:
    explicit CMathCall(zop::CHostCallContext* context) : CHostCallArguments(context) {}

    // Fetches every argument and begins the array cursor on the slots (element count = integer of
    // slot 0).
    bool Fetch();
    // Fetch for bodies that push one result per element: the loop count, or -1 when the fetch fails or
    // the count is more results than the machine's stack takes.
    int64_t FetchPerElementLoop();
    // Integer of slot 0 (0 when it is no integer).
    int32_t Count() const { return m_cursor.m_elementCount; }
    // The count clamped at 0, for loops.
    int64_t Loop() const { return m_cursor.m_elementCount > 0 ? m_cursor.m_elementCount : 0; }

    // New result arrays of n elements; the array offset (0 when the arena is full) is pushed as an
    // integer result. Null when no array was made.
    qhgl::S_VECTOR4* PushNewVectors(int64_t n);
    float* PushNewDecimals(int64_t n);
    qhgl::S_MATRIX* PushNewMatrices(int64_t n);

    bool PushInteger(int32_t value) const;
    bool PushDecimal(float value) const;
    bool PushBoolean(bool value) const;

private:
    void* PushNew(uint32_t kind, int64_t elements);

    S_ARRAY_CURSOR m_cursor{};
};

// A composition IntegerArray, BooleanArray or DecimalArray as the host reads it: member 0 the count,
// member 1 the array.
struct S_ARRAY_COMPOSITION {
    int32_t m_count = 0;
    zop::S_HANDLE m_array;
};
// False when the handle names no structure with an integer member 0 and an array member 1.
bool ReadArrayComposition(const zop::S_HANDLE& reference, S_ARRAY_COMPOSITION* out);
// Element i of the composition's array; false outside the array or for another element type.
bool ReadIntegerElement(const S_ARRAY_COMPOSITION& array, int32_t i, int32_t* out);
bool ReadBooleanElement(const S_ARRAY_COMPOSITION& array, int32_t i, bool* out);
bool ReadDecimalElement(const S_ARRAY_COMPOSITION& array, int32_t i, float* out);
bool WriteIntegerElement(const S_ARRAY_COMPOSITION& array, int32_t i, int32_t value);
bool WriteBooleanElement(const S_ARRAY_COMPOSITION& array, int32_t i, bool value);
bool WriteDecimalElement(const S_ARRAY_COMPOSITION& array, int32_t i, float value);

// The top-level members of the structure behind a handle, as handles; false when it is no structure
// or has more than capacity members.
bool ListMembers(const zop::S_HANDLE& structure, zop::S_HANDLE* out, uint16_t capacity, uint16_t* count);

} // namespace wexo::math
