// The registration list: every maths host function once, under the name hash of its type path, with
// its full name, signature text and body, and usable as a framework type info.
#include "engine/script/hostfunctions/math/math_host_functions.h"

#include "engine/core/hash.h"
#include "engine/script/host/host_function_registration.h"
#include "engine/script/vm/name_hash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace wexo::math {
namespace {

TEST(MathHostFunctions, RegistrationList) {
    size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = GetMathHostFunctions(&count);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(count, 184u);
    std::set<uint32_t> hashes;
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        const auto* info =
            static_cast<const internal::CScriptHostFunctionDefinitionTypeInfo*>(entries[i].m_typeInfo);
        ASSERT_NE(info, nullptr);
        const std::string name = info->m_name;
        EXPECT_EQ(name.rfind("wexo::math::", 0), 0u) << name;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_TRUE(hashes.insert(entries[i].m_typeHash).second) << name;
        EXPECT_EQ(info->GetTypeHash(), entries[i].m_typeHash) << name;
        EXPECT_EQ(entries[i].m_typeHash,
                  qhgl::ComputeNameHash("TypeInfo::Object::Script::HostFunction::" + name));
        EXPECT_EQ(info->m_nameHash, zop::HashName(name.c_str())) << name;
        EXPECT_STREQ(info->GetKindName(), name.c_str());
        EXPECT_NE(info->m_callback, nullptr) << name;
        EXPECT_NE(std::string(info->m_signature).find('_'), std::string::npos) << name;
        EXPECT_EQ(info->GetParentCount(), 1u);
        EXPECT_EQ(info->EnumerateProperties(nullptr, 0, 0), 0u);
    }
    // A few registered texts exactly as scripts see them.
    const auto find = [&](const char* name) -> const internal::CScriptHostFunctionDefinitionTypeInfo* {
        for (size_t i = 0; i < count; ++i) {
            const auto* info =
                static_cast<const internal::CScriptHostFunctionDefinitionTypeInfo*>(entries[i].m_typeInfo);
            if (std::string(info->m_name) == name) {
                return info;
            }
        }
        return nullptr;
    };
    ASSERT_NE(find("wexo::math::AbsF"), nullptr);
    // Registration hashes as the framework's name hash gives them, not the script symbol hash of the
    // path (0xA59375AC for AbsF), under which nothing would be found.
    EXPECT_EQ(find("wexo::math::AbsF")->GetTypeHash(), 0x81333C33u);
    EXPECT_EQ(find("wexo::math::VectorScale")->GetTypeHash(), 0x319AE2F8u);
    EXPECT_EQ(find("wexo::math::AbsF")->m_nameHash, 0x54363D50u);
    EXPECT_STREQ(find("wexo::math::AbsF")->m_signature, "d_d");
    EXPECT_STREQ(find("wexo::math::VectorSelectWithBooleanArray")->m_signature, "iiriiiiii_");
    EXPECT_STREQ(find("wexo::math::MatrixToSRT")->m_signature, "iiiiiiiiii_");
    EXPECT_STREQ(find("wexo::math::ConstantSpeedBezier")->m_signature, "iiiiiiiiiiiiiiff_");
    EXPECT_STREQ(find("wexo::math::FloatFCurveArray")->m_signature, "riiiii_");
    EXPECT_EQ(find("wexo::math::FloatFCurve")->m_callback, &FloatFCurve);
}

} // namespace
} // namespace wexo::math
