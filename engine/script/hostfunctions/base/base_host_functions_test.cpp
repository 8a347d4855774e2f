// The registration list: every function under its full name, its signature text, its name hash and the
// type hash it is registered under, bound into a machine the way a "Code" object binds it.
#include "engine/script/hostfunctions/base/base_host_functions.h"

#include "engine/core/hash.h"
#include "engine/script/host/host_function_registration.h"
#include "engine/script/host/invoke_script_function.h"
#include "engine/script/hostfunctions/base/object_stack_functions.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_host_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace wexo::base {
namespace {

TEST(BaseHostFunctionsTest, RegisteredNamesSignaturesAndHashes) {
    size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = GetBaseHostFunctions(&count);
    ASSERT_EQ(count, 38u);
    const std::pair<const char*, const char*> sample[] = {
        {"wexo::base::ObjectArrayWithFind", "*_i"},
        {"wexo::base::IsObjectArrayExist", "i*_*"},
        {"wexo::base::ClearListContainer", "ii_i"},
        {"wexo::base::PopObjectFromStack", "ii_b"},
        {"wexo::base::SyncPushSceneDatabase", "_"},
        {"wexo::base::RandomF", "ii_d"},
        {"wexo::base::SetObjectRotationParamInterpolateWithFCurve", "iiiiiiidb_"},
        {"wexo::base::CalcFCurve", "idid_d"},
        {"wexo::base::CalcFCurveI", "iiii_i"},
    };
    std::set<uint32_t> typeHashes;
    std::set<std::string> found;
    for (size_t i = 0; i < count; ++i) {
        const auto* info =
            static_cast<const internal::CScriptHostFunctionDefinitionTypeInfo*>(entries[i].m_typeInfo);
        ASSERT_NE(info, nullptr);
        const std::string name = info->m_name;
        EXPECT_EQ(name.rfind("wexo::base::", 0), 0u) << name;
        EXPECT_NE(info->m_callback, nullptr) << name;
        EXPECT_EQ(info->m_nameHash, zop::HashName(info->m_name)) << name;
        EXPECT_EQ(info->GetTypeHash(), entries[i].m_typeHash) << name;
        EXPECT_EQ(entries[i].m_typeHash,
                  qhgl::ComputeNameHash("TypeInfo::Object::Script::HostFunction::" + name));
        EXPECT_EQ(info->GetParentTypeHash(0), kHostFunctionCategoryHash);
        typeHashes.insert(entries[i].m_typeHash);
        for (const auto& [sampleName, signature] : sample) {
            if (name == sampleName) {
                EXPECT_STREQ(info->m_signature, signature) << name;
                found.insert(name);
            }
        }
    }
    EXPECT_EQ(typeHashes.size(), count) << "every function has its own hash";
    EXPECT_TRUE(typeHashes.count(0x1A3A9BE5u)) << "wexo::base::RandomF";
    EXPECT_EQ(found.size(), sizeof(sample) / sizeof(sample[0]));
}

const internal::CScriptHostFunctionDefinitionTypeInfo* FindEntry(const char* name, uint32_t* hash) {
    size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = GetBaseHostFunctions(&count);
    for (size_t i = 0; i < count; ++i) {
        const auto* info =
            static_cast<const internal::CScriptHostFunctionDefinitionTypeInfo*>(entries[i].m_typeInfo);
        if (std::string(info->m_name) == name) {
            *hash = entries[i].m_typeHash;
            return info;
        }
    }
    return nullptr;
}

// A "Code" object that refers to the functions by their registration hashes binds them by name, and its
// scripts call them with arena arrays that live for the call.
TEST(BaseHostFunctionsTest, ScriptsCallTheRegisteredFunctions) {
    using namespace zop::test;
    uint32_t hashes[3] = {};
    const char* names[3] = {"wexo::base::RandomF", "wexo::base::ObjectArrayZero",
                            "wexo::base::GetObjectArraySize"};
    std::vector<ITypeInfo*> infos;
    for (int i = 0; i < 3; ++i) {
        const auto* info = FindEntry(names[i], &hashes[i]);
        ASSERT_NE(info, nullptr) << names[i];
        infos.push_back(const_cast<internal::CScriptHostFunctionDefinitionTypeInfo*>(info));
    }
    test::CScriptEngineFixture fixture(infos, {hashes[0], hashes[1], hashes[2]});

    CModuleImageWriter w;
    CCodeBuilder& c = w.Code();
    uint16_t host[3];
    for (int i = 0; i < 3; ++i) {
        host[i] = w.AddExportedVariable(names[i], HostFunctionVar());
    }
    c.Yield();
    auto parameters = [&](uint16_t n) {
        c.Op(zop::E_OPCODE::BLOCK_BEGIN).U16(n);
        for (uint16_t k = 0; k < n; ++k) {
            c.Cell(IntegerVar(0));
        }
        for (uint16_t k = 0; k < n; ++k) {
            c.Op(zop::E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(k);
        }
        c.Op(zop::E_OPCODE::ASSIGN_N).U16(n);
    };
    auto param = [&](uint16_t k) { c.Op(zop::E_OPCODE::PUSH_BLOCK).U16(1).U16(k); };
    // Roll(seed, n) -> RandomF(seed, n)
    const int roll = c.NewLabel();
    c.Bind(roll);
    parameters(2);
    c.Anchor().Anchor();
    param(0);
    param(1);
    c.Op(zop::E_OPCODE::CALL_HOST_VAR).U16(host[0]).Op(zop::E_OPCODE::RETURN_UNWIND);
    w.AddExportedFunction("Roll", roll);
    // Size(n) -> GetObjectArraySize(ObjectArrayZero(n))
    const int size = c.NewLabel();
    c.Bind(size);
    parameters(1);
    c.Anchor().Anchor().Anchor();
    param(0);
    c.Op(zop::E_OPCODE::CALL_HOST_VAR).U16(host[1]);
    c.Op(zop::E_OPCODE::CALL_HOST_VAR).U16(host[2]).Op(zop::E_OPCODE::RETURN_UNWIND);
    w.AddExportedFunction("Size", size);

    test::S_CODE_PROPERTIES properties;
    properties.m_byteCode = w.Build();
    properties.m_hostFunctions = {hashes[0], hashes[1], hashes[2]};
    CObject* code = fixture.MakeCode(properties);
    ASSERT_NE(code, nullptr);
    CScriptProgram* program = test::CScriptEngineFixture::Program(code);

    const auto rollSignature = MakeHostFunctionSignature("Roll", "ii_d");
    float value = -1.0f;
    ASSERT_TRUE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &rollSignature, 0, 2, &value));
    EXPECT_EQ(value, RandomValue(0, 2));
    const auto sizeSignature = MakeHostFunctionSignature("Size", "i_i");
    int32_t n = -1;
    ASSERT_TRUE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &sizeSignature, 5, &n));
    EXPECT_EQ(n, 5);
}

} // namespace
} // namespace wexo::base
