// A call from the engine whose script writes and reads a framework object's parameter: the object array
// argument, the call record and the registered host functions working together.
#include "engine/script/host/host_function_registration.h"
#include "engine/script/host/invoke_script_function.h"
#include "engine/script/host/object_parameter_functions.h"
#include "engine/script/host/script_call_arena.h"
#include "testing/script/code_assembler.h"
#include "testing/script/script_host_test_support.h"

#include <gtest/gtest.h>

namespace wexo {
namespace {

using namespace zop::test;
using namespace wexo::test;

TEST(ObjectParameterCall, ScriptWritesAndReadsAParameter) {
    // The engine registers the whole list, as the application does.
    size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = base::GetObjectParameterFunctions(&count);
    ExpectWellFormedRegistrationList(entries, count, {"wexo::base::"});
    CScriptEngineFixture fixture(entries, count);
    CModuleImageWriter writer;
    std::string error;
    // Bump(objects, value): objects[0].speed[1] = value; returns objects[0].speed[1] + 1.0
    ASSERT_TRUE(Assemble(writer, R"(
        .var wexo::base::SetObjectParam host 0 export
        .var wexo::base::GetObjectParam host 0 export
        .func zop::from_wexohost::Bump bump export
              YIELD
        bump: BLOCK_BEGIN 2 int:0 dec:0
              PUSH_REF_BLOCK 1 0
              PUSH_REF_BLOCK 1 1
              ASSIGN_N 2
              ANCHOR
              ANCHOR
              PUSH_BLOCK 1 0
              PUSH_INT 0
              PUSH_INT 0x5EED
              PUSH_INT 1
              PUSH_BLOCK 1 1
              CALL_HOST_VAR wexo::base::SetObjectParam
              ASSIGN_N 0
              ANCHOR
              ANCHOR
              PUSH_BLOCK 1 0
              PUSH_INT 0
              PUSH_INT 0x5EED
              PUSH_INT 1
              CALL_HOST_VAR wexo::base::GetObjectParam
              PUSH_DECIMAL 1.0
              ADD
              RETURN_UNWIND
    )",
                         &error))
        << error;
    S_CODE_PROPERTIES properties;
    properties.m_byteCode = writer.Build();
    properties.m_hostFunctions = {HostFunctionTypeHash("wexo::base::SetObjectParam"),
                                  HostFunctionTypeHash("wexo::base::GetObjectParam")};
    CScriptProgram* program = CScriptEngineFixture::Program(fixture.MakeCode(properties));
    ASSERT_NE(program, nullptr);

    alignas(16) float speed[3] = {0, 0, 0};
    const S_PROPERTY_DESCRIPTOR descriptor{MakePropertyTypeCode(E_PROPERTY_F32, 3, kPropertyOffsetBit),
                                           0x5EED, "", 0};
    const S_PROPERTY_DESCRIPTOR* descriptors[1] = {&descriptor};
    const uint32_t hashes[1] = {0x5EED};
    const S_PARAMETER_INDEX index{descriptors, hashes, 1};
    CObject object;
    object.m_instance = speed;
    object.m_parameterIndex = &index;
    CObject* element = &object;
    const S_SCRIPT_ARRAY_REF objects{&element, MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, 1)};

    const auto signature = MakeHostFunctionSignature("zop::from_wexohost::Bump", "Ad_d");
    float result = 0;
    ASSERT_TRUE(
        InvokeScriptFunction(program, nullptr, &fixture.Engine(), &signature, &objects, 2.5, &result));
    EXPECT_EQ(speed[1], 2.5f);
    EXPECT_EQ(result, 3.5f);
}

} // namespace
} // namespace wexo
