// The instruction set through assembled modules: arithmetic, comparisons, control flow, variables of
// each scope, arrays, structures, strings, calls, host calls and halting.
#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/opcodes.h"
#include "engine/script/vm/virtual_machine.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace zop {
namespace {

using namespace zop::test;
using qhgl::test::CTestAllocator;
namespace VK = E_VARIABLE_KIND;
using Emit = std::function<void(CCodeBuilder&)>;

class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override { builtins = CBuiltinTable::Create(&allocator); }
    void TearDown() override {
        rig.reset();
        CBuiltinTable::Destroy(builtins);
        EXPECT_EQ(allocator.LiveBlocks(), 0u);
    }

    CScriptRig& Make(const CModuleImageWriter& writer, const S_RIG_OPTIONS& options = S_RIG_OPTIONS{}) {
        rig = std::make_unique<CScriptRig>(allocator, builtins, writer.Build(), options);
        EXPECT_TRUE(rig->Ok());
        return *rig;
    }

    // Runs "result = <expression>" with a result variable of the given initial cell; gives whether
    // the run succeeded and the result cell.
    bool Evaluate(const S_CELL& initial, const Emit& expression, S_CELL* result) {
        CModuleImageWriter writer;
        writer.AddVariable(initial);
        writer.Code().Anchor();
        expression(writer.Code());
        writer.Code().PushRefVar(0).EndStatement().Yield();
        Make(writer);
        const bool ok = rig->Machine()->Run();
        *result = rig->Var(0);
        return ok;
    }

    CVirtualMachine& M() { return *rig->Machine(); }

    CTestAllocator allocator;
    CBuiltinTable* builtins = nullptr;
    std::unique_ptr<CScriptRig> rig;
};

Emit Ints(int32_t a, int32_t b, uint16_t op) {
    return [=](CCodeBuilder& c) { c.PushInt(a).PushInt(b).Op(op); };
}
Emit Decimals(float a, float b, uint16_t op) {
    return [=](CCodeBuilder& c) { c.PushDecimal(a).PushDecimal(b).Op(op); };
}

TEST_F(InterpreterTest, IntegerArithmetic) {
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    struct {
        Emit emit;
        bool ok;
        int32_t value;
    } cases[] = {
        {Ints(2, 3, E_OPCODE::ADD), true, 5},
        {Ints(kMax, 1, E_OPCODE::ADD), true, kMin},
        {Ints(2, 5, E_OPCODE::SUB), true, -3},
        {Ints(-4, 6, E_OPCODE::MUL), true, -24},
        {Ints(-7, 2, E_OPCODE::DIV), true, -3},
        {Ints(-7, 2, E_OPCODE::MOD), true, -1},
        {Ints(7, -2, E_OPCODE::MOD), true, 1},
        {Ints(7, 0, E_OPCODE::DIV), false, 0},
        {Ints(7, 0, E_OPCODE::MOD), false, 0},
        {Ints(kMin, -1, E_OPCODE::DIV), true, kMin},
        {Ints(kMin, -1, E_OPCODE::MOD), true, 0},
        {Ints(12, 10, E_OPCODE::BIT_AND), true, 8},
        {Ints(12, 10, E_OPCODE::BIT_OR), true, 14},
        {Ints(12, 10, E_OPCODE::BIT_XOR), true, 6},
        {[](CCodeBuilder& c) { c.PushInt(5).Op(E_OPCODE::NEG); }, true, -5},
        {[](CCodeBuilder& c) { c.PushInt(kMin).Op(E_OPCODE::NEG); }, true, kMin},
        {[](CCodeBuilder& c) {
             c.Op(E_OPCODE::PUSH_INTS).U16(3).I32(1).I32(2).I32(3).Op(E_OPCODE::SUB).Op(E_OPCODE::SUB);
         },
         true, 2},
        {[](CCodeBuilder& c) { c.Op(E_OPCODE::PUSH_INT_1).Op(E_OPCODE::PUSH_INT_0).Op(E_OPCODE::ADD); }, true,
         1},
        {[](CCodeBuilder& c) { c.PushInt(1).PushDecimal(1.0f).Op(E_OPCODE::ADD); }, false, 0}, // no mixing
        {Decimals(1.0f, 2.0f, E_OPCODE::MOD), false, 0},
        {Decimals(1.0f, 2.0f, E_OPCODE::BIT_AND), false, 0},
        {[](CCodeBuilder& c) { c.PushDecimal(-2.5f).Op(E_OPCODE::DECIMAL_ROUND); }, true, -2},
        {[](CCodeBuilder& c) { c.PushDecimal(2.5f).Op(E_OPCODE::DECIMAL_ROUND); }, true, 3},
        {[](CCodeBuilder& c) { c.PushDecimal(-0.5f).Op(E_OPCODE::DECIMAL_CEIL); }, true, 0},
        {[](CCodeBuilder& c) { c.PushDecimal(-0.5f).Op(E_OPCODE::DECIMAL_FLOOR); }, true, -1},
        {[](CCodeBuilder& c) { c.PushDecimal(3e10f).Op(E_OPCODE::DECIMAL_FLOOR); }, true, kMax},
        {[](CCodeBuilder& c) { c.PushInt(1).Op(E_OPCODE::DECIMAL_FLOOR); }, false, 0},
    };
    int index = 0;
    for (const auto& c : cases) {
        S_CELL result{};
        EXPECT_EQ(Evaluate(IntegerVar(0), c.emit, &result), c.ok) << index;
        if (c.ok) {
            EXPECT_EQ(result.AsInteger(), c.value) << index;
        } else {
            EXPECT_TRUE(M().IsHalted()) << index;
        }
        ++index;
    }
}

TEST_F(InterpreterTest, DecimalArithmeticAndTheDivisorLimit) {
    struct {
        Emit emit;
        bool ok;
        float value;
    } cases[] = {
        {Decimals(1.5f, 2.25f, E_OPCODE::ADD), true, 3.75f},
        {Decimals(1.5f, 2.25f, E_OPCODE::SUB), true, -0.75f},
        {Decimals(1.5f, -2.0f, E_OPCODE::MUL), true, -3.0f},
        {Decimals(1.0f, 4.0f, E_OPCODE::DIV), true, 0.25f},
        {Decimals(1.0f, 1e-8f, E_OPCODE::DIV), false, 0},
        {Decimals(1.0f, -1e-8f, E_OPCODE::DIV), false, 0},
        {Decimals(1.0f, 1e-7f, E_OPCODE::DIV), true, 1.0f / 1e-7f},
        {Decimals(0.0f, 0.0f, E_OPCODE::DIV), false, 0},
        {[](CCodeBuilder& c) { c.PushDecimal(2.0f).Op(E_OPCODE::NEG); }, true, -2.0f},
        {[](CCodeBuilder& c) { c.PushInt(-3).Op(E_OPCODE::INT_TO_DECIMAL); }, true, -3.0f},
        {[](CCodeBuilder& c) { c.PushInt(16777217).Op(E_OPCODE::INT_TO_DECIMAL); }, true, 16777216.0f},
        {[](CCodeBuilder& c) { c.Op(E_OPCODE::PUSH_DECIMALS).U16(2).F32(1.0f).F32(4.0f).Op(E_OPCODE::DIV); },
         true, 0.25f},
    };
    int index = 0;
    for (const auto& c : cases) {
        S_CELL result{};
        EXPECT_EQ(Evaluate(DecimalVar(0), c.emit, &result), c.ok) << index;
        if (c.ok) {
            EXPECT_EQ(result.AsDecimal(), c.value) << index;
        }
        ++index;
    }
}

TEST_F(InterpreterTest, NaNDivisorPassesTheLimitCheck) {
    // Only divisors whose magnitude is below 1e-7 are refused; a NaN divisor gives a NaN quotient.
    S_CELL result{};
    ASSERT_TRUE(Evaluate(DecimalVar(0), Decimals(1.0f, std::nanf(""), E_OPCODE::DIV), &result));
    EXPECT_TRUE(std::isnan(result.AsDecimal()));
}

TEST_F(InterpreterTest, ComparisonsGiveBooleans) {
    const float nan = std::nanf("");
    struct {
        Emit emit;
        bool ok;
        bool value;
    } cases[] = {
        {Ints(-1, 1, E_OPCODE::LT), true, true},
        {Ints(1, 1, E_OPCODE::LE), true, true},
        {Ints(2, 1, E_OPCODE::GT), true, true},
        {Ints(1, 1, E_OPCODE::GE), true, true},
        {Ints(1, 2, E_OPCODE::EQ), true, false},
        {Ints(1, 2, E_OPCODE::NE), true, true},
        {Decimals(nan, nan, E_OPCODE::EQ), true, false},
        {Decimals(nan, 1.0f, E_OPCODE::NE), true, true},
        {Decimals(nan, 1.0f, E_OPCODE::LT), true, false},
        {Decimals(nan, 1.0f, E_OPCODE::GE), true, false},
        {Decimals(0.5f, 1.0f, E_OPCODE::LT), true, true},
        {[](CCodeBuilder& c) { c.Op(E_OPCODE::PUSH_TRUE).Op(E_OPCODE::PUSH_TRUE).Op(E_OPCODE::EQ); }, true,
         true},
        {[](CCodeBuilder& c) { c.Op(E_OPCODE::PUSH_TRUE).Op(E_OPCODE::PUSH_FALSE).Op(E_OPCODE::NE); }, true,
         true},
        {[](CCodeBuilder& c) { c.Op(E_OPCODE::PUSH_TRUE).Op(E_OPCODE::PUSH_FALSE).Op(E_OPCODE::LT); }, false,
         false},
        {[](CCodeBuilder& c) { c.Op(E_OPCODE::PUSH_TRUE).PushInt(1).Op(E_OPCODE::EQ); }, false, false},
        {[](CCodeBuilder& c) { c.Op(E_OPCODE::PUSH_FALSE).Op(E_OPCODE::NOT); }, true, true},
        {[](CCodeBuilder& c) { c.PushInt(0).Op(E_OPCODE::NOT); }, false, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        S_CELL result{};
        EXPECT_EQ(Evaluate(BooleanVar(false), c.emit, &result), c.ok) << index;
        if (c.ok) {
            EXPECT_EQ(result.AsByte() != 0, c.value) << index;
        }
        ++index;
    }
}

TEST_F(InterpreterTest, StatementRestoresTheStacks) {
    CModuleImageWriter writer;
    writer.AddVariable(IntegerVar(0));
    writer.Code()
        .Anchor()
        .Op(E_OPCODE::PUSH_INT_1)
        .PushInt(2)
        .Op(E_OPCODE::ADD)
        .PushRefVar(0)
        .EndStatement()
        .Yield();
    Make(writer);
    ASSERT_TRUE(M().Run());
    EXPECT_EQ(rig->Var(0).AsInteger(), 3);
    EXPECT_EQ(M().GetOperandDepth(), 0);
    EXPECT_EQ(M().GetStackCount(STACK_ANCHOR), 0u);
    // The yield was the last instruction: the next run executes nothing and reports success.
    EXPECT_TRUE(M().IsFinished());
    EXPECT_TRUE(M().Run());
    EXPECT_FALSE(M().IsHalted());
}

TEST_F(InterpreterTest, AssignNAndEndStatementCounts) {
    // ASSIGN_N 3 with two values: two assignments, the third reference is discarded.
    // ASSIGN_N 3 with four values: three assignments, the fourth value is discarded.
    for (int values : {2, 4}) {
        CModuleImageWriter writer;
        for (int i = 0; i < 3; ++i) {
            writer.AddVariable(IntegerVar(-1));
        }
        CCodeBuilder& c = writer.Code();
        c.Anchor();
        for (int i = 0; i < values; ++i) {
            c.PushInt(10 + i);
        }
        c.PushRefVar(0).PushRefVar(1).PushRefVar(2).Op(E_OPCODE::ASSIGN_N).U16(3);
        // END_STATEMENT with a single value after the anchor assigns nothing.
        c.Anchor().PushInt(99).EndStatement().Yield();
        Make(writer);
        ASSERT_TRUE(M().Run()) << values;
        EXPECT_EQ(rig->Var(0).AsInteger(), 10);
        EXPECT_EQ(rig->Var(1).AsInteger(), 11);
        EXPECT_EQ(rig->Var(2).AsInteger(), values == 2 ? -1 : 12);
        EXPECT_EQ(M().GetOperandDepth(), 0);
    }
}

TEST_F(InterpreterTest, ShortCircuitAndJumps) {
    // AND_THEN with true consumes it; with false jumps and leaves false.
    for (bool first : {true, false}) {
        CModuleImageWriter writer;
        writer.AddVariable(BooleanVar(false));
        writer.AddVariable(IntegerVar(0));
        CCodeBuilder& c = writer.Code();
        const int done = c.NewLabel();
        c.Anchor().Op(first ? E_OPCODE::PUSH_TRUE : E_OPCODE::PUSH_FALSE).Branch(E_OPCODE::AND_THEN, done);
        c.AssignVar(1, 1); // only reached when the first operand was true
        c.Op(E_OPCODE::PUSH_TRUE);
        c.Bind(done).PushRefVar(0).EndStatement().Yield();
        Make(writer);
        ASSERT_TRUE(M().Run());
        EXPECT_EQ(rig->Var(0).AsByte(), first ? 1 : 0);
        EXPECT_EQ(rig->Var(1).AsInteger(), first ? 1 : 0);
    }
    // OR_ELSE mirrors it.
    CModuleImageWriter writer;
    writer.AddVariable(BooleanVar(false));
    const int done = writer.Code().NewLabel();
    writer.Code().Anchor().Op(E_OPCODE::PUSH_TRUE).Branch(E_OPCODE::OR_ELSE, done).Op(E_OPCODE::PUSH_FALSE);
    writer.Code().Bind(done).PushRefVar(0).EndStatement().Yield();
    Make(writer);
    ASSERT_TRUE(M().Run());
    EXPECT_EQ(rig->Var(0).AsByte(), 1);
}

TEST_F(InterpreterTest, JumpTargetsAreCheckedAgainstTheCode) {
    // A jump to exactly the end succeeds; the next fetch finds no opcode and halts.
    {
        CModuleImageWriter writer;
        const int end = writer.Code().NewLabel();
        writer.Code().Branch(E_OPCODE::JUMP, end).PushInt(1).Bind(end);
        Make(writer);
        EXPECT_FALSE(M().Run());
        EXPECT_TRUE(M().IsHalted());
    }
    struct {
        std::vector<uint8_t> code;
    } bad[] = {
        {{E_OPCODE::JUMP, 0, 1, 0, 0, 0}},             // one past the end
        {{E_OPCODE::JUMP_BACK, 0, 0xFF, 0, 0, 0}},     // before the code
        {{E_OPCODE::JUMP, 0, 0xFF, 0xFF, 0xFF, 0xFF}}, // wraps to before the instruction
        {{E_OPCODE::PUSH_INT, 0, 1, 2}},               // operand runs past the end
        {{20, 0}},                                     // not an instruction
        {{0, 0}},
        {{83, 0}},
        {{E_OPCODE::BLOCK_BEGIN, 0, 1, 0, 1, 2, 3}}, // image runs past the end
        {{E_OPCODE::PUSH_INTS, 0, 2, 0, 1, 0, 0, 0}},
        {{E_OPCODE::RETURN, 0}}, // only the root frame
        {{E_OPCODE::BREAK, 0}},  // no loop
        {{E_OPCODE::BLOCK_END, 0, E_OPCODE::BLOCK_END, 0, E_OPCODE::PUSH_INT_1,
          0}},                                   // the global block, then nothing
        {{E_OPCODE::PUSH_BLOCK, 0, 0, 0, 0, 0}}, // depth 0
        {{E_OPCODE::PUSH_LOCAL, 0, 0, 0}},       // no locals
        {{E_OPCODE::END_STATEMENT, 0}},          // no anchor
        {{E_OPCODE::NEG, 0}},                    // empty stack
    };
    int index = 0;
    for (const auto& c : bad) {
        CModuleImageWriter writer;
        writer.Code().Raw(c.code);
        Make(writer);
        EXPECT_FALSE(M().Run()) << index;
        EXPECT_TRUE(M().IsHalted()) << index;
        ++index;
    }
}

TEST_F(InterpreterTest, HaltedMachineStaysHaltedUntilReset) {
    CModuleImageWriter writer;
    writer.AddVariable(IntegerVar(0));
    writer.Code().AssignVar(0, 5).Op(0);
    Make(writer);
    EXPECT_FALSE(M().Run());
    EXPECT_EQ(rig->Var(0).AsInteger(), 5); // effects before the failure remain
    EXPECT_FALSE(M().Run());
    S_CELL cell;
    cell.PutInteger(1);
    EXPECT_FALSE(M().PushCell(cell)); // a prepared cell is refused; the typed pushes are not
    EXPECT_TRUE(M().PushInteger(1));
    S_CALL_TARGET target{0, S_ADDRESS::Make(0, 0), 1};
    EXPECT_FALSE(M().BeginCall(target, 0));
    ASSERT_TRUE(M().Reset());
    EXPECT_FALSE(M().IsHalted());
    EXPECT_FALSE(M().Run()); // the same code fails again
}

TEST_F(InterpreterTest, LoopWithBlocksSumsToTen) {
    // sum = 0; { i = 1; loop while (i <= 4) { sum = sum + i; i = i + 1; } }
    CModuleImageWriter writer;
    const uint16_t sum = writer.AddVariable(IntegerVar(0));
    CCodeBuilder& c = writer.Code();
    const int exit = c.NewLabel();
    const int top = c.NewLabel();
    c.Op(E_OPCODE::BLOCK_BEGIN).U16(1).Cell(IntegerVar(1));
    c.Branch(E_OPCODE::LOOP_BEGIN, exit);
    c.Bind(top);
    c.Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(0).PushInt(4).Op(E_OPCODE::LE).Branch(E_OPCODE::LOOP_TEST, exit);
    c.Anchor()
        .PushVar(sum)
        .Op(E_OPCODE::PUSH_BLOCK)
        .U16(1)
        .U16(0)
        .Op(E_OPCODE::ADD)
        .PushRefVar(sum)
        .EndStatement();
    c.Anchor().Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(0).Op(E_OPCODE::PUSH_INT_1).Op(E_OPCODE::ADD);
    c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0).EndStatement();
    c.Branch(E_OPCODE::JUMP_BACK, top);
    c.Bind(exit).Op(E_OPCODE::BLOCK_END).Yield();
    Make(writer);
    const uint16_t globals = writer.VariableCount();
    EXPECT_EQ(M().GetVariableTop(), globals);
    ASSERT_TRUE(M().Run());
    EXPECT_EQ(rig->Var(sum).AsInteger(), 10);
    EXPECT_EQ(M().GetStackCount(STACK_LOOP), 0u);
    EXPECT_EQ(M().GetVariableTop(), globals);
    EXPECT_EQ(rig->Var(globals).AsInteger(), 5); // the block variable lay right above the globals
}

TEST_F(InterpreterTest, BreakUnwindLeavesNestedBlocks) {
    CModuleImageWriter writer;
    writer.AddVariable(IntegerVar(0));
    CCodeBuilder& c = writer.Code();
    const int exit = c.NewLabel();
    c.Branch(E_OPCODE::LOOP_BEGIN, exit);
    c.Op(E_OPCODE::BLOCK_BEGIN).U16(2).Cell(IntegerVar(1)).Cell(IntegerVar(2));
    c.Op(E_OPCODE::BLOCK_BEGIN).U16(1).Cell(IntegerVar(3));
    c.Op(E_OPCODE::BREAK_UNWIND);
    c.Op(0); // never reached
    c.Bind(exit).AssignVar(0, 7).Yield();
    Make(writer);
    ASSERT_TRUE(M().Run());
    EXPECT_EQ(rig->Var(0).AsInteger(), 7);
    EXPECT_EQ(M().GetStackCount(STACK_BLOCK), 1u);
    EXPECT_EQ(M().GetVariableTop(), 1);
}

TEST_F(InterpreterTest, ArraysStructuresAndReferences) {
    CModuleImageWriter writer;
    const uint16_t array = writer.AddVariable(ArrayVar(3));
    for (int i = 0; i < 3; ++i) {
        writer.AddVariable(IntegerVar(100 + i));
    }
    const uint16_t structure = writer.AddVariable(StructVar(2));
    writer.AddVariable(DecimalVar(0.5f));
    writer.AddVariable(BooleanVar(true));
    const uint16_t out = writer.AddVariable(IntegerVar(0));
    const uint16_t outDecimal = writer.AddVariable(DecimalVar(0));
    const uint16_t alias = writer.AddVariable(AliasVar(S_ADDRESS::Make(0, array + 3))); // element 2
    CCodeBuilder& c = writer.Code();
    // out = array[1] + array[2] (through the alias)
    c.Anchor().PushRefVar(array).PushInt(1).Op(E_OPCODE::PUSH_ELEMENT);
    c.Op(E_OPCODE::PUSH_VAR_RESOLVED).U16(alias).Op(E_OPCODE::ADD).PushRefVar(out).EndStatement();
    // array[0] = 7
    c.Anchor().PushInt(7).PushRefVar(array).PushInt(0).Op(E_OPCODE::PUSH_REF_ELEMENT).EndStatement();
    // outDecimal = structure.member0
    c.Anchor().PushRefVar(structure).Op(E_OPCODE::PUSH_MEMBER).U16(0).PushRefVar(outDecimal).EndStatement();
    // (a, b, c) = (1, 2, 3) through EXPAND_ARRAY
    c.Anchor()
        .PushInt(1)
        .PushInt(2)
        .PushInt(3)
        .PushRefVar(array)
        .Op(E_OPCODE::EXPAND_ARRAY)
        .Op(E_OPCODE::ASSIGN_N)
        .U16(3);
    c.Yield();
    // array[-1] fails
    c.Anchor().PushRefVar(array).PushInt(-1).Op(E_OPCODE::PUSH_ELEMENT);
    Make(writer);
    ASSERT_TRUE(M().Run());
    EXPECT_EQ(rig->Var(out).AsInteger(), 203);
    EXPECT_EQ(rig->Var(outDecimal).AsDecimal(), 0.5f);
    EXPECT_EQ(rig->Var(array + 1).AsInteger(), 1);
    EXPECT_EQ(rig->Var(array + 3).AsInteger(), 3);
    EXPECT_FALSE(M().Run());
}

TEST_F(InterpreterTest, StringsAndLocals) {
    CModuleImageWriter writer;
    writer.AddString("zero");
    const uint16_t hello = writer.AddString("hello");
    const uint16_t text = writer.AddExportedVariable("text", StringVar(0, 0));
    const uint16_t out = writer.AddVariable(IntegerVar(0));
    CCodeBuilder& c = writer.Code();
    c.Anchor().Op(E_OPCODE::PUSH_STRING).U16(hello).PushRefVar(text).EndStatement();
    // Locals: reserve two, cache a variable in local 1, push it back.
    c.Op(E_OPCODE::RESERVE_LOCALS).U16(2);
    c.Anchor().Op(E_OPCODE::PUSH_VAR_CACHED).U16(out).U16(1).EndStatement();
    c.Anchor()
        .Op(E_OPCODE::PUSH_LOCAL)
        .U16(1)
        .PushInt(5)
        .Op(E_OPCODE::ADD)
        .PushRefVar(out)
        .EndStatement()
        .Yield();
    c.Op(E_OPCODE::PUSH_LOCAL).U16(2); // beyond the reserved locals
    Make(writer);
    ASSERT_TRUE(M().Run());
    const char* value = nullptr;
    ASSERT_TRUE(M().GetStringText(&value, "text"));
    EXPECT_STREQ(value, "hello");
    EXPECT_EQ(rig->Var(out).AsInteger(), 5);
    EXPECT_FALSE(M().Run());
}

// A script function: f(a, b) returns a * 10 + b.
struct S_FUNCTION_MODULE {
    CModuleImageWriter writer;
    uint16_t function = 0;
    uint16_t result = 0;
    int entry = 0;

    S_FUNCTION_MODULE() {
        CCodeBuilder& c = writer.Code();
        result = writer.AddExportedVariable("result", IntegerVar(0));
        entry = c.NewLabel();
        const int over = c.NewLabel();
        // top level: result = f(4, 2); yield
        c.Anchor().Anchor().PushInt(4).PushInt(2);
        function = writer.AddExportedFunction("f", entry);
        c.Op(E_OPCODE::CALL_SCRIPT_VAR).U16(function).PushRefVar(result).EndStatement().Yield();
        c.Branch(E_OPCODE::JUMP, over);
        // f: parameters as a block, arguments assigned from the stack.
        c.Bind(entry).Op(E_OPCODE::BLOCK_BEGIN).U16(2).Cell(IntegerVar(0)).Cell(IntegerVar(0));
        c.Op(E_OPCODE::PUSH_REF_BLOCK)
            .U16(1)
            .U16(0)
            .Op(E_OPCODE::PUSH_REF_BLOCK)
            .U16(1)
            .U16(1)
            .Op(E_OPCODE::ASSIGN_N)
            .U16(2);
        c.Anchor()
            .Op(E_OPCODE::PUSH_BLOCK)
            .U16(1)
            .U16(0)
            .PushInt(10)
            .Op(E_OPCODE::MUL)
            .Op(E_OPCODE::PUSH_BLOCK)
            .U16(1)
            .U16(1)
            .Op(E_OPCODE::ADD);
        c.Op(E_OPCODE::RETURN_UNWIND);
        c.Bind(over);
    }
};

TEST_F(InterpreterTest, ScriptCallsFromCodeAndFromTheHost) {
    S_FUNCTION_MODULE module;
    Make(module.writer);
    ASSERT_TRUE(M().Run());
    EXPECT_EQ(rig->Var(module.result).AsInteger(), 42);
    EXPECT_EQ(M().GetStackCount(STACK_FRAME), 1u);
    EXPECT_EQ(M().GetStackCount(STACK_BLOCK), 1u);

    // From the host on a fresh machine: push the arguments, begin, run, read the result.
    ASSERT_TRUE(M().Reset());
    ASSERT_TRUE(M().PushInteger(7));
    ASSERT_TRUE(M().PushInteger(3));
    ASSERT_TRUE(M().BeginCallByName("f", 2));
    ASSERT_TRUE(M().Run());
    EXPECT_TRUE(M().IsFinished());
    ASSERT_EQ(M().GetPushedValueCount(), 1);
    S_VALUE slot{};
    ASSERT_TRUE(M().FetchPushedValues(&slot));
    EXPECT_EQ(slot.m_integer, 73);
    EXPECT_TRUE(M().Run()); // at the end: nothing to do

    // An idle machine refuses a call with an extra cell below the arguments.
    ASSERT_TRUE(M().Reset());
    M().PushInteger(1);
    M().PushInteger(2);
    M().PushInteger(3);
    EXPECT_FALSE(M().BeginCallByName("f", 2));
    EXPECT_FALSE(M().BeginCallByName("result", 0)); // not a function
    EXPECT_FALSE(M().BeginCallByName("missing", 0));
    EXPECT_FALSE(M().BeginCallByName(nullptr, 0));
}

// Host functions used by the host-call tests.
uint16_t PushSum(CHostCallContext* context) {
    S_VALUE slots[4];
    const uint16_t count = context->GetArgumentCount();
    if (count > 4 || !context->FetchArguments(slots)) {
        return kHostCallFailed;
    }
    int32_t sum = 0;
    for (uint16_t i = 0; i < count; ++i) {
        int32_t value = 0;
        slots[i].ReadInteger(&value);
        sum += value;
    }
    context->PushInteger(sum);
    return 1;
}
uint16_t LeavesArguments(CHostCallContext* context) {
    context->PushInteger(0);
    return 1;
}
uint16_t ClaimsTwoResults(CHostCallContext* context) {
    context->DiscardArguments();
    context->PushInteger(1);
    return 2;
}
uint16_t PushesButReturnsZero(CHostCallContext* context) {
    context->DiscardArguments();
    context->PushInteger(1);
    return 0;
}
bool gSecondFetch = true;
uint16_t FetchesTwice(CHostCallContext* context) {
    S_VALUE slots[4];
    const uint16_t depth = context->GetMachine()->GetOperandDepth();
    context->DiscardArguments();
    // The arguments are gone: a second fetch finds fewer values than the count and changes nothing.
    gSecondFetch = context->FetchArguments(slots) || context->GetMachine()->GetOperandDepth() != depth - 3;
    return 0;
}
uint16_t Fails(CHostCallContext* context) {
    context->DiscardArguments();
    return kHostCallFailed;
}
uint16_t PushesBooleanWithoutArguments(CHostCallContext* context) {
    context->DiscardArguments();
    context->PushBoolean(true);
    return 1;
}

struct S_HOST_MODULE {
    CModuleImageWriter writer;
    uint16_t host = 0;
    uint16_t result = 0;
    S_HOST_MODULE(int arguments, uint16_t hostIndex = 0) {
        host = writer.AddExportedVariable("host", HostFunctionVar(hostIndex));
        result = writer.AddExportedVariable("result", IntegerVar(0));
        CCodeBuilder& c = writer.Code();
        c.Anchor().Anchor();
        for (int i = 0; i < arguments; ++i) {
            c.PushInt(i + 1);
        }
        c.Op(E_OPCODE::CALL_HOST_VAR).U16(host).PushRefVar(result).EndStatement().Yield();
    }
};

TEST_F(InterpreterTest, HostCallBalance) {
    struct {
        HostFunction function;
        bool ok;
        int32_t result;
    } cases[] = {
        {&PushSum, true, 6},           {&LeavesArguments, false, 0},
        {&ClaimsTwoResults, false, 0}, {&PushesButReturnsZero, false, 0},
        {&FetchesTwice, true, 0},      {&Fails, false, 0},
    };
    int index = 0;
    for (const auto& c : cases) {
        S_HOST_MODULE module(3);
        Make(module.writer);
        ASSERT_TRUE(M().BindHostFunction({c.function, S_HOST_FUNCTION_BINDING::BY_NAME, "host", 0, 0}));
        EXPECT_EQ(rig->Var(module.host).High(), 15);
        EXPECT_EQ(M().Run(), c.ok) << index;
        EXPECT_EQ(M().IsHalted(), !c.ok) << index;
        if (c.ok) {
            EXPECT_EQ(rig->Var(module.result).AsInteger(), c.result);
        }
        ++index;
    }
    EXPECT_FALSE(gSecondFetch);
    // A function with no arguments that pushes one result and returns 1 succeeds.
    CModuleImageWriter writer;
    const uint16_t host = writer.AddExportedVariable("host", HostFunctionVar());
    const uint16_t flag = writer.AddVariable(BooleanVar(false));
    writer.Code().Anchor().Anchor().Op(E_OPCODE::CALL_VAR).U16(host).PushRefVar(flag).EndStatement().Yield();
    Make(writer);
    ASSERT_TRUE(M().BindHostFunction(
        {&PushesBooleanWithoutArguments, S_HOST_FUNCTION_BINDING::BY_INDEX, nullptr, 0, host}));
    ASSERT_TRUE(M().Run());
    EXPECT_EQ(rig->Var(flag).AsByte(), 1);
}

TEST_F(InterpreterTest, HostFunctionIndexesAndBinding) {
    // Index 0 is the empty built-in slot; index 15 is the first own function.
    for (uint16_t index : {uint16_t(0), uint16_t(15)}) {
        S_HOST_MODULE module(1, index);
        Make(module.writer);
        EXPECT_FALSE(M().Run()) << index;
    }
    S_HOST_MODULE module(2);
    Make(module.writer);
    EXPECT_EQ(rig->Store()->AddHostFunction(&PushSum), 15);
    ASSERT_TRUE(M().WriteOwnVariable(module.host, HostFunctionVar(15)));
    ASSERT_TRUE(M().Run());
    EXPECT_EQ(rig->Var(module.result).AsInteger(), 3);
    // Binding refuses a variable that is not a host function and appends nothing.
    const uint64_t before = rig->Store()->GetHostFunctionCount();
    EXPECT_FALSE(M().BindHostFunction({&PushSum, S_HOST_FUNCTION_BINDING::BY_NAME, "result", 0, 0}));
    EXPECT_FALSE(M().BindHostFunction({&PushSum, 4, "host", 0, 0}));
    EXPECT_FALSE(M().BindHostFunction({&PushSum, S_HOST_FUNCTION_BINDING::BY_NAME, nullptr, 0, 0}));
    EXPECT_EQ(rig->Store()->GetHostFunctionCount(), before);
}

TEST_F(InterpreterTest, CachedHostCallsThroughLocals) {
    CModuleImageWriter writer;
    const uint16_t host = writer.AddExportedVariable("host", HostFunctionVar());
    const uint16_t result = writer.AddVariable(IntegerVar(0));
    CCodeBuilder& c = writer.Code();
    c.Op(E_OPCODE::RESERVE_LOCALS).U16(1);
    c.Anchor()
        .Anchor()
        .PushInt(5)
        .Op(E_OPCODE::CALL_HOST_VAR_CACHED)
        .U16(host)
        .U16(0)
        .PushRefVar(result)
        .EndStatement();
    c.Anchor()
        .Anchor()
        .PushInt(6)
        .PushVar(result)
        .Op(E_OPCODE::CALL_HOST_LOCAL)
        .U16(0)
        .PushRefVar(result)
        .EndStatement();
    c.Yield();
    Make(writer);
    ASSERT_TRUE(M().BindHostFunction({&PushSum, S_HOST_FUNCTION_BINDING::BY_NAME, "host", 0, 0}));
    ASSERT_TRUE(M().Run());
    EXPECT_EQ(rig->Var(result).AsInteger(), 11);
}

TEST_F(InterpreterTest, BuiltinAssertAndSuspend) {
    struct {
        uint16_t slot;
        Emit arguments;
        bool ok;
        uint32_t status;
    } cases[] = {
        {8, [](CCodeBuilder& c) { c.Op(E_OPCODE::PUSH_TRUE); }, true, 0},
        {8, [](CCodeBuilder& c) { c.Op(E_OPCODE::PUSH_FALSE); }, true, 2},
        {14, [](CCodeBuilder& c) { c.Op(E_OPCODE::PUSH_FALSE); }, true, 2},
        {8, [](CCodeBuilder& c) { c.PushInt(1); }, false, 0},
        {8, [](CCodeBuilder&) {}, false, 0},
        {8, [](CCodeBuilder& c) { c.Op(E_OPCODE::PUSH_TRUE).Op(E_OPCODE::PUSH_TRUE); }, false, 0},
        {1, [](CCodeBuilder& c) { c.PushInt(1); }, true, 1},
        {3, [](CCodeBuilder& c) { c.PushInt(1).PushInt(2); }, true, 0},
    };
    int index = 0;
    for (const auto& c : cases) {
        CModuleImageWriter writer;
        const uint16_t host = writer.AddVariable(HostFunctionVar(c.slot));
        const uint16_t after = writer.AddVariable(IntegerVar(0));
        writer.Code().Anchor();
        c.arguments(writer.Code());
        writer.Code().Op(E_OPCODE::CALL_HOST_VAR).U16(host).AssignVar(after, 1).Yield();
        Make(writer);
        EXPECT_EQ(M().Run(), c.ok) << index;
        if (c.ok) {
            EXPECT_EQ(M().GetStatus(), c.status) << index;
            // A suspending built-in lets the call complete and stops before the next statement.
            EXPECT_EQ(rig->Var(after).AsInteger(), c.status == 0 ? 1 : 0) << index;
        }
        ++index;
    }
}

TEST_F(InterpreterTest, FixedStacksRefuseToGrow) {
    CModuleImageWriter writer;
    writer.Code().PushInt(1).PushInt(2).PushInt(3).Yield();
    S_RIG_OPTIONS options;
    options.m_growableMachine = false;
    options.m_stackCapacity = 2;
    Make(writer, options);
    EXPECT_FALSE(M().Run());
    EXPECT_EQ(M().GetOperandDepth(), 2);

    // Growable stacks grow to count * 2 + 2.
    options.m_growableMachine = true;
    options.m_stackCapacity = 0;
    Make(writer, options);
    ASSERT_TRUE(M().Run());
    EXPECT_EQ(M().GetStackCapacity(STACK_OPERAND), 6u);
}

TEST_F(InterpreterTest, BlockBeyondTheStoreFails) {
    CModuleImageWriter writer;
    writer.Code()
        .Op(E_OPCODE::BLOCK_BEGIN)
        .U16(3)
        .Cell(IntegerVar(0))
        .Cell(IntegerVar(0))
        .Cell(IntegerVar(0));
    S_RIG_OPTIONS options;
    options.m_extraVariables = 2;
    Make(writer, options);
    EXPECT_FALSE(M().Run());
}

TEST_F(InterpreterTest, HostCallbackIntoTheRunningMachine) {
    // outer() calls a host function that calls the script function g back on the same machine and
    // returns g's result plus one; the nested run returns to the instruction after the host call.
    static S_CALL_TARGET target;
    struct S_CALLBACK {
        static uint16_t Call(CHostCallContext* context) {
            CVirtualMachine* machine = context->GetMachine();
            context->DiscardArguments();
            machine->PushInteger(20);
            if (!machine->BeginCall(target, 1) || !machine->Run()) {
                return kHostCallFailed;
            }
            S_VALUE slot{};
            if (!machine->FetchPushedValues(&slot)) {
                return kHostCallFailed;
            }
            machine->PushInteger(slot.m_integer + 1);
            return 1;
        }
    };
    CModuleImageWriter writer;
    const uint16_t host = writer.AddExportedVariable("host", HostFunctionVar());
    CCodeBuilder& c = writer.Code();
    const int g = c.NewLabel();
    const int outer = c.NewLabel();
    c.Yield();
    c.Bind(outer).Anchor().Anchor().Op(E_OPCODE::CALL_HOST_VAR).U16(host).Op(E_OPCODE::RETURN);
    // g(x) = x * 2
    c.Bind(g).Op(E_OPCODE::BLOCK_BEGIN).U16(1).Cell(IntegerVar(0));
    c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0).Op(E_OPCODE::ASSIGN_N).U16(1);
    c.Anchor()
        .Op(E_OPCODE::PUSH_BLOCK)
        .U16(1)
        .U16(0)
        .PushInt(2)
        .Op(E_OPCODE::MUL)
        .Op(E_OPCODE::RETURN_UNWIND);
    const uint16_t function = writer.AddExportedFunction("g", g);
    writer.AddExportedFunction("outer", outer);
    Make(writer);
    target = S_CALL_TARGET{0, S_ADDRESS::Make(0, function), 1};
    ASSERT_TRUE(M().BindHostFunction({&S_CALLBACK::Call, S_HOST_FUNCTION_BINDING::BY_NAME, "host", 0, 0}));
    ASSERT_TRUE(M().CallByName("outer", 0));
    EXPECT_TRUE(M().IsFinished());
    S_VALUE slot{};
    ASSERT_EQ(M().GetPushedValueCount(), 1);
    ASSERT_TRUE(M().FetchPushedValues(&slot));
    EXPECT_EQ(slot.m_integer, 41);
}

// A host function whose call-back runs another host call still sees its own argument count after it.
TEST_F(InterpreterTest, NestedHostCallKeepsTheOuterArgumentCount) {
    static S_CALL_TARGET target;
    static uint16_t countAfter;
    struct S_CALLBACK {
        static uint16_t Call(CHostCallContext* context) {
            CVirtualMachine* machine = context->GetMachine();
            if (!machine->BeginCall(target, 0) || !machine->Run() || !machine->DiscardPushedValues()) {
                return kHostCallFailed;
            }
            countAfter = context->GetArgumentCount();
            return context->DiscardArguments() ? 0 : kHostCallFailed;
        }
    };
    CModuleImageWriter writer;
    const uint16_t host = writer.AddExportedVariable("host", HostFunctionVar());
    const uint16_t discard = writer.AddVariable(HostFunctionVar(2)); // a built-in that drops its arguments
    CCodeBuilder& c = writer.Code();
    const int inner = c.NewLabel();
    const int outer = c.NewLabel();
    c.Yield();
    // outer(): host(7); return
    c.Bind(outer).Anchor().PushInt(7).Op(E_OPCODE::CALL_HOST_VAR).U16(host).Op(E_OPCODE::RETURN);
    // inner(): discard(1, 2, 3); return
    c.Bind(inner).Anchor().PushInt(1).PushInt(2).PushInt(3).Op(E_OPCODE::CALL_HOST_VAR).U16(discard);
    c.Op(E_OPCODE::ASSIGN_N).U16(0).Op(E_OPCODE::RETURN);
    const uint16_t function = writer.AddFunction(inner);
    writer.AddExportedFunction("outer", outer);
    Make(writer);
    target = S_CALL_TARGET{0, S_ADDRESS::Make(0, function), 1};
    ASSERT_TRUE(
        M().BindHostFunction({&S_CALLBACK::Call, S_HOST_FUNCTION_BINDING::BY_INDEX, nullptr, 0, host}));
    countAfter = 0;
    ASSERT_TRUE(M().CallByName("outer", 0));
    EXPECT_TRUE(M().IsFinished());
    EXPECT_EQ(countAfter, 1);
    EXPECT_EQ(M().GetOperandDepth(), 0);
}

// A refused call takes back its anchors, return record and frame, so the code that called the host
// function goes on as if the call had never been tried.
TEST_F(InterpreterTest, RefusedCallLeavesTheStacksAsTheyWere) {
    static S_CALL_TARGET target;
    static bool refused;
    struct S_CALLBACK {
        static uint16_t Call(CHostCallContext* context) {
            CVirtualMachine* machine = context->GetMachine();
            const uint64_t anchors = machine->GetStackCount(STACK_ANCHOR);
            const uint64_t returns = machine->GetStackCount(STACK_RETURN);
            const uint64_t frames = machine->GetStackCount(STACK_FRAME);
            refused = !machine->BeginCall(target, 0) && machine->GetStackCount(STACK_ANCHOR) == anchors &&
                      machine->GetStackCount(STACK_RETURN) == returns &&
                      machine->GetStackCount(STACK_FRAME) == frames;
            return 0;
        }
    };
    CModuleImageWriter writer;
    const uint16_t host = writer.AddExportedVariable("host", HostFunctionVar());
    const uint16_t out = writer.AddVariable(IntegerVar(0));
    CCodeBuilder& c = writer.Code();
    const int outer = c.NewLabel();
    c.Yield();
    // outer(): host(); out = 5; return
    c.Bind(outer)
        .Anchor()
        .Op(E_OPCODE::CALL_HOST_VAR)
        .U16(host)
        .AssignVar(out, 5)
        .Anchor()
        .Op(E_OPCODE::RETURN);
    writer.AddExportedFunction("outer", outer);
    Make(writer);
    target = S_CALL_TARGET{0, S_ADDRESS::Make(0, out), 1}; // an integer, not a function
    ASSERT_TRUE(
        M().BindHostFunction({&S_CALLBACK::Call, S_HOST_FUNCTION_BINDING::BY_INDEX, nullptr, 0, host}));
    refused = false;
    ASSERT_TRUE(M().CallByName("outer", 0));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(M().IsFinished());
    EXPECT_EQ(rig->Var(out).AsInteger(), 5);
    // On an idle machine too.
    ASSERT_TRUE(M().Reset());
    EXPECT_FALSE(M().BeginCall(target, 0));
    EXPECT_EQ(M().GetStackCount(STACK_ANCHOR), 0u);
    EXPECT_EQ(M().GetStackCount(STACK_RETURN), 0u);
    EXPECT_EQ(M().GetStackCount(STACK_FRAME), 1u);
}

// A host function that calls back into the machine, ignores that the nested code failed and returns
// with the stack balanced: the outer run stops as halted instead of running on inside the failed code.
TEST_F(InterpreterTest, NestedFailureStopsTheOuterRun) {
    static S_CALL_TARGET target;
    struct S_CALLBACK {
        static uint16_t Call(CHostCallContext* context) {
            context->GetMachine()->BeginCall(target, 0);
            context->GetMachine()->Run();
            return 0;
        }
    };
    CModuleImageWriter writer;
    const uint16_t host = writer.AddExportedVariable("host", HostFunctionVar());
    const uint16_t out = writer.AddVariable(IntegerVar(0));
    CCodeBuilder& c = writer.Code();
    const int failing = c.NewLabel();
    c.Anchor().Op(E_OPCODE::CALL_HOST_VAR).U16(host).AssignVar(out, 1).Yield();
    // The callee fails at once; the code after the bad opcode must never run.
    c.Bind(failing).Op(0).AssignVar(out, 99).Yield();
    const uint16_t function = writer.AddFunction(failing);
    Make(writer);
    target = S_CALL_TARGET{0, S_ADDRESS::Make(0, function), 1};
    ASSERT_TRUE(
        M().BindHostFunction({&S_CALLBACK::Call, S_HOST_FUNCTION_BINDING::BY_INDEX, nullptr, 0, host}));
    EXPECT_FALSE(M().Run());
    EXPECT_TRUE(M().IsHalted());
    EXPECT_EQ(rig->Var(out).AsInteger(), 0);
}

} // namespace
} // namespace zop
