// The host-function frame's value readers: each answers only for its own kind and leaves the output as it
// was otherwise.
#include "engine/script/scenehost/host_function_frame.h"

#include <gtest/gtest.h>

namespace wexo::impl_qhgl::script {
namespace {

TEST(HostFunctionFrame, ValueReadersAnswerOnlyForTheirKind) {
    zop::S_VALUE integer{};
    integer.SetInteger(-7);
    zop::S_VALUE decimal{};
    decimal.SetDecimal(2.5f);
    zop::S_VALUE boolean{};
    boolean.SetBoolean(true);
    zop::S_VALUE reference{};
    reference.m_tag = zop::S_VALUE::TAG_HANDLE;
    reference.m_address = 42;

    std::int32_t i = 99;
    float f = 99.0f;
    bool b = false;
    std::uint32_t r = 99;
    EXPECT_TRUE(ScriptValue::GetInteger(integer, &i));
    EXPECT_EQ(i, -7);
    EXPECT_TRUE(ScriptValue::GetDecimal(decimal, &f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(ScriptValue::GetBoolean(boolean, &b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(ScriptValue::GetReference(reference, &r));
    EXPECT_EQ(r, 42u);

    // Another kind leaves the output untouched.
    i = 5;
    r = 6;
    EXPECT_FALSE(ScriptValue::GetInteger(reference, &i));
    EXPECT_EQ(i, 5);
    EXPECT_FALSE(ScriptValue::GetReference(integer, &r));
    EXPECT_EQ(r, 6u);
    const char* text = "kept";
    EXPECT_FALSE(ScriptValue::GetString(decimal, &text));
    EXPECT_STREQ(text, "kept");
}

} // namespace
} // namespace wexo::impl_qhgl::script
