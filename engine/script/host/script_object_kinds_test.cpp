// "Code" and "Script" objects built by the framework from their properties: settings, debug information,
// referred objects, host-function binding, linking between code objects, and release.
#include "engine/script/host/script_object_kinds.h"

#include "engine/script/host/invoke_script_function.h"
#include "engine/script/host/script_module_holder.h"
#include "engine/script/vm/debug_info.h"
#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/module.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_host_test_support.h"

#include <gtest/gtest.h>

namespace wexo {
namespace {

using namespace zop::test;
using namespace wexo::test;

uint16_t PushSeven(zop::CHostCallContext* context) {
    context->DiscardArguments();
    context->PushInteger(7);
    return 1;
}
const S_HOST_FUNCTION_SIGNATURE kSevenSignature = MakeHostFunctionSignature("wexo::test::Seven", "_i");
CScriptHostFunctionNullTypeInfo<0x5E0001> gSevenInfo(kSevenSignature, &PushSeven, nullptr);
internal::CScriptHostFunctionDefinitionTypeInfo
    gNoCallback(MakeHostFunctionSignature("wexo::test::None", "_"), nullptr, nullptr);

constexpr uint32_t kLibraryName = 0xA11CE;
constexpr uint32_t kUserName = 0xB0B;

// A library exporting shared = 5 and a user module that imports it and calls Seven().
std::vector<uint8_t> Library() {
    CModuleImageWriter w;
    w.AddExportedVariable("shared", IntegerVar(5));
    w.Code().Yield();
    return w.Build();
}

std::vector<uint8_t> User() {
    CModuleImageWriter w;
    CCodeBuilder& c = w.Code();
    w.Import("shared", zop::E_VARIABLE_KIND::INTEGER);
    const uint16_t imported = w.AddVariable(ImportVar(0));
    const uint16_t seven = w.AddExportedVariable("wexo::test::Seven", HostFunctionVar());
    c.Yield();
    // Read() -> shared * 10 + Seven()
    const int read = c.NewLabel();
    c.Bind(read)
        .Anchor()
        .Op(zop::E_OPCODE::PUSH_VAR_RESOLVED)
        .U16(imported)
        .PushInt(10)
        .Op(zop::E_OPCODE::MUL);
    c.Anchor().Op(zop::E_OPCODE::CALL_HOST_VAR).U16(seven).Op(zop::E_OPCODE::ADD).Op(zop::E_OPCODE::RETURN);
    w.AddExportedFunction("Read", read);
    // Write() -> shared = 9 (a write into the library's own store)
    const int write = c.NewLabel();
    c.Bind(write).Anchor().PushInt(9).Op(zop::E_OPCODE::PUSH_REF_VAR_RESOLVED).U16(imported).EndStatement();
    c.Anchor().Op(zop::E_OPCODE::RETURN);
    w.AddExportedFunction("Write", write);
    return w.Build();
}

class ScriptKindsTest : public ::testing::Test {
protected:
    CScriptEngineFixture fixture{{&gSevenInfo, &gNoCallback}, {0x5E0001, 0x5E0002}};
};

TEST_F(ScriptKindsTest, PropertyTablesAndIdentity) {
    script::CCodeObjectTypeInfo code;
    S_PROPERTY_DESCRIPTOR descriptors[8] = {};
    ASSERT_EQ(code.EnumerateProperties(descriptors, 8, 0), 6u);
    EXPECT_STREQ(descriptors[0].name, "ByteCode");
    EXPECT_EQ(descriptors[0].typeCode, 0x1000000u);
    EXPECT_EQ(descriptors[4].typeCode, 0x1000008u);
    EXPECT_EQ(descriptors[5].typeCode, 0x5000000u);
    EXPECT_EQ(descriptors[2].nameHash, TypeHash("ReferredScriptCode"));
    EXPECT_EQ(code.GetTypeHash(), 0xE0D88E3Fu);
    EXPECT_EQ(code.GetParentTypeHash(0), kScriptCategoryHash);
    EXPECT_EQ(code.GetParentTypeHash(1), kBehaviorCategoryHash);
    EXPECT_EQ(code.GetParentTypeHash(2), 0u);
    script::CScriptObjectTypeInfo scriptInfo;
    ASSERT_EQ(scriptInfo.EnumerateProperties(descriptors, 8, 0), 1u);
    EXPECT_EQ(descriptors[0].typeCode, 0x5000001u);
    EXPECT_EQ(scriptInfo.GetParentCount(), 1u);
    EXPECT_EQ(scriptInfo.GetParentTypeHash(0), kTimelineCategoryHash);
}

TEST_F(ScriptKindsTest, DefaultsDebugInformationAndMissingReferences) {
    S_CODE_PROPERTIES properties;
    properties.m_byteCode = Library();
    properties.m_referredCode = {0xDEAD}; // not found: a null entry, creation still succeeds
    properties.m_referredObjects = {0xBEEF};
    CObject* code = fixture.MakeCode(properties);
    ASSERT_NE(code, nullptr);
    CScriptProgram* program = CScriptEngineFixture::Program(code);
    const uint8_t expected[8] = {16, 16, 16, 4, 32, 4, 32, 0};
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(program->Setting(i), expected[i]) << i;
    }
    EXPECT_EQ(program->m_debugInfo, nullptr);
    ASSERT_EQ(program->m_referredCodeCount, 1);
    EXPECT_EQ(program->m_referredCode[0], nullptr);
    EXPECT_TRUE(code->IsBuildComplete());

    properties.m_debugInfo = CDebugInfoImageWriter().File("lib.zs").Line(10, 0, 3).Build();
    CScriptProgram* withDebug = CScriptEngineFixture::Program(fixture.MakeCode(properties));
    ASSERT_NE(withDebug, nullptr);
    ASSERT_NE(withDebug->m_debugInfo, nullptr);
    EXPECT_EQ(withDebug->m_owner->GetMachine()->GetDebugInfo(), withDebug->m_debugInfo->Get());

    // Images that do not load refuse the object.
    properties.m_byteCode.resize(10);
    EXPECT_EQ(fixture.MakeCode(properties), nullptr);
    properties.m_byteCode = Library();
    properties.m_debugInfo = {1, 0};
    EXPECT_EQ(fixture.MakeCode(properties), nullptr);
}

TEST_F(ScriptKindsTest, LinksBindsAndReadsAcrossCodeObjects) {
    S_CODE_PROPERTIES library;
    library.m_byteCode = Library();
    CObject* libraryCode = fixture.MakeCode(library, kLibraryName);
    ASSERT_NE(libraryCode, nullptr);
    const uint32_t strongBefore = libraryCode->GetStrongCount();

    S_CODE_PROPERTIES user;
    user.m_byteCode = User();
    user.m_referredCode = {kLibraryName};
    user.m_hostFunctions = {0x5E0001, 0x5E0002, 0x123}; // unknown hashes are skipped
    CObject* userCode = fixture.MakeCode(user, kUserName);
    ASSERT_NE(userCode, nullptr);
    EXPECT_EQ(libraryCode->GetStrongCount(), strongBefore + 1);
    CScriptProgram* program = CScriptEngineFixture::Program(userCode);
    EXPECT_EQ(program->m_referredCode[0], libraryCode);
    EXPECT_EQ(program->m_module->m_module->GetUnresolvedImportCount(), 0u);

    const auto read = MakeHostFunctionSignature("Read", "_i");
    int32_t value = 0;
    ASSERT_TRUE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &read, &value));
    EXPECT_EQ(value, 57);
    // Writes into a linked object's variables land in that object's own store and stay.
    const auto write = MakeHostFunctionSignature("Write", "_");
    ASSERT_TRUE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &write));
    ASSERT_TRUE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &read, &value));
    EXPECT_EQ(value, 97);

    // A "Script" object holds its "Code" object; an unknown name refuses the object.
    const uint32_t userStrong = userCode->GetStrongCount();
    CObject* scriptObject = fixture.MakeScript(kUserName);
    ASSERT_NE(scriptObject, nullptr);
    EXPECT_EQ(script::GetScriptCodeObject(scriptObject), userCode);
    EXPECT_EQ(userCode->GetStrongCount(), userStrong + 1);
    EXPECT_EQ(fixture.MakeScript(0x4040), nullptr);
}

TEST_F(ScriptKindsTest, ReleaseDropsOneReferencePerReferredObject) {
    S_CODE_PROPERTIES library;
    library.m_byteCode = Library();
    CObject* libraryCode = fixture.MakeCode(library, kLibraryName);
    ASSERT_NE(libraryCode, nullptr);
    const uint32_t before = libraryCode->GetStrongCount();
    S_CODE_PROPERTIES user;
    user.m_byteCode = Library();
    user.m_referredCode = {kLibraryName};
    user.m_referredObjects = {kLibraryName};
    CObject* userCode = fixture.MakeCode(user);
    ASSERT_NE(userCode, nullptr);
    EXPECT_EQ(libraryCode->GetStrongCount(), before + 2);
    script::CCodeObjectTypeInfo info;
    info.ReleaseContents(nullptr, &fixture.Engine(), userCode);
    EXPECT_EQ(userCode->m_instance, nullptr);
    EXPECT_EQ(libraryCode->GetStrongCount(), before);
}

TEST(HostFunctionTypeInfo, DefinitionAnswers) {
    const auto signature = MakeHostFunctionSignature("wexo::math::AbsF", "d_d");
    CScriptHostFunctionNullTypeInfo<0x1234> info(signature, &PushSeven, nullptr);
    EXPECT_STREQ(info.GetKindName(), "wexo::math::AbsF");
    EXPECT_EQ(info.EnumerateProperties(nullptr, 0, 0), 0u);
    EXPECT_EQ(info.GetParentCount(), 1u);
    EXPECT_EQ(info.GetParentTypeHash(0), kHostFunctionCategoryHash);
    EXPECT_EQ(info.GetTypeHash(), 0x1234u);
    EXPECT_EQ(info.m_nameHash, zop::HashName("wexo::math::AbsF"));
    EXPECT_EQ(info.m_index, -1);
    EXPECT_STREQ(info.GetDescription(), "");
    EXPECT_TRUE(info.IsNullType());
    EXPECT_TRUE(BindHostFunctionDefinition(&gNoCallback, nullptr));
}

TEST(HostFunctionTypeInfo, KindChecksWalkAncestors) {
    qhgl::test::CTestAllocator heap;
    CEngine engine(S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0});
    CNullTypeInfo<0x100, kChainCategoryHash, 0> direct("Direct", nullptr);
    CNullTypeInfo<0x200, 0x100, 0> indirect("Indirect", nullptr);
    CNullTypeInfo<0x300, 0x999, 0> unknownParent("Unknown", nullptr);
    CNullTypeInfo<kVideoKindHash, 0, 0> video("Video", nullptr);
    CNullTypeInfo<0x400, kVideoKindHash, 0> videoChild("VideoChild", nullptr);
    engine.BeginTypeRegistration(8);
    engine.RegisterTypeInfo(0x100, &direct);
    engine.RegisterTypeInfo(0x200, &indirect);
    engine.EndTypeRegistration();
    EXPECT_TRUE(IsDerivedFromChain(&direct, nullptr)); // first ancestor matches without any lookup
    EXPECT_TRUE(IsDerivedFromChain(&indirect, &engine));
    EXPECT_FALSE(IsDerivedFromChain(&unknownParent, &engine));
    EXPECT_FALSE(IsDerivedFromChain(&video, &engine));
    EXPECT_FALSE(IsDerivedFromVideo(&video, &engine));
    EXPECT_TRUE(IsOrIsDerivedFromVideo(&video, &engine));
    EXPECT_TRUE(IsOrIsDerivedFromVideo(&videoChild, &engine));
    EXPECT_FALSE(IsOrIsDerivedFromVideo(&direct, &engine));
    engine.Shutdown();
}

} // namespace
} // namespace wexo
