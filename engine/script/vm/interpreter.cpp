// The byte-code interpreter: the run loop, every instruction, and the host and script calls.
#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/opcodes.h"
#include "engine/script/vm/sequence_table.h"
#include "engine/script/vm/value_conversion.h"
#include "engine/script/vm/virtual_machine.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zop {

namespace VT = E_VALUE_TYPE;
namespace VK = E_VARIABLE_KIND;

namespace {

// Float to integer with a defined result outside the 32-bit range: saturate, NaN gives INT32_MIN.
int32_t ToInteger(float value) {
    if (std::isnan(value)) {
        return INT32_MIN;
    }
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (value < -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// The comparisons of integers and decimals; NE is the negation of EQ, so a NaN operand makes it true.
template <class T> bool Compare(uint16_t opcode, T a, T b, S_CELL* result) {
    switch (opcode) {
    case E_OPCODE::EQ:
        result->PutBoolean(a == b);
        return true;
    case E_OPCODE::NE:
        result->PutBoolean(!(a == b));
        return true;
    case E_OPCODE::GT:
        result->PutBoolean(a > b);
        return true;
    case E_OPCODE::GE:
        result->PutBoolean(a >= b);
        return true;
    case E_OPCODE::LT:
        result->PutBoolean(a < b);
        return true;
    case E_OPCODE::LE:
        result->PutBoolean(a <= b);
        return true;
    default:
        return false;
    }
}

// The inline forms below read operands straight from the code; the image is little-endian.
static_assert(std::endian::native == std::endian::little);

[[gnu::always_inline]] inline uint16_t Read16(const uint8_t* at) {
    uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

[[gnu::always_inline]] inline uint32_t Read32(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// A jump target inside the code range, its end included.
[[gnu::always_inline]] inline bool ValidTarget(uint32_t target, uint32_t begin, uint32_t end) {
    return target >= begin && target <= end;
}

// The longest instruction the inline forms take with a single end-of-code test ahead of the opcode.
constexpr uint32_t kInlineBytes = 8;
// Steps of a fused expression after its first push, and the longest fused sequence: ANCHOR, the first
// push, the steps (two pushes and two operators each at most), PUSH_REF_BLOCK and END_STATEMENT.
constexpr uint32_t kFusedSteps = 3;
// References a fused assignment takes (an ASSIGN_N of up to this many, or one END_STATEMENT).
constexpr uint32_t kFusedAssignments = 4;
constexpr uint32_t kFusedBytes = 2 + 6 + kFusedSteps * (2 * 6 + 2 * 2) + 6 + 2;
// Opcodes of the binary operators: ADD, BIT_AND to NE, SUB and MOD.
constexpr uint32_t kBinaryOpcodes =
    (1u << E_OPCODE::ADD) | (0x7FFu << E_OPCODE::BIT_AND) | (1u << E_OPCODE::SUB) | (1u << E_OPCODE::MOD);

// One binary operator on two stack cells, chosen at compile time: the result replaces lhs and true is
// given, or nothing changes and false sends the instruction to the general path (which also fails it
// when the types do not fit).
template <uint16_t OP> [[gnu::always_inline]] inline bool InlineBinary(S_CELL& lhs, const S_CELL& rhs) {
    constexpr bool kCompare = OP == E_OPCODE::EQ || OP == E_OPCODE::NE || OP == E_OPCODE::GT ||
                              OP == E_OPCODE::GE || OP == E_OPCODE::LT || OP == E_OPCODE::LE;
    constexpr bool kDecimal =
        kCompare || OP == E_OPCODE::ADD || OP == E_OPCODE::SUB || OP == E_OPCODE::MUL || OP == E_OPCODE::DIV;
    if (lhs.m_code != rhs.m_code) {
        return false;
    }
    if (lhs.m_code == VT::INTEGER) {
        const uint32_t ua = lhs.m_payload;
        const uint32_t ub = rhs.m_payload;
        const int32_t a = lhs.AsInteger();
        const int32_t b = rhs.AsInteger();
        if constexpr (kCompare) {
            bool result;
            if constexpr (OP == E_OPCODE::EQ) {
                result = a == b;
            } else if constexpr (OP == E_OPCODE::NE) {
                result = a != b;
            } else if constexpr (OP == E_OPCODE::GT) {
                result = a > b;
            } else if constexpr (OP == E_OPCODE::GE) {
                result = a >= b;
            } else if constexpr (OP == E_OPCODE::LT) {
                result = a < b;
            } else {
                result = a <= b;
            }
            lhs = S_CELL::Make(VT::BOOLEAN, result ? 1u : 0u);
            return true;
        } else {
            uint32_t result;
            if constexpr (OP == E_OPCODE::ADD) {
                result = ua + ub;
            } else if constexpr (OP == E_OPCODE::SUB) {
                result = ua - ub;
            } else if constexpr (OP == E_OPCODE::MUL) {
                result = ua * ub;
            } else if constexpr (OP == E_OPCODE::BIT_AND) {
                result = ua & ub;
            } else if constexpr (OP == E_OPCODE::BIT_OR) {
                result = ua | ub;
            } else if constexpr (OP == E_OPCODE::BIT_XOR) {
                result = ua ^ ub;
            } else if constexpr (OP == E_OPCODE::DIV) {
                if (b == 0) {
                    return false;
                }
                result = static_cast<uint32_t>(a == INT32_MIN && b == -1 ? INT32_MIN : a / b);
            } else {
                static_assert(OP == E_OPCODE::MOD);
                if (b == 0) {
                    return false;
                }
                result = static_cast<uint32_t>(a == INT32_MIN && b == -1 ? 0 : a % b);
            }
            lhs = S_CELL::Make(VT::INTEGER, result);
            return true;
        }
    }
    if constexpr (kDecimal) {
        if (lhs.m_code == VT::DECIMAL) {
            const float a = lhs.AsDecimal();
            const float b = rhs.AsDecimal();
            if constexpr (kCompare) {
                bool result;
                if constexpr (OP == E_OPCODE::EQ) {
                    result = a == b;
                } else if constexpr (OP == E_OPCODE::NE) {
                    result = !(a == b);
                } else if constexpr (OP == E_OPCODE::GT) {
                    result = a > b;
                } else if constexpr (OP == E_OPCODE::GE) {
                    result = a >= b;
                } else if constexpr (OP == E_OPCODE::LT) {
                    result = a < b;
                } else {
                    result = a <= b;
                }
                lhs = S_CELL::Make(VT::BOOLEAN, result ? 1u : 0u);
            } else {
                float result;
                if constexpr (OP == E_OPCODE::ADD) {
                    result = a + b;
                } else if constexpr (OP == E_OPCODE::SUB) {
                    result = a - b;
                } else if constexpr (OP == E_OPCODE::MUL) {
                    result = a * b;
                } else {
                    static_assert(OP == E_OPCODE::DIV);
                    if (std::fabs(b) < 1e-7f) {
                        return false;
                    }
                    result = a / b;
                }
                lhs = S_CELL::Make(VT::DECIMAL, DecimalBits(result));
            }
            return true;
        }
    }
    if constexpr (OP == E_OPCODE::EQ || OP == E_OPCODE::NE) {
        if (lhs.m_code == VT::BOOLEAN) {
            const bool equal = lhs.AsByte() == rhs.AsByte();
            lhs = S_CELL::Make(VT::BOOLEAN, (OP == E_OPCODE::EQ ? equal : !equal) ? 1u : 0u);
            return true;
        }
    }
    return false;
}

// The operator of a fused sequence, known only when the sequence runs.
[[gnu::always_inline]] inline bool AnyBinary(uint16_t opcode, S_CELL& lhs, const S_CELL& rhs) {
    switch (opcode) {
    case E_OPCODE::ADD:
        return InlineBinary<E_OPCODE::ADD>(lhs, rhs);
    case E_OPCODE::SUB:
        return InlineBinary<E_OPCODE::SUB>(lhs, rhs);
    case E_OPCODE::MUL:
        return InlineBinary<E_OPCODE::MUL>(lhs, rhs);
    case E_OPCODE::DIV:
        return InlineBinary<E_OPCODE::DIV>(lhs, rhs);
    case E_OPCODE::MOD:
        return InlineBinary<E_OPCODE::MOD>(lhs, rhs);
    case E_OPCODE::BIT_AND:
        return InlineBinary<E_OPCODE::BIT_AND>(lhs, rhs);
    case E_OPCODE::BIT_OR:
        return InlineBinary<E_OPCODE::BIT_OR>(lhs, rhs);
    case E_OPCODE::BIT_XOR:
        return InlineBinary<E_OPCODE::BIT_XOR>(lhs, rhs);
    case E_OPCODE::EQ:
        return InlineBinary<E_OPCODE::EQ>(lhs, rhs);
    case E_OPCODE::NE:
        return InlineBinary<E_OPCODE::NE>(lhs, rhs);
    case E_OPCODE::GT:
        return InlineBinary<E_OPCODE::GT>(lhs, rhs);
    case E_OPCODE::GE:
        return InlineBinary<E_OPCODE::GE>(lhs, rhs);
    case E_OPCODE::LT:
        return InlineBinary<E_OPCODE::LT>(lhs, rhs);
    case E_OPCODE::LE:
        return InlineBinary<E_OPCODE::LE>(lhs, rhs);
    default:
        return false;
    }
}

// An operator of a decoded sequence on two payloads of one kind (integers, or decimals as their bits):
// the result's payload, a comparison's 0 or 1, or false where the instruction would fail.
template <bool kDecimal>
[[gnu::always_inline]] inline bool FusedOperator(uint32_t op, uint32_t ua, uint32_t ub, uint32_t* out) {
    if constexpr (kDecimal) {
        float a, b;
        std::memcpy(&a, &ua, 4);
        std::memcpy(&b, &ub, 4);
        switch (op) {
        case E_OPCODE::ADD:
            *out = DecimalBits(a + b);
            return true;
        case E_OPCODE::SUB:
            *out = DecimalBits(a - b);
            return true;
        case E_OPCODE::MUL:
            *out = DecimalBits(a * b);
            return true;
        case E_OPCODE::DIV:
            if (std::fabs(b) < 1e-7f) {
                return false;
            }
            *out = DecimalBits(a / b);
            return true;
        case E_OPCODE::EQ:
            *out = a == b;
            return true;
        case E_OPCODE::NE:
            *out = !(a == b);
            return true;
        case E_OPCODE::GT:
            *out = a > b;
            return true;
        case E_OPCODE::GE:
            *out = a >= b;
            return true;
        case E_OPCODE::LT:
            *out = a < b;
            return true;
        case E_OPCODE::LE:
            *out = a <= b;
            return true;
        default:
            return false;
        }
    } else {
        const int32_t a = static_cast<int32_t>(ua);
        const int32_t b = static_cast<int32_t>(ub);
        switch (op) {
        case E_OPCODE::ADD:
            *out = ua + ub;
            return true;
        case E_OPCODE::SUB:
            *out = ua - ub;
            return true;
        case E_OPCODE::MUL:
            *out = ua * ub;
            return true;
        case E_OPCODE::DIV:
            if (b == 0) {
                return false;
            }
            *out = static_cast<uint32_t>(a == INT32_MIN && b == -1 ? INT32_MIN : a / b);
            return true;
        case E_OPCODE::MOD:
            if (b == 0) {
                return false;
            }
            *out = static_cast<uint32_t>(a == INT32_MIN && b == -1 ? 0 : a % b);
            return true;
        case E_OPCODE::BIT_AND:
            *out = ua & ub;
            return true;
        case E_OPCODE::BIT_OR:
            *out = ua | ub;
            return true;
        case E_OPCODE::BIT_XOR:
            *out = ua ^ ub;
            return true;
        case E_OPCODE::EQ:
            *out = a == b;
            return true;
        case E_OPCODE::NE:
            *out = a != b;
            return true;
        case E_OPCODE::GT:
            *out = a > b;
            return true;
        case E_OPCODE::GE:
            *out = a >= b;
            return true;
        case E_OPCODE::LT:
            *out = a < b;
            return true;
        case E_OPCODE::LE:
            *out = a <= b;
            return true;
        default:
            return false;
        }
    }
}

// The value of a decoded sequence's expression, its sources read through the bases and all of one plain
// kind, which is given: INTEGER or DECIMAL. The common shapes are unrolled; the rest loop over the steps.
template <bool kDecimal, uint32_t kShape>
[[gnu::always_inline]] inline bool FusedCompute(const S_FUSED_SEQUENCE& f, const S_CELL* cells,
                                                uint32_t* out) {
    if constexpr (kShape == S_FUSED_SEQUENCE::SINGLE) {
        *out = cells[0].m_payload;
        return true;
    } else if constexpr (kShape == S_FUSED_SEQUENCE::BINARY) {
        return FusedOperator<kDecimal>(f.m_step[0].m_op, cells[0].m_payload, cells[1].m_payload, out);
    } else if constexpr (kShape == S_FUSED_SEQUENCE::CHAIN) {
        uint32_t value;
        return FusedOperator<kDecimal>(f.m_step[0].m_op, cells[0].m_payload, cells[1].m_payload, &value) &&
               FusedOperator<kDecimal>(f.m_step[1].m_op, value, cells[2].m_payload, out);
    } else if constexpr (kShape == S_FUSED_SEQUENCE::NESTED) {
        uint32_t value;
        return FusedOperator<kDecimal>(f.m_step[0].m_inner, cells[1].m_payload, cells[2].m_payload, &value) &&
               FusedOperator<kDecimal>(f.m_step[0].m_op, cells[0].m_payload, value, out);
    } else {
        uint32_t value = cells[0].m_payload;
        uint32_t next = 1;
        for (uint32_t i = 0; i < f.m_steps; ++i) {
            const S_FUSED_STEP step = f.m_step[i];
            uint32_t rhs = cells[next++].m_payload;
            if (step.m_inner != 0 &&
                !FusedOperator<kDecimal>(step.m_inner, rhs, cells[next++].m_payload, &rhs)) {
                return false;
            }
            if (!FusedOperator<kDecimal>(step.m_op, value, rhs, &value)) {
                return false;
            }
        }
        *out = value;
        return true;
    }
}

template <uint32_t kShape>
[[gnu::always_inline]] inline bool FusedValue(const S_FUSED_SEQUENCE& f, S_CELL* const* bases,
                                              uint32_t* value, uint16_t* kind) {
    constexpr uint32_t kFixed = kShape == S_FUSED_SEQUENCE::SINGLE    ? 1
                                : kShape == S_FUSED_SEQUENCE::BINARY  ? 2
                                : kShape == S_FUSED_SEQUENCE::GENERAL ? 0
                                                                      : 3;
    const uint32_t sources = kFixed != 0 ? kFixed : f.m_sources;
    S_CELL cells[S_FUSED_SEQUENCE::kMaxSources];
    cells[0] = bases[f.m_source[0].m_base][f.m_source[0].m_index];
    const uint16_t code = cells[0].m_code;
    for (uint32_t i = 1; i < sources; ++i) {
        cells[i] = bases[f.m_source[i].m_base][f.m_source[i].m_index];
        if (cells[i].m_code != code) {
            return false;
        }
    }
    *kind = code;
    if (code == E_VARIABLE_KIND::INTEGER && (f.m_kinds & S_FUSED_SEQUENCE::INTEGERS) != 0) {
        return FusedCompute<false, kShape>(f, cells, value);
    }
    if (code == E_VARIABLE_KIND::DECIMAL && (f.m_kinds & S_FUSED_SEQUENCE::DECIMALS) != 0) {
        return FusedCompute<true, kShape>(f, cells, value);
    }
    return false;
}

// What the inline forms read of the running code: the own store's variables, the open blocks and the
// current scope. The run loop keeps it current.
struct S_RUN_VIEW {
    S_CELL* m_variables;
    S_BLOCK* m_blocks;
    uint32_t m_variableCount;
    uint32_t m_blockCount;
    uint16_t m_scope;

    // Block variable (d, k) as an index into the own store, as the general path computes it.
    [[gnu::always_inline]] bool BlockIndex(uint16_t d, uint16_t k, uint32_t* index) const {
        if (d == 0 || d > m_blockCount) {
            return false;
        }
        const S_BLOCK& block = m_blocks[m_blockCount - d];
        if (k >= block.m_count) {
            return false;
        }
        *index = static_cast<uint16_t>(block.m_base + k);
        return true;
    }

    // A push of a plain value whose reads all succeed: its size in bytes, or 0.
    [[gnu::always_inline]] uint32_t PushedValue(const uint8_t* at, S_CELL* out) const {
        const uint16_t opcode = Read16(at);
        if (opcode == E_OPCODE::PUSH_BLOCK) {
            uint32_t index;
            return BlockIndex(Read16(at + 2), Read16(at + 4), &index) && index < m_variableCount &&
                           LoadPlainValue(m_variables[index], out)
                       ? 6
                       : 0;
        }
        if (opcode == E_OPCODE::PUSH_INT || opcode == E_OPCODE::PUSH_DECIMAL) {
            *out = S_CELL::Make(opcode == E_OPCODE::PUSH_INT ? VT::INTEGER : VT::DECIMAL, Read32(at + 2));
            return 6;
        }
        if (opcode == E_OPCODE::PUSH_INT_1 || opcode == E_OPCODE::PUSH_INT_0) {
            *out = S_CELL::Make(VT::INTEGER, opcode - E_OPCODE::PUSH_INT_0);
            return 2;
        }
        if (opcode == E_OPCODE::PUSH_VAR) {
            const uint32_t v = Read16(at + 2);
            return m_scope == 0 && v < m_variableCount && LoadPlainValue(m_variables[v], out) ? 4 : 0;
        }
        return 0;
    }

    // One step of a fused expression at `at`: the value combined with a push (push, operator) or with a
    // sub-expression (push, push, operator, operator), when `allowed` has room for its instructions. Gives
    // the bytes taken and adds the instructions to `count`, or gives 0 and changes nothing.
    [[gnu::always_inline]] uint32_t ExpressionStep(const uint8_t* at, uint64_t allowed, S_CELL* value,
                                                   uint32_t* count) const {
        S_CELL rhs;
        const uint32_t second = *count + 2 <= allowed ? PushedValue(at, &rhs) : 0;
        if (second == 0) {
            return 0;
        }
        const uint16_t opcode = Read16(at + second);
        if (opcode < 32 && ((kBinaryOpcodes >> opcode) & 1u) != 0) {
            if (!AnyBinary(opcode, *value, rhs)) {
                return 0;
            }
            *count += 2;
            return second + 2;
        }
        S_CELL inner;
        const uint32_t third = *count + 4 <= allowed ? PushedValue(at + second, &inner) : 0;
        S_CELL result = *value;
        if (third == 0 || !AnyBinary(Read16(at + second + third), rhs, inner) ||
            !AnyBinary(Read16(at + second + third + 2), result, rhs)) {
            return 0;
        }
        *value = result;
        *count += 4;
        return second + third + 4;
    }

    // After a first push of `value` taking `first` bytes at `at`, up to kFusedSteps steps within `allowed`
    // instructions. Gives the bytes taken from `at` and the instruction count, or 0 bytes when not even
    // one step fits; the value changes only by whole steps. The stack holds at most three cells on the
    // way, and the bytes stay within kFusedBytes less the 8 a caller reads after them.
    [[gnu::always_inline]] uint32_t Expression(const uint8_t* at, uint32_t first, uint64_t allowed,
                                               S_CELL* value, uint32_t* instructions) const {
        static_assert(kFusedSteps == 3);
        uint32_t count = 1;
        uint32_t bytes = first;
        uint32_t step = ExpressionStep(at + bytes, allowed, value, &count);
        if (step == 0) {
            return 0;
        }
        bytes += step;
        step = ExpressionStep(at + bytes, allowed, value, &count);
        if (step != 0) {
            bytes += step;
            bytes += ExpressionStep(at + bytes, allowed, value, &count);
        }
        *instructions = count;
        return bytes;
    }
};

} // namespace

class CInterpreter {
public:
    explicit CInterpreter(CVirtualMachine& machine) : m(machine), s(*machine.m_state) {}

    // Runs at most budget instructions; the result is RunBounded's.
    bool Run(uint64_t budget);
    bool Step(uint16_t opcode);

private:
    // Operand fetches: every read is checked against the end of the code range.
    bool U16(uint16_t* out) {
        uint8_t bytes[2];
        if (!s.m_code.Read(bytes, 2)) {
            return false;
        }
        *out = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        return true;
    }
    bool U32(uint32_t* out) {
        uint8_t bytes[4];
        if (!s.m_code.Read(bytes, 4)) {
            return false;
        }
        *out = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
               (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
        return true;
    }

    uint64_t Depth() const { return m.m_operands.Count(); }
    S_CELL& Top(uint64_t fromTop = 0) { return m.m_operands[Depth() - 1 - fromTop]; }
    bool Push(const S_CELL& cell) { return m.PushOperand(cell); }
    bool Pop(S_CELL* out) {
        if (Depth() == 0) {
            return false;
        }
        *out = Top();
        m.m_operands.SetCount(Depth() - 1);
        return true;
    }
    bool PopBoolean(uint8_t* out) {
        if (Depth() == 0 || Top().m_code != VT::BOOLEAN) {
            return false;
        }
        *out = Top().AsByte();
        m.m_operands.SetCount(Depth() - 1);
        return true;
    }
    bool PopAnchor(uint16_t* out) {
        if (m.m_anchors.Count() == 0) {
            return false;
        }
        *out = m.m_anchors.Back();
        m.m_anchors.SetCount(m.m_anchors.Count() - 1);
        return true;
    }

    S_ADDRESS ModuleVariable(uint16_t v) const { return S_ADDRESS::Make(m.GetCurrentScope(), v); }
    bool BlockVariable(uint16_t d, uint16_t k, S_ADDRESS* out) const {
        const uint64_t count = m.m_blocks.Count();
        if (d < 1 || d > count) {
            return false;
        }
        const S_BLOCK& block = m.m_blocks[count - d];
        if (k >= block.m_count) {
            return false;
        }
        *out = S_ADDRESS::Make(0, static_cast<uint16_t>(block.m_base + k));
        return true;
    }
    bool Local(uint16_t l, S_CELL** out) {
        const uint16_t index = static_cast<uint16_t>(s.m_localsBase + l);
        if (index >= m.m_locals.Count()) {
            return false;
        }
        *out = &m.m_locals[index];
        return true;
    }
    bool JumpRelative(uint32_t offset, bool backward) {
        const uint32_t next = s.m_code.m_position;
        return m.JumpTo(backward ? next - offset : next + offset);
    }

    bool PushLoaded(S_ADDRESS at, bool resolve, S_CELL* loaded = nullptr) {
        S_CELL cell, value;
        if (!m.ReadVariable(at, &cell)) {
            return false;
        }
        if (resolve && !m.Resolve(cell, at, &cell, &at)) {
            return false;
        }
        if (!LoadValue(m, cell, at, &value) || !Push(value)) {
            return false;
        }
        if (loaded != nullptr) {
            *loaded = value;
        }
        return true;
    }
    bool PushResolvedReference(S_ADDRESS at) {
        S_CELL cell, resolved;
        S_ADDRESS finalAddress;
        if (!m.ReadVariable(at, &cell) || !m.Resolve(cell, at, &resolved, &finalAddress)) {
            return false;
        }
        S_CELL reference;
        reference.PutReference(finalAddress);
        return Push(reference);
    }

    bool Binary(uint16_t opcode);
    bool ElementReference(S_ADDRESS* element);
    bool MemberReference(uint16_t f, S_ADDRESS* member);

    CVirtualMachine& m;
    S_MACHINE_STATE& s;
};

bool CInterpreter::Binary(uint16_t opcode) {
    if (Depth() < 2) {
        return false;
    }
    S_CELL& lhs = Top(1);
    const S_CELL& rhs = Top(0);
    if (lhs.m_code != rhs.m_code) {
        return false;
    }
    S_CELL result;
    const uint16_t type = lhs.m_code;
    if (type == VT::INTEGER) {
        const int32_t a = lhs.AsInteger();
        const int32_t b = rhs.AsInteger();
        const uint32_t ua = lhs.m_payload;
        const uint32_t ub = rhs.m_payload;
        switch (opcode) {
        case E_OPCODE::ADD:
            result.PutInteger(static_cast<int32_t>(ua + ub));
            break;
        case E_OPCODE::SUB:
            result.PutInteger(static_cast<int32_t>(ua - ub));
            break;
        case E_OPCODE::MUL:
            result.PutInteger(static_cast<int32_t>(ua * ub));
            break;
        case E_OPCODE::DIV:
            if (b == 0) {
                return false;
            }
            // The one overflowing quotient wraps, as the other integer operations do.
            result.PutInteger(a == INT32_MIN && b == -1 ? INT32_MIN : a / b);
            break;
        case E_OPCODE::MOD:
            if (b == 0) {
                return false;
            }
            result.PutInteger(a == INT32_MIN && b == -1 ? 0 : a % b);
            break;
        case E_OPCODE::BIT_AND:
            result.PutInteger(static_cast<int32_t>(ua & ub));
            break;
        case E_OPCODE::BIT_OR:
            result.PutInteger(static_cast<int32_t>(ua | ub));
            break;
        case E_OPCODE::BIT_XOR:
            result.PutInteger(static_cast<int32_t>(ua ^ ub));
            break;
        default:
            if (!Compare(opcode, a, b, &result)) {
                return false;
            }
        }
    } else if (type == VT::DECIMAL) {
        const float a = lhs.AsDecimal();
        const float b = rhs.AsDecimal();
        switch (opcode) {
        case E_OPCODE::ADD:
            result.PutDecimal(a + b);
            break;
        case E_OPCODE::SUB:
            result.PutDecimal(a - b);
            break;
        case E_OPCODE::MUL:
            result.PutDecimal(a * b);
            break;
        case E_OPCODE::DIV:
            if (std::fabs(b) < 1e-7f) {
                return false;
            }
            result.PutDecimal(a / b);
            break;
        default:
            if (!Compare(opcode, a, b, &result)) {
                return false;
            }
        }
    } else if (type == VT::BOOLEAN && (opcode == E_OPCODE::EQ || opcode == E_OPCODE::NE)) {
        const bool equal = lhs.AsByte() == rhs.AsByte();
        result.PutBoolean(opcode == E_OPCODE::EQ ? equal : !equal);
    } else {
        return false;
    }
    lhs = result;
    m.m_operands.SetCount(Depth() - 1);
    return true;
}

bool CInterpreter::ElementReference(S_ADDRESS* element) {
    S_CELL indexCell, referenceCell;
    if (Depth() < 2 || Top(0).m_code != VT::INTEGER || Top(1).m_code != VT::REFERENCE) {
        return false;
    }
    Pop(&indexCell);
    Pop(&referenceCell);
    return ElementAddress(m, S_ADDRESS{referenceCell.m_payload}, indexCell.m_payload & 0xFFFF, element);
}

bool CInterpreter::MemberReference(uint16_t f, S_ADDRESS* member) {
    if (Depth() == 0 || Top().m_code != VT::REFERENCE) {
        return false;
    }
    return MemberAddress(m, S_ADDRESS{Top().m_payload}, f, member);
}

bool CInterpreter::Step(uint16_t opcode) {
    uint16_t a = 0, b = 0, c = 0;
    uint32_t offset = 0;
    switch (opcode) {
    case E_OPCODE::ASSIGN_N: {
        uint16_t anchor;
        if (!U16(&a) || m.m_anchors.Count() == 0) {
            return false;
        }
        anchor = m.m_anchors.Back();
        const uint64_t depth = Depth();
        if (depth < static_cast<uint64_t>(anchor) + a) {
            return false;
        }
        PopAnchor(&anchor);
        const uint64_t values = depth - anchor - a;
        for (uint64_t i = 0; i < a && i < values; ++i) {
            if (!m.AssignThrough(m.m_operands[depth - a + i], m.m_operands[anchor + i])) {
                return false;
            }
        }
        m.m_operands.SetCount(anchor);
        return true;
    }
    case E_OPCODE::END_STATEMENT: {
        if (m.m_anchors.Count() == 0) {
            return false;
        }
        uint16_t anchor = m.m_anchors.Back();
        const uint64_t depth = Depth();
        if (depth < static_cast<uint64_t>(anchor) + 1) {
            return false;
        }
        PopAnchor(&anchor);
        if (depth - anchor - 1 > 0 && !m.AssignThrough(m.m_operands[depth - 1], m.m_operands[anchor])) {
            return false;
        }
        m.m_operands.SetCount(anchor);
        return true;
    }
    case E_OPCODE::ANCHOR:
        return m.m_anchors.Append(static_cast<uint16_t>(Depth()));
    case E_OPCODE::ADD:
    case E_OPCODE::BIT_AND:
    case E_OPCODE::BIT_OR:
    case E_OPCODE::BIT_XOR:
    case E_OPCODE::DIV:
    case E_OPCODE::EQ:
    case E_OPCODE::GT:
    case E_OPCODE::GE:
    case E_OPCODE::LT:
    case E_OPCODE::LE:
    case E_OPCODE::MUL:
    case E_OPCODE::NE:
    case E_OPCODE::SUB:
    case E_OPCODE::MOD:
        return Binary(opcode);
    case E_OPCODE::AND_THEN:
    case E_OPCODE::OR_ELSE: {
        uint8_t value;
        if (!U32(&offset) || !PopBoolean(&value)) {
            return false;
        }
        const bool shortCircuit = opcode == E_OPCODE::AND_THEN ? value == 0 : value != 0;
        if (!shortCircuit) {
            return true;
        }
        S_CELL cell;
        cell.PutBoolean(opcode == E_OPCODE::OR_ELSE);
        return JumpRelative(offset, false) && Push(cell);
    }
    case E_OPCODE::PUSH_FALSE:
    case E_OPCODE::PUSH_TRUE: {
        S_CELL cell;
        cell.PutBoolean(opcode == E_OPCODE::PUSH_TRUE);
        return Push(cell);
    }
    case E_OPCODE::CALL_VAR: {
        if (!U16(&a)) {
            return false;
        }
        S_ADDRESS at = ModuleVariable(a);
        S_CELL cell;
        if (!m.ReadVariable(at, &cell) || !m.Resolve(cell, at, &cell, &at)) {
            return false;
        }
        if (cell.m_code == VK::HOST_FUNCTION) {
            return m.CallHost(at.Scope(), cell.High());
        }
        return m.CallScript(cell, at);
    }
    case E_OPCODE::CALL_HOST_VAR:
    case E_OPCODE::CALL_HOST_VAR_CACHED: {
        if (!U16(&a) || (opcode == E_OPCODE::CALL_HOST_VAR_CACHED && !U16(&b))) {
            return false;
        }
        S_CELL cell;
        if (!m.ReadVariable(ModuleVariable(a), &cell) || cell.m_code != VK::HOST_FUNCTION) {
            return false;
        }
        const uint16_t scope = m.GetCurrentScope();
        if (opcode == E_OPCODE::CALL_HOST_VAR_CACHED) {
            S_CELL* local;
            if (!Local(b, &local)) {
                return false;
            }
            local->PutHostFunction(static_cast<uint32_t>(scope) | (static_cast<uint32_t>(cell.High()) << 16));
        }
        return m.CallHost(scope, cell.High());
    }
    case E_OPCODE::CALL_HOST_LOCAL: {
        S_CELL* local;
        if (!U16(&a) || !Local(a, &local) || local->m_code != VT::HOST_FUNCTION) {
            return false;
        }
        const S_CELL cell = *local;
        return m.CallHost(cell.Low(), cell.High());
    }
    case E_OPCODE::CALL_SCRIPT_VAR: {
        if (!U16(&a)) {
            return false;
        }
        const S_ADDRESS at = ModuleVariable(a);
        S_CELL cell;
        return m.ReadVariable(at, &cell) && m.CallScript(cell, at);
    }
    case E_OPCODE::JUMP:
    case E_OPCODE::JUMP_BACK:
        return U32(&offset) && JumpRelative(offset, opcode == E_OPCODE::JUMP_BACK);
    case E_OPCODE::JUMP_IF_FALSE: {
        uint8_t value;
        if (!U32(&offset) || !PopBoolean(&value)) {
            return false;
        }
        return value != 0 || JumpRelative(offset, false);
    }
    case E_OPCODE::BREAK:
    case E_OPCODE::BREAK_UNWIND: {
        if (m.m_loops.Count() == 0) {
            return false;
        }
        const S_LOOP loop = m.m_loops.Back();
        m.m_loops.SetCount(m.m_loops.Count() - 1);
        if (opcode == E_OPCODE::BREAK_UNWIND) {
            if (m.m_blocks.Count() <= loop.m_blockDepth) {
                return false;
            }
            s.m_variableTop = m.m_blocks[loop.m_blockDepth].m_base;
            m.m_blocks.SetCount(loop.m_blockDepth);
        }
        return m.JumpTo(loop.m_exit);
    }
    case E_OPCODE::RETURN:
    case E_OPCODE::RETURN_UNWIND: {
        uint16_t anchor;
        if (m.m_anchors.Count() == 0 || Depth() < m.m_anchors.Back()) {
            return false;
        }
        PopAnchor(&anchor);
        if (m.m_returns.Count() == 0) {
            return false;
        }
        const S_RETURN record = m.m_returns.Back();
        m.m_returns.SetCount(m.m_returns.Count() - 1);
        if (opcode == E_OPCODE::RETURN_UNWIND) {
            if (m.m_blocks.Count() <= record.m_blockDepth) {
                return false;
            }
            s.m_variableTop = m.m_blocks[record.m_blockDepth].m_base;
            m.m_blocks.SetCount(record.m_blockDepth);
        }
        return m.ReturnTail(record);
    }
    case E_OPCODE::PUSH_INT:
    case E_OPCODE::PUSH_DECIMAL: {
        if (!U32(&offset)) {
            return false;
        }
        return Push(S_CELL::Make(opcode == E_OPCODE::PUSH_INT ? VT::INTEGER : VT::DECIMAL, offset));
    }
    case E_OPCODE::PUSH_INT_0:
    case E_OPCODE::PUSH_INT_1: {
        S_CELL cell;
        cell.PutInteger(opcode == E_OPCODE::PUSH_INT_1 ? 1 : 0);
        return Push(cell);
    }
    case E_OPCODE::PUSH_INTS:
    case E_OPCODE::PUSH_DECIMALS: {
        if (!U16(&a)) {
            return false;
        }
        if (static_cast<uint64_t>(s.m_code.m_position) + 4ull * a > s.m_code.m_end) {
            return false;
        }
        const uint64_t needed = Depth() + a;
        if (needed > CVirtualMachine::kDepthLimit || !m.m_operands.Reserve(needed)) {
            return false;
        }
        const uint16_t type = opcode == E_OPCODE::PUSH_INTS ? VT::INTEGER : VT::DECIMAL;
        for (uint32_t i = 0; i < a; ++i) {
            U32(&offset);
            m.m_operands.Append(S_CELL::Make(type, offset));
        }
        return true;
    }
    case E_OPCODE::PUSH_STRING: {
        if (!U16(&a)) {
            return false;
        }
        const uint16_t scope = m.GetCurrentScope();
        if (scope == 0xFFFF) {
            return false;
        }
        S_CELL cell;
        cell.PutString(static_cast<uint32_t>(scope) | (static_cast<uint32_t>(a) << 16));
        return Push(cell);
    }
    case E_OPCODE::LOOP_BEGIN: {
        if (!U32(&offset)) {
            return false;
        }
        const S_LOOP loop{static_cast<uint16_t>(m.m_blocks.Count()), s.m_code.m_position + offset};
        return m.m_loops.Append(loop);
    }
    case E_OPCODE::LOOP_TEST: {
        uint8_t value;
        if (!U32(&offset) || !PopBoolean(&value)) {
            return false;
        }
        if (value != 0) {
            return true;
        }
        if (m.m_loops.Count() > 0) {
            m.m_loops.SetCount(m.m_loops.Count() - 1);
        }
        return JumpRelative(offset, false);
    }
    case E_OPCODE::NEG: {
        if (Depth() == 0) {
            return false;
        }
        S_CELL& top = Top();
        if (top.m_code == VT::INTEGER) {
            top.m_payload = 0u - top.m_payload;
            return true;
        }
        if (top.m_code == VT::DECIMAL) {
            top.m_payload ^= 0x80000000u;
            return true;
        }
        return false;
    }
    case E_OPCODE::NOT: {
        if (Depth() == 0 || Top().m_code != VT::BOOLEAN) {
            return false;
        }
        Top().PutBoolean(Top().AsByte() == 0);
        return true;
    }
    case E_OPCODE::BLOCK_END: {
        if (m.m_blocks.Count() == 0) {
            return false;
        }
        s.m_variableTop = m.m_blocks.Back().m_base;
        m.m_blocks.SetCount(m.m_blocks.Count() - 1);
        return true;
    }
    case E_OPCODE::BLOCK_BEGIN: {
        if (!U16(&a) || m.m_store == nullptr) {
            return false;
        }
        const uint32_t top = s.m_variableTop;
        if (top + a > m.m_store->GetVariableCount()) {
            return false;
        }
        if (static_cast<uint64_t>(s.m_code.m_position) + 8ull * a > s.m_code.m_end) {
            return false;
        }
        S_CELL* cells = m.m_store->GetVariables(top, a);
        if (cells == nullptr) {
            return false;
        }
        if (a > 0) {
            std::memcpy(static_cast<void*>(cells), s.m_code.m_data + s.m_code.m_position, 8ull * a);
        }
        s.m_code.m_position += 8u * a;
        if (!m.m_blocks.Append(S_BLOCK{static_cast<uint16_t>(top), a, s.m_code.m_position})) {
            return false;
        }
        s.m_variableTop = static_cast<uint16_t>(top + a);
        return true;
    }
    case E_OPCODE::INT_TO_DECIMAL:
        if (Depth() == 0 || Top().m_code != VT::INTEGER) {
            return false;
        }
        Top().PutDecimal(static_cast<float>(Top().AsInteger()));
        return true;
    case E_OPCODE::DECIMAL_CEIL:
    case E_OPCODE::DECIMAL_FLOOR:
    case E_OPCODE::DECIMAL_ROUND: {
        if (Depth() == 0 || Top().m_code != VT::DECIMAL) {
            return false;
        }
        const float x = Top().AsDecimal();
        const float y = opcode == E_OPCODE::DECIMAL_CEIL    ? std::ceil(x)
                        : opcode == E_OPCODE::DECIMAL_FLOOR ? std::floor(x)
                                                            : std::floor(x + 0.5f);
        Top().PutInteger(ToInteger(y));
        return true;
    }
    case E_OPCODE::PUSH_REF_VAR: {
        if (!U16(&a)) {
            return false;
        }
        S_CELL cell;
        cell.PutReference(ModuleVariable(a));
        return Push(cell);
    }
    case E_OPCODE::PUSH_VAR:
        return U16(&a) && PushLoaded(ModuleVariable(a), false);
    case E_OPCODE::PUSH_VAR_CACHED: {
        S_CELL loaded;
        S_CELL* local;
        return U16(&a) && U16(&b) && PushLoaded(ModuleVariable(a), false, &loaded) && Local(b, &local) &&
               ((*local = loaded), true);
    }
    case E_OPCODE::PUSH_REF_BLOCK:
    case E_OPCODE::PUSH_BLOCK:
    case E_OPCODE::PUSH_BLOCK_CACHED:
    case E_OPCODE::PUSH_REF_BLOCK_RESOLVED:
    case E_OPCODE::PUSH_BLOCK_RESOLVED: {
        S_ADDRESS at;
        if (!U16(&a) || !U16(&b) || (opcode == E_OPCODE::PUSH_BLOCK_CACHED && !U16(&c)) ||
            !BlockVariable(a, b, &at)) {
            return false;
        }
        switch (opcode) {
        case E_OPCODE::PUSH_REF_BLOCK: {
            S_CELL cell;
            cell.PutReference(at);
            return Push(cell);
        }
        case E_OPCODE::PUSH_BLOCK:
            return PushLoaded(at, false);
        case E_OPCODE::PUSH_BLOCK_CACHED: {
            S_CELL loaded;
            S_CELL* local;
            return PushLoaded(at, false, &loaded) && Local(c, &local) && ((*local = loaded), true);
        }
        case E_OPCODE::PUSH_REF_BLOCK_RESOLVED:
            return PushResolvedReference(at);
        default:
            return PushLoaded(at, true);
        }
    }
    case E_OPCODE::PUSH_REF_VAR_RESOLVED:
        return U16(&a) && PushResolvedReference(ModuleVariable(a));
    case E_OPCODE::PUSH_VAR_RESOLVED:
        return U16(&a) && PushLoaded(ModuleVariable(a), true);
    case E_OPCODE::PUSH_REF_ELEMENT:
    case E_OPCODE::PUSH_ELEMENT: {
        S_ADDRESS element;
        if (!ElementReference(&element)) {
            return false;
        }
        if (opcode == E_OPCODE::PUSH_ELEMENT) {
            return PushLoaded(element, false);
        }
        S_CELL cell;
        cell.PutReference(element);
        return Push(cell);
    }
    case E_OPCODE::EXPAND_ARRAY: {
        S_CELL reference, head;
        if (Depth() == 0 || Top().m_code != VT::REFERENCE) {
            return false;
        }
        Pop(&reference);
        const S_ADDRESS array{reference.m_payload};
        if (!m.ReadVariable(array, &head) || head.m_code != VK::ARRAY) {
            return false;
        }
        const uint16_t n = head.Low();
        if (Depth() + n > CVirtualMachine::kDepthLimit || !m.m_operands.Reserve(Depth() + n)) {
            return false;
        }
        for (uint16_t e = 0; e < n; ++e) {
            S_ADDRESS element;
            if (!ElementAddress(m, array, e, &element)) {
                return false;
            }
            S_CELL cell;
            cell.PutReference(element);
            m.m_operands.Append(cell);
        }
        return true;
    }
    case E_OPCODE::PUSH_REF_MEMBER:
    case E_OPCODE::PUSH_MEMBER: {
        S_ADDRESS member;
        if (!U16(&a) || !MemberReference(a, &member)) {
            return false;
        }
        if (opcode == E_OPCODE::PUSH_REF_MEMBER) {
            Top().PutReference(member);
            return true;
        }
        S_CELL cell, value;
        if (!m.ReadVariable(member, &cell) || !LoadValue(m, cell, member, &value)) {
            return false;
        }
        Top() = value;
        return true;
    }
    case E_OPCODE::PUSH_LOCAL: {
        S_CELL* local;
        if (!U16(&a) || !Local(a, &local)) {
            return false;
        }
        const S_CELL copy = *local;
        return Push(copy);
    }
    case E_OPCODE::RESERVE_LOCALS: {
        if (!U16(&a) || m.m_frames.Count() == 0) {
            return false;
        }
        const uint64_t from = m.m_locals.Count() & 0xFFFF;
        const uint64_t count = from + a;
        if (count > CVirtualMachine::kDepthLimit || !m.m_locals.Reserve(count)) {
            return false;
        }
        for (uint64_t i = from; i < count; ++i) {
            m.m_locals[i] = S_CELL{};
        }
        m.m_locals.SetCount(count);
        return true;
    }
    case E_OPCODE::YIELD:
        s.m_flags |= S_MACHINE_STATE::kYield;
        return true;
    default:
        return false;
    }
}

// The run loop keeps the program counter, the code range and the operand, anchor and block stacks in
// locals and executes the common instructions inline. Everything else, and every case an inline form
// does not cover (another kind, another scope, a full stack, a failure), goes to Step, the general
// path, at the same program counter: an inline form either completes its instruction or has changed
// nothing. The locals are written back to the machine before the general path, before host calls and
// on exit, and read again after them.
//
// Only the general path and host calls run code that can halt the machine or request a yield, so only
// they are followed by those tests. The end of the code is tested once per instruction, for the longest
// inline instruction; near the end the general path checks every read. The budget counts instructions.
//
// The ANCHOR and push cases first look for a sequence the module decoded when it loaded (see
// sequence_table.h) at the program counter and run it, and the ones after it, whole; where none is
// found or one cannot complete, they go on byte by byte.
bool CInterpreter::Run(uint64_t budget) {
    const uint8_t* code;
    uint32_t begin, end, pc, inlineEnd, fusedEnd;
    S_CELL* operands;
    uint32_t depth, operandLimit;
    uint16_t* anchors;
    uint32_t anchorDepth, anchorLimit;
    uint32_t blockLimit;
    S_RUN_VIEW view{};
    S_CELL*& variables = view.m_variables;
    uint32_t& variableCount = view.m_variableCount;
    S_BLOCK*& blocks = view.m_blocks;
    uint32_t& blockCount = view.m_blockCount;
    uint16_t& scope = view.m_scope;
    // The module's decoded sequences, while the code running is the code they were decoded from.
    const CSequenceTable* sequences = nullptr;

    auto load = [&] {
        code = s.m_code.m_data;
        begin = s.m_code.m_begin;
        end = s.m_code.m_end;
        pc = s.m_code.m_position;
        inlineEnd = end >= kInlineBytes ? end - kInlineBytes + 1 : 0;
        fusedEnd = end >= kFusedBytes ? end - kFusedBytes + 1 : 0;
        operands = m.m_operands.Data();
        depth = static_cast<uint32_t>(m.m_operands.Count());
        operandLimit = static_cast<uint32_t>(m.m_operands.Limit());
        anchors = m.m_anchors.Data();
        anchorDepth = static_cast<uint32_t>(m.m_anchors.Count());
        anchorLimit = static_cast<uint32_t>(m.m_anchors.Limit());
        blocks = m.m_blocks.Data();
        blockCount = static_cast<uint32_t>(m.m_blocks.Count());
        blockLimit = static_cast<uint32_t>(m.m_blocks.Limit());
        const S_STORE_HEADER* header = m.m_store != nullptr ? m.m_store->GetHeader() : nullptr;
        variables = header != nullptr ? header->m_cells : nullptr;
        variableCount = variables != nullptr ? header->m_variableCount : 0;
        scope = m.GetCurrentScope();
        const CSequenceTable* table = m.m_module != nullptr ? &m.m_module->GetSequenceTable() : nullptr;
        sequences = table != nullptr && table->Covers(code, begin, end) ? table : nullptr;
    };
    auto save = [&] {
        s.m_code.m_position = pc;
        m.m_operands.SetCount(depth);
        m.m_anchors.SetCount(anchorDepth);
        m.m_blocks.SetCount(blockCount);
    };

    // Fused sequences run as one step: an expression of plain pushes and operators (ExpressionStep) with
    // the ANCHOR before it and the PUSH_REF_BLOCK or PUSH_REF_VAR and END_STATEMENT that store its value,
    // or with the LOOP_TEST or JUMP_IF_FALSE that tests it; and references to block variables with the
    // END_STATEMENT or ASSIGN_N that assigns through them. Every read and every condition is tested first
    // and the effects come last. A sequence ends before the first instruction that would not complete
    // (another kind, a full stack, too little budget, a loop left, code within kFusedBytes of its end),
    // which then runs on its own. A jump into the middle of a sequence therefore runs the original
    // instructions, and the budget counts every one of them.

    // A decoded sequence runs whole or not at all: every stack, budget, block, variable and kind condition
    // is tested first, then its effects are made; false leaves everything as it was.
    // What a chain of sequences does not change: the bases the sources index (constants are never
    // written) and the top block, with the indexes below topLimit valid in it and in the store.
    S_CELL* bases[4];
    S_CELL* topCells = nullptr;
    uint32_t topLimit = 0;
    // The slot of the sequence at the program counter a sequence leaves, 0 for none.
    uint32_t follow = 0;
    auto runSequence = [&](const S_FUSED_SEQUENCE& f) __attribute__((always_inline))->bool {
        if (budget < f.m_instructions || depth + f.m_peak > operandLimit ||
            (f.m_anchor != 0 && anchorDepth + f.m_anchor > anchorLimit)) {
            return false;
        }
        bases[S_FUSED_SOURCE::CONSTANT] = const_cast<S_CELL*>(f.m_constants);
        if (f.m_usesVariables != 0 && (scope != 0 || f.m_variableMax >= variableCount)) {
            return false;
        }
        // The block checks of every source at once: each block's largest index decides.
        if (const uint32_t d = f.m_blockDepth[0]; d == 1) {
            if (f.m_blockMax[0] >= topLimit) {
                return false;
            }
            bases[S_FUSED_SOURCE::BLOCK_A] = topCells;
        } else if (d != 0) {
            if (d > blockCount) {
                return false;
            }
            const S_BLOCK block = blocks[blockCount - d];
            const uint32_t last = f.m_blockMax[0];
            if (last >= block.m_count || block.m_base + last >= variableCount) {
                return false;
            }
            bases[S_FUSED_SOURCE::BLOCK_A] = variables + block.m_base;
        }
        if (const uint32_t e = f.m_blockDepth[1]; e != 0) {
            if (e > blockCount) {
                return false;
            }
            const S_BLOCK other = blocks[blockCount - e];
            const uint32_t otherLast = f.m_blockMax[1];
            if (otherLast >= other.m_count || other.m_base + otherLast >= variableCount) {
                return false;
            }
            bases[S_FUSED_SOURCE::BLOCK_B] = variables + other.m_base;
        }
        // One case per form and shape, each straight-line code.
        auto finish = [&]<uint32_t kForm, uint32_t kShape>() __attribute__((always_inline))->bool {
            uint32_t value;
            uint16_t kind;
            if (!FusedValue<kShape>(f, bases, &value, &kind)) {
                return false;
            }
            if constexpr (kForm == S_FUSED_SEQUENCE::PUSH) {
                if (f.m_anchor != 0) {
                    anchors[anchorDepth++] = static_cast<uint16_t>(depth);
                }
                operands[depth++] = S_CELL::Make(f.m_compares != 0     ? VT::BOOLEAN
                                                 : kind == VK::INTEGER ? VT::INTEGER
                                                                       : VT::DECIMAL,
                                                 value);
                pc = f.m_next;
                follow = f.m_follow;
            } else if constexpr (kForm == S_FUSED_SEQUENCE::PUSH_VALUES) {
                const uint32_t extra = f.m_extra;
                uint32_t more[S_FUSED_SEQUENCE::kMaxExtra];
                for (uint32_t i = 0; i < extra; ++i) {
                    const S_FUSED_SOURCE source = f.m_source[f.m_sources + i];
                    const S_CELL cell = bases[source.m_base][source.m_index];
                    if (cell.m_code != kind) {
                        return false;
                    }
                    more[i] = cell.m_payload;
                }
                for (uint32_t i = 0; i < f.m_anchor; ++i) {
                    anchors[anchorDepth++] = static_cast<uint16_t>(depth);
                }
                const uint16_t type = kind == VK::INTEGER ? VT::INTEGER : VT::DECIMAL;
                operands[depth++] =
                    S_CELL::Make(f.m_compares != 0 ? static_cast<uint16_t>(VT::BOOLEAN) : type, value);
                for (uint32_t i = 0; i < extra; ++i) {
                    operands[depth++] = S_CELL::Make(type, more[i]);
                }
                pc = f.m_next;
                follow = f.m_follow;
            } else if constexpr (kForm == S_FUSED_SEQUENCE::STORE) {
                // The ANCHOR's anchor is the one END_STATEMENT takes: stacks end where they started.
                S_CELL& target = bases[f.m_target.m_base][f.m_target.m_index];
                if (target.m_code != (f.m_compares != 0 ? static_cast<uint16_t>(VK::BOOLEAN) : kind)) {
                    return false;
                }
                target.m_payload = value;
                pc = f.m_next;
                follow = f.m_follow;
            } else if constexpr (kForm == S_FUSED_SEQUENCE::LOOP_TEST) {
                // Leaving the loop pops its record: the instructions one by one do that.
                if (value == 0) {
                    return false;
                }
                pc = f.m_next;
                follow = f.m_follow;
            } else {
                if (value != 0) {
                    pc = f.m_next;
                    follow = f.m_follow;
                } else if (f.m_jumpValid != 0) {
                    pc = f.m_jump;
                    follow = f.m_followJump;
                } else {
                    return false;
                }
            }
            budget -= f.m_instructions;
            return true;
        };
#define ZOP_FORM(FORM)                                                                                       \
    case FORM* S_FUSED_SEQUENCE::kShapes + S_FUSED_SEQUENCE::SINGLE:                                         \
        return finish.template operator()<FORM, S_FUSED_SEQUENCE::SINGLE>();                                 \
    case FORM* S_FUSED_SEQUENCE::kShapes + S_FUSED_SEQUENCE::BINARY:                                         \
        return finish.template operator()<FORM, S_FUSED_SEQUENCE::BINARY>();                                 \
    case FORM* S_FUSED_SEQUENCE::kShapes + S_FUSED_SEQUENCE::CHAIN:                                          \
        return finish.template operator()<FORM, S_FUSED_SEQUENCE::CHAIN>();                                  \
    case FORM* S_FUSED_SEQUENCE::kShapes + S_FUSED_SEQUENCE::NESTED:                                         \
        return finish.template operator()<FORM, S_FUSED_SEQUENCE::NESTED>();                                 \
    case FORM* S_FUSED_SEQUENCE::kShapes + S_FUSED_SEQUENCE::GENERAL:                                        \
        return finish.template operator()<FORM, S_FUSED_SEQUENCE::GENERAL>();
        switch (f.m_case) {
            ZOP_FORM(S_FUSED_SEQUENCE::PUSH)
            ZOP_FORM(S_FUSED_SEQUENCE::STORE)
            ZOP_FORM(S_FUSED_SEQUENCE::LOOP_TEST)
            ZOP_FORM(S_FUSED_SEQUENCE::JUMP_FALSE)
        case S_FUSED_SEQUENCE::PUSH_VALUES* S_FUSED_SEQUENCE::kShapes + S_FUSED_SEQUENCE::SINGLE:
            return finish.template operator()<S_FUSED_SEQUENCE::PUSH_VALUES, S_FUSED_SEQUENCE::SINGLE>();
        default:
            return false;
        }
#undef ZOP_FORM
    };

    // Sequences run one after the other while the code goes on with one, without a dispatch between them:
    // each starts with the ANCHOR or push whose case would look it up. True when one or more ran.
    auto runSequences = [&]() __attribute__((always_inline))->bool {
        const S_FUSED_SEQUENCE* f = sequences->At(pc);
        if (f == nullptr) {
            return false;
        }
        bases[S_FUSED_SOURCE::VARIABLE] = variables;
        topLimit = 0;
        if (blockCount != 0) {
            const S_BLOCK top = blocks[blockCount - 1];
            if (top.m_base < variableCount) {
                topLimit =
                    variableCount - top.m_base < top.m_count ? variableCount - top.m_base : top.m_count;
                topCells = variables + top.m_base;
            }
        }
        bool ran = false;
        while (runSequence(*f)) {
            ran = true;
            if (follow == 0) {
                break;
            }
            f = sequences->Slot(follow);
        }
        return ran;
    };

#define ZOP_NEXT(size)                                                                                       \
    pc += (size);                                                                                            \
    --budget;                                                                                                \
    continue
#define ZOP_BINARY(OP)                                                                                       \
    case OP:                                                                                                 \
        if (depth < 2 || !InlineBinary<OP>(operands[depth - 2], operands[depth - 1])) {                      \
            break;                                                                                           \
        }                                                                                                    \
        --depth;                                                                                             \
        ZOP_NEXT(2)

    load();
    for (;;) {
        if (budget == 0) {
            save();
            return true;
        }
        if (pc < inlineEnd) {
            const uint8_t* const ip = code + pc;
            // A case that cannot complete its instruction inline breaks out to the general path.
            switch (Read16(ip)) {
            case E_OPCODE::ANCHOR:
                if (sequences != nullptr && runSequences()) {
                    continue;
                }
                if (anchorDepth >= anchorLimit) {
                    break;
                }
                // ANCHOR, expression, PUSH_REF_BLOCK or PUSH_REF_VAR, END_STATEMENT: one store.
                if (pc < fusedEnd && depth + 3 <= operandLimit && budget >= 6) {
                    S_CELL value;
                    uint32_t instructions = 0;
                    const uint32_t first = view.PushedValue(ip + 2, &value);
                    uint32_t bytes =
                        first != 0 ? view.Expression(ip + 2, first, budget - 3, &value, &instructions) : 0;
                    const uint8_t* const at = ip + 2 + bytes;
                    const uint16_t opcode = Read16(at);
                    uint32_t index = 0xFFFFFFFFu;
                    if (bytes != 0 && opcode == E_OPCODE::PUSH_REF_BLOCK) {
                        if (!view.BlockIndex(Read16(at + 2), Read16(at + 4), &index)) {
                            index = 0xFFFFFFFFu;
                        }
                    } else if (bytes != 0 && opcode == E_OPCODE::PUSH_REF_VAR && scope == 0) {
                        index = Read16(at + 2);
                    }
                    const uint32_t size = opcode == E_OPCODE::PUSH_REF_BLOCK ? 6 : 4;
                    if (index < variableCount && Read16(at + size) == E_OPCODE::END_STATEMENT &&
                        StorePlainValue(&variables[index], value)) {
                        pc += 2 + bytes + size + 2;
                        budget -= instructions + 3;
                        continue;
                    }
                    // No store after it (an argument list, say): ANCHOR and the expression, or ANCHOR and
                    // the first push.
                    if (first != 0) {
                        if (bytes == 0) {
                            bytes = first;
                            instructions = 1;
                        }
                        anchors[anchorDepth++] = static_cast<uint16_t>(depth);
                        operands[depth++] = value;
                        pc += 2 + bytes;
                        budget -= instructions + 1;
                        continue;
                    }
                }
                anchors[anchorDepth++] = static_cast<uint16_t>(depth);
                ZOP_NEXT(2);
            case E_OPCODE::END_STATEMENT: {
                if (anchorDepth == 0) {
                    break;
                }
                const uint32_t anchor = anchors[anchorDepth - 1];
                if (depth < anchor + 1) {
                    break;
                }
                if (depth - anchor - 1 > 0) {
                    const S_CELL& reference = operands[depth - 1];
                    const uint32_t index = reference.m_payload >> 16;
                    if (reference.m_code != VT::REFERENCE || (reference.m_payload & 0xFFFF) != 0 ||
                        index >= variableCount || !StorePlainValue(&variables[index], operands[anchor])) {
                        break;
                    }
                }
                --anchorDepth;
                depth = anchor;
                ZOP_NEXT(2);
            }
            case E_OPCODE::ASSIGN_N: {
                const uint32_t n = Read16(ip + 2);
                if (anchorDepth == 0) {
                    break;
                }
                const uint32_t anchor = anchors[anchorDepth - 1];
                if (depth < anchor + n) {
                    break;
                }
                const uint32_t values = depth - anchor - n;
                const uint32_t assigned = n < values ? n : values;
                const S_CELL* references = operands + (depth - n);
                bool plain = true;
                for (uint32_t i = 0; i < assigned && plain; ++i) {
                    const uint32_t index = references[i].m_payload >> 16;
                    plain = references[i].m_code == VT::REFERENCE &&
                            (references[i].m_payload & 0xFFFF) == 0 && index < variableCount &&
                            IsPlainStore(variables[index], operands[anchor + i]);
                }
                if (!plain) {
                    break;
                }
                // Plain stores keep every kind, so checking all before writing any changes nothing.
                for (uint32_t i = 0; i < assigned; ++i) {
                    StorePlainValue(&variables[references[i].m_payload >> 16], operands[anchor + i]);
                }
                --anchorDepth;
                depth = anchor;
                ZOP_NEXT(4);
            }
                ZOP_BINARY(E_OPCODE::ADD);
                ZOP_BINARY(E_OPCODE::SUB);
                ZOP_BINARY(E_OPCODE::MUL);
                ZOP_BINARY(E_OPCODE::DIV);
                ZOP_BINARY(E_OPCODE::MOD);
                ZOP_BINARY(E_OPCODE::BIT_AND);
                ZOP_BINARY(E_OPCODE::BIT_OR);
                ZOP_BINARY(E_OPCODE::BIT_XOR);
                ZOP_BINARY(E_OPCODE::EQ);
                ZOP_BINARY(E_OPCODE::NE);
                ZOP_BINARY(E_OPCODE::GT);
                ZOP_BINARY(E_OPCODE::GE);
                ZOP_BINARY(E_OPCODE::LT);
                ZOP_BINARY(E_OPCODE::LE);
            case E_OPCODE::PUSH_FALSE:
            case E_OPCODE::PUSH_TRUE:
            case E_OPCODE::PUSH_INT_0:
            case E_OPCODE::PUSH_INT_1: {
                const uint16_t opcode = Read16(ip);
                if (depth >= operandLimit) {
                    break;
                }
                operands[depth++] = opcode == E_OPCODE::PUSH_FALSE ? S_CELL::Make(VT::BOOLEAN, 0)
                                    : opcode == E_OPCODE::PUSH_TRUE
                                        ? S_CELL::Make(VT::BOOLEAN, 1)
                                        : S_CELL::Make(VT::INTEGER, opcode - E_OPCODE::PUSH_INT_0);
                ZOP_NEXT(2);
            }
            case E_OPCODE::JUMP:
            case E_OPCODE::JUMP_BACK: {
                const uint32_t next = pc + 6;
                const uint32_t offset = Read32(ip + 2);
                const uint32_t target = Read16(ip) == E_OPCODE::JUMP ? next + offset : next - offset;
                if (!ValidTarget(target, begin, end)) {
                    break;
                }
                pc = target;
                --budget;
                continue;
            }
            case E_OPCODE::JUMP_IF_FALSE: {
                if (depth == 0 || operands[depth - 1].m_code != VT::BOOLEAN) {
                    break;
                }
                uint32_t next = pc + 6;
                if (operands[depth - 1].AsByte() == 0) {
                    next += Read32(ip + 2);
                    if (!ValidTarget(next, begin, end)) {
                        break;
                    }
                }
                --depth;
                pc = next;
                --budget;
                continue;
            }
            case E_OPCODE::LOOP_TEST:
                // Leaving the loop pops its record: the general path does that.
                if (depth == 0 || operands[depth - 1].m_code != VT::BOOLEAN ||
                    operands[depth - 1].AsByte() == 0) {
                    break;
                }
                --depth;
                ZOP_NEXT(6);
            case E_OPCODE::NOT:
                if (depth == 0 || operands[depth - 1].m_code != VT::BOOLEAN) {
                    break;
                }
                operands[depth - 1] = S_CELL::Make(VT::BOOLEAN, operands[depth - 1].AsByte() == 0 ? 1u : 0u);
                ZOP_NEXT(2);
            case E_OPCODE::NEG: {
                if (depth == 0) {
                    break;
                }
                S_CELL& top = operands[depth - 1];
                if (top.m_code == VT::INTEGER) {
                    top.m_payload = 0u - top.m_payload;
                } else if (top.m_code == VT::DECIMAL) {
                    top.m_payload ^= 0x80000000u;
                } else {
                    break;
                }
                ZOP_NEXT(2);
            }
            case E_OPCODE::INT_TO_DECIMAL:
                if (depth == 0 || operands[depth - 1].m_code != VT::INTEGER) {
                    break;
                }
                operands[depth - 1].PutDecimal(static_cast<float>(operands[depth - 1].AsInteger()));
                ZOP_NEXT(2);
            case E_OPCODE::PUSH_BLOCK:
            case E_OPCODE::PUSH_VAR:
            case E_OPCODE::PUSH_INT:
            case E_OPCODE::PUSH_DECIMAL: {
                if (sequences != nullptr && runSequences()) {
                    continue;
                }
                S_CELL value;
                const uint32_t first = view.PushedValue(ip, &value);
                if (first == 0 || depth >= operandLimit) {
                    break;
                }
                // An expression, and when it gives a boolean, the LOOP_TEST or JUMP_IF_FALSE after it. A loop
                // test that leaves the loop stops the sequence before it (the general path pops the record).
                uint32_t instructions = 1;
                uint32_t bytes = first;
                if (pc < fusedEnd && depth + 3 <= operandLimit && budget >= 3) {
                    const uint32_t fused = view.Expression(ip, first, budget, &value, &instructions);
                    if (fused != 0) {
                        bytes = fused;
                        const uint16_t opcode = Read16(ip + bytes);
                        if (value.m_code == VT::BOOLEAN && budget > instructions &&
                            (opcode == E_OPCODE::LOOP_TEST || opcode == E_OPCODE::JUMP_IF_FALSE)) {
                            uint32_t next = pc + bytes + 6;
                            if (value.AsByte() == 0) {
                                next = opcode == E_OPCODE::JUMP_IF_FALSE ? next + Read32(ip + bytes + 2)
                                                                         : end + 1;
                            }
                            if (ValidTarget(next, begin, end)) {
                                pc = next;
                                budget -= instructions + 1;
                                continue;
                            }
                        }
                    } else {
                        instructions = 1;
                    }
                }
                operands[depth++] = value;
                pc += bytes;
                budget -= instructions;
                continue;
            }
            case E_OPCODE::PUSH_REF_VAR:
                if (depth >= operandLimit) {
                    break;
                }
                operands[depth++] =
                    S_CELL::Make(VT::REFERENCE, S_ADDRESS::Make(scope, Read16(ip + 2)).m_value);
                ZOP_NEXT(4);
            case E_OPCODE::PUSH_REF_BLOCK: {
                uint32_t index;
                if (!view.BlockIndex(Read16(ip + 2), Read16(ip + 4), &index) || depth >= operandLimit) {
                    break;
                }
                // References to block variables, then the END_STATEMENT or ASSIGN_N that assigns through
                // them: the stores without the pushes. The value of an END_STATEMENT sits on the anchor.
                if (pc < fusedEnd && anchorDepth > 0) {
                    const uint32_t anchor = anchors[anchorDepth - 1];
                    uint32_t targets[kFusedAssignments];
                    targets[0] = index;
                    uint32_t n = 1;
                    while (n < kFusedAssignments && Read16(ip + 6 * n) == E_OPCODE::PUSH_REF_BLOCK &&
                           view.BlockIndex(Read16(ip + 6 * n + 2), Read16(ip + 6 * n + 4), &targets[n])) {
                        ++n;
                    }
                    const uint16_t opcode = Read16(ip + 6 * n);
                    const bool statement = n == 1 && opcode == E_OPCODE::END_STATEMENT;
                    if ((statement || (opcode == E_OPCODE::ASSIGN_N && Read16(ip + 6 * n + 2) == n)) &&
                        depth >= anchor && depth + n <= operandLimit && budget > n) {
                        const uint32_t values = depth - anchor;
                        const uint32_t assigned = n < values ? n : values;
                        bool plain = true;
                        for (uint32_t i = 0; i < assigned && plain; ++i) {
                            plain = targets[i] < variableCount &&
                                    IsPlainStore(variables[targets[i]], operands[anchor + i]);
                        }
                        if (plain) {
                            for (uint32_t i = 0; i < assigned; ++i) {
                                StorePlainValue(&variables[targets[i]], operands[anchor + i]);
                            }
                            --anchorDepth;
                            depth = anchor;
                            pc += 6 * n + (statement ? 2 : 4);
                            budget -= n + 1;
                            continue;
                        }
                    }
                }
                operands[depth++] = S_CELL::Make(VT::REFERENCE, index << 16);
                ZOP_NEXT(6);
            }
            case E_OPCODE::PUSH_ELEMENT:
            case E_OPCODE::PUSH_REF_ELEMENT: {
                if (depth < 2) {
                    break;
                }
                const S_CELL& element = operands[depth - 1];
                const S_CELL& reference = operands[depth - 2];
                const uint32_t array = reference.m_payload >> 16;
                if (element.m_code != VT::INTEGER || reference.m_code != VT::REFERENCE ||
                    (reference.m_payload & 0xFFFF) != 0 || array >= variableCount ||
                    variables[array].m_code != VK::ARRAY) {
                    break;
                }
                const uint32_t e = element.m_payload & 0xFFFF;
                const uint32_t index = array + 1 + e;
                if (e >= variables[array].Low() || index > 0xFFFF) {
                    break;
                }
                S_CELL value;
                if (Read16(ip) == E_OPCODE::PUSH_REF_ELEMENT) {
                    value = S_CELL::Make(VT::REFERENCE, index << 16);
                } else if (index >= variableCount || !LoadPlainValue(variables[index], &value)) {
                    break;
                }
                operands[depth - 2] = value;
                --depth;
                ZOP_NEXT(2);
            }
            case E_OPCODE::BLOCK_BEGIN: {
                // A function's block and its arguments: every check first (the targets' kinds are those
                // of the cells in the code), then the block, then the stores.
                if (sequences != nullptr) {
                    const S_FUSED_SEQUENCE* f = sequences->At(pc);
                    if (f != nullptr && f->m_form == S_FUSED_SEQUENCE::ENTER) {
                        const uint32_t top = s.m_variableTop;
                        const uint32_t n = f->m_blockMax[0];
                        const uint32_t refs = f->m_sources;
                        const uint32_t anchor = anchorDepth != 0 ? anchors[anchorDepth - 1] : 0xFFFFFFFFu;
                        bool plain = variables != nullptr && top + n <= variableCount &&
                                     blockCount < blockLimit && anchor <= depth &&
                                     depth + refs <= operandLimit && budget >= f->m_instructions;
                        const uint32_t values = plain ? depth - anchor : 0;
                        const uint32_t assigned = refs < values ? refs : values;
                        for (uint32_t i = 0; i < assigned && plain; ++i) {
                            S_CELL cell;
                            std::memcpy(static_cast<void*>(&cell), ip + 4 + 8 * f->m_source[i].m_index, 8);
                            plain = IsPlainStore(cell, operands[anchor + i]);
                        }
                        if (plain) {
                            for (uint32_t i = 0; i < n; ++i) {
                                std::memcpy(static_cast<void*>(variables + top + i), ip + 4 + 8 * i, 8);
                            }
                            blocks[blockCount++] =
                                S_BLOCK{static_cast<uint16_t>(top), static_cast<uint16_t>(n), pc + 4 + 8 * n};
                            s.m_variableTop = static_cast<uint16_t>(top + n);
                            for (uint32_t i = 0; i < assigned; ++i) {
                                StorePlainValue(&variables[top + f->m_source[i].m_index],
                                                operands[anchor + i]);
                            }
                            --anchorDepth;
                            depth = anchor;
                            pc = f->m_next;
                            budget -= f->m_instructions;
                            continue;
                        }
                    }
                }
                const uint32_t n = Read16(ip + 2);
                const uint32_t top = s.m_variableTop;
                const uint64_t after = static_cast<uint64_t>(pc) + 4 + 8ull * n;
                if (variables == nullptr || top + n > variableCount || after > end ||
                    blockCount >= blockLimit) {
                    break;
                }
                // Cell by cell: blocks are small, and fixed-size copies need no call.
                for (uint32_t i = 0; i < n; ++i) {
                    std::memcpy(static_cast<void*>(variables + top + i), ip + 4 + 8 * i, 8);
                }
                blocks[blockCount++] = S_BLOCK{static_cast<uint16_t>(top), static_cast<uint16_t>(n),
                                               static_cast<uint32_t>(after)};
                s.m_variableTop = static_cast<uint16_t>(top + n);
                pc = static_cast<uint32_t>(after);
                --budget;
                continue;
            }
            case E_OPCODE::BLOCK_END:
                if (blockCount == 0) {
                    break;
                }
                s.m_variableTop = blocks[--blockCount].m_base;
                ZOP_NEXT(2);
            case E_OPCODE::CALL_SCRIPT_VAR: {
                // A call within the own module keeps the code range: nothing to reload.
                const uint16_t v = Read16(ip + 2);
                if (scope != 0 || v >= variableCount || anchorDepth == 0 || anchorDepth >= anchorLimit) {
                    break;
                }
                const S_CELL function = variables[v];
                const uint64_t returns = m.m_returns.Count();
                const uint64_t frames = m.m_frames.Count();
                if (function.m_code != VK::SCRIPT_FUNCTION || !ValidTarget(function.m_payload, begin, end) ||
                    returns >= m.m_returns.Limit() || frames >= m.m_frames.Limit()) {
                    break;
                }
                const uint16_t locals = static_cast<uint16_t>(m.m_locals.Count());
                m.m_returns[returns] = S_RETURN{pc + 4, static_cast<uint16_t>(blockCount),
                                                static_cast<uint16_t>(m.m_loops.Count()), 0};
                m.m_returns.SetCount(returns + 1);
                anchors[anchorDepth] = anchors[anchorDepth - 1];
                ++anchorDepth;
                m.m_frames[frames] = S_FRAME{0, v, s.m_variableTop, static_cast<uint16_t>(depth), locals};
                m.m_frames.SetCount(frames + 1);
                s.m_localsBase = locals;
                pc = function.m_payload;
                --budget;
                continue;
            }
            case E_OPCODE::RETURN:
            case E_OPCODE::RETURN_UNWIND: {
                // A return within the own module that does not suspend; the rest is the general path's.
                const uint64_t returns = m.m_returns.Count();
                const uint64_t frames = m.m_frames.Count();
                if (anchorDepth == 0 || depth < anchors[anchorDepth - 1] || returns == 0 || frames < 2) {
                    break;
                }
                const S_RETURN record = m.m_returns[returns - 1];
                const bool unwind = Read16(ip) == E_OPCODE::RETURN_UNWIND;
                const S_FRAME ended = m.m_frames[frames - 1];
                const S_FRAME& top = m.m_frames[frames - 2];
                if (record.m_suspend != 0 || (unwind && blockCount <= record.m_blockDepth) ||
                    m.m_loops.Count() < record.m_loopDepth || ended.m_scope != 0 || top.m_scope != 0 ||
                    !ValidTarget(record.m_returnOffset, begin, end)) {
                    break;
                }
                --anchorDepth;
                m.m_returns.SetCount(returns - 1);
                if (unwind) {
                    s.m_variableTop = blocks[record.m_blockDepth].m_base;
                    blockCount = record.m_blockDepth;
                }
                m.m_loops.SetCount(record.m_loopDepth);
                m.m_frames.SetCount(frames - 1);
                m.m_locals.SetCount(ended.m_localsBase);
                s.m_localsBase = top.m_localsBase;
                pc = record.m_returnOffset;
                --budget;
                continue;
            }
            case E_OPCODE::CALL_HOST_VAR: {
                const uint16_t v = Read16(ip + 2);
                if (scope != 0 || v >= variableCount || variables[v].m_code != VK::HOST_FUNCTION) {
                    break;
                }
                const uint16_t function = variables[v].High();
                pc += 4;
                --budget;
                save();
                if (!m.CallHost(0, function) || m.IsHalted()) {
                    m.Halt();
                    return false;
                }
                if (s.m_flags & S_MACHINE_STATE::kYield) {
                    s.m_flags &= static_cast<uint8_t>(~S_MACHINE_STATE::kYield);
                    return true;
                }
                load();
                continue;
            }
            default:
                break;
            }
        }
        // The general path: every operand read checked, every instruction and every failure.
        save();
        if (static_cast<uint64_t>(pc) + 2 > end) {
            m.Halt();
            return false;
        }
        s.m_code.m_position = pc + 2;
        --budget;
        // A host call may have run this machine again and halted it there: the registers then belong
        // to the failed nested code, so this run stops too rather than carry on inside it.
        if (!Step(Read16(code + pc)) || m.IsHalted()) {
            m.Halt();
            return false;
        }
        if (s.m_flags & S_MACHINE_STATE::kYield) {
            s.m_flags &= static_cast<uint8_t>(~S_MACHINE_STATE::kYield);
            return true;
        }
        load();
    }
#undef ZOP_BINARY
#undef ZOP_NEXT
}

bool CVirtualMachine::Run() {
    return RunBounded(UINT64_MAX);
}

bool CVirtualMachine::RunBounded(uint64_t instructionLimit) {
    if (IsHalted()) {
        return false;
    }
    if (m_state->m_code.m_position == m_state->m_code.m_end) {
        return true;
    }
    m_state->m_status = 0;
    m_state->m_flags &= static_cast<uint8_t>(~S_MACHINE_STATE::kYield);
    CInterpreter interpreter(*this);
    return interpreter.Run(instructionLimit);
}

bool CVirtualMachine::ReturnTail(const S_RETURN& record) {
    if (m_loops.Count() < record.m_loopDepth) {
        return false;
    }
    m_loops.SetCount(record.m_loopDepth);
    if (m_frames.Count() < 2) {
        return false;
    }
    const S_FRAME ended = m_frames.Back();
    m_frames.SetCount(m_frames.Count() - 1);
    const S_FRAME& top = m_frames.Back();
    S_CODE_RANGE range;
    if (!LoadCodeRange(&range, top.m_scope)) {
        return false;
    }
    m_state->m_code = range;
    m_locals.SetCount(ended.m_localsBase);
    m_state->m_localsBase = top.m_localsBase;
    if (!JumpTo(record.m_returnOffset)) {
        return false;
    }
    if (record.m_suspend) {
        m_state->m_flags |= S_MACHINE_STATE::kYield;
    }
    return true;
}

bool CVirtualMachine::CallHost(uint16_t scope, uint16_t index) {
    HostFunction function = nullptr;
    if (!GetHostFunction(scope, index, &function)) {
        return false;
    }
    if (m_anchors.Count() == 0) {
        return false;
    }
    const uint16_t depth = static_cast<uint16_t>(m_operands.Count());
    const uint16_t anchor = m_anchors.Back();
    if (anchor > depth) {
        return false;
    }
    m_anchors.SetCount(m_anchors.Count() - 1);
    const uint16_t arguments = static_cast<uint16_t>(depth - anchor);
    // A host call made while another one is in progress (through a call-back into this machine)
    // hands the argument count back when it ends, so the outer function still reads its own. The
    // count of an outermost call stays recorded until the next host call.
    const bool nested = m_hostCallDepth > 0;
    const uint16_t outerArguments = m_state->m_argumentCount;
    m_state->m_argumentCount = arguments;
    if (function == nullptr) {
        if (nested) {
            m_state->m_argumentCount = outerArguments;
        }
        return false;
    }
    CHostCallContext context(m_allocator, this, false);
    ++m_hostCallDepth;
    const uint16_t results = function(&context);
    --m_hostCallDepth;
    if (nested) {
        m_state->m_argumentCount = outerArguments;
    }
    if (results == kHostCallFailed) {
        return false;
    }
    const uint16_t expected = static_cast<uint16_t>(static_cast<uint16_t>(depth - arguments) + results);
    return m_operands.Count() == expected;
}

bool CVirtualMachine::CallScript(const S_CELL& function, S_ADDRESS where) {
    if (function.m_code != VK::SCRIPT_FUNCTION || m_anchors.Count() == 0) {
        return false;
    }
    const S_RETURN record{m_state->m_code.m_position, static_cast<uint16_t>(m_blocks.Count()),
                          static_cast<uint16_t>(m_loops.Count()), 0};
    if (!m_returns.Append(record)) {
        return false;
    }
    const uint16_t anchor = m_anchors.Back();
    if (!m_anchors.Append(anchor)) {
        return false;
    }
    return PushFrame(where) && JumpTo(function.m_payload);
}

bool CVirtualMachine::AssignThrough(const S_CELL& reference, const S_CELL& value) {
    if (reference.m_code != VT::REFERENCE) {
        return false;
    }
    return StoreValue(*this, value, S_ADDRESS{reference.m_payload}, GetCurrentScope());
}

} // namespace zop
