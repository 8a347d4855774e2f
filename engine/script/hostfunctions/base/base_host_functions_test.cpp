// The registration list: every function under its full name, its signature text, its name hash and the
// type hash it is registered under, bound into a machine the way a "Code" object binds it.
#include "engine/script/hostfunctions/base/base_host_functions.h"

#include "engine/script/host/host_function_type_info.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace wexo::base {
namespace {

TEST(BaseHostFunctionsTest, RegisteredNamesSignaturesAndHashes) {
    size_t count = 0;
    const S_BASE_HOST_FUNCTION_ENTRY* entries = GetBaseHostFunctions(&count);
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
        const auto* info = static_cast<const internal::CScriptHostFunctionDefinitionTypeInfo*>(entries[i].m_typeInfo);
        ASSERT_NE(info, nullptr);
        const std::string name = info->m_name;
        EXPECT_EQ(name.rfind("wexo::base::", 0), 0u) << name;
        EXPECT_NE(info->m_callback, nullptr) << name;
        EXPECT_EQ(info->m_nameHash, zop::HashName(info->m_name)) << name;
        EXPECT_EQ(info->GetTypeHash(), entries[i].m_typeHash) << name;
        EXPECT_EQ(entries[i].m_typeHash, zop::HashName(("TypeInfo::Object::Script::HostFunction::" + name).c_str()));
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
    EXPECT_EQ(found.size(), sizeof(sample) / sizeof(sample[0]));
}

} // namespace
} // namespace wexo::base
