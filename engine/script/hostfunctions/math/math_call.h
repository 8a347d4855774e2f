// Argument access shared by the maths host functions: fetching into the call record's slot buffer,
// typed slot reads, bounds-checked array arguments (vector, decimal and matrix elements with strides),
// result arrays, and the array compositions that scripts pass by reference.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/cell.h"

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo::math {

// Bytes of one element of each array argument kind.
inline constexpr int64_t kDecimalBytes = 4;
inline constexpr int64_t kVectorBytes = 16;
inline constexpr int64_t kMatrixBytes = 64;

// One host call of a maths function. A body makes one on its stack, calls Fetch, reads its scalars
// and arrays, and answers Fail() when Fetch or any array resolution failed: a bad offset, a start
// before the array or an element the loop would reach outside the array never touches memory.
class CMathCall {
public:
    explicit CMathCall(zop::CHostCallContext* context);
    CMathCall(const CMathCall&) = delete;
    CMathCall& operator=(const CMathCall&) = delete;

    // Fetches every argument into the call record's slot buffer and begins the array cursor on it
    // (element count = integer of slot 0). False when there is no call record, the call passes more
    // arguments than the buffer holds, or the fetch fails.
    bool Fetch();
    // Fetch for bodies that push one result per element: the loop count, or -1 when the fetch fails or
    // the count is more results than the machine's stack takes.
    int64_t FetchPerElementLoop();
    // False once Fetch or an array resolution failed.
    bool Ok() const { return m_ok; }
    static uint16_t Fail() { return zop::kHostCallFailed; }
    // Reports a script error at the machine's source position (status 3) and answers 0, the count of a
    // body that has pushed nothing: the call stays balanced and the machine stops at its next check.
    uint16_t RaiseError(const char* message) const;

    zop::CHostCallContext* Context() const { return m_context; }
    S_SCRIPT_CALL_ARENA* Arena() const { return m_arena; }
    uint16_t ArgumentCount() const { return m_argumentCount; }
    // Integer of slot 0 (0 when it is no integer).
    int32_t Count() const { return m_cursor.m_elementCount; }
    // The count clamped at 0, for loops.
    int64_t Loop() const { return m_cursor.m_elementCount > 0 ? m_cursor.m_elementCount : 0; }

    // Slot k; a position at or beyond the argument count reads as a value of no type.
    const zop::S_VALUE& Slot(int k) const;
    // Readers keep the default when the slot holds another type (or does not exist).
    int32_t Integer(int k, int32_t fallback = 0) const;
    float Decimal(int k, float fallback = 0.0f) const;
    bool Boolean(int k, bool fallback = false) const;
    // An integer converted to a decimal, or a decimal; the fallback for any other type.
    float Number(int k, float fallback = 0.0f) const;
    bool Handle(int k, zop::S_HANDLE* out) const;
    // The stride argument at a position: its integer when the call has that many arguments, else 1.
    int32_t StrideAt(int position) const;

    // The (offset, start) pair at slots k and k + 1 as elements of elementBytes, where the loop reaches
    // elements i * stride for i < count, each spanning spanBytes from its first byte (start counts
    // units of unitBytes). Null when the pair does not resolve or the span leaves the array; the call
    // is then marked failed.
    void* Array(int k, int64_t unitBytes, int64_t count, int64_t stepBytes, int64_t spanBytes);
    qhgl::S_VECTOR4* Vectors(int k, int64_t count, int64_t stride = 1);
    float* Decimals(int k, int64_t count, int64_t stride = 1);
    // Matrix arrays: start counts vectors, element i lies at vector start + 4 * i * stride.
    qhgl::S_MATRIX* Matrices(int k, int64_t count, int64_t stride = 1);
    // Blocks of blockVectors vectors: block i starts at vector start + i * stepVectors.
    qhgl::S_VECTOR4* VectorBlocks(int k, int64_t count, int64_t stepVectors, int64_t blockVectors);
    // The whole array a pair names from its start, without any count: for bodies whose reach is only
    // known element by element (index arrays). *available receives the element count from the start.
    void* ArrayFromStart(int k, int64_t elementBytes, int64_t* available);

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

    zop::CHostCallContext* m_context;
    S_SCRIPT_CALL_ARENA* m_arena = nullptr;
    S_ARRAY_CURSOR m_cursor{};
    uint16_t m_argumentCount = 0;
    bool m_ok = false;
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
