// Runs a tight script loop (integer arithmetic and a script call per step) on the machine and the
// same work as a plain C++ loop, and reports instructions per second for the script.
#include "bench/script/stack_balance.h"
#include "engine/script/vm/builtin_table.h"
#include "engine/script/vm/opcodes.h"
#include "engine/script/vm/virtual_machine.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_rig.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zop;
using namespace zop::test;
using qhgl::test::CTestAllocator;

// sum = 0; i = n; while (i > 0) { sum = step(sum, i); i = i - 1; }   with step(a, b) = (a + b * 3) % 1000003
struct S_LOOP_PROGRAM {
    CModuleImageWriter writer;
    uint16_t sum = 0, count = 0;
    uint32_t instructionsPerStep = 0;

    S_LOOP_PROGRAM() {
        sum = writer.AddExportedVariable("sum", IntegerVar(0));
        count = writer.AddExportedVariable("count", IntegerVar(0));
        CCodeBuilder& c = writer.Code();
        const int step = c.NewLabel();
        const int run = c.NewLabel();
        c.Yield();
        // step(a, b)
        c.Bind(step).Op(E_OPCODE::BLOCK_BEGIN).U16(2).Cell(IntegerVar(0)).Cell(IntegerVar(0));
        c.Op(E_OPCODE::PUSH_REF_BLOCK)
            .U16(1)
            .U16(0)
            .Op(E_OPCODE::PUSH_REF_BLOCK)
            .U16(1)
            .U16(1)
            .Op(E_OPCODE::ASSIGN_N)
            .U16(2);
        c.Op(E_OPCODE::PUSH_BLOCK)
            .U16(1)
            .U16(0)
            .Op(E_OPCODE::PUSH_BLOCK)
            .U16(1)
            .U16(1)
            .PushInt(3)
            .Op(E_OPCODE::MUL);
        c.Op(E_OPCODE::ADD).PushInt(1000003).Op(E_OPCODE::MOD).Op(E_OPCODE::RETURN_UNWIND);
        const uint16_t stepVar = writer.AddFunction(step);
        // run()
        const int top = c.NewLabel();
        const int exit = c.NewLabel();
        // A function consumes two anchors: its argument assignment takes the copy the call pushed, its
        // return the caller's argument anchor; the caller's statement anchor goes with END_STATEMENT.
        c.Bind(run).Op(E_OPCODE::ASSIGN_N).U16(0).Branch(E_OPCODE::LOOP_BEGIN, exit).Bind(top);
        c.PushVar(count).Op(E_OPCODE::PUSH_INT_0).Op(E_OPCODE::GT).Branch(E_OPCODE::LOOP_TEST, exit);
        c.Anchor()
            .Anchor()
            .PushVar(sum)
            .PushVar(count)
            .Op(E_OPCODE::CALL_SCRIPT_VAR)
            .U16(stepVar)
            .PushRefVar(sum)
            .EndStatement();
        c.Anchor().PushVar(count).Op(E_OPCODE::PUSH_INT_1).Op(E_OPCODE::SUB).PushRefVar(count).EndStatement();
        c.Branch(E_OPCODE::JUMP_BACK, top);
        c.Bind(exit).Op(E_OPCODE::RETURN);
        writer.AddExportedFunction("run", run);
        // Per step: loop test 4, call statement 7 + callee 12, decrement 6, jump back 1.
        instructionsPerStep = 4 + 7 + 12 + 6 + 1;
    }
};

int32_t Step(int32_t a, int32_t b) {
    return (a + b * 3) % 1000003;
}

void BM_ScriptLoop(benchmark::State& state) {
    CTestAllocator allocator;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    S_LOOP_PROGRAM program;
    {
        CScriptRig rig(allocator, builtins, program.writer.Build());
        CVirtualMachine& machine = *rig.Machine();
        const int32_t n = static_cast<int32_t>(state.range(0));
        int32_t result = 0;
        for (auto _ : state) {
            machine.Reset();
            const zop::bench::S_STACK_DEPTHS before = zop::bench::S_STACK_DEPTHS::Of(machine);
            machine.SetInteger(0, "sum");
            machine.SetInteger(n, "count");
            if (!machine.CallByName("run", 0) || !machine.DiscardPushedValues()) {
                state.SkipWithError("script failed");
                break;
            }
            if (!zop::bench::S_STACK_DEPTHS::Of(machine).Matches(before, "run")) {
                state.SkipWithError("stacks not balanced after the run");
                break;
            }
            machine.GetInteger(&result, "sum");
            benchmark::DoNotOptimize(result);
        }
        state.counters["instructions/s"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * n * program.instructionsPerStep,
                               benchmark::Counter::kIsRate);
        state.counters["result"] = result;
    }
    CBuiltinTable::Destroy(builtins);
}
BENCHMARK(BM_ScriptLoop)->Arg(10000);

void BM_NativeLoop(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    int32_t result = 0;
    for (auto _ : state) {
        int32_t sum = 0;
        for (int32_t count = n; count > 0; --count) {
            benchmark::DoNotOptimize(count);
            sum = Step(sum, count);
        }
        result = sum;
        benchmark::DoNotOptimize(result);
    }
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
    state.counters["result"] = result;
}
BENCHMARK(BM_NativeLoop)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
