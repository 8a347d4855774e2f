// Animated water shaders: scroll transforms and flipbook frames against hand values, the defaults of each
// class and the texture hand-over of the two-texture shaders.
#include "engine/gfx/shaders/animated_water_shaders.h"

#include <cstring>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

TEST(AnimatedWater, ScrollTransformsAndFlipbookFrames) {
    const f32 time[3] = {1.25f, 3.0f, 2.0f}; // within the period, completed periods, period length
    const f32 noCycle[2] = {0, 0};
    const S_VECTOR4 none = ScrollingWaterTransform(noCycle, time);
    EXPECT_EQ(none.x, 0.001f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
    // k = 1/4, s = 1/10: d = frac(0.5) x 3 = 1.5, phase = frac(0.3125 + 1.5) = 0.8125.
    const f32 cycle[2] = {10, 4};
    const S_VECTOR4 scroll = ScrollingWaterTransform(cycle, time);
    EXPECT_FLOAT_EQ(scroll.x, 0.1f);
    EXPECT_FLOAT_EQ(scroll.y, 0.8125f);
    EXPECT_FLOAT_EQ(scroll.z, -0.8125f);
    // Speeds 0.5 and -0.25: p1 = frac(0.625 + frac(1.0) x 3) = 0.625; p2 = frac(-0.3125 + frac(-0.5) x 3) =
    // frac(-1.8125) = -0.8125.
    const S_VECTOR4 dual = DualScrollWaterTransform({7, 8, 0.5f, -0.25f}, time);
    EXPECT_EQ(dual.x, 7.0f);
    EXPECT_FLOAT_EQ(dual.z, 0.625f);
    EXPECT_FLOAT_EQ(dual.w, -0.8125f);

    // b = frac(rate x T.x + frac(T.z x rate) x T.y).
    const f32 near1[3] = {0.999f, 0, 0};
    EXPECT_EQ(FlipbookWaterFrame(8, 1.0f, near1), 7);
    const f32 negative[3] = {-0.05f, 0, 0};
    EXPECT_EQ(FlipbookWaterFrame(8, 1.0f, negative), -1) << "negative time selects none";
    EXPECT_EQ(FlipbookWaterFrame(0, 1.0f, near1), -1);
}

test::S_S2G_SPEC Binary() {
    test::S_S2G_SPEC spec;
    spec.name = "animated water";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "a.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "a.ps")};
    return spec;
}

class AnimatedWaterTest : public test::ShaderClassTest {};

TEST_F(AnimatedWaterTest, DefaultsAndTheTextureHandOver) {
    auto* scrolling = Make<CCalmWater2Shader>(Binary());
    ASSERT_NE(scrolling, nullptr);
    f32 v[4];
    std::memcpy(v, scrolling->m_mainParameters->Record(CCalmWater2Shader::kTrs).value, 16);
    EXPECT_FLOAT_EQ(v[0], 0.01f);
    std::memcpy(v, scrolling->m_mainParameters->Record(CCalmWater2Shader::kCyc).value, 8);
    EXPECT_EQ(v[0], 100.0f);
    EXPECT_STREQ(scrolling->m_mainParameters->GetDeclaration(CCalmWater2Shader::kCyc)->name, "cwCyc");

    auto* flipbook = Make<CCalmWaterShader>(Binary());
    ASSERT_NE(flipbook, nullptr);
    EXPECT_STREQ(flipbook->m_mainParameters->GetDeclaration(CCalmWaterShader::kScl)->name, "cwScl");

    auto* dual = Make<CStreamWaterShader>(Binary());
    ASSERT_NE(dual, nullptr);
    CTexture* first = m_device->CreateEmptyTexture2D(4, 4, 1, 1, 0);
    CTexture* second = m_device->CreateEmptyTexture2D(4, 4, 1, 1, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    dual->SetWaterTextures(first, second);
    EXPECT_EQ(first->GetReferenceCount(), 2);
    dual->m_samplerTextures[5] = &first->m_record;
    dual->SetWaterTextures(nullptr, nullptr);
    EXPECT_EQ(dual->m_samplerTextures[5], nullptr) << "slots that held a view are emptied";
    EXPECT_EQ(first->GetReferenceCount(), 1);
    EXPECT_EQ(second->GetReferenceCount(), 1);
    first->Release();
    second->Release();
}

} // namespace
} // namespace qhgl
