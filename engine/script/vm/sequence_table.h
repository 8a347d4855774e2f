// The side table of fused sequences a module decodes once when it loads, keyed by code offset: the
// sequence starting at each even offset that lies outside the bytes of the sequence before it.
#pragma once

#include "engine/script/vm/cell.h"

#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {

// Where a value of a fused sequence comes from: a constant of the sequence, a module variable or a
// variable of one of two blocks; the index is within that base.
struct S_FUSED_SOURCE {
    enum : uint8_t { CONSTANT = 0, VARIABLE = 1, BLOCK_A = 2, BLOCK_B = 3 };
    uint8_t m_base;
    uint16_t m_index;
};

// One step of an expression: value = value OP source, or, nested, value = value OP (a OP_INNER b).
struct S_FUSED_STEP {
    uint8_t m_op;    // opcode of the operator that combines with the value so far
    uint8_t m_inner; // opcode of the nested operator, 0 for a plain step
};

// A sequence decoded from the bytes at one offset. It is used only when every condition holds; then
// the machine ends in the state the original instructions one by one leave, else the instructions run
// as they are. Everything here follows from the code bytes and the code range alone.
struct S_FUSED_SEQUENCE {
    static constexpr uint32_t kMaxSteps = 3;
    // Values pushed after the expression of a PUSH, each on its own.
    static constexpr uint32_t kMaxExtra = 3;
    static constexpr uint32_t kMaxSources = 1 + 2 * kMaxSteps;

    enum : uint8_t {
        PUSH = 0,        // [ANCHOR] expression: the value stays on the stack
        STORE = 1,       // ANCHOR expression PUSH_REF_BLOCK / PUSH_REF_VAR END_STATEMENT [JUMP / JUMP_BACK]
        LOOP_TEST = 2,   // expression LOOP_TEST, taken as one only while the loop goes on
        JUMP_FALSE = 3,  // expression JUMP_IF_FALSE
        PUSH_VALUES = 4, // [ANCHOR [ANCHOR]] value value...: plain values only (a call's arguments)
        // BLOCK_BEGIN n, m PUSH_REF_BLOCK 1 k (k < n), ASSIGN_N m: a function's arguments assigned to its
        // block. m_sources holds m, m_source the k, m_blockMax[0] n; the cells stay in the code. The
        // run loop's BLOCK_BEGIN case runs it, never a chain.
        ENTER = 5
    };
    // Shapes of the expression: one value, a OP b, (a OP b) OP c, a OP (b OP c), anything else.
    enum : uint8_t { SINGLE = 0, BINARY = 1, CHAIN = 2, NESTED = 3, GENERAL = 4 };
    static constexpr uint32_t kShapes = 5;
    // The case of a form no chain runs.
    static constexpr uint8_t kNoCase = 0xFF;
    // Kinds the sources may all have for the sequence to be valid.
    enum : uint8_t { INTEGERS = 1, DECIMALS = 2 };

    uint8_t m_form;
    uint8_t m_shape;
    uint8_t m_case;         // m_form * kShapes + m_shape: the run loop's one switch over both
    uint8_t m_anchor;       // ANCHORs it starts with (STORE: one)
    uint8_t m_extra;        // PUSH: values after the expression, their sources after its own
    uint8_t m_steps;        // expression steps after the first value
    uint8_t m_sources;      // values read (first value and the steps' operands)
    uint8_t m_instructions; // original instructions, which a bounded run counts
    uint8_t m_peak;         // operand cells above the starting depth at the fullest point
    uint8_t m_kinds;        // INTEGERS and/or DECIMALS
    uint8_t m_compares;     // the last operator is a comparison: the value is a boolean
    uint8_t m_usesVariables;
    uint8_t m_jumpValid;      // JUMP_FALSE: m_jump lies within the code range
    uint16_t m_variableMax;   // largest module variable index read or written
    uint16_t m_blockDepth[2]; // depths of BLOCK_A and BLOCK_B (0: unused)
    uint16_t m_blockMax[2];   // largest index within each block
    uint32_t m_next; // the program counter after the sequence (a JUMP's target where a store ends in one)
    uint32_t m_jump; // JUMP_FALSE: the target when the value is false
    // The slots of the sequences at m_next and m_jump (0: none), so a chain needs no lookup.
    uint32_t m_follow;
    uint32_t m_followJump;
    S_FUSED_SOURCE m_target; // STORE: the variable assigned
    S_FUSED_SOURCE m_source[kMaxSources];
    S_FUSED_STEP m_step[kMaxSteps];
    // Constants as variable cells (integer or decimal kind), so one kind test covers them too.
    S_CELL m_constants[kMaxSources];
};

class CSequenceTable {
public:
    CSequenceTable() = default;
    ~CSequenceTable() { Release(); }
    CSequenceTable(const CSequenceTable&) = delete;
    CSequenceTable& operator=(const CSequenceTable&) = delete;

    // Decodes the code range [begin, end) of the image at data. False when the table could not be
    // allocated; the table is then empty and the machine runs the instructions one by one.
    bool Build(qhgl::IMemoryAllocator* allocator, const uint8_t* data, uint32_t begin, uint32_t end);
    void Release();

    // Whether the table was built for this code range.
    bool Covers(const uint8_t* data, uint32_t begin, uint32_t end) const {
        return m_slots != nullptr && data == m_data && begin == m_begin && end == m_end;
    }
    // The sequence starting at pc (within the range the table covers), or null.
    const S_FUSED_SEQUENCE* At(uint32_t pc) const {
        const uint32_t offset = pc - m_begin;
        if (offset >= m_end - m_begin || (offset & 1) != 0) {
            return nullptr;
        }
        const uint32_t slot = m_slots[offset >> 1];
        return slot != 0 ? &m_sequences[slot - 1] : nullptr;
    }
    // The sequence of a slot that At or a sequence's follow gave; not 0.
    const S_FUSED_SEQUENCE* Slot(uint32_t slot) const { return &m_sequences[slot - 1]; }
    uint32_t GetSequenceCount() const { return m_count; }

private:
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    const uint8_t* m_data = nullptr;
    uint32_t m_begin = 0;
    uint32_t m_end = 0;
    // One slot per even offset: 0, or 1 + the index of the sequence starting there.
    uint32_t* m_slots = nullptr;
    S_FUSED_SEQUENCE* m_sequences = nullptr;
    uint32_t m_count = 0;
};

} // namespace zop
