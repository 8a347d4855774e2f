// Calls from the engine into scripts: signature letters, results, settings and scratch blocks, errors
// raised by host functions, array arguments, fresh globals per call, and parallel calls.
#include "engine/script/host/host_call_arguments.h"
#include "engine/script/host/invoke_script_function.h"

#include "engine/script/host/script_call_arena.h"
#include "engine/script/host/script_error.h"
#include "engine/script/vm/host_call_context.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_host_test_support.h"

#include <gtest/gtest.h>

#include <thread>

namespace wexo {
namespace {

using namespace zop::test;
using namespace wexo::test;

// Host functions the test scripts call.
uint16_t CheckZeroedVectorPair(zop::CHostCallContext* context) {
    auto* arena = static_cast<S_SCRIPT_CALL_ARENA*>(context->GetCallRecord());
    zop::S_VALUE* slots = arena->m_slots;
    int32_t offset = -1;
    if (context->GetArgumentCount() != 1 || !context->FetchArguments(slots) ||
        !slots[0].ReadInteger(&offset)) {
        return zop::kHostCallFailed;
    }
    const S_SCRIPT_ARRAY* array = ResolveScriptArray(arena, offset);
    bool ok = array != nullptr && array->m_typeCode == MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 2) &&
              reinterpret_cast<uintptr_t>(array->m_data) % 16 == 0;
    for (int i = 0; ok && i < 32; ++i) {
        ok = static_cast<const uint8_t*>(array->m_data)[i] == 0;
    }
    context->PushBoolean(ok);
    return 1;
}

uint16_t RaiseError(zop::CHostCallContext* context) {
    context->DiscardArguments();
    RaiseScriptError(static_cast<S_SCRIPT_CALL_ARENA*>(context->GetCallRecord()), context, "unit.zs", 12,
                     "boom", "value %d", 7);
    return 0;
}

// Records the first element of the object array it is given and the decimal after it.
void* gSeenObject = nullptr;
float gSeenValue = 0;
uint16_t ProbeBehavior(zop::CHostCallContext* context) {
    CHostCallArguments a(context);
    int32_t offset = 0;
    if (!a.Fetch() || !a.Read(0, &offset) || !a.Read(1, &gSeenValue)) {
        return zop::kHostCallFailed;
    }
    const S_SCRIPT_ARRAY* array = ResolveScriptArray(a.Arena(), offset);
    if (array == nullptr || array->m_typeCode != MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, 1)) {
        return zop::kHostCallFailed;
    }
    std::memcpy(&gSeenObject, array->m_data, sizeof(void*));
    return 0;
}

const S_HOST_FUNCTION_SIGNATURE kProbeSignature = MakeHostFunctionSignature("wexo::test::Probe", "id_");
CScriptHostFunctionNullTypeInfo<0x5C0003> gProbeInfo(kProbeSignature, &ProbeBehavior, nullptr);

const S_HOST_FUNCTION_SIGNATURE kCheckSignature = MakeHostFunctionSignature("wexo::test::CheckArray", "i_b");
const S_HOST_FUNCTION_SIGNATURE kRaiseSignature = MakeHostFunctionSignature("wexo::test::Raise", "_");
CScriptHostFunctionNullTypeInfo<0x5C0001> gCheckInfo(kCheckSignature, &CheckZeroedVectorPair, nullptr);
CScriptHostFunctionNullTypeInfo<0x5C0002> gRaiseInfo(kRaiseSignature, &RaiseError, nullptr);

// Emits the parameter block of a function and assigns the arguments into it.
void Parameters(CCodeBuilder& c, std::initializer_list<zop::S_CELL> cells) {
    c.Op(zop::E_OPCODE::BLOCK_BEGIN).U16(static_cast<uint16_t>(cells.size()));
    for (const zop::S_CELL& cell : cells) {
        c.Cell(cell);
    }
    for (uint16_t k = 0; k < cells.size(); ++k) {
        c.Op(zop::E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(k);
    }
    c.Op(zop::E_OPCODE::ASSIGN_N).U16(static_cast<uint16_t>(cells.size()));
}
void Param(CCodeBuilder& c, uint16_t k) {
    c.Op(zop::E_OPCODE::PUSH_BLOCK).U16(1).U16(k);
}

// A module with the functions the tests call.
std::vector<uint8_t> TestModule() {
    CModuleImageWriter w;
    CCodeBuilder& c = w.Code();
    const uint16_t counter = w.AddExportedVariable("counter", IntegerVar(100));
    const uint16_t check = w.AddExportedVariable("wexo::test::CheckArray", HostFunctionVar());
    const uint16_t raise = w.AddExportedVariable("wexo::test::Raise", HostFunctionVar());
    const uint16_t probe = w.AddExportedVariable("wexo::test::Probe", HostFunctionVar());
    c.Yield();

    // UpdateBehaviorAd(self, value) -> Probe(self, value)
    const int behavior = c.NewLabel();
    c.Bind(behavior);
    Parameters(c, {IntegerVar(0), DecimalVar(0)});
    c.Anchor().Anchor();
    Param(c, 0);
    Param(c, 1);
    c.Op(zop::E_OPCODE::CALL_HOST_VAR).U16(probe).Op(zop::E_OPCODE::ASSIGN_N).U16(0);
    c.Anchor().Op(zop::E_OPCODE::RETURN_UNWIND);
    w.AddExportedFunction("zop::from_wexohost::UpdateBehaviorAd", behavior);

    // UpdateTimelineList(frame, records, flag, value) -> (flag ? frame + 1 : frame, value * 2)
    const int timeline = c.NewLabel();
    const int keep = c.NewLabel();
    c.Bind(timeline);
    Parameters(c, {IntegerVar(0), IntegerVar(0), BooleanVar(false), DecimalVar(0)});
    c.Anchor();
    Param(c, 0);
    Param(c, 2);
    c.Branch(zop::E_OPCODE::JUMP_IF_FALSE, keep).Op(zop::E_OPCODE::PUSH_INT_1).Op(zop::E_OPCODE::ADD);
    c.Bind(keep);
    Param(c, 3);
    c.PushDecimal(2.0f).Op(zop::E_OPCODE::MUL).Op(zop::E_OPCODE::RETURN_UNWIND);
    w.AddExportedFunction("zop::from_wexohost::UpdateTimelineList", timeline);

    // Render(a, i) -> 0.5 (a decimal where the caller's signature says integer)
    const int render = c.NewLabel();
    c.Bind(render);
    Parameters(c, {IntegerVar(0), IntegerVar(0)});
    c.Anchor().PushDecimal(0.5f).Op(zop::E_OPCODE::RETURN_UNWIND);
    w.AddExportedFunction("zop::from_wexohost::RenderScript", render);

    // Check(a) -> CheckArray(a)
    const int checkEntry = c.NewLabel();
    c.Bind(checkEntry);
    Parameters(c, {IntegerVar(0)});
    c.Anchor().Anchor();
    Param(c, 0);
    c.Op(zop::E_OPCODE::CALL_HOST_VAR).U16(check).Op(zop::E_OPCODE::RETURN_UNWIND);
    w.AddExportedFunction("Check", checkEntry);

    // Bump() -> counter = counter + 1; returns counter
    const int bump = c.NewLabel();
    c.Bind(bump);
    c.Anchor()
        .PushVar(counter)
        .Op(zop::E_OPCODE::PUSH_INT_1)
        .Op(zop::E_OPCODE::ADD)
        .PushRefVar(counter)
        .EndStatement();
    c.Anchor().PushVar(counter).Op(zop::E_OPCODE::RETURN);
    w.AddExportedFunction("Bump", bump);

    // Fail() -> Raise()
    const int fail = c.NewLabel();
    c.Bind(fail).Anchor().Anchor().Op(zop::E_OPCODE::CALL_HOST_VAR).U16(raise).Op(zop::E_OPCODE::RETURN);
    w.AddExportedFunction("Fail", fail);

    // Sum(n) -> 1 + 2 + ... + n, with a loop
    const int sum = c.NewLabel();
    const int top = c.NewLabel();
    const int exit = c.NewLabel();
    c.Bind(sum);
    Parameters(c, {IntegerVar(0), IntegerVar(0)});
    c.Branch(zop::E_OPCODE::LOOP_BEGIN, exit).Bind(top);
    Param(c, 0);
    c.Op(zop::E_OPCODE::PUSH_INT_0).Op(zop::E_OPCODE::GT).Branch(zop::E_OPCODE::LOOP_TEST, exit);
    c.Anchor();
    Param(c, 1);
    Param(c, 0);
    c.Op(zop::E_OPCODE::ADD).Op(zop::E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(1).EndStatement();
    c.Anchor();
    Param(c, 0);
    c.Op(zop::E_OPCODE::PUSH_INT_1)
        .Op(zop::E_OPCODE::SUB)
        .Op(zop::E_OPCODE::PUSH_REF_BLOCK)
        .U16(1)
        .U16(0)
        .EndStatement();
    c.Branch(zop::E_OPCODE::JUMP_BACK, top);
    c.Bind(exit).Anchor();
    Param(c, 1);
    c.Op(zop::E_OPCODE::RETURN_UNWIND);
    w.AddExportedFunction("Sum", sum);
    return w.Build();
}

S_CODE_PROPERTIES Properties(uint8_t s3 = 1, uint8_t s6 = 7) {
    S_CODE_PROPERTIES properties;
    properties.m_byteCode = TestModule();
    properties.m_hostFunctions = {0x5C0001, 0x5C0002, 0x5C0003, 0x777777}; // the last one is not registered
    properties.m_hasSettings = true;
    properties.m_settings = S_SCRIPT_SETTINGS::Defaults();
    properties.m_settings.m_bytes[3] = s3;
    properties.m_settings.m_bytes[6] = s6;
    return properties;
}

class InvokeTest : public ::testing::Test {
protected:
    CScriptEngineFixture fixture{{&gCheckInfo, &gRaiseInfo, &gProbeInfo}, {0x5C0001, 0x5C0002, 0x5C0003}};
};

TEST_F(InvokeTest, UpdateBehaviorPassesTheObjectAsAOneElementArray) {
    CScriptProgram* program = CScriptEngineFixture::Program(fixture.MakeCode(Properties()));
    ASSERT_NE(program, nullptr);
    CObject behavior;
    gSeenObject = nullptr;
    EXPECT_TRUE(program->UpdateBehavior(nullptr, &fixture.Engine(), &behavior, 0.75f, nullptr));
    EXPECT_EQ(gSeenObject, &behavior);
    EXPECT_EQ(gSeenValue, 0.75f);
    EXPECT_FALSE(program->UpdateBehavior(nullptr, &fixture.Engine(), nullptr, 0.75f, nullptr));
    // With the optional array the other entry is called, which this module does not have.
    const S_SCRIPT_ARRAY_REF extra{nullptr, MakeScriptArrayType(SCRIPT_ARRAY_DECIMAL, 1)};
    EXPECT_FALSE(program->UpdateBehavior(nullptr, &fixture.Engine(), &behavior, 0.75f, &extra));
}

TEST_F(InvokeTest, SignatureLettersAndResults) {
    CObject* code = fixture.MakeCode(Properties());
    ASSERT_NE(code, nullptr);
    CScriptProgram* program = CScriptEngineFixture::Program(code);
    uint64_t records[3] = {1, 2, 3};
    const S_SCRIPT_ARRAY_REF array{records, MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, 3)};
    const auto signature = MakeHostFunctionSignature("zop::from_wexohost::UpdateTimelineList", "iAbd_id");
    for (bool flag : {false, true}) {
        int32_t frame = -1;
        float value = 0;
        ASSERT_TRUE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &signature, 41, &array,
                                         static_cast<int>(flag), 1.25, &frame, &value));
        EXPECT_EQ(frame, flag ? 42 : 41);
        EXPECT_FLOAT_EQ(value, 2.5f);
    }
    // The same through the timeline helper.
    float out = 0;
    EXPECT_EQ(
        CallScriptUpdateTimelineList(&code, nullptr, &fixture.Engine(), 7, records, 3, true, &out, 4.0f), 8);
    EXPECT_FLOAT_EQ(out, 8.0f);
    EXPECT_EQ(
        CallScriptUpdateTimelineList(&code, nullptr, &fixture.Engine(), -3, records, 3, true, &out, 4.0f),
        -3);

    // A result of another type leaves the output alone; the counts still match, so the call succeeds.
    const auto render = MakeHostFunctionSignature("zop::from_wexohost::RenderScript", "Ai_i");
    int32_t integer = 1234;
    EXPECT_TRUE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &render, &array, 3, &integer));
    EXPECT_EQ(integer, 1234);
    // Fewer result letters than results fails, the readable ones written.
    const auto noResults = MakeHostFunctionSignature("zop::from_wexohost::UpdateTimelineList", "iAbd_i");
    {
        int32_t frame = 0;
        EXPECT_FALSE(
            InvokeScriptFunction(program, nullptr, &fixture.Engine(), &noResults, 1, &array, 1, 1.0, &frame));
        EXPECT_EQ(frame, 2);
    }
    // Unknown names and malformed signatures run nothing and write nothing.
    const auto unknown = MakeHostFunctionSignature("zop::from_wexohost::Missing", "_i");
    integer = 55;
    EXPECT_FALSE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &unknown, &integer));
    EXPECT_EQ(integer, 55);
    const auto noSeparator = MakeHostFunctionSignature("Bump", "i");
    EXPECT_FALSE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &noSeparator, &integer));
}

TEST_F(InvokeTest, ArrayArgumentsAreZeroFilledInTheArena) {
    CScriptProgram* program = CScriptEngineFixture::Program(fixture.MakeCode(Properties()));
    ASSERT_NE(program, nullptr);
    const S_SCRIPT_ARRAY_REF empty{nullptr, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 2)};
    const auto signature = MakeHostFunctionSignature("Check", "A_b");
    bool ok = false;
    ASSERT_TRUE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &signature, &empty, &ok));
    EXPECT_TRUE(ok);
    // An array kind without an entry cannot be placed: the call fails before running.
    const S_SCRIPT_ARRAY_REF bad{nullptr, MakeScriptArrayType(9, 2)};
    ok = false;
    EXPECT_FALSE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &signature, &bad, &ok));
    EXPECT_FALSE(ok);
}

TEST_F(InvokeTest, GlobalsStartFromTheTemplateEveryCall) {
    CScriptProgram* program = CScriptEngineFixture::Program(fixture.MakeCode(Properties()));
    ASSERT_NE(program, nullptr);
    const auto signature = MakeHostFunctionSignature("Bump", "_i");
    for (int i = 0; i < 3; ++i) {
        int32_t value = 0;
        ASSERT_TRUE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &signature, &value));
        EXPECT_EQ(value, 101);
    }
}

TEST_F(InvokeTest, ScratchBlockPlacement) {
    const auto signature = MakeHostFunctionSignature("Bump", "_i");
    // Defaults: (4 + 32) x 2 KiB comes from the engine's scratch allocator; refusing it fails the call.
    CScriptProgram* large = CScriptEngineFixture::Program(fixture.MakeCode(Properties(4, 32)));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->m_s3, 4);
    int32_t value = 0;
    fixture.Scratch().FailAfter(0, qhgl::test::CTestAllocator::EFail::FromThenOn);
    EXPECT_FALSE(InvokeScriptFunction(large, nullptr, &fixture.Engine(), &signature, &value));
    EXPECT_EQ(value, 0);
    fixture.Scratch().FailAfter(-1);
    EXPECT_TRUE(InvokeScriptFunction(large, nullptr, &fixture.Engine(), &signature, &value));
    EXPECT_EQ(fixture.Scratch().LiveBlocks(), 0);
    // (1 + 7) x 2 KiB = 16 KiB lives on the stack: a refusing scratch allocator does not matter.
    CScriptProgram* small = CScriptEngineFixture::Program(fixture.MakeCode(Properties(1, 7)));
    fixture.Scratch().FailAfter(0, qhgl::test::CTestAllocator::EFail::FromThenOn);
    EXPECT_TRUE(InvokeScriptFunction(small, nullptr, &fixture.Engine(), &signature, &value));
    fixture.Scratch().FailAfter(-1);
}

struct CRecordingHook final : IScriptDebugHook {
    void OnCallBegin(CEngine*, qhgl::IMemoryAllocator*, zop::CHostCallContext*) override { ++begins; }
    void OnCallEnd(CEngine*, qhgl::IMemoryAllocator* arena, zop::CHostCallContext* call) override {
        message = static_cast<CScriptCallArenaAllocator*>(arena)->GetHeader()->m_message;
        call->GetStatus(&status);
    }
    bool Poll(CEngine*) override { return false; }
    bool OnStopped(CEngine*, qhgl::IMemoryAllocator*, zop::CHostCallContext*) override {
        ++stops;
        return false;
    }
    int begins = 0;
    int stops = 0;
    std::string message;
    uint32_t status = 0;
};

bool InvokeWithHook(CScriptProgram* program, CEngine* engine, IScriptDebugHook* hook,
                    const S_HOST_FUNCTION_SIGNATURE* signature, ...) {
    va_list arguments;
    va_start(arguments, signature);
    const bool result = InvokeScriptFunctionV(program, nullptr, engine, hook, signature, arguments);
    va_end(arguments);
    return result;
}

TEST_F(InvokeTest, HostErrorsStopTheCallWithTheirText) {
    CScriptProgram* program = CScriptEngineFixture::Program(fixture.MakeCode(Properties()));
    ASSERT_NE(program, nullptr);
    CRecordingHook hook;
    const auto signature = MakeHostFunctionSignature("Fail", "_");
    EXPECT_FALSE(InvokeWithHook(program, &fixture.Engine(), &hook, &signature));
    EXPECT_EQ(hook.begins, 1);
    EXPECT_EQ(hook.stops, 1);
    EXPECT_EQ(hook.status, 3u);
    EXPECT_EQ(hook.message, "unit.zs(12) : boom\r\nvalue 7");
}

TEST(ScriptError, LongMessagesAreCutAt5119Characters) {
    alignas(16) uint8_t block[16384];
    auto* header = reinterpret_cast<S_SCRIPT_CALL_ARENA*>(block);
    std::memset(static_cast<void*>(header), 0, sizeof(*header));
    auto* arena = new (block + 128) CScriptCallArenaAllocator(nullptr, sizeof(block) - 128, header, 4);
    const std::string longText(6000, 'x');
    RaiseScriptError(header, nullptr, "f", 1, longText.c_str(), nullptr);
    ASSERT_NE(header->m_message, nullptr);
    EXPECT_EQ(std::strlen(header->m_message), 5119u);
    arena->~CScriptCallArenaAllocator();
}

TEST_F(InvokeTest, ParallelCallsOnOneProgram) {
    CScriptProgram* program = CScriptEngineFixture::Program(fixture.MakeCode(Properties()));
    ASSERT_NE(program, nullptr);
    const auto signature = MakeHostFunctionSignature("Sum", "i_i");
    std::atomic<int> failures{0};
    auto worker = [&](int seed) {
        for (int i = 0; i < 200; ++i) {
            const int n = (seed + i) % 50;
            int32_t result = -1;
            if (!InvokeScriptFunction(program, nullptr, &fixture.Engine(), &signature, n, &result) ||
                result != n * (n + 1) / 2) {
                failures.fetch_add(1, std::memory_order_relaxed);
            }
        }
    };
    std::thread first(worker, 0);
    std::thread second(worker, 17);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace wexo
