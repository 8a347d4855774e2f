// Scene host functions called from an assembled script module on a named framework object: the engine
// registers the scene list, the script writes a parameter by object and parameter hash and reads it back.
#include <gtest/gtest.h>

#include "engine/script/host/invoke_script_function.h"
#include "engine/script/scenehost/scene_host_functions.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/code_assembler.h"

namespace wexo {
namespace {

TEST(SceneHostScript, AScriptWritesAndReadsAnObjectParameterByHash) {
    std::size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = impl_qhgl::script::GetSceneHostFunctions(&count);
    std::vector<ITypeInfo*> infos;
    std::vector<std::uint32_t> hashes;
    for (std::size_t i = 0; i < count; ++i) {
        infos.push_back(entries[i].m_typeInfo);
        hashes.push_back(entries[i].m_typeHash);
    }
    test::CTaskNodeEngine rig(infos, hashes);
    CObject* object = rig.MakeParallel(0x7A11, 0);
    ASSERT_NE(object, nullptr);
    test::CTestParameterIndex index;
    index.Add(0x0AB5, E_PROPERTY_S32, 1, 4); // the "ParallelType" word
    object->m_parameterIndex = index.Build();

    // Bump(value): object 0x7A11's parameter 0x0AB5 element 0 = value; returns that element + 1.
    zop::test::CModuleImageWriter writer;
    std::string error;
    ASSERT_TRUE(zop::test::Assemble(writer, R"(
        .var wexo::placeable::level::SetObjectParamByObjectHash host 0 export
        .var wexo::placeable::level::GetObjectParamByObjectHash host 0 export
        .func zop::from_wexohost::Bump bump export
              YIELD
        bump: BLOCK_BEGIN 1 int:0
              PUSH_REF_BLOCK 1 0
              ASSIGN_N 1
              ANCHOR
              ANCHOR
              PUSH_INT 0x7A11
              PUSH_INT 0x0AB5
              PUSH_INT 0
              PUSH_BLOCK 1 0
              CALL_HOST_VAR wexo::placeable::level::SetObjectParamByObjectHash
              ASSIGN_N 0
              ANCHOR
              ANCHOR
              PUSH_INT 0x7A11
              PUSH_INT 0x0AB5
              PUSH_INT 0
              CALL_HOST_VAR wexo::placeable::level::GetObjectParamByObjectHash
              PUSH_INT 1
              ADD
              RETURN_UNWIND
    )",
                                    &error))
        << error;
    test::S_CODE_PROPERTIES properties;
    properties.m_byteCode = writer.Build();
    properties.m_hostFunctions = {HostFunctionTypeHash("wexo::placeable::level::SetObjectParamByObjectHash"),
                                  HostFunctionTypeHash("wexo::placeable::level::GetObjectParamByObjectHash")};
    CScriptProgram* program = test::CScriptEngineFixture::Program(rig.Script().MakeCode(properties));
    ASSERT_NE(program, nullptr);

    const auto signature = MakeHostFunctionSignature("zop::from_wexohost::Bump", "i_i");
    std::int32_t result = 0;
    ASSERT_TRUE(IsSuccess(InvokeScriptFunction(program, nullptr, &rig.Engine(), &signature, 41, &result)));
    EXPECT_EQ(static_cast<S_PARALLEL_PARAMETERS*>(object->m_instance)->parallelType, 41);
    EXPECT_EQ(result, 42);
}

} // namespace
} // namespace wexo
