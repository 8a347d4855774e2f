// The registration list: every maths host function once, under the name hash of its type path, with
// its full name, signature text and body, and usable as a framework type info.
#include "engine/script/hostfunctions/math/math_host_functions.h"

#include "engine/core/engine_heap.h"
#include "engine/framework/engine.h"
#include "engine/framework/type_registration.h"
#include "engine/script/host/host_function_registration.h"
#include "testing/resource/engine_services.h"
#include "testing/script/script_host_test_support.h"

#include <gtest/gtest.h>

namespace wexo::math {
namespace {

TEST(MathHostFunctions, RegistrationList) {
    size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = GetMathHostFunctions(&count);
    EXPECT_EQ(count, 184u);
    test::ExpectWellFormedRegistrationList(entries, count, {"wexo::math::"});
    const auto find = [&](const char* name) { return test::FindListedFunction(entries, count, name); };
    ASSERT_NE(find("wexo::math::AbsF"), nullptr);
    ASSERT_NE(find("wexo::math::VectorScale"), nullptr);
    // Registration hashes as the framework's name hash gives them, not the script symbol hash of the
    // path (0xA59375AC for AbsF), under which a "Code" object would find nothing.
    EXPECT_EQ(find("wexo::math::AbsF")->GetTypeHash(), 0x81333C33u);
    EXPECT_EQ(find("wexo::math::VectorScale")->GetTypeHash(), 0x319AE2F8u);
    EXPECT_EQ(find("wexo::math::AbsF")->m_nameHash, 0x54363D50u);
    // A few registered texts exactly as scripts see them.
    EXPECT_STREQ(find("wexo::math::AbsF")->m_signature, "d_d");
    EXPECT_STREQ(find("wexo::math::VectorSelectWithBooleanArray")->m_signature, "iiriiiiii_");
    EXPECT_STREQ(find("wexo::math::MatrixToSRT")->m_signature, "iiiiiiiiii_");
    EXPECT_STREQ(find("wexo::math::ConstantSpeedBezier")->m_signature, "iiiiiiiiiiiiiiff_");
    EXPECT_STREQ(find("wexo::math::FloatFCurveArray")->m_signature, "riiiii_");
    EXPECT_EQ(find("wexo::math::FloatFCurve")->m_callback, &FloatFCurve);
}

// The whole list is one step of an ordered registration pass; a refused entry stops the step there.
TEST(MathHostFunctions, ListIsOneOrderedRegistrationStep) {
    qhgl::CEngineHeap heap;
    qhgl::test::CEngineServices services;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, &services.Files(), 0}};
    ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(400)));
    const S_TYPE_REGISTRATION_STEP steps[] = {PlainStep(&RegisterHostFunctionList<&GetMathHostFunctions>)};
    EXPECT_TRUE(RunTypeRegistrationSteps(&engine, steps));
    EXPECT_EQ(engine.GetTypeCount(), 184u);
    ASSERT_NE(engine.FindTypeInfo(0x81333C33u), nullptr);
    EXPECT_EQ(RunTypeRegistrationSteps(&engine, steps, 1), 0u) << "every entry is now a duplicate";
    EXPECT_EQ(engine.GetTypeCount(), 184u);
    engine.EndTypeRegistration();
    engine.Shutdown();
}

} // namespace
} // namespace wexo::math
