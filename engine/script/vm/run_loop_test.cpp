// The run loop's inline and fused forms against single steps: a run bounded to n instructions must
// leave exactly the state of n runs of one instruction each, for every n, so fused sequences count the
// original instructions and stop, fail and take jumps into their middle exactly as the instructions
// one by one do. Also the machine stacks' limit and growth.
#include "engine/script/vm/counted_array.h"
#include "engine/script/vm/opcodes.h"
#include "engine/script/vm/sequence_table.h"
#include "engine/script/vm/virtual_machine.h"
#include "testing/script/code_assembler.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace zop {
namespace {

using namespace zop::test;
using qhgl::test::CTestAllocator;

// Functions take one integer, follow the calling convention and return one value.
constexpr const char* kListing = R"(
.var  total int 0 export
.var  arr array 4 export
.var  a0 int 0
.var  a1 int 0
.var  a2 int 0
.var  a3 int 0
.func sum sum_entry export
.func ratio ratio_entry export
.func step step_entry
.func calls calls_entry export
.func fill fill_entry export
.func bad_add bad_add_entry export
.func bad_store bad_store_entry export
.func into_middle into_middle_entry export
.func deep deep_entry export
      YIELD

# sum(n): s = 0; i = 0; while i < n { s = s + i * 3; if s > 50 { total = s - 50; s = total } i = i + 1 }
sum_entry:
      BLOCK_BEGIN 3 int:0 int:0 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      LOOP_BEGIN sum_done
sum_top:
      PUSH_BLOCK 1 2
      PUSH_BLOCK 1 0
      LT
      LOOP_TEST sum_done
      ANCHOR
      PUSH_BLOCK 1 1
      PUSH_BLOCK 1 2
      PUSH_INT 3
      MUL
      ADD
      PUSH_REF_BLOCK 1 1
      END_STATEMENT
      PUSH_BLOCK 1 1
      PUSH_INT 50
      GT
      JUMP_IF_FALSE sum_next
      ANCHOR
      PUSH_BLOCK 1 1
      PUSH_INT 50
      SUB
      PUSH_REF_VAR total
      END_STATEMENT
      ANCHOR
      PUSH_VAR total
      PUSH_REF_BLOCK 1 1
      END_STATEMENT
sum_next:
      ANCHOR
      PUSH_BLOCK 1 2
      PUSH_INT_1
      ADD
      PUSH_REF_BLOCK 1 2
      END_STATEMENT
      JUMP_BACK sum_top
sum_done:
      PUSH_BLOCK 1 1
      RETURN_UNWIND

# ratio(n): x = 0.5; i = 0; while i < n { x = x * 1.5 - x / 4.0; i = i + 1 } return x
ratio_entry:
      BLOCK_BEGIN 3 int:0 dec:0.5 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      LOOP_BEGIN ratio_done
ratio_top:
      PUSH_BLOCK 1 2
      PUSH_BLOCK 1 0
      LT
      LOOP_TEST ratio_done
      ANCHOR
      PUSH_BLOCK 1 1
      PUSH_DECIMAL 1.5
      MUL
      PUSH_BLOCK 1 1
      PUSH_DECIMAL 4
      DIV
      SUB
      PUSH_REF_BLOCK 1 1
      END_STATEMENT
      ANCHOR
      PUSH_BLOCK 1 2
      PUSH_INT_1
      ADD
      PUSH_REF_BLOCK 1 2
      END_STATEMENT
      JUMP_BACK ratio_top
ratio_done:
      PUSH_BLOCK 1 1
      RETURN_UNWIND

# step(a, b) = (a + b * 3) % 7
step_entry:
      BLOCK_BEGIN 2 int:0 int:0
      PUSH_REF_BLOCK 1 0
      PUSH_REF_BLOCK 1 1
      ASSIGN_N 2
      PUSH_BLOCK 1 0
      PUSH_BLOCK 1 1
      PUSH_INT 3
      MUL
      ADD
      PUSH_INT 7
      MOD
      RETURN_UNWIND

# calls(n): s = 0; i = 0; while i < n { s = step(s, i); i = i + 1 } return s
calls_entry:
      BLOCK_BEGIN 3 int:0 int:0 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      LOOP_BEGIN calls_done
calls_top:
      PUSH_BLOCK 1 2
      PUSH_BLOCK 1 0
      LT
      LOOP_TEST calls_done
      ANCHOR
      ANCHOR
      PUSH_BLOCK 1 1
      PUSH_BLOCK 1 2
      CALL_SCRIPT_VAR step
      PUSH_REF_BLOCK 1 1
      END_STATEMENT
      ANCHOR
      PUSH_BLOCK 1 2
      PUSH_INT_1
      ADD
      PUSH_REF_BLOCK 1 2
      END_STATEMENT
      JUMP_BACK calls_top
calls_done:
      PUSH_BLOCK 1 1
      RETURN_UNWIND

# fill(n): i = 0; while i < n { arr[i & 3] = arr[i & 3] + i; i = i + 1 } return arr[1]
fill_entry:
      BLOCK_BEGIN 2 int:0 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      LOOP_BEGIN fill_done
fill_top:
      PUSH_BLOCK 1 1
      PUSH_BLOCK 1 0
      LT
      LOOP_TEST fill_done
      ANCHOR
      PUSH_REF_VAR arr
      PUSH_BLOCK 1 1
      PUSH_INT 3
      BIT_AND
      PUSH_ELEMENT
      PUSH_BLOCK 1 1
      ADD
      PUSH_REF_VAR arr
      PUSH_BLOCK 1 1
      PUSH_INT 3
      BIT_AND
      PUSH_REF_ELEMENT
      END_STATEMENT
      ANCHOR
      PUSH_BLOCK 1 1
      PUSH_INT_1
      ADD
      PUSH_REF_BLOCK 1 1
      END_STATEMENT
      JUMP_BACK fill_top
fill_done:
      PUSH_VAR a1
      RETURN_UNWIND

# bad_add(n): n = n + 1.5 fails at the ADD, inside what would be a fused statement
bad_add_entry:
      BLOCK_BEGIN 1 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      ANCHOR
      PUSH_BLOCK 1 0
      PUSH_DECIMAL 1.5
      ADD
      PUSH_REF_BLOCK 1 0
      END_STATEMENT
      PUSH_BLOCK 1 0
      RETURN_UNWIND

# bad_store(n): a decimal stored into the integer n fails at the END_STATEMENT
bad_store_entry:
      BLOCK_BEGIN 1 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      ANCHOR
      PUSH_DECIMAL 2.5
      PUSH_DECIMAL 1
      ADD
      PUSH_REF_BLOCK 1 0
      END_STATEMENT
      PUSH_BLOCK 1 0
      RETURN_UNWIND

# into_middle(n): jumps past a statement's ANCHOR into its expression, with an anchor of its own
into_middle_entry:
      BLOCK_BEGIN 1 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      ANCHOR
      JUMP middle
      ANCHOR
middle:
      PUSH_BLOCK 1 0
      PUSH_INT 4
      ADD
      PUSH_REF_BLOCK 1 0
      END_STATEMENT
      PUSH_BLOCK 1 0
      RETURN_UNWIND

# deep(n): a nested expression above two pending cells needs five stack cells
deep_entry:
      BLOCK_BEGIN 1 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      ANCHOR
      PUSH_INT_1
      PUSH_INT_1
      ANCHOR
      PUSH_BLOCK 1 0
      PUSH_BLOCK 1 0
      PUSH_INT 3
      MUL
      ADD
      PUSH_REF_BLOCK 1 0
      END_STATEMENT
      ADD
      PUSH_REF_BLOCK 1 0
      END_STATEMENT
      PUSH_BLOCK 1 0
      RETURN_UNWIND
)";

// Everything of a machine a script can change, for comparing two machines.
struct S_SNAPSHOT {
    bool m_halted = false;
    uint32_t m_pc = 0;
    uint64_t m_counts[STACK_COUNT] = {};
    std::vector<uint64_t> m_operands;
    uint16_t m_topAnchor = 0xFFFF;
    uint16_t m_variableTop = 0;
    uint16_t m_localsBase = 0;
    std::vector<uint64_t> m_variables;

    static uint64_t Bits(const S_CELL& cell) {
        return cell.m_payload | (static_cast<uint64_t>(cell.m_code) << 32) |
               (static_cast<uint64_t>(cell.m_spare) << 48);
    }

    static S_SNAPSHOT Of(const CScriptRig& rig) {
        const CVirtualMachine& machine = *rig.Machine();
        S_SNAPSHOT snapshot;
        snapshot.m_halted = machine.IsHalted();
        snapshot.m_pc = machine.GetProgramCounter();
        for (uint32_t stack = 0; stack < STACK_COUNT; ++stack) {
            snapshot.m_counts[stack] = machine.GetStackCount(static_cast<E_STACK>(stack));
        }
        for (uint16_t i = 0; i < machine.GetOperandDepth(); ++i) {
            snapshot.m_operands.push_back(Bits(machine.GetOperands()[i]));
        }
        machine.GetTopAnchor(&snapshot.m_topAnchor);
        snapshot.m_variableTop = machine.GetVariableTop();
        snapshot.m_localsBase = machine.GetLocalsBase();
        for (uint16_t i = 0; i < rig.Store()->GetVariableCount(); ++i) {
            snapshot.m_variables.push_back(Bits(rig.Var(i)));
        }
        return snapshot;
    }

    bool operator==(const S_SNAPSHOT& other) const {
        return m_halted == other.m_halted && m_pc == other.m_pc &&
               std::equal(m_counts, m_counts + STACK_COUNT, other.m_counts) &&
               m_operands == other.m_operands && m_topAnchor == other.m_topAnchor &&
               m_variableTop == other.m_variableTop && m_localsBase == other.m_localsBase &&
               m_variables == other.m_variables;
    }
};

struct S_CASE {
    const char* m_function;
    int32_t m_argument;
    uint64_t m_stackCapacity;
    bool m_growable;
    bool m_halts;
};

void PrintTo(const S_CASE& c, std::ostream* os) {
    *os << c.m_function << "(" << c.m_argument << ") with " << c.m_stackCapacity
        << (c.m_growable ? " growable" : " fixed") << " stack entries";
}

class RunLoopTest : public ::testing::TestWithParam<S_CASE> {
protected:
    void SetUp() override {
        builtins = CBuiltinTable::Create(&allocator);
        std::string error;
        ASSERT_TRUE(Assemble(writer, kListing, &error)) << error;
        image = writer.Build();
    }
    void TearDown() override {
        CBuiltinTable::Destroy(builtins);
        EXPECT_EQ(allocator.LiveBlocks(), 0u);
    }

    std::unique_ptr<CScriptRig> Start(const S_CASE& c) {
        S_RIG_OPTIONS options;
        options.m_stackCapacity = c.m_stackCapacity;
        options.m_growableMachine = c.m_growable;
        auto rig = std::make_unique<CScriptRig>(allocator, builtins, image, options);
        EXPECT_TRUE(rig->Ok());
        EXPECT_TRUE(rig->Machine()->PushInteger(c.m_argument));
        EXPECT_TRUE(rig->Machine()->BeginCallByName(c.m_function, 1));
        return rig;
    }

    CTestAllocator allocator;
    CBuiltinTable* builtins = nullptr;
    CModuleImageWriter writer;
    std::vector<uint8_t> image;
};

TEST_P(RunLoopTest, BoundedRunsMatchSingleSteps) {
    const S_CASE& c = GetParam();
    // The length of the call in instructions, stepping one at a time.
    uint64_t length = 0;
    {
        auto rig = Start(c);
        while (!rig->Machine()->IsHalted() && !rig->Machine()->IsFinished()) {
            rig->Machine()->RunBounded(1);
            ++length;
            ASSERT_LT(length, 100000u);
        }
        EXPECT_EQ(rig->Machine()->IsHalted(), c.m_halts);
    }
    for (uint64_t n = 0; n <= length + 1; ++n) {
        auto bounded = Start(c);
        auto stepped = Start(c);
        const bool boundedResult = bounded->Machine()->RunBounded(n);
        bool steppedResult = true;
        for (uint64_t i = 0; i < n; ++i) {
            steppedResult = stepped->Machine()->RunBounded(1);
        }
        ASSERT_EQ(boundedResult, steppedResult) << "after " << n << " instructions";
        ASSERT_TRUE(S_SNAPSHOT::Of(*bounded) == S_SNAPSHOT::Of(*stepped)) << "after " << n << " instructions";
    }
    // And a whole run ends where the steps end.
    auto whole = Start(c);
    EXPECT_EQ(whole->Machine()->Run(), !c.m_halts);
    auto stepped = Start(c);
    for (uint64_t i = 0; i < length; ++i) {
        stepped->Machine()->RunBounded(1);
    }
    EXPECT_TRUE(S_SNAPSHOT::Of(*whole) == S_SNAPSHOT::Of(*stepped));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, RunLoopTest,
    ::testing::Values(S_CASE{"sum", 12, 16, true, false}, S_CASE{"sum", 12, 4, false, false},
                      S_CASE{"ratio", 6, 16, true, false}, S_CASE{"calls", 5, 16, true, false},
                      S_CASE{"calls", 5, 2, true, false}, S_CASE{"fill", 9, 16, true, false},
                      S_CASE{"bad_add", 3, 16, true, true}, S_CASE{"bad_store", 3, 16, true, true},
                      S_CASE{"into_middle", 3, 16, true, false}, S_CASE{"deep", 2, 16, true, false},
                      S_CASE{"deep", 2, 4, false, true}),
    [](const ::testing::TestParamInfo<S_CASE>& info) {
        return std::string(info.param.m_function) + "_" + std::to_string(info.param.m_stackCapacity) +
               (info.param.m_growable ? "_growable" : "_fixed");
    });

// Random byte code, weighted towards the sequences the run loop fuses, with wrong kinds, stray jumps
// (also into the middle of instructions), loops and stack underflows mixed in: bounded runs must still
// match single steps instruction for instruction.
std::vector<uint8_t> RandomProgram(std::mt19937& random) {
    CModuleImageWriter writer;
    writer.AddVariable(IntegerVar(3));
    writer.AddVariable(DecimalVar(1.5f));
    writer.AddVariable(BooleanVar(true));
    writer.AddVariable(IntegerVar(-2));
    CCodeBuilder& c = writer.Code();
    const int entry = c.NewLabel();
    c.Yield().Bind(entry);
    // Two blocks alike: block variables 0, 2 and 3 are integers, 1 a decimal; module variables 0 and 3
    // integers, 1 a decimal.
    for (int block = 0; block < 2; ++block) {
        c.Op(E_OPCODE::BLOCK_BEGIN)
            .U16(4)
            .Cell(IntegerVar(5))
            .Cell(DecimalVar(0.25f))
            .Cell(IntegerVar(7))
            .Cell(IntegerVar(-1));
    }
    c.Op(E_OPCODE::LOOP_BEGIN).U32(static_cast<uint32_t>(random() % 64));
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    auto block = [&](uint16_t k) { c.Op(E_OPCODE::PUSH_BLOCK).U16(pick(4) == 0 ? 2 : 1).U16(k); };
    // A push of the wanted kind, now and then of another kind or out of range.
    auto push = [&](bool decimal) {
        if (pick(16) == 0) {
            switch (pick(4)) {
            case 0:
                c.Op(E_OPCODE::PUSH_BLOCK).U16(static_cast<uint16_t>(pick(2) * 3)).U16(0);
                return;
            case 1:
                c.PushVar(static_cast<uint16_t>(2 + pick(200)));
                return;
            case 2:
                c.Op(E_OPCODE::PUSH_TRUE);
                return;
            default:
                decimal = !decimal;
                break;
            }
        }
        const uint32_t choice = pick(4);
        if (decimal) {
            if (choice == 0) {
                block(1);
            } else if (choice == 1) {
                c.PushVar(1);
            } else {
                c.PushDecimal(0.5f * static_cast<float>(pick(5)) - 1.0f);
            }
            return;
        }
        if (choice == 0) {
            block(static_cast<uint16_t>(pick(2) * 2 + pick(2)));
        } else if (choice == 1) {
            c.PushVar(pick(2) != 0 ? 0 : 3);
        } else if (choice == 2) {
            c.PushInt(static_cast<int32_t>(pick(9)) - 4);
        } else {
            c.Op(pick(2) != 0 ? E_OPCODE::PUSH_INT_1 : E_OPCODE::PUSH_INT_0);
        }
    };
    auto arithmetic = [&](bool decimal) {
        static const uint16_t kInteger[] = {E_OPCODE::ADD,     E_OPCODE::SUB,     E_OPCODE::MUL,
                                            E_OPCODE::BIT_AND, E_OPCODE::BIT_XOR, E_OPCODE::ADD,
                                            E_OPCODE::MOD,     E_OPCODE::DIV};
        static const uint16_t kDecimal[] = {E_OPCODE::ADD, E_OPCODE::SUB, E_OPCODE::MUL, E_OPCODE::DIV};
        c.Op(decimal ? kDecimal[pick(4)] : kInteger[pick(8)]);
    };
    auto comparison = [&] {
        static const uint16_t kCompare[] = {E_OPCODE::LT, E_OPCODE::GE, E_OPCODE::EQ, E_OPCODE::NE,
                                            E_OPCODE::GT};
        c.Op(kCompare[pick(5)]);
    };
    auto reference = [&](bool decimal) {
        if (pick(4) == 0) {
            c.PushRefVar(decimal ? 1 : 0);
        } else {
            c.Op(E_OPCODE::PUSH_REF_BLOCK)
                .U16(1)
                .U16(decimal ? 1 : static_cast<uint16_t>(pick(2) * 2 + pick(2)));
        }
    };
    const uint32_t pieces = 8 + pick(16);
    std::vector<int> starts;
    for (uint32_t i = 0; i <= pieces; ++i) {
        starts.push_back(c.NewLabel());
    }
    // A branch to the start of a later piece, or now and then by a raw offset (into the middle of an
    // instruction, say).
    auto forward = [&](uint16_t opcode, uint32_t i) {
        if (pick(8) == 0) {
            c.Op(opcode).U32(pick(24));
        } else {
            c.Branch(opcode, starts[std::min<uint32_t>(pieces, i + 1 + pick(3))]);
        }
    };
    for (uint32_t i = 0; i < pieces; ++i) {
        c.Bind(starts[i]);
        const bool decimal = pick(3) == 0;
        switch (pick(18)) {
        case 0:
        case 1:
        case 2: // a statement, possibly with a nested step
            c.Anchor();
            push(decimal);
            if (pick(3) == 0) {
                push(decimal);
                push(decimal);
                arithmetic(decimal);
                arithmetic(decimal);
            } else {
                push(decimal);
                arithmetic(decimal);
            }
            if (pick(2) != 0) {
                push(decimal);
                arithmetic(decimal);
            }
            reference(decimal);
            c.EndStatement();
            break;
        case 3:
        case 4: // a condition
            push(decimal);
            push(decimal);
            comparison();
            forward(pick(2) != 0 ? E_OPCODE::LOOP_TEST : E_OPCODE::JUMP_IF_FALSE, i);
            break;
        case 5: // an assignment through references
            c.Anchor();
            for (uint32_t values = pick(4); values > 0; --values) {
                push(false);
            }
            c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0);
            c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(static_cast<uint16_t>(2 + pick(2)));
            c.Op(E_OPCODE::ASSIGN_N).U16(static_cast<uint16_t>(1 + pick(3)));
            break;
        case 6: // a value stored straight after a push
            c.Anchor();
            push(decimal);
            reference(decimal);
            c.EndStatement();
            break;
        case 7:
            if (pick(8) == 0) {
                c.Op(E_OPCODE::JUMP_BACK).U32(pick(48));
            } else if (pick(2) == 0) {
                c.Branch(E_OPCODE::JUMP_BACK, starts[pick(i + 1)]);
            } else {
                forward(E_OPCODE::JUMP, i);
            }
            break;
        case 8:
            push(decimal);
            c.Op(pick(2) != 0 ? E_OPCODE::NEG : E_OPCODE::INT_TO_DECIMAL);
            c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(pick(2) != 0 ? 1 : 0);
            c.EndStatement();
            break;
        case 9:
            c.Anchor();
            break;
        case 12: // a call's anchors and arguments, then whatever follows
            c.Anchor().Anchor();
            push(decimal);
            push(decimal);
            break;
        case 13: { // arguments taken into a block, as a function's first instructions do
            c.Anchor();
            const uint32_t values = pick(3);
            for (uint32_t v = 0; v < values; ++v) {
                push(v == 1);
            }
            c.Op(E_OPCODE::BLOCK_BEGIN).U16(2).Cell(IntegerVar(0)).Cell(DecimalVar(0.0f));
            const uint16_t refs = static_cast<uint16_t>(1 + pick(2));
            for (uint16_t r = 0; r < refs; ++r) {
                c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(pick(8) == 0 ? 2 : r);
            }
            c.Op(E_OPCODE::ASSIGN_N).U16(refs);
            c.Op(E_OPCODE::BLOCK_END);
            break;
        }
        case 10:
            arithmetic(decimal);
            break;
        case 11:
            push(decimal);
            break;
        default: // a statement as the compiler writes most of them
            c.Anchor();
            push(decimal);
            push(decimal);
            arithmetic(decimal);
            reference(decimal);
            c.EndStatement();
            break;
        }
    }
    c.Bind(starts[pieces]);
    c.Op(E_OPCODE::RETURN_UNWIND);
    writer.AddExportedFunction("f", entry);
    return writer.Build();
}

TEST(RunLoopRandom, BoundedRunsMatchSingleStepsOnRandomCode) {
    CTestAllocator allocator;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    std::mt19937 random(20261217);
    S_RIG_OPTIONS options;
    options.m_stackCapacity = 6;
    options.m_growableMachine = false;
    uint64_t steps = 0;
    for (int program = 0; program < 1000; ++program) {
        const std::vector<uint8_t> image = RandomProgram(random);
        auto start = [&] {
            auto rig = std::make_unique<CScriptRig>(allocator, builtins, image, options);
            EXPECT_TRUE(rig->Ok());
            EXPECT_TRUE(rig->Machine()->BeginCallByName("f", 0));
            return rig;
        };
        auto stepped = start();
        for (uint64_t n = 0; n <= 200; ++n) {
            auto bounded = start();
            bounded->Machine()->RunBounded(n);
            ASSERT_TRUE(S_SNAPSHOT::Of(*bounded) == S_SNAPSHOT::Of(*stepped))
                << "program " << program << " after " << n << " instructions";
            if (stepped->Machine()->IsHalted() || stepped->Machine()->IsFinished()) {
                break;
            }
            stepped->Machine()->RunBounded(1);
            ++steps;
        }
    }
    // The programs must run long enough to reach the fused sequences, not halt at once.
    EXPECT_GT(steps, 1000u * 20);
    CBuiltinTable::Destroy(builtins);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

// The decoded sequences are keyed by offset: a run may start anywhere (a jump into the middle of a
// sequence or of an instruction, SetProgramCounter to any offset), and bounded runs from every offset of
// the listing's code must match single steps, whatever sequence, part of one or stray bytes start there.
TEST(RunLoopSequences, RunsFromEveryOffsetMatchSingleSteps) {
    CTestAllocator allocator;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    CModuleImageWriter writer;
    std::string error;
    ASSERT_TRUE(Assemble(writer, kListing, &error)) << error;
    const std::vector<uint8_t> image = writer.Build();
    S_RIG_OPTIONS options;
    options.m_stackCapacity = 6;
    options.m_growableMachine = false;
    S_CODE_RANGE code{};
    uint32_t sequences = 0;
    {
        CScriptRig rig(allocator, builtins, image, options);
        ASSERT_TRUE(rig.Ok());
        ASSERT_TRUE(rig.Module()->GetCodeRange(&code));
        const CSequenceTable& table = rig.Module()->GetSequenceTable();
        ASSERT_TRUE(table.Covers(code.m_data, code.m_begin, code.m_end));
        for (uint32_t offset = code.m_begin; offset <= code.m_end; ++offset) {
            sequences += table.At(offset) != nullptr ? 1 : 0;
        }
    }
    // The listing's statements and tests are decoded, so the runs below take the decoded forms.
    EXPECT_GT(sequences, 25u);
    // Within sum's loop, a block is open and a call's anchors and frame are in place.
    for (const char* function : {"sum", "calls", "ratio"}) {
        for (uint32_t offset = code.m_begin; offset <= code.m_end; ++offset) {
            auto start = [&] {
                auto rig = std::make_unique<CScriptRig>(allocator, builtins, image, options);
                EXPECT_TRUE(rig->Ok());
                EXPECT_TRUE(rig->Machine()->PushInteger(4));
                EXPECT_TRUE(rig->Machine()->BeginCallByName(function, 1));
                // Into the function's loop with its block open, then anywhere.
                rig->Machine()->RunBounded(6);
                EXPECT_TRUE(rig->Machine()->SetProgramCounter(offset));
                return rig;
            };
            auto stepped = start();
            for (uint64_t n = 0; n <= 24; ++n) {
                auto bounded = start();
                bounded->Machine()->RunBounded(n);
                ASSERT_TRUE(S_SNAPSHOT::Of(*bounded) == S_SNAPSHOT::Of(*stepped))
                    << function << " from offset " << offset << " after " << n << " instructions";
                // A yield ends a bounded run early, so single steps past one are another run.
                const uint32_t pc = stepped->Machine()->GetProgramCounter();
                const std::vector<uint8_t>& bytes = stepped->Image();
                if (stepped->Machine()->IsHalted() || stepped->Machine()->IsFinished() ||
                    (pc + 2 <= code.m_end && bytes[pc] == E_OPCODE::YIELD && bytes[pc + 1] == 0)) {
                    break;
                }
                stepped->Machine()->RunBounded(1);
            }
        }
    }
    CBuiltinTable::Destroy(builtins);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

// The image must stay unchanged while its module lives, but nothing stops a host from writing into its
// own buffer: the machine then runs the sequences decoded from the bytes that were loaded where the
// table has them and the bytes as they are elsewhere, and stays inside its stacks, store and code.
TEST(RunLoopSequences, CodeWrittenAfterLoadingStaysInBounds) {
    CTestAllocator allocator;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    CModuleImageWriter writer;
    std::string error;
    ASSERT_TRUE(Assemble(writer, kListing, &error)) << error;
    const std::vector<uint8_t> image = writer.Build();
    std::mt19937 random(20261218);
    S_RIG_OPTIONS options;
    options.m_stackCapacity = 6;
    options.m_growableMachine = false;
    for (int round = 0; round < 300; ++round) {
        CScriptRig rig(allocator, builtins, image, options);
        ASSERT_TRUE(rig.Ok());
        S_CODE_RANGE code{};
        ASSERT_TRUE(rig.Module()->GetCodeRange(&code));
        ASSERT_TRUE(rig.Machine()->PushInteger(9));
        ASSERT_TRUE(rig.Machine()->BeginCallByName(round % 2 == 0 ? "sum" : "calls", 1));
        rig.Machine()->RunBounded(random() % 40);
        // The rig owns the buffer the module reads in place; write over operands and opcodes.
        uint8_t* bytes = const_cast<uint8_t*>(rig.Image().data());
        for (int w = 0; w < 6; ++w) {
            bytes[code.m_begin + random() % (code.m_end - code.m_begin)] =
                static_cast<uint8_t>(random() % 3 == 0 ? 0xFF : random() % 84);
        }
        for (int run = 0; run < 4 && rig.Machine()->RunBounded(2000) && !rig.Machine()->IsFinished(); ++run) {
        }
    }
    CBuiltinTable::Destroy(builtins);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST(MachineStack, PushesWithinCapacityAndDepthLimitAndGrowsWhenOwned) {
    CTestAllocator allocator;
    {
        S_COUNT_RECORD record{};
        CMachineStack<uint16_t> stack;
        EXPECT_FALSE(stack.Append(1)) << "an unbound stack has no room";
        stack.Attach(&allocator, &record);
        for (uint16_t i = 0; i < 5; ++i) {
            ASSERT_TRUE(stack.Append(i));
        }
        // Growth to count * 2 + 2: 0 -> 2 -> 6.
        EXPECT_EQ(record.m_count, 5u);
        EXPECT_EQ(record.m_capacity, 6u);
        EXPECT_EQ(stack.Limit(), 6u);
        ASSERT_TRUE(stack.Reserve(CMachineStack<uint16_t>::kDepthLimit + 10));
        EXPECT_EQ(stack.Limit(), CMachineStack<uint16_t>::kDepthLimit);
        stack.SetCount(CMachineStack<uint16_t>::kDepthLimit);
        EXPECT_FALSE(stack.Append(7)) << "depths are 16-bit";
        stack.Release();
        EXPECT_EQ(record.m_count, 0u);
        EXPECT_EQ(record.m_capacity, 0u);
    }
    {
        S_COUNT_RECORD record{0, 2};
        uint16_t storage[2];
        CMachineStack<uint16_t> stack;
        stack.Adopt(&record, storage);
        EXPECT_TRUE(stack.Append(1));
        EXPECT_TRUE(stack.Append(2));
        EXPECT_FALSE(stack.Append(3)) << "adopted storage never grows";
        EXPECT_EQ(record.m_count, 2u);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

} // namespace
} // namespace zop
