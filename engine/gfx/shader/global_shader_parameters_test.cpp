// Tone-map and light-map parameters: the values the settings write, the change test, block lifetime.
#include "engine/gfx/shader/global_shader_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

struct S_VALUES {
    f32 v[4];
};
S_VALUES Read(CShaderParameterBlock* block, s32 n) {
    S_VALUES out;
    std::memcpy(out.v, block->Record(n).value, 16);
    return out;
}

TEST(GlobalShaderParameters, ToneMapSettingsWriteOnlyWhatChanged) {
    test::CTestAllocator allocator;
    CToneMapSettings* settings = CToneMapSettings::Create(&allocator);
    ASSERT_NE(settings, nullptr);
    CShaderParameterBlock* block = GetToneMapParameterBlock(&allocator);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GetToneMapParameterBlock(nullptr), block);
    settings->Apply(-1, 0);
    EXPECT_EQ(block->m_dirtyMask, 0u);
    EXPECT_TRUE(settings->m_changed);
    settings->Apply(2, 0);
    EXPECT_EQ(block->m_dirtyMask, 7u);
    EXPECT_FLOAT_EQ(Read(block, 0).v[0], 1.0f);
    EXPECT_FLOAT_EQ(Read(block, 0).v[1], 2.0f);
    const f32 e = 0.18f / (0.18f + 0.00001f);
    EXPECT_EQ(Read(block, 1).v[1], e);
    EXPECT_EQ(Read(block, 1).v[3], 1.0f / e);
    EXPECT_EQ(Read(block, 2).v[1], std::numeric_limits<f32>::max());
    EXPECT_EQ(Read(block, 2).v[2], std::numeric_limits<f32>::infinity());
    block->m_dirtyMask = 0;
    settings->Apply(2, 0); // nothing changed since
    EXPECT_EQ(block->m_dirtyMask, 0u);
    settings->m_changed = true;
    settings->Apply(2, 0); // the same values: the change test keeps the block clean
    EXPECT_EQ(block->m_dirtyMask, 0u);
    EXPECT_FLOAT_EQ(ToneCurveValue(3, 2.0f), 0.25f);
    EXPECT_FLOAT_EQ(ToneCurveValue(7, 2.0f), 2.0f);
    settings->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0); // the last settings object took the block
}

TEST(GlobalShaderParameters, LightMapScalersFollowPresenceModeAndForce) {
    test::CTestAllocator allocator;
    CLightMapSettings* first = CLightMapSettings::Create(&allocator);
    CLightMapSettings* second = CLightMapSettings::Create(&allocator);
    ASSERT_NE(second, nullptr);
    first->Apply(false, true);
    CShaderParameterBlock* block = GetLightMapParameterBlock(nullptr);
    ASSERT_NE(block, nullptr);
    for (s32 n = 1; n <= 11; ++n) {
        const f32 want = (n == 3 || n == 10) ? 1.0f : 0.0f; // "lmDiffuseScaler2" and "lmSpecularScaler2"
        EXPECT_EQ(Read(block, n).v[0], want) << block->GetDeclaration(n)->name;
    }
    first->SetForceScalers(true);
    first->Apply(false, true);
    EXPECT_EQ(Read(block, 1).v[0], 1.0f); // the settings' own first diffuse scaler
    EXPECT_EQ(Read(block, 4).v[0], 1.0f);
    first->Release();
    EXPECT_EQ(GetLightMapParameterBlock(nullptr), block); // the second one keeps it
    second->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

} // namespace
} // namespace qhgl
