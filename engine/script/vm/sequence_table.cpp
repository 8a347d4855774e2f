// Decoding the fused sequences of a module's code once, when it loads.
#include "engine/script/vm/sequence_table.h"

#include "engine/script/vm/opcodes.h"
#include "engine/script/vm/script_memory.h"

#include <cstring>

namespace zop {

namespace {

namespace VK = E_VARIABLE_KIND;

constexpr bool IsBinary(uint16_t op) {
    return op == E_OPCODE::ADD ||
           (op >= E_OPCODE::BIT_AND && op <= E_OPCODE::NE && op != E_OPCODE::AND_THEN &&
            op != E_OPCODE::OR_ELSE) ||
           op == E_OPCODE::SUB || op == E_OPCODE::MOD;
}

constexpr bool IsComparison(uint16_t op) {
    return op == E_OPCODE::EQ || op == E_OPCODE::NE || op == E_OPCODE::GT || op == E_OPCODE::GE ||
           op == E_OPCODE::LT || op == E_OPCODE::LE;
}

// Operators decimals have: the arithmetic ones but MOD and the bitwise ones, and the comparisons.
constexpr bool TakesDecimals(uint16_t op) {
    return op == E_OPCODE::ADD || op == E_OPCODE::SUB || op == E_OPCODE::MUL || op == E_OPCODE::DIV ||
           IsComparison(op);
}

// Reads within [begin, end) of the code only.
class CDecoder {
public:
    CDecoder(const uint8_t* data, uint32_t begin, uint32_t end) : m_data(data), m_begin(begin), m_end(end) {}

    bool Decode(uint32_t at, S_FUSED_SEQUENCE* out) const {
        S_FUSED_SEQUENCE s;
        std::memset(static_cast<void*>(&s), 0, sizeof(s));
        s.m_kinds = S_FUSED_SEQUENCE::INTEGERS | S_FUSED_SEQUENCE::DECIMALS;
        uint32_t pos = at;
        uint16_t op;
        if (!Op(pos, &op)) {
            return false;
        }
        if (op == E_OPCODE::BLOCK_BEGIN) {
            return Enter(at, &s, out);
        }
        // Up to two anchors: an assignment of a call's value opens one for the statement and one for the
        // arguments.
        while (op == E_OPCODE::ANCHOR && s.m_anchor < 2) {
            ++s.m_anchor;
            pos += 2;
            if (!Op(pos, &op)) {
                return false;
            }
        }
        s.m_instructions = s.m_anchor;
        uint32_t size;
        if (!Source(pos, &s, &size)) {
            return false;
        }
        pos += size;
        s.m_peak = 1;
        // Steps while they fit; a comparison gives a boolean, which no further step takes.
        while (s.m_steps < S_FUSED_SEQUENCE::kMaxSteps && !s.m_compares) {
            S_FUSED_SEQUENCE next = s;
            uint32_t first, second;
            uint16_t outer, inner;
            if (!Source(pos, &next, &first)) {
                break;
            }
            if (Op(pos + first, &outer) && IsBinary(outer)) {
                if (!Take(&next, outer, 0)) {
                    break;
                }
                next.m_peak = next.m_peak > 2 ? next.m_peak : 2;
                s = next;
                pos += first + 2;
                continue;
            }
            if (!Source(pos + first, &next, &second) || !Op(pos + first + second, &inner) ||
                !IsBinary(inner) || IsComparison(inner) || !Op(pos + first + second + 2, &outer) ||
                !IsBinary(outer) || !Take(&next, outer, inner)) {
                break;
            }
            next.m_peak = 3;
            s = next;
            pos += first + second + 4;
        }
        s.m_instructions = static_cast<uint8_t>(s.m_instructions + s.m_sources + CountOperators(s));
        // At the end of the code only the values can go together.
        const bool more = Op(pos, &op);
        if (more && s.m_anchor == 1 && (op == E_OPCODE::PUSH_REF_BLOCK || op == E_OPCODE::PUSH_REF_VAR)) {
            S_FUSED_SEQUENCE stored = s;
            const uint32_t size = op == E_OPCODE::PUSH_REF_BLOCK ? 6 : 4;
            uint16_t end;
            if (Reference(pos, op, &stored) && Op(pos + size, &end) && end == E_OPCODE::END_STATEMENT) {
                stored.m_form = S_FUSED_SEQUENCE::STORE;
                stored.m_instructions = static_cast<uint8_t>(stored.m_instructions + 2);
                stored.m_peak = stored.m_peak > 2 ? stored.m_peak : 2;
                // A jump after the store (the end of a loop body, say) is taken with it.
                const uint32_t after = pos + size + 2;
                uint16_t jump;
                if (Op(after, &jump) && (jump == E_OPCODE::JUMP || jump == E_OPCODE::JUMP_BACK) &&
                    Fits(after, 6)) {
                    uint32_t offset;
                    std::memcpy(&offset, m_data + after + 2, 4);
                    const uint32_t target = jump == E_OPCODE::JUMP ? after + 6 + offset : after + 6 - offset;
                    if (target >= m_begin && target <= m_end) {
                        stored.m_instructions = static_cast<uint8_t>(stored.m_instructions + 1);
                        m_last = after + 6;
                        return Finish(target, &stored, out);
                    }
                }
                m_last = after;
                return Finish(after, &stored, out);
            }
        }
        if (more && !s.m_anchor && s.m_compares &&
            (op == E_OPCODE::LOOP_TEST || op == E_OPCODE::JUMP_IF_FALSE) && Fits(pos, 6)) {
            s.m_form = op == E_OPCODE::LOOP_TEST ? S_FUSED_SEQUENCE::LOOP_TEST : S_FUSED_SEQUENCE::JUMP_FALSE;
            s.m_instructions = static_cast<uint8_t>(s.m_instructions + 1);
            const uint32_t next = pos + 6;
            uint32_t offset;
            std::memcpy(&offset, m_data + pos + 2, 4);
            s.m_jump = next + offset;
            s.m_jumpValid = s.m_jump >= m_begin && s.m_jump <= m_end ? 1 : 0;
            m_last = next;
            return Finish(next, &s, out);
        }
        // Plain values pushed after a first one (a call's further arguments) go with it.
        const uint32_t expression = s.m_sources;
        while (s.m_steps == 0 && s.m_sources - expression < S_FUSED_SEQUENCE::kMaxExtra) {
            S_FUSED_SEQUENCE next = s;
            uint32_t size;
            if (!Source(pos, &next, &size)) {
                break;
            }
            s = next;
            pos += size;
        }
        s.m_extra = static_cast<uint8_t>(s.m_sources - expression);
        s.m_sources = static_cast<uint8_t>(expression);
        s.m_instructions = static_cast<uint8_t>(s.m_instructions + s.m_extra);
        s.m_peak = s.m_peak > 1 + s.m_extra ? s.m_peak : static_cast<uint8_t>(1 + s.m_extra);
        if (s.m_extra != 0 || s.m_anchor > 1) {
            // Only plain values take the longer form; the second ANCHOR before an expression starts a
            // sequence of its own.
            if (s.m_steps != 0) {
                return false;
            }
            s.m_form = S_FUSED_SEQUENCE::PUSH_VALUES;
        }
        m_last = pos;
        return Finish(pos, &s, out);
    }

private:
    // BLOCK_BEGIN n, PUSH_REF_BLOCK 1 k for m of its variables, ASSIGN_N m: a function taking its
    // arguments. The references name the block just opened, so their checks are made here.
    bool Enter(uint32_t at, S_FUSED_SEQUENCE* s, S_FUSED_SEQUENCE* out) const {
        if (!Fits(at, 4)) {
            return false;
        }
        const uint32_t n = Read16(at + 2);
        uint32_t pos = at + 4 + 8 * n;
        uint32_t m = 0;
        uint16_t op;
        while (m < S_FUSED_SEQUENCE::kMaxSources && Fits(pos, 6) && Read16(pos) == E_OPCODE::PUSH_REF_BLOCK &&
               Read16(pos + 2) == 1 && Read16(pos + 4) < n) {
            s->m_source[m++] = S_FUSED_SOURCE{S_FUSED_SOURCE::BLOCK_A, Read16(pos + 4)};
            pos += 6;
        }
        if (m == 0 || !Op(pos, &op) || op != E_OPCODE::ASSIGN_N || !Fits(pos, 4) || Read16(pos + 2) != m) {
            return false;
        }
        s->m_form = S_FUSED_SEQUENCE::ENTER;
        s->m_case = S_FUSED_SEQUENCE::kNoCase;
        s->m_sources = static_cast<uint8_t>(m);
        s->m_blockMax[0] = static_cast<uint16_t>(n);
        s->m_instructions = static_cast<uint8_t>(m + 2);
        s->m_peak = static_cast<uint8_t>(m);
        s->m_next = pos + 4;
        m_last = pos + 4;
        *out = *s;
        return true;
    }

    static uint32_t CountOperators(const S_FUSED_SEQUENCE& s) {
        uint32_t count = 0;
        for (uint32_t i = 0; i < s.m_steps; ++i) {
            count += s.m_step[i].m_inner != 0 ? 2 : 1;
        }
        return count;
    }

    // A sequence is worth a slot when it saves dispatches: a store or a test, or an expression of at
    // least one step; an ANCHOR with a push is one too.
    static bool Finish(uint32_t pos, S_FUSED_SEQUENCE* s, S_FUSED_SEQUENCE* out) {
        if (s->m_form == S_FUSED_SEQUENCE::PUSH && s->m_steps == 0 && s->m_anchor == 0) {
            return false;
        }
        const bool nested = s->m_steps > 0 && s->m_step[0].m_inner != 0;
        if (s->m_steps == 0) {
            s->m_shape = S_FUSED_SEQUENCE::SINGLE;
        } else if (s->m_steps == 1) {
            s->m_shape = nested ? S_FUSED_SEQUENCE::NESTED : S_FUSED_SEQUENCE::BINARY;
        } else if (s->m_steps == 2 && !nested && s->m_step[1].m_inner == 0) {
            s->m_shape = S_FUSED_SEQUENCE::CHAIN;
        } else {
            s->m_shape = S_FUSED_SEQUENCE::GENERAL;
        }
        s->m_case = static_cast<uint8_t>(s->m_form * S_FUSED_SEQUENCE::kShapes + s->m_shape);
        s->m_next = pos;
        *out = *s;
        return true;
    }

    bool Fits(uint32_t pos, uint32_t n) const { return static_cast<uint64_t>(pos) + n <= m_end; }
    uint16_t Read16(uint32_t pos) const {
        uint16_t value;
        std::memcpy(&value, m_data + pos, 2);
        return value;
    }
    bool Op(uint32_t pos, uint16_t* out) const {
        if (!Fits(pos, 2)) {
            return false;
        }
        *out = Read16(pos);
        return true;
    }

    // Block depth d as base BLOCK_A or BLOCK_B, taking the second depth a sequence may use.
    static bool Block(S_FUSED_SEQUENCE* s, uint16_t d, uint16_t k, S_FUSED_SOURCE* out) {
        if (d == 0) {
            return false;
        }
        for (uint32_t b = 0; b < 2; ++b) {
            if (s->m_blockDepth[b] == 0 || s->m_blockDepth[b] == d) {
                s->m_blockDepth[b] = d;
                s->m_blockMax[b] = k > s->m_blockMax[b] ? k : s->m_blockMax[b];
                *out = S_FUSED_SOURCE{static_cast<uint8_t>(S_FUSED_SOURCE::BLOCK_A + b), k};
                return true;
            }
        }
        return false;
    }
    static void Variable(S_FUSED_SEQUENCE* s, uint16_t v, S_FUSED_SOURCE* out) {
        s->m_usesVariables = 1;
        s->m_variableMax = v > s->m_variableMax ? v : s->m_variableMax;
        *out = S_FUSED_SOURCE{S_FUSED_SOURCE::VARIABLE, v};
    }

    // A push of a plain value at pos: its size, and the source added to s.
    bool Source(uint32_t pos, S_FUSED_SEQUENCE* s, uint32_t* size) const {
        uint16_t op;
        if (s->m_sources >= S_FUSED_SEQUENCE::kMaxSources || !Op(pos, &op)) {
            return false;
        }
        S_FUSED_SOURCE& source = s->m_source[s->m_sources];
        S_CELL& constant = s->m_constants[s->m_sources];
        switch (op) {
        case E_OPCODE::PUSH_BLOCK:
            if (!Fits(pos, 6) || !Block(s, Read16(pos + 2), Read16(pos + 4), &source)) {
                return false;
            }
            *size = 6;
            break;
        case E_OPCODE::PUSH_VAR:
            if (!Fits(pos, 4)) {
                return false;
            }
            Variable(s, Read16(pos + 2), &source);
            *size = 4;
            break;
        case E_OPCODE::PUSH_INT:
        case E_OPCODE::PUSH_DECIMAL: {
            if (!Fits(pos, 6)) {
                return false;
            }
            uint32_t payload;
            std::memcpy(&payload, m_data + pos + 2, 4);
            const bool integer = op == E_OPCODE::PUSH_INT;
            constant = S_CELL::Make(integer ? VK::INTEGER : VK::DECIMAL, payload);
            s->m_kinds &= integer ? S_FUSED_SEQUENCE::INTEGERS : S_FUSED_SEQUENCE::DECIMALS;
            source = S_FUSED_SOURCE{S_FUSED_SOURCE::CONSTANT, s->m_sources};
            *size = 6;
            break;
        }
        case E_OPCODE::PUSH_INT_0:
        case E_OPCODE::PUSH_INT_1:
            constant = S_CELL::Make(VK::INTEGER, op == E_OPCODE::PUSH_INT_1 ? 1u : 0u);
            s->m_kinds &= S_FUSED_SEQUENCE::INTEGERS;
            source = S_FUSED_SOURCE{S_FUSED_SOURCE::CONSTANT, s->m_sources};
            *size = 2;
            break;
        default:
            return false;
        }
        if (s->m_kinds == 0) {
            return false;
        }
        ++s->m_sources;
        return true;
    }

    bool Reference(uint32_t pos, uint16_t op, S_FUSED_SEQUENCE* s) const {
        if (op == E_OPCODE::PUSH_REF_BLOCK) {
            return Fits(pos, 6) && Block(s, Read16(pos + 2), Read16(pos + 4), &s->m_target);
        }
        if (!Fits(pos, 4)) {
            return false;
        }
        Variable(s, Read16(pos + 2), &s->m_target);
        return true;
    }

    // Adds a step; false when no kind of source is left that both operators take.
    static bool Take(S_FUSED_SEQUENCE* s, uint16_t outer, uint16_t inner) {
        if (!TakesDecimals(outer) || (inner != 0 && !TakesDecimals(inner))) {
            s->m_kinds &= S_FUSED_SEQUENCE::INTEGERS;
        }
        if (s->m_kinds == 0) {
            return false;
        }
        s->m_step[s->m_steps++] = S_FUSED_STEP{static_cast<uint8_t>(outer), static_cast<uint8_t>(inner)};
        s->m_compares = IsComparison(outer) ? 1 : 0;
        return true;
    }

    const uint8_t* m_data;
    uint32_t m_begin;
    uint32_t m_end;

public:
    // The end of the bytes the last sequence decoded covers.
    mutable uint32_t m_last = 0;
};

} // namespace

bool CSequenceTable::Build(qhgl::IMemoryAllocator* allocator, const uint8_t* data, uint32_t begin,
                           uint32_t end) {
    Release();
    if (data == nullptr || end <= begin) {
        return true;
    }
    const CDecoder decoder(data, begin, end);
    const uint32_t slots = (end - begin + 1) / 2;
    // Two passes: count, then decode into a table of that size.
    // Offsets inside a sequence get none of their own: a jump there (compiled code makes none) runs the
    // instructions byte by byte. That leaves about half the entries of decoding every offset.
    uint32_t count = 0;
    S_FUSED_SEQUENCE sequence;
    uint32_t covered = begin;
    for (uint32_t i = 0; i < slots; ++i) {
        if (begin + 2 * i >= covered && decoder.Decode(begin + 2 * i, &sequence)) {
            ++count;
            covered = decoder.m_last;
        }
    }
    if (count == 0) {
        return true;
    }
    m_slots = static_cast<uint32_t*>(Allocate(allocator, static_cast<size_t>(slots) * sizeof(uint32_t)));
    m_sequences = static_cast<S_FUSED_SEQUENCE*>(
        AllocateAligned(allocator, static_cast<size_t>(count) * sizeof(S_FUSED_SEQUENCE), 16));
    m_allocator = allocator;
    if (m_slots == nullptr || m_sequences == nullptr) {
        Release();
        return false;
    }
    uint32_t n = 0;
    covered = begin;
    for (uint32_t i = 0; i < slots; ++i) {
        m_slots[i] = 0;
        if (n < count && begin + 2 * i >= covered && decoder.Decode(begin + 2 * i, &m_sequences[n])) {
            m_slots[i] = ++n;
            covered = decoder.m_last;
        }
    }
    m_count = n;
    m_data = data;
    m_begin = begin;
    m_end = end;
    // Where each sequence leaves the program counter, the sequence found there.
    auto slotAt = [&](uint32_t pc) -> uint32_t {
        const uint32_t offset = pc - begin;
        return offset < end - begin && (offset & 1) == 0 ? m_slots[offset >> 1] : 0;
    };
    for (uint32_t i = 0; i < n; ++i) {
        m_sequences[i].m_follow = slotAt(m_sequences[i].m_next);
        m_sequences[i].m_followJump =
            m_sequences[i].m_form == S_FUSED_SEQUENCE::JUMP_FALSE ? slotAt(m_sequences[i].m_jump) : 0;
    }
    return true;
}

void CSequenceTable::Release() {
    if (m_slots != nullptr) {
        Free(m_allocator, m_slots);
    }
    if (m_sequences != nullptr) {
        Free(m_allocator, m_sequences);
    }
    m_slots = nullptr;
    m_sequences = nullptr;
    m_count = 0;
    m_data = nullptr;
    m_begin = m_end = 0;
}

} // namespace zop
