// Shadow maps: targets and their bookkeeping, the caster pass's recorded device state, the fitting
// callbacks and the receiver's depth rows against hand-computed values.
#include "engine/gfx/shader/shadow_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace qhgl {
namespace {

constexpr s32 kDepthFormat = 5;
constexpr s32 kColourFormat = 1;

std::vector<u32> Opcodes(const u32* from, const u32* to) {
    std::vector<u32> out;
    for (const u32* at = from; at < to;) {
        const u32 size = GetCommandSize(at, to);
        if (size == 0)
            break;
        out.push_back(TokenOpcode(*at));
        at += size;
    }
    return out;
}

bool Has(const std::vector<u32>& ops, u32 opcode) {
    for (u32 op : ops)
        if (op == opcode)
            return true;
    return false;
}

class ShadowMapRenderTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_context = CShaderContext::GetOrCreate(m_device, &m_allocator);
        ASSERT_NE(m_context, nullptr);
        m_map = CreateShadowMapGeneral(&m_allocator, GetShadowMapParameterTable());
        ASSERT_NE(m_map, nullptr);
    }
    void TearDown() override {
        m_map->Release();
        for (CTexture* t : m_textures)
            t->Release();
        m_context->Release();
        DeviceTest::TearDown();
    }
    CTexture* Target(s32 format, u32 size = 64) {
        CTexture* t = m_device->CreateRenderTarget(size, size, 1, format, 0, 0);
        EXPECT_NE(t, nullptr);
        m_textures.push_back(t);
        return t;
    }
    test::CTestAllocator m_allocator;
    CShaderContext* m_context = nullptr;
    CShadowMap* m_map = nullptr;
    std::vector<CTexture*> m_textures;
};

TEST_F(ShadowMapRenderTest, SetTargetClassifiesTheFormatAndResetsTheSliceMasks) {
    CTexture* depth = Target(kDepthFormat);
    m_map->SetBias(0.25f, 1.5f, -1.0f);
    ASSERT_TRUE(m_map->SetTarget(depth, nullptr));
    EXPECT_TRUE(m_map->m_depthTarget);
    EXPECT_EQ(m_map->m_formatClass, kShadowFormatClassDepth);
    EXPECT_EQ(u32(depth->m_record.samplerKey) & 0x140F, 0x1405u) << "comparison sampling on a depth target";
    EXPECT_EQ(m_map->m_shadowTextures[0], &depth->m_record);
    EXPECT_EQ(m_map->m_clearMask, 1u);
    EXPECT_EQ(m_map->m_defaultWidth, 64);
    const f32* sbias =
        static_cast<const f32*>(static_cast<const void*>(m_map->m_parameters->Record(0).value));
    EXPECT_FLOAT_EQ(sbias[0], 0.125f) << "half the depth bias";
    EXPECT_FLOAT_EQ(sbias[1], 1.5f);

    m_map->m_clearMask = 0;
    m_map->m_activeMask = 1;
    ASSERT_TRUE(m_map->SetTargetKeepClearState(depth, nullptr));
    EXPECT_EQ(m_map->m_clearMask, 0u);
    EXPECT_EQ(m_map->m_activeMask, 1u);

    CTexture* colour = Target(kColourFormat);
    CTexture* mixed[2] = {depth, colour};
    EXPECT_FALSE(m_map->SetTargets(mixed, nullptr, 2)) << "format classes differ";
    CTexture* many[8] = {colour, colour, colour, colour, colour, colour, colour, colour};
    EXPECT_FALSE(m_map->SetColourTargets(many, 8, -1));
    EXPECT_TRUE(m_map->SetColourTargets(many, 2, -1));
    EXPECT_TRUE(m_map->SetColourTargets(nullptr, 0, -1));
    EXPECT_EQ(CShadowMap::GetFormatClass(colour), 0);
}

TEST_F(ShadowMapRenderTest, AnEmptySliceIsClearedOnceAndThenSkipped) {
    ASSERT_TRUE(m_map->SetTarget(Target(kDepthFormat), nullptr));
    const u32* start = m_device->WritePosition();
    EXPECT_FALSE(m_map->BeginRender(m_device, 0)) << "clear-only visit";
    const std::vector<u32> first = Opcodes(start, m_device->WritePosition());
    EXPECT_TRUE(Has(first, dl::PushRenderTargetSet));
    EXPECT_TRUE(Has(first, dl::PopRenderTargets));
    EXPECT_FALSE(Has(first, dl::SetDepthBias));
    const u32* second = m_device->WritePosition();
    EXPECT_FALSE(m_map->BeginRender(m_device, 0));
    EXPECT_EQ(m_device->WritePosition(), second) << "nothing to clear, nothing to draw";
    EXPECT_FALSE(m_map->BeginRender(m_device, 1)) << "slice out of range";
}

TEST_F(ShadowMapRenderTest, ACasterPassSetsBiasAlphaTestAndScissorAndEndRenderRestoresThem) {
    ASSERT_TRUE(m_map->SetTarget(Target(kDepthFormat), nullptr));
    m_map->m_activeMask = 1;
    const u8 biasBefore = m_device->m_depthBiasEnable;
    ASSERT_TRUE(m_map->BeginRender(m_device, 0));
    EXPECT_EQ(m_device->m_depthBiasEnable, 1);
    EXPECT_FLOAT_EQ(m_device->m_depthBias, 1.0f) << "twice sbias.x (0.5)";
    EXPECT_EQ(m_device->m_alphaTestFunc, 4);
    EXPECT_EQ(m_device->m_alphaTestRef, 204) << "trunc(0.8 x 255)";
    EXPECT_EQ(m_device->m_scissorEnable, 1);
    EXPECT_EQ(m_device->m_colorWriteRGB[0], 0) << "no colour target: writes off";
    m_map->EndRender(m_device);
    EXPECT_EQ(m_device->m_depthBiasEnable, biasBefore);
    EXPECT_EQ(m_device->m_scissorEnable, 0);
    EXPECT_NE(m_device->m_colorWriteRGB[0], 0);
}

TEST_F(ShadowMapRenderTest, AViewUnitSlopeBiasRaisesTheSlopeOnlyWhenOn) {
    ASSERT_TRUE(m_map->SetTarget(Target(kDepthFormat), nullptr));
    m_map->m_activeMask = 1;
    m_map->m_depthParams.a = {0, 0, -0.5f, 0};
    m_map->SetBias(0.0f, 0.5f, 2.0f);
    m_map->SetTargetKeepClearState(m_map->m_targets[0], nullptr);
    m_map->m_activeMask = 1;
    ASSERT_TRUE(m_map->BeginRender(m_device, 0));
    EXPECT_FLOAT_EQ(m_device->m_slopeScaledDepthBias, 4.0f) << "max(-(2 / -0.5), 0.5)";
    m_map->EndRender(m_device);
}

TEST(ShadowMap, TopDownDepthRowsAndFilterBasisMatchHandValues) {
    test::CTestAllocator allocator;
    CShadowMap* map = CreateShadowMapGeneral(&allocator, GetShadowMapParameterTable());
    ASSERT_NE(map, nullptr);
    map->m_shadowView.lightKind = E_SHADOW_LIGHT_DIRECTIONAL;
    map->m_shadowView.lightVector = {0, -1, 0, 0};
    S_SHADOW_DEPTH_PARAMS depth;
    const S_MATRIX identity = MatrixIdentity();
    map->ComputeTopDownDepthParameters(&depth, identity);
    // Looking straight down from (0, 1000, 0) with up (0, 0, 1): depth = y - 1000.
    EXPECT_NEAR(depth.a.x, 0.0f, 1e-6f);
    EXPECT_NEAR(depth.a.y, 1.0f, 1e-6f);
    EXPECT_NEAR(depth.a.z, 0.0f, 1e-6f);
    EXPECT_NEAR(depth.a.w, -1000.0f, 1e-3f);
    EXPECT_NEAR(depth.b.w, 1.0f, 1e-6f);

    map->m_shadowView.lightKind = E_SHADOW_LIGHT_POINT;
    map->SetFilterRadius(2.0f);
    EXPECT_FLOAT_EQ(map->m_filterBasis[0].z, 2.0f);
    EXPECT_FLOAT_EQ(map->m_filterBasis[1].x, -2.0f);
    EXPECT_FLOAT_EQ(map->GetFilterRadiusScaled(), 0.006f);
    map->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(ShadowMap, CasterCallbacksFollowTheFocusAndGrowTheCasterBox) {
    test::CTestAllocator allocator;
    CShadowMap* map = CreateShadowMapGeneral(&allocator, GetShadowMapParameterTable());
    ASSERT_NE(map, nullptr);
    map->m_shadowView.lightKind = E_SHADOW_LIGHT_DIRECTIONAL;
    EXPECT_TRUE(map->ResetBounds());
    EXPECT_EQ(map->GetCasterCallback(E_SHADOW_LIGHT_DIRECTIONAL, nullptr, 1), nullptr) << "empty focus";
    EXPECT_EQ(map->GetCasterCallback(7, nullptr, 1), nullptr);
    EXPECT_NE(map->GetCasterTestCallback(E_SHADOW_LIGHT_SPOT), nullptr);

    map->m_lightView = MatrixIdentity();
    map->m_directionalFit.focus = {{-10, -10, 0, 1}, {10, 10, 50, 1}};
    map->m_directionalFit.focusFilled = 1;
    ShadowCasterCallback registerCaster = map->GetCasterCallback(E_SHADOW_LIGHT_DIRECTIONAL, nullptr, 1);
    ASSERT_NE(registerCaster, nullptr);
    const S_MATRIX inside{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 3, 5, 1}}};
    const S_MATRIX beyond{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 3, 60, 1}}};
    const S_MATRIX aside{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {12, 3, 5, 1}}};
    EXPECT_EQ(registerCaster(map, &beyond), 0u) << "behind the focus";
    EXPECT_EQ(registerCaster(map, &aside), 0u) << "beside the focus in x";
    ASSERT_EQ(registerCaster(map, &inside), 1u);
    EXPECT_FLOAT_EQ(map->m_casterDepth, 4.0f);
    EXPECT_FLOAT_EQ(map->m_directionalFit.caster.max.z, 6.0f);
    EXPECT_EQ(map->m_directionalFit.casterFilled, 1);

    map->m_shadowView.lightKind = 9;
    EXPECT_FALSE(map->ResetBounds());
    map->Release();
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST_F(ShadowMapRenderTest, TheDummyAndJitterTexturesAreMadeOnce) {
    ASSERT_TRUE(m_map->CreateDummyTexture(m_device));
    CTexture* dummy = m_map->m_dummyTexture;
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->m_record.width, 1);
    EXPECT_EQ(u32(dummy->m_record.samplerKey) & 0xF, 5u);
    EXPECT_TRUE(m_map->CreateDummyTexture(m_device));
    EXPECT_EQ(m_map->m_dummyTexture, dummy);
    ASSERT_TRUE(m_map->CreateJitterTexture(m_device));
    ASSERT_NE(m_map->m_jitterTexture, nullptr);
    EXPECT_EQ(m_map->m_jitterTexture->width, 32);
    EXPECT_EQ(m_map->m_jitterTexture->depth, 32);
    EXPECT_EQ(u32(m_map->m_jitterTexture->samplerKey) & ~0x3F0u, 0u) << "only the filter bits kept";
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

S_VECTOR4 Row(const CShaderParameterBlock* block, s32 n, u32 row = 0) {
    S_VECTOR4 v{};
    const void* storage = CShaderParameterBlock::StoragePointer(block->Record(n));
    std::memcpy(&v, storage != nullptr ? static_cast<const u8*>(storage) + 16 * row : block->Record(n).value,
                16);
    return v;
}

TEST_F(ShadowMapRenderTest, ReceiverParametersFollowThePassKind) {
    CShaderParameterBlock* global = m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL);
    ASSERT_NE(global, nullptr);
    m_map->SetTarget(Target(kDepthFormat, 128), nullptr);
    m_map->m_projection = MatrixIdentity();
    m_map->m_shadowView.lightKind = E_SHADOW_LIGHT_DIRECTIONAL;
    m_map->m_shadowView.lightVector = {0, -1, 0, 0};
    m_map->SetFilterRadius(1.0f);

    const S_SHADOW_RECEIVER_PASS topDown{9, 0, false, 0};
    m_map->m_depthParamsPending = true;
    m_map->SetReceiverParameters(m_context, &topDown);
    EXPECT_FLOAT_EQ(Row(global, 27).x, 1.0f / 128);
    EXPECT_FLOAT_EQ(Row(global, 27).z, 128.0f);
    EXPECT_FLOAT_EQ(Row(global, 28).x, -1.5f / 128);
    EXPECT_FALSE(m_map->m_depthParamsPending);
    EXPECT_FLOAT_EQ(Row(global, 38).x, 0.003f);
    EXPECT_FLOAT_EQ(Row(global, 37, 1).w, m_map->m_depthParams.b.w);

    // Kind 8: the light axis goes through the texture matrix; the filter option is written.
    const S_SHADOW_RECEIVER_PASS lit{8, 0, false, 0};
    m_map->SetReceiverParameters(m_context, &lit);
    S_VECTOR4 jitter = Row(global, 24);
    EXPECT_FLOAT_EQ(jitter.y, 0.5f) << "y' = -0.5 y for the axis (0, -1, 0)";
    s32 option = 0;
    std::memcpy(&option, global->Record(23).value, 4);
    EXPECT_EQ(option, 12);
    EXPECT_FLOAT_EQ(m_map->m_receiverRows[2].w, 1000.0f) << "far distance";

    // Kind 4 (bit 2): the filter scale over 32.
    const S_SHADOW_RECEIVER_PASS blurred{4, 0, false, 0};
    m_map->SetReceiverParameters(m_context, &blurred);
    EXPECT_FLOAT_EQ(Row(global, 24).x, 1.0f / 32);
    EXPECT_FLOAT_EQ(Row(global, 24).w, 1.0f);
}

} // namespace
} // namespace qhgl
