// The registration list of the rig and pose host functions, and a call through a "Code" object that
// binds one of them by its registered hash.
#include "engine/script/hostfunctions/pose/pose_host_functions.h"

#include "engine/core/math/math_types.h"
#include "engine/script/host/host_function_registration.h"
#include "engine/script/host/invoke_script_function.h"
#include "engine/script/host/script_call_arena.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_host_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace wexo::pose {
namespace {

TEST(PoseHostFunctions, RegistrationList) {
    size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = GetPoseHostFunctions(&count);
    ASSERT_EQ(count, 102u);
    test::ExpectWellFormedRegistrationList(entries, count, {"wexo::math::", "wexo::pose::"});
    const auto find = [&](const char* name) { return test::FindListedFunction(entries, count, name); };
    ASSERT_NE(find("wexo::math::LengthOf"), nullptr);
    ASSERT_NE(find("wexo::pose::LocalSRTToGlobalSRT"), nullptr);
    EXPECT_EQ(find("wexo::math::LengthOf")->GetTypeHash(), 0xB9B795BCu);
    EXPECT_EQ(find("wexo::pose::LocalSRTToGlobalSRT")->GetTypeHash(), 0xCFAE5E1Bu);
    // A few signatures as scripts declare them.
    EXPECT_STREQ(find("wexo::math::VectorIntersectPlaneLine")->m_signature, "iiiiiiiii_*");
    EXPECT_STREQ(find("wexo::math::RefVectorUnitSRT")->m_signature, "i_i");
    EXPECT_STREQ(find("wexo::math::TwistDegreeAroundAxis")->m_signature, "iiiii_d");
    EXPECT_STREQ(find("wexo::pose::LocalSRTToGlobalMatrixWithBoneMask")->m_signature, "iiiiir_");
    EXPECT_STREQ(find("wexo::math::CalcCollarAndHipArm01N")->m_signature,
                 "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiid_");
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
