// Ripple shaders: the animation frame chosen by time or fixed, scrolling offsets per commit, the fall-out
// and fade rows, and the frame slot without a frame array.
#include "engine/gfx/shaders/ripple_shader.h"

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;

class CTestFrames final : public CRippleFrameArray {
public:
    void DeleteThis() override {}
};

S_S2G_SPEC RippleSpec() {
    const auto ps = test::PackedBuffer("cbR", {"mP2W", "mV2W", "mW2V"}, {64, 64, 64});
    S_S2G_SPEC spec;
    spec.name = "ripple";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "r.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "r.ps", {ps}, {test::CBufferAt("cbR", 2)})};
    spec.switchRowSize = 28;
    spec.switchRows = {test::SwitchRow(7, {})};
    spec.bindingLists = {
        {0, {{133, 0, 5, 8, "tFrame"}, {134, 0, 6, 8, "tSecond"}, {135, 0, 7, 8, "tThird"}}}};
    return spec;
}

class RippleShaderTest : public test::ShaderClassTest {
protected:
    void SetTime(CShader* shader, f32 t, f32 n, f32 period, f32 dt) {
        CShaderParameterBlock* global = shader->m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL);
        const f32 row[4] = {t, n, period, dt};
        global->SetVector4(global->FindParameter("vTimer"), row);
    }
    void Commit(CShader* shader) {
        ASSERT_TRUE(shader->Activate());
        ASSERT_TRUE(shader->SetPass(0));
        shader->CommitParameters();
        shader->InvalidatePass();
        shader->UnbindResources();
    }
};

TEST_F(RippleShaderTest, FrameByTimeOrFixedAndNoneWithoutFrames) {
    auto* first = Make<CPhysicallyBasedRippleShader>(RippleSpec());
    auto* second = Make<CPhysicallyBased2RippleShader>(RippleSpec());
    ASSERT_TRUE(first && second);
    S_TEXTURE frames[12] = {};
    const S_TEXTURE* list[12];
    for (u32 i = 0; i < 12; ++i)
        list[i] = &frames[i];
    CTestFrames array;
    array.SetReferenceCount(1);
    array.m_frameCount = 12;
    array.m_frames = list;

    S_TEXTURE given{};
    first->SetFeatureTexture(133, &given, nullptr);
    SetTime(first, 0.5f, 2, 1, 0);
    Commit(first);
    EXPECT_EQ(first->m_records[0], nullptr) << "without frames the slot is empty whatever was given";

    first->SetFrameArray(&array);
    Commit(first);
    EXPECT_EQ(first->m_records[0], &frames[0]) << "frame rate 0 always shows frame 0";
    first->m_frameRate = 8;
    Commit(first); // 2.5 s at 8 frames per second: frame 20 of 12
    EXPECT_EQ(first->m_records[0], &frames[8]);
    EXPECT_EQ(first->m_samplerTextures[5], &frames[8]);

    S_RIPPLE2_SETTINGS s{};
    s.periodU = s.periodV = 100;
    s.frameRate = 8;
    s.fixedFrame = 3;
    s.spotMask[0] = s.spotMask[1] = 1;
    second->SetRippleParameters(s);
    second->SetFrameArray(&array);
    SetTime(second, 0.5f, 2, 1, 0);
    Commit(second);
    EXPECT_EQ(second->m_records[0], &frames[3]);
    first->SetFrameArray(nullptr);
    second->SetFrameArray(nullptr);
    EXPECT_EQ(array.GetReferenceCount(), 1);
}

TEST_F(RippleShaderTest, ScrollingOffsetsAdvancePerCommit) {
    auto* second = Make<CPhysicallyBased2RippleShader>(RippleSpec());
    ASSERT_NE(second, nullptr);
    S_RIPPLE2_SETTINGS s{};
    s.periodU = s.periodV = 100;
    s.speedU = 30;
    s.speedW = 2;
    s.spotMask[0] = s.spotMask[1] = 1;
    second->SetRippleParameters(s);
    SetTime(second, 0, 0, 1, 1);
    for (const f32 expected : {30.0f, 60.0f, 90.0f, 20.0f}) {
        Commit(second);
        EXPECT_FLOAT_EQ(second->m_offsetU, expected);
    }
    EXPECT_FLOAT_EQ(Value<f32>(second, CPhysicallyBased2RippleShader::kRowWorldToNormal, 2), -0.2f);
    EXPECT_FLOAT_EQ(Value<f32>(second, CPhysicallyBased2RippleShader::kRowSlopeFlow, 0), 8.0f / 100);

    auto* first = Make<CPhysicallyBasedRippleShader>(RippleSpec());
    ASSERT_NE(first, nullptr);
    S_RIPPLE_SETTINGS r{};
    r.stepPerFrame = 1;
    r.speed[0] = 5;
    r.v = 0.75f;
    r.spotMask[0] = r.spotMask[1] = 1;
    first->SetRippleParameters(r);
    SetTime(first, 0, 0, 1, 0);
    Commit(first);
    EXPECT_EQ(first->m_offset[0], 0.0f) << "no frame passed: no step";
    SetTime(first, 0, 0, 1, 0.016f);
    Commit(first);
    EXPECT_EQ(first->m_offset[0], 5.0f) << "one step per frame, whatever the delta";
    EXPECT_EQ(Value<f32>(first, CPhysicallyBasedRippleShader::kRowControl, 1), 0.75f);
}

TEST_F(RippleShaderTest, FallOutAndFadeRows) {
    auto* first = Make<CPhysicallyBasedRippleShader>(RippleSpec());
    auto* second = Make<CPhysicallyBased2RippleShader>(RippleSpec());
    ASSERT_TRUE(first && second);
    S_RIPPLE_SETTINGS r{};
    r.fallOutA = 1;
    r.fallOutB = 3;
    r.fallOutAngle = 0;
    r.heightMap[0] = 200;
    r.heightMap[1] = 100;
    r.heightMap[2] = 10;
    r.heightMap[3] = 20;
    r.spotMask[0] = 2;
    r.spotMask[1] = 4;
    r.spotMask[2] = 0.5f;
    r.spotMask[3] = 0.25f;
    first->SetRippleParameters(r);
    using R1 = CPhysicallyBasedRippleShader;
    EXPECT_FLOAT_EQ(Value<f32>(first, R1::kRowFallOut, 0), -0.5f) << "a <= b negates g";
    EXPECT_FLOAT_EQ(Value<f32>(first, R1::kRowFallOut, 1), -1.5f);
    EXPECT_FLOAT_EQ(Value<f32>(first, R1::kRowFallOut, 2), 1 / 1.1920929e-05f);
    EXPECT_FLOAT_EQ(Value<f32>(first, R1::kRowFallOut, 3), 0.9999881f / 1.1920929e-05f);
    const f32 heightMap[4] = {0.005f, 0.01f, -90, -30};
    const f32 spot[4] = {0.5f, 0.25f, 4, 1};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(Value<f32>(first, R1::kRowHeightMap, i), heightMap[i]) << i;
        EXPECT_FLOAT_EQ(Value<f32>(first, R1::kRowSpotMask, i), spot[i]) << i;
    }

    S_RIPPLE2_SETTINGS s{};
    s.periodU = s.periodV = 100;
    s.normalFadeG[0] = 2; // clamped to 1
    s.normalFadeG[1] = 0.5f;
    s.normalFadeK[0] = 3; // not clamped
    s.normalFadeK[1] = 1;
    s.spotMask[0] = s.spotMask[1] = 1;
    second->SetRippleParameters(s);
    using R2 = CPhysicallyBased2RippleShader;
    const f32 fade[4] = {-2, -2, -0.5f, -1.5f};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(Value<f32>(second, R2::kRowNormalFade, i), fade[i]) << i;
}

} // namespace
} // namespace qhgl
