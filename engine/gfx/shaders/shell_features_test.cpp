// The "BlendColor" module is found in a chain only when the binary names it; the shell cut-off round trip.
#include "engine/gfx/shaders/shell_features.h"

#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

test::S_S2G_SPEC Binary(std::vector<test::S_S2G_FEATURE> features) {
    test::S_S2G_SPEC spec;
    spec.name = "shell";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "s.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "s.ps")};
    spec.features = std::move(features);
    return spec;
}

class ShellFeaturesTest : public test::ShaderClassTest {};

TEST_F(ShellFeaturesTest, BlendColorIsFoundOnlyWhenNamed) {
    RegisterBlendColorFeature();
    CShader* with = Make<CShader>(Binary({{"BlendColor", 0, {}}}));
    ASSERT_NE(with, nullptr);
    EXPECT_TRUE(HasBlendColorFeature(with));
    CShader* without = Make<CShader>(Binary({}));
    ASSERT_NE(without, nullptr);
    EXPECT_FALSE(HasBlendColorFeature(without));
    EXPECT_FALSE(HasBlendColorFeature(nullptr));
}

TEST(ShellCutoff, StartsAtZeroAndKeepsTheLastValue) {
    EXPECT_EQ(GetShellCutoff(), 0.0f);
    SetShellCutoff(0.25f);
    EXPECT_EQ(GetShellCutoff(), 0.25f);
    SetShellCutoff(0.0f);
}

} // namespace
} // namespace qhgl
