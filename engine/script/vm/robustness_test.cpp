// Malformed input never crashes: mutated module images are refused or load in bounds, and random
// programs (random instructions, operands and variable tables) end by yielding, finishing or halting.
#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/opcodes.h"
#include "engine/script/vm/virtual_machine.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_rig.h"

#include <gtest/gtest.h>

#include <random>

namespace zop {
namespace {

using namespace zop::test;
using qhgl::test::CTestAllocator;

CModuleImageWriter SampleModule() {
    CModuleImageWriter w;
    w.AddExportedVariable("a", IntegerVar(1));
    w.AddExportedVariable("b", ArrayVar(2));
    w.AddVariable(IntegerVar(2));
    w.AddVariable(IntegerVar(3));
    w.Import("other", E_VARIABLE_KIND::INTEGER);
    w.NameListEntry(1, 0);
    w.HostBinding(15, 0);
    w.AddString("text");
    w.Code().AssignVar(0, 4).Yield();
    return w;
}

TEST(Robustness, MutatedImagesLoadInBoundsOrNotAtAll) {
    CTestAllocator allocator;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    const std::vector<uint8_t> original = SampleModule().Build();
    std::mt19937 random(1234);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> image = original;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f) {
            image[random() % image.size()] = static_cast<uint8_t>(random());
        }
        if (random() % 4 == 0) {
            image.resize(random() % image.size());
        }
        S_RIG_OPTIONS options;
        options.m_growableMachine = false;
        CScriptRig rig(allocator, builtins, image, options);
        if (rig.Ok()) {
            ++loaded;
            // Whatever loaded must also run without leaving the image.
            for (int run = 0; run < 4 && rig.Machine()->RunBounded(20000) && !rig.Machine()->IsFinished();
                 ++run) {
            }
        }
    }
    EXPECT_GT(loaded, 0);
    CBuiltinTable::Destroy(builtins);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

uint16_t Discard(CHostCallContext* context) {
    context->DiscardArguments();
    return 0;
}

// Random instructions without branches: every instruction either moves forward, calls (bounded by the
// fixed stacks), returns or fails, so each program ends.
TEST(Robustness, RandomProgramsEnd) {
    static const uint16_t kOpcodes[] = {E_OPCODE::ASSIGN_N,
                                        E_OPCODE::END_STATEMENT,
                                        E_OPCODE::ANCHOR,
                                        E_OPCODE::ADD,
                                        E_OPCODE::BIT_AND,
                                        E_OPCODE::DIV,
                                        E_OPCODE::EQ,
                                        E_OPCODE::LT,
                                        E_OPCODE::MUL,
                                        E_OPCODE::NE,
                                        E_OPCODE::SUB,
                                        E_OPCODE::MOD,
                                        E_OPCODE::PUSH_FALSE,
                                        E_OPCODE::PUSH_TRUE,
                                        E_OPCODE::CALL_VAR,
                                        E_OPCODE::CALL_HOST_VAR,
                                        E_OPCODE::CALL_HOST_VAR_CACHED,
                                        E_OPCODE::CALL_HOST_LOCAL,
                                        E_OPCODE::CALL_SCRIPT_VAR,
                                        E_OPCODE::RETURN,
                                        E_OPCODE::RETURN_UNWIND,
                                        E_OPCODE::PUSH_INT,
                                        E_OPCODE::PUSH_INT_0,
                                        E_OPCODE::PUSH_INT_1,
                                        E_OPCODE::PUSH_INTS,
                                        E_OPCODE::PUSH_DECIMAL,
                                        E_OPCODE::PUSH_DECIMALS,
                                        E_OPCODE::PUSH_STRING,
                                        E_OPCODE::NEG,
                                        E_OPCODE::NOT,
                                        E_OPCODE::BLOCK_END,
                                        E_OPCODE::BLOCK_BEGIN,
                                        E_OPCODE::INT_TO_DECIMAL,
                                        E_OPCODE::DECIMAL_CEIL,
                                        E_OPCODE::DECIMAL_ROUND,
                                        E_OPCODE::PUSH_REF_VAR,
                                        E_OPCODE::PUSH_VAR,
                                        E_OPCODE::PUSH_VAR_CACHED,
                                        E_OPCODE::PUSH_REF_BLOCK,
                                        E_OPCODE::PUSH_BLOCK,
                                        E_OPCODE::PUSH_BLOCK_CACHED,
                                        E_OPCODE::PUSH_REF_VAR_RESOLVED,
                                        E_OPCODE::PUSH_VAR_RESOLVED,
                                        E_OPCODE::PUSH_REF_BLOCK_RESOLVED,
                                        E_OPCODE::PUSH_BLOCK_RESOLVED,
                                        E_OPCODE::PUSH_REF_ELEMENT,
                                        E_OPCODE::PUSH_ELEMENT,
                                        E_OPCODE::EXPAND_ARRAY,
                                        E_OPCODE::PUSH_REF_MEMBER,
                                        E_OPCODE::PUSH_MEMBER,
                                        E_OPCODE::PUSH_LOCAL,
                                        E_OPCODE::RESERVE_LOCALS,
                                        E_OPCODE::YIELD};
    CTestAllocator allocator;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    std::mt19937 random(99);
    auto small = [&]() { return static_cast<uint16_t>(random() % 8); };
    int halted = 0;
    for (int round = 0; round < 2000; ++round) {
        CModuleImageWriter w;
        w.AddString("s");
        const int variables = 1 + static_cast<int>(random() % 10);
        for (int v = 0; v < variables; ++v) {
            const uint16_t kind = static_cast<uint16_t>(random() % 17);
            const uint32_t payload =
                random() % 3 == 0 ? static_cast<uint32_t>(random()) : (random() % 8) | ((random() % 8) << 16);
            w.AddVariable(KindVar(kind, payload));
        }
        CCodeBuilder& c = w.Code();
        const int entry = c.NewLabel();
        c.Bind(entry);
        w.AddFunction(entry);
        const int length = 1 + static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            const uint16_t op = kOpcodes[random() % (sizeof(kOpcodes) / sizeof(kOpcodes[0]))];
            c.Op(op);
            switch (op) {
            case E_OPCODE::PUSH_INT:
            case E_OPCODE::PUSH_DECIMAL:
                c.U32(static_cast<uint32_t>(random()));
                break;
            case E_OPCODE::PUSH_INTS:
            case E_OPCODE::PUSH_DECIMALS: {
                const uint16_t n = small();
                c.U16(n);
                for (uint16_t k = 0; k < n; ++k) {
                    c.U32(static_cast<uint32_t>(random()));
                }
                break;
            }
            case E_OPCODE::BLOCK_BEGIN: {
                const uint16_t n = small();
                c.U16(n);
                for (uint16_t k = 0; k < n; ++k) {
                    c.Cell(KindVar(static_cast<uint16_t>(random() % 17), random() % 8));
                }
                break;
            }
            case E_OPCODE::ASSIGN_N:
            case E_OPCODE::CALL_VAR:
            case E_OPCODE::CALL_HOST_VAR:
            case E_OPCODE::CALL_HOST_LOCAL:
            case E_OPCODE::CALL_SCRIPT_VAR:
            case E_OPCODE::PUSH_STRING:
            case E_OPCODE::PUSH_REF_VAR:
            case E_OPCODE::PUSH_VAR:
            case E_OPCODE::PUSH_REF_VAR_RESOLVED:
            case E_OPCODE::PUSH_VAR_RESOLVED:
            case E_OPCODE::PUSH_REF_MEMBER:
            case E_OPCODE::PUSH_MEMBER:
            case E_OPCODE::PUSH_LOCAL:
            case E_OPCODE::RESERVE_LOCALS:
                c.U16(small());
                break;
            case E_OPCODE::CALL_HOST_VAR_CACHED:
            case E_OPCODE::PUSH_VAR_CACHED:
            case E_OPCODE::PUSH_REF_BLOCK:
            case E_OPCODE::PUSH_BLOCK:
            case E_OPCODE::PUSH_REF_BLOCK_RESOLVED:
            case E_OPCODE::PUSH_BLOCK_RESOLVED:
                c.U16(small()).U16(small());
                break;
            case E_OPCODE::PUSH_BLOCK_CACHED:
                c.U16(small()).U16(small()).U16(small());
                break;
            default:
                break;
            }
        }
        S_RIG_OPTIONS options;
        options.m_growableMachine = false;
        options.m_stackCapacity = 8;
        options.m_extraVariables = 16;
        CScriptRig rig(allocator, builtins, w.Build(), options);
        ASSERT_TRUE(rig.Ok());
        rig.Store()->AddHostFunction(&Discard);
        CVirtualMachine& m = *rig.Machine();
        for (int run = 0; run < 64 && m.RunBounded(20000) && !m.IsFinished(); ++run) {
        }
        halted += m.IsHalted() ? 1 : 0;
    }
    EXPECT_GT(halted, 0);
    CBuiltinTable::Destroy(builtins);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

} // namespace
} // namespace zop
