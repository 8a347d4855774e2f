// Debug and timeline host functions: the trace that takes its values and does nothing else, the
// collision-drawing query, and timeline clipping through a "Script" object's code with its failure paths.
#include "engine/script/hostfunctions/dbg/debug_functions.h"

#include "engine/script/host/host_call_arguments.h"
#include "engine/script/host/host_function_registration.h"
#include "testing/script/host_call_harness.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_host_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace wexo {
namespace {

using namespace zop::test;
using wexo::base::test::B;
using wexo::base::test::CHostCallHarness;
using wexo::base::test::D;
using wexo::base::test::I;

// What the timeline script handed to its probe: the record's fields and the decimal value.
uint64_t gSeenRecord[8] = {};
uint32_t gSeenCount = 0;
float gSeenValue = -1.0f;
uint16_t ProbeTimeline(zop::CHostCallContext* context) {
    CHostCallArguments a(context);
    int32_t offset = 0;
    if (!a.Fetch() || !a.Read(0, &offset) || !a.Read(1, &gSeenValue)) {
        return zop::kHostCallFailed;
    }
    const S_SCRIPT_ARRAY* array = ResolveScriptArray(a.Arena(), offset);
    if (array == nullptr) {
        return zop::kHostCallFailed;
    }
    gSeenCount = array->m_typeCode & kScriptArrayCountMask;
    std::memcpy(gSeenRecord, array->m_data, sizeof(uint64_t) * (gSeenCount < 8 ? gSeenCount : 8));
    return 0;
}
constexpr uint32_t kProbeHash = 0x5D0001;
CScriptHostFunctionNullTypeInfo<kProbeHash>
    gProbeInfo(MakeHostFunctionSignature("wexo::test::ProbeTimeline", "id_"), &ProbeTimeline, nullptr);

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

// UpdateTimelineList(frame, records, flag, value): Probe(records, value); (flag ? frame + 1 : frame, value *
// 2)
std::vector<uint8_t> TimelineModule() {
    CModuleImageWriter w;
    CCodeBuilder& c = w.Code();
    const uint16_t probe = w.AddExportedVariable("wexo::test::ProbeTimeline", HostFunctionVar());
    c.Yield();
    const int timeline = c.NewLabel();
    const int keep = c.NewLabel();
    c.Bind(timeline);
    Parameters(c, {IntegerVar(0), IntegerVar(0), BooleanVar(false), DecimalVar(0)});
    c.Anchor().Anchor();
    Param(c, 1);
    Param(c, 3);
    c.Op(zop::E_OPCODE::CALL_HOST_VAR).U16(probe).Op(zop::E_OPCODE::ASSIGN_N).U16(0);
    c.Anchor();
    Param(c, 0);
    Param(c, 2);
    c.Branch(zop::E_OPCODE::JUMP_IF_FALSE, keep).Op(zop::E_OPCODE::PUSH_INT_1).Op(zop::E_OPCODE::ADD);
    c.Bind(keep);
    Param(c, 3);
    c.PushDecimal(2.0f).Op(zop::E_OPCODE::MUL).Op(zop::E_OPCODE::RETURN_UNWIND);
    w.AddExportedFunction("zop::from_wexohost::UpdateTimelineList", timeline);
    return w.Build();
}

class DebugFunctionsTest : public ::testing::Test {
protected:
    static constexpr uint32_t kCodeName = 0x7001, kScriptName = 0x7002;

    test::CScriptEngineFixture fixture{{&gProbeInfo}, {kProbeHash}};
    CHostCallHarness h{&fixture.Engine()};
};

TEST_F(DebugFunctionsTest, TraceTakesItsValuesAndLeavesNothing) {
    EXPECT_EQ(h.Call(&dbg::Trace, {I(dbg::enum_::Default), B(true), I(0)}), 0);
    std::vector<zop::S_CELL> ten{I(1), B(false), I(0)};
    for (int i = 0; i < 7; ++i) {
        ten.push_back(i % 2 == 0 ? D(0.5f * i) : I(i));
    }
    EXPECT_EQ(h.Call(&dbg::Trace, ten), 0);
    // More values than the call record's slots: the call fails instead of overflowing them.
    std::vector<zop::S_CELL> many(17, I(3));
    EXPECT_EQ(h.Call(&dbg::Trace, many), CHostCallHarness::kFailed);

    for (const auto& arguments : {std::vector<zop::S_CELL>{}, std::vector<zop::S_CELL>{I(1), D(2.0f)}}) {
        ASSERT_EQ(h.Call(&timeline::IsNeedDrawCollision, arguments), 1);
        EXPECT_TRUE(h.IsBoolean(0));
        EXPECT_FALSE(h.Boolean(0));
    }
}

TEST_F(DebugFunctionsTest, ClipTimelineListRunsTheScriptWithTheTarget) {
    test::S_CODE_PROPERTIES properties;
    properties.m_byteCode = TimelineModule();
    properties.m_hostFunctions = {kProbeHash};
    CObject* code = fixture.MakeCode(properties, kCodeName);
    ASSERT_NE(code, nullptr);
    ASSERT_NE(fixture.MakeScript(kCodeName, kScriptName), nullptr);

    uint64_t record[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    const int32_t list = h.External(record, MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, 8));
    // Four arguments: flag false, value 0.
    gSeenValue = -1.0f;
    ASSERT_EQ(h.Call(&timeline::ClipTimelineList, {I(41), I(kScriptName), I(list), I(kCodeName)}), 1);
    EXPECT_EQ(h.Integer(0), 41);
    EXPECT_EQ(gSeenValue, 0.0f);
    ASSERT_EQ(gSeenCount, 8u);
    EXPECT_EQ(gSeenRecord[0], 10u);
    EXPECT_EQ(gSeenRecord[7], 17u);
    EXPECT_EQ(gSeenRecord[4], reinterpret_cast<uintptr_t>(code)) << "field 4 is the target object";
    EXPECT_EQ(record[4], 14u) << "the script works on a copy";

    ASSERT_EQ(
        h.Call(&timeline::ClipTimelineList, {I(41), I(kScriptName), I(list), I(0x7999), B(true), D(1.5f)}),
        1);
    EXPECT_EQ(h.Integer(0), 42);
    EXPECT_EQ(gSeenValue, 1.5f);
    EXPECT_EQ(gSeenRecord[4], 0u) << "no target of that name";
}

TEST_F(DebugFunctionsTest, ClipTimelineListGivesBackTheFrameOnFailure) {
    test::S_CODE_PROPERTIES properties;
    properties.m_byteCode = TimelineModule();
    properties.m_hostFunctions = {kProbeHash};
    ASSERT_NE(fixture.MakeCode(properties, kCodeName), nullptr);
    ASSERT_NE(fixture.MakeScript(kCodeName, kScriptName), nullptr);
    uint64_t record[8] = {};
    uint64_t shortRecord[4] = {};
    const int32_t list = h.External(record, MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, 8));
    const int32_t shortList = h.External(shortRecord, MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, 4));

    struct S_CASE {
        int32_t frame;
        uint32_t script;
        int32_t list;
    };
    // No such object, a "Code" object rather than a "Script" one, a negative frame, lists that do not resolve
    // or cannot hold the record.
    gSeenCount = 0;
    for (const S_CASE& k :
         {S_CASE{5, 0x7777, list}, S_CASE{5, kCodeName, list}, S_CASE{-3, kScriptName, list},
          S_CASE{5, kScriptName, list + 8}, S_CASE{5, kScriptName, shortList}}) {
        ASSERT_EQ(h.Call(&timeline::ClipTimelineList,
                         {I(k.frame), I(static_cast<int32_t>(k.script)), I(k.list), I(0)}),
                  1);
        EXPECT_EQ(h.Integer(0), k.frame) << k.script << " " << k.list;
    }
    EXPECT_EQ(gSeenCount, 0u) << "the script never ran";
    // Wrong argument types keep the defaults; more than six arguments fail the call.
    ASSERT_EQ(h.Call(&timeline::ClipTimelineList, {D(5.0f), I(kScriptName), I(list), I(0)}), 1);
    EXPECT_EQ(h.Integer(0), 0);
    EXPECT_EQ(
        h.Call(&timeline::ClipTimelineList, {I(5), I(kScriptName), I(list), I(0), B(true), D(1.0f), I(0)}),
        CHostCallHarness::kFailed);
}

TEST_F(DebugFunctionsTest, RegistrationNamesAndSignatures) {
    size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = dbg::GetDebugHostFunctions(&count);
    ASSERT_EQ(count, 3u);
    test::ExpectWellFormedRegistrationList(entries, count, {"wexo::dbg::", "wexo::timeline::"});
    const char* expected[3][2] = {{"wexo::dbg::Trace", "ibs*_"},
                                  {"wexo::timeline::ClipTimelineList", "iiii*_i"},
                                  {"wexo::timeline::IsNeedDrawCollision", "_b"}};
    for (size_t i = 0; i < count; ++i) {
        EXPECT_STREQ(entries[i].m_typeInfo->GetKindName(), expected[i][0]);
        EXPECT_STREQ(test::FindListedFunction(entries, count, expected[i][0])->m_signature, expected[i][1]);
    }
    EXPECT_EQ(entries[0].m_typeHash, 0xB76D3493u);
    EXPECT_EQ(entries[1].m_typeHash, 0xBBF10207u);
}

} // namespace
} // namespace wexo
