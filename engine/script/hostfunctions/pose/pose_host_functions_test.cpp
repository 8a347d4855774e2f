// The registration list of the rig and pose host functions, and a call through a "Code" object that
// binds one of them by its registered hash.
#include "engine/script/hostfunctions/pose/pose_host_functions.h"

#include "engine/core/hash.h"
#include "engine/core/math/math_types.h"
#include "engine/script/host/host_function_registration.h"
#include "engine/script/host/invoke_script_function.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/name_hash.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_host_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace wexo::pose {
namespace {

TEST(PoseHostFunctions, RegistrationList) {
    size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = GetPoseHostFunctions(&count);
    ASSERT_EQ(count, 102u);
    std::set<uint32_t> hashes;
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        const auto* info =
            dynamic_cast<const internal::CScriptHostFunctionDefinitionTypeInfo*>(entries[i].m_typeInfo);
        ASSERT_NE(info, nullptr);
        const std::string name = info->GetKindName();
        EXPECT_TRUE(name.rfind("wexo::math::", 0) == 0 || name.rfind("wexo::pose::", 0) == 0) << name;
        EXPECT_EQ(entries[i].m_typeHash,
                  qhgl::ComputeNameHash("TypeInfo::Object::Script::HostFunction::" + name));
        EXPECT_EQ(info->GetTypeHash(), entries[i].m_typeHash);
        EXPECT_EQ(info->m_nameHash, zop::HashName(name.c_str()));
        EXPECT_NE(info->m_callback, nullptr);
        // One '_' between the argument and the result letters.
        const char* separator = std::strchr(info->m_signature, '_');
        ASSERT_NE(separator, nullptr) << name;
        EXPECT_EQ(std::strchr(separator + 1, '_'), nullptr) << name;
        hashes.insert(entries[i].m_typeHash);
        names.insert(name);
    }
    EXPECT_EQ(hashes.size(), count);
    EXPECT_TRUE(hashes.count(0xB9B795BCu)) << "wexo::math::LengthOf";
    EXPECT_TRUE(hashes.count(0xCFAE5E1Bu)) << "wexo::pose::LocalSRTToGlobalSRT";
    EXPECT_EQ(names.size(), count);
    // A few signatures as scripts declare them.
    auto signatureOf = [&](const char* name) -> std::string {
        for (size_t i = 0; i < count; ++i) {
            if (std::strcmp(entries[i].m_typeInfo->GetKindName(), name) == 0) {
                return static_cast<const internal::CScriptHostFunctionDefinitionTypeInfo*>(
                           entries[i].m_typeInfo)
                    ->m_signature;
            }
        }
        return "";
    };
    EXPECT_EQ(signatureOf("wexo::math::VectorIntersectPlaneLine"), "iiiiiiiii_*");
    EXPECT_EQ(signatureOf("wexo::math::RefVectorUnitSRT"), "i_i");
    EXPECT_EQ(signatureOf("wexo::math::TwistDegreeAroundAxis"), "iiiii_d");
    EXPECT_EQ(signatureOf("wexo::pose::LocalSRTToGlobalMatrixWithBoneMask"), "iiiiir_");
    EXPECT_EQ(signatureOf("wexo::math::CalcCollarAndHipArm01N"), "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiid_");
}

// A "Code" object that refers to wexo::math::LengthOf by its registered hash binds it by name; a script
// function Len(a) = LengthOf(1, a, 0) then measures an engine array.
TEST(PoseHostFunctions, BoundThroughACodeObject) {
    size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = GetPoseHostFunctions(&count);
    const S_HOST_FUNCTION_ENTRY* lengthOf = nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(entries[i].m_typeInfo->GetKindName(), "wexo::math::LengthOf") == 0) {
            lengthOf = &entries[i];
        }
    }
    ASSERT_NE(lengthOf, nullptr);
    test::CScriptEngineFixture fixture{{lengthOf->m_typeInfo}, {lengthOf->m_typeHash}};

    zop::test::CModuleImageWriter writer;
    zop::test::CCodeBuilder& c = writer.Code();
    const uint16_t host = writer.AddExportedVariable("wexo::math::LengthOf", zop::test::HostFunctionVar());
    c.Yield();
    const int entry = c.NewLabel();
    c.Bind(entry);
    c.Op(zop::E_OPCODE::BLOCK_BEGIN).U16(1).Cell(zop::test::IntegerVar(0));
    c.Op(zop::E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0).Op(zop::E_OPCODE::ASSIGN_N).U16(1);
    c.Anchor().Anchor().PushInt(1);
    c.Op(zop::E_OPCODE::PUSH_BLOCK).U16(1).U16(0);
    c.PushInt(0).Op(zop::E_OPCODE::CALL_HOST_VAR).U16(host).Op(zop::E_OPCODE::RETURN_UNWIND);
    writer.AddExportedFunction("Len", entry);
    test::S_CODE_PROPERTIES spec;
    spec.m_byteCode = writer.Build();
    spec.m_hostFunctions = {lengthOf->m_typeHash};
    CScriptProgram* program = test::CScriptEngineFixture::Program(fixture.MakeCode(spec));
    ASSERT_NE(program, nullptr);

    alignas(16) qhgl::S_VECTOR4 vectors[1] = {{3, 0, 4, 9}};
    const S_SCRIPT_ARRAY_REF array{vectors, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 1)};
    const auto signature = MakeHostFunctionSignature("Len", "A_d");
    float length = 0.0f;
    ASSERT_TRUE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &signature, &array, &length));
    EXPECT_FLOAT_EQ(length, 5.0f);
}

} // namespace
} // namespace wexo::pose
