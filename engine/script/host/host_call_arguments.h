// The arguments of one host call: fetched into slots, read by type, and (array offset, start) pairs
// resolved against the call arena by one range check. Every host-function set reads its arguments here.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/script/vm/cell.h"

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo {

struct S_SCRIPT_CALL_ARENA;

// Why an (offset, start) pair does not give the elements a call would touch.
enum class E_ARRAY_RANGE : uint8_t {
    OK = 0,
    NO_ARRAY,       // the offset names no descriptor the arena made, or one without storage
    NEGATIVE_START, // the start lies before the array
    MISALIGNED,     // the start element is not on its natural boundary (its size, at most 16 bytes)
    TOO_FAR,        // count times step is beyond any array: the reach would not even be computable
    OUTSIDE,        // an element the loop reaches lies before or after the array
};
// A short text for script errors; every refusal text contains "out of range" or names the fault.
const char* DescribeArrayRange(E_ARRAY_RANGE range);

// The elements a loop reaches from the start element: element i (i < count) begins m_stepBytes * i bytes
// after the start and spans m_spanBytes; the start counts elements of m_unitBytes.
struct S_ARRAY_REACH {
    int64_t m_unitBytes;
    int64_t m_count; // 0 or less touches nothing
    int64_t m_stepBytes;
    int64_t m_spanBytes; // 0 checks that the start lies inside or just past the array, reading nothing
};

// Resolves a pair for a reach. On OK, *data is the start element's address (the array's first byte when
// the reach touches nothing) and *bytesFromStart (when asked) the array's bytes from the start element on.
// A reach that touches nothing needs only a listed array and a start that is not negative.
E_ARRAY_RANGE ResolveArrayRange(const S_SCRIPT_CALL_ARENA* arena, int32_t offset, int32_t start,
                                const S_ARRAY_REACH& reach, void** data, uint64_t* bytesFromStart = nullptr);

class CHostCallArguments {
public:
    // A reader given a function name reports its first failure as a script error naming the function
    // and the reason; one without fails silently and leaves reporting to the body.
    explicit CHostCallArguments(zop::CHostCallContext* context, const char* functionName = nullptr);
    CHostCallArguments(const CHostCallArguments&) = delete;
    CHostCallArguments& operator=(const CHostCallArguments&) = delete;

    // Fetches every argument into the call record's slot buffer. A call without a call record, with more
    // arguments than the buffer holds or with an argument that does not convert has its arguments taken
    // off the stack and fails (false); nothing is written past the buffer.
    bool Fetch();
    // False before a successful fetch and after any failure.
    bool Ok() const { return m_ok; }

    uint16_t ArgumentCount() const { return m_count; }
    bool Has(int k) const { return k >= 0 && k < m_count; }
    // Slot k; a position the call does not have reads as a value of no type.
    const zop::S_VALUE& Slot(int k) const;
    // Readers with a fallback for a missing slot or one of another type.
    int32_t Integer(int k, int32_t fallback = 0) const;
    float Decimal(int k, float fallback = 0.0f) const;
    bool Boolean(int k, bool fallback = false) const;
    // An integer converted to a decimal, or a decimal; the fallback for any other type.
    float Number(int k, float fallback = 0.0f) const;
    bool Handle(int k, zop::S_HANDLE* out) const;
    // Checked readers: false (and *out unchanged) for a missing slot or one of another type.
    bool Read(int k, int32_t* out) const;
    bool Read(int k, float* out) const;
    bool Read(int k, bool* out) const;
    // The stride argument at a position: its integer when the call has that many arguments, else 1.
    int32_t StrideAt(int position) const;

    // The pair at slots k (offset) and k + 1 (start) for a reach; null when it does not resolve, and the
    // call is then failed with the reason.
    void* Array(int k, const S_ARRAY_REACH& reach, uint64_t* bytesFromStart = nullptr);
    // count elements of unitBytes, element i at start + i * stride.
    void* Elements(int k, int64_t unitBytes, int64_t count, int64_t stride = 1) {
        return Array(k, S_ARRAY_REACH{unitBytes, count, stride * unitBytes, unitBytes});
    }
    qhgl::S_VECTOR4* Vectors(int k, int64_t count, int64_t stride = 1) {
        return static_cast<qhgl::S_VECTOR4*>(Elements(k, kVectorBytes, count, stride));
    }
    float* Decimals(int k, int64_t count, int64_t stride = 1) {
        return static_cast<float*>(Elements(k, kDecimalBytes, count, stride));
    }
    // Matrix arrays: the start counts vectors, matrix i lies at vector start + 4 * i * stride.
    qhgl::S_MATRIX* Matrices(int k, int64_t count, int64_t stride = 1) {
        return static_cast<qhgl::S_MATRIX*>(
            Array(k, S_ARRAY_REACH{kVectorBytes, count, stride * kMatrixBytes, kMatrixBytes}));
    }
    // Blocks of blockVectors vectors: block i starts at vector start + i * stepVectors.
    qhgl::S_VECTOR4* VectorBlocks(int k, int64_t count, int64_t stepVectors, int64_t blockVectors);
    // The whole array from the start element on, for bodies whose reach is only known element by element
    // (index arrays); *available receives the elements of elementBytes from the start.
    void* ArrayFromStart(int k, int64_t elementBytes, int64_t* available);

    // A new arena array of `elements` elements of a kind: its offset (0 when it does not fit or the arena
    // is full) and, through *data, its elements (null then).
    uint32_t NewArray(uint32_t kind, int64_t elements, void** data) const;

    // Marks the call failed; a named reader raises a script error for the first failure. Returns the
    // failed-call result.
    uint16_t Fail(const char* reason);
    static constexpr uint16_t Failed() { return zop::kHostCallFailed; }
    // Raises a script error with a message at the machine's source position and answers 0, the count of
    // a body that has pushed nothing: the call stays balanced and the machine stops at its next check.
    uint16_t RaiseError(const char* message) const;

    zop::CHostCallContext* Context() const { return m_context; }
    S_SCRIPT_CALL_ARENA* Arena() const { return m_arena; }
    const char* Name() const { return m_name; }

    static constexpr int64_t kDecimalBytes = 4;
    static constexpr int64_t kVectorBytes = 16;
    static constexpr int64_t kMatrixBytes = 64;

protected:
    // Reads slots that a derived reader fetched itself.
    void Attach(zop::S_VALUE* slots, uint16_t count, bool ok) {
        m_slots = slots;
        m_count = count;
        m_ok = ok;
    }
    zop::S_VALUE* Slots() const { return m_slots; }

private:
    void Report(const char* head, const char* reason) const;

    zop::CHostCallContext* m_context;
    const char* m_name;
    S_SCRIPT_CALL_ARENA* m_arena = nullptr;
    zop::S_VALUE* m_slots = nullptr;
    uint16_t m_count = 0;
    bool m_ok = false;
    bool m_reported = false;
};

// A reader over its own buffer of exactly as many slots as the call has: on the stack up to 1024 slots,
// else from the context's allocator. Fetched on construction; needs no call record, so functions that
// take any number of arguments can read them all.
class CBufferedHostCallArguments final : public CHostCallArguments {
public:
    explicit CBufferedHostCallArguments(zop::CHostCallContext* context);
    ~CBufferedHostCallArguments();

private:
    static constexpr uint32_t kStackSlots = 1024;
    zop::S_VALUE* m_heap = nullptr;
    alignas(16) zop::S_VALUE m_stack[kStackSlots];
};

} // namespace wexo
