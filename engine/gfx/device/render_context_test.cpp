// Render-context state cache: compare-first setters, packed keys, lazily applied states at the draw.
#include "testing/gfx/device_test.h"

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"

#include <cfloat>
#include <cstring>
#include <functional>

namespace qhgl::test {
namespace {

using plat::d3d11::CTestFace;
namespace d = plat::d3d11;

u32 Bits(float f) {
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

class RenderContextTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        S_DISPLAY_LIST_PARAMS params = m_device->Description().settings.displayListParams;
        params.timestampQueriesPerSlot = 0;
        m_context = m_device->CreateReplayContext(m_device->Description().contextParams, params, true);
        ASSERT_NE(m_context, nullptr);
        m_id = d::ObjectId(m_context->m_d3dContext);
        CTestFace::Get().ClearLog();
    }
    void TearDown() override {
        if (m_context)
            ReleaseEngineObjectRef(m_context);
        DeviceTest::TearDown();
    }
    std::vector<std::string> CallNames() {
        std::vector<std::string> names;
        for (const auto& c : CTestFace::Get().CallsOf(m_id))
            names.push_back(c.call);
        return names;
    }
    CRenderContext* m_context = nullptr;
    uint32_t m_id = 0;
};

// Every setter given the value it already holds changes nothing: no call, no dirty bit, no key change.
TEST_F(RenderContextTest, UnchangedValuesAreNoOps) {
    m_context->PrepareDraw(3); // settle the initial dirty bits
    CTestFace::Get().ClearLog();
    const u32 dirty = m_context->m_dirtyStates;
    const u32 raster[2] = {m_context->m_rasterizerKey[0], m_context->m_rasterizerKey[1]};
    const u32 blend = m_context->m_blendKey.modeWord;
    const u32 depth = m_context->m_depthStencilKey.word;
    const float plane[4] = {0, 0, 0, 0};
    const std::vector<std::function<void(CRenderContext*)>> setters = {
        [](CRenderContext* c) { c->SetCullMode(2); },
        [](CRenderContext* c) { c->SetFillMode(3); },
        [](CRenderContext* c) { c->SetFillMode(1); }, // point fill is ignored
        [](CRenderContext* c) { c->SetScissorEnable(false); },
        [](CRenderContext* c) { c->SetMultisampleEnable(false); },
        [](CRenderContext* c) { c->SetAntialiasedLineEnable(false); },
        [](CRenderContext* c) { c->SetDepthBiasEnable(false); },
        [](CRenderContext* c) { c->SetBlendMode(0, 0x1100); },
        [](CRenderContext* c) { c->SetBlendMode(5, 0x1100); },
        [](CRenderContext* c) { c->SetBlendModeAllTargets(0x1100); },
        [](CRenderContext* c) { c->SetBlendEnable(2, false); },
        [](CRenderContext* c) { c->SetColorWriteMask(1, true, true, true, true); },
        [](CRenderContext* c) { c->SetAlphaToCoverageEnable(false); },
        [](CRenderContext* c) { c->SetDepthTestEnable(true); },
        [](CRenderContext* c) { c->SetDepthWriteEnable(true); },
        [](CRenderContext* c) { c->SetDepthFunc(1); },
        [](CRenderContext* c) { c->SetStencilEnable(false); },
        [](CRenderContext* c) { c->SetStencilFunc(7, 0, 0xFF); },
        [](CRenderContext* c) { c->SetStencilOps(0, 0, 0); },
        [](CRenderContext* c) { c->SetStencilWriteMask(0xFF); },
        [](CRenderContext* c) { c->SetAlphaTestEnable(false); },
        [](CRenderContext* c) { c->SetAlphaTestFunc(7, 0); },
        [](CRenderContext* c) { c->SetClipPlaneMask(0); },
        [plane](CRenderContext* c) { c->SetClipPlane(3, plane); },
        [](CRenderContext* c) { c->SetPointSize(1.0f); },
        [](CRenderContext* c) { c->SetPointSpriteEnable(0); },
    };
    for (size_t i = 0; i < setters.size(); ++i) {
        setters[i](m_context);
        EXPECT_EQ(m_context->m_dirtyStates, dirty) << "setter " << i;
    }
    EXPECT_EQ(m_context->m_rasterizerKey[0], raster[0]);
    EXPECT_EQ(m_context->m_rasterizerKey[1], raster[1]);
    EXPECT_EQ(m_context->m_blendKey.modeWord, blend);
    EXPECT_EQ(m_context->m_depthStencilKey.word, depth);
    EXPECT_TRUE(CallNames().empty());
}

TEST_F(RenderContextTest, DefaultKeys) {
    EXPECT_EQ(m_context->m_rasterizerKey[0], 4u);
    EXPECT_EQ(m_context->m_blendKey.writeMasks, 0xFFFFFFFFu);
    EXPECT_EQ(m_context->m_blendKey.modeWord, 0x00080100u);
    EXPECT_EQ(m_context->m_depthStencilKey.word, 0x003FFFC7u);
    EXPECT_EQ(m_context->m_depthStencilKey.front, 0x0E00);
    EXPECT_EQ(m_context->m_currentTopology, s32(kTopologyNone));
    EXPECT_EQ(Bits(m_context->m_alphaTestReference), 0xFF7FFFFFu);
}

// States are only collected by the setters and reach the device at the draw, as state objects whose
// descriptions follow the keys.
TEST_F(RenderContextTest, StatesApplyLazilyAtTheDraw) {
    m_context->SetCullMode(1);
    m_context->SetFillMode(2);
    m_context->SetDepthFunc(3);
    m_context->SetStencilEnable(true);
    m_context->SetStencilOps(1, 2, 3);
    m_context->SetBlendEnable(0, true);
    m_context->SetBlendMode(0, 0x00051404u); // src alpha / inv src alpha, op max
    EXPECT_TRUE(CallNames().empty());
    ASSERT_TRUE(m_context->PrepareDraw(3));
    const std::vector<std::string> expected = {"IASetPrimitiveTopology", "RSSetState", "OMSetBlendState",
                                               "OMSetDepthStencilState"};
    EXPECT_EQ(CallNames(), expected);
    const auto calls = CTestFace::Get().CallsOf(m_id);
    EXPECT_EQ(calls[0].args[0], uint64_t(d::D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST));
    EXPECT_EQ(calls[2].args[2], 0xFFFFFFFFu);
    // The cached state objects carry the translated descriptions.
    S_STATE_ENTRY entry{};
    ASSERT_EQ(m_context->m_rasterizerCache.Collect(&entry, 1), 1u);
    d::D3D11_RASTERIZER_DESC rd;
    static_cast<d::ID3D11RasterizerState*>(entry.state)->GetDesc(&rd);
    EXPECT_EQ(rd.CullMode, d::D3D11_CULL_NONE);
    EXPECT_EQ(rd.FillMode, d::D3D11_FILL_WIREFRAME);
    d::D3D11_DEPTH_STENCIL_DESC dd;
    ASSERT_EQ(m_context->m_depthStencilCache.Collect(&entry, 1), 1u);
    static_cast<d::ID3D11DepthStencilState*>(entry.state)->GetDesc(&dd);
    EXPECT_EQ(dd.DepthFunc, d::D3D11_COMPARISON_LESS_EQUAL);
    EXPECT_EQ(dd.StencilEnable, 1);
    EXPECT_EQ(dd.FrontFace.StencilFailOp, d::D3D11_STENCIL_OP_ZERO);
    EXPECT_EQ(dd.BackFace.StencilPassOp, d::D3D11_STENCIL_OP_INCR_SAT);
    d::D3D11_BLEND_DESC bd;
    S_BLEND_STATE_ENTRY blend{};
    ASSERT_EQ(m_context->m_blendCache.Collect(&blend, 1), 1u);
    static_cast<d::ID3D11BlendState*>(blend.state)->GetDesc(&bd);
    EXPECT_EQ(bd.RenderTarget[0].BlendEnable, 1);
    EXPECT_EQ(bd.RenderTarget[0].SrcBlend, d::D3D11_BLEND_SRC_ALPHA);
    EXPECT_EQ(bd.RenderTarget[0].DestBlend, d::D3D11_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(bd.RenderTarget[0].BlendOp, d::D3D11_BLEND_OP_MAX);
    // A second draw with nothing changed binds nothing again.
    CTestFace::Get().ClearLog();
    ASSERT_TRUE(m_context->PrepareDraw(3));
    EXPECT_TRUE(CallNames().empty());
    // Back to an earlier value: the state comes from the cache, not a new creation.
    const u32 cached = m_context->m_rasterizerCache.EntryCount();
    m_context->SetCullMode(2);
    m_context->SetCullMode(1);
    ASSERT_TRUE(m_context->PrepareDraw(3));
    EXPECT_EQ(m_context->m_rasterizerCache.EntryCount(), cached);
}

TEST_F(RenderContextTest, KindsWithoutTopologyAreSkipped) {
    for (s32 kind : {5, 6, 7, 9, -1}) {
        EXPECT_FALSE(m_context->PrepareDraw(kind)) << kind;
        m_context->Draw(kind, 0, 4);
    }
    EXPECT_TRUE(CallNames().empty());
    EXPECT_EQ(m_context->m_drawCount3D, 0u);
}

TEST_F(RenderContextTest, BlendTargetsDifferFlag) {
    const u32 m = 0x00540504u;
    for (u32 t = 0; t < 8; ++t)
        if (t != 3)
            m_context->SetBlendMode(t, m);
    EXPECT_NE(m_context->m_blendKey.modeWord & (1u << 30), 0u); // target 3 still differs
    m_context->SetBlendMode(3, m);
    EXPECT_EQ(m_context->m_blendKey.modeWord & (1u << 30), 0u);
    m_context->SetBlendMode(3, 0x1100);
    EXPECT_NE(m_context->m_blendKey.modeWord & (1u << 30), 0u);
    EXPECT_NE(m_context->m_blendMode[0] & 0x80000000u, 0u);
    m_context->SetBlendMode(3, m);
    EXPECT_EQ(m_context->m_blendKey.modeWord & (1u << 30), 0u);
    EXPECT_EQ(m_context->m_blendTargetModes[2], m);
}

TEST_F(RenderContextTest, DepthBiasFollowsTheDepthTargetFormat) {
    CRenderTarget* depth16 = m_device->CreateRenderTargetTexture(64, 64, 20, 0, 0, true, false);
    ASSERT_NE(depth16, nullptr);
    m_context->SetDepthBiasEnable(true);
    m_context->SetDepthBias(2.0f, 0.5f);
    EXPECT_EQ(m_context->m_rasterizerKey[0] >> 6, 0u); // no depth target yet
    EXPECT_EQ(m_context->m_rasterizerKey[1], 0u);
    CRenderTarget* colour = m_device->CreateRenderTargetTexture(64, 64, 0, 0, 0, false, false);
    ASSERT_NE(colour, nullptr);
    ASSERT_TRUE(m_context->PushRenderTargetSet(&colour, depth16, 1));
    m_context->RefreshDepthBias();
    EXPECT_EQ(m_context->m_rasterizerKey[0] >> 6, 32767u);
    EXPECT_EQ(m_context->m_rasterizerKey[1], Bits(2.0f));
    m_context->SetDepthBias(2.0f, -0.5f);
    EXPECT_EQ(s32(m_context->m_rasterizerKey[0]) >> 6, -32767);
    m_context->PopRenderTargets(0);
    depth16->Release();
    colour->Release();
}

TEST_F(RenderContextTest, AlphaTestReference) {
    struct {
        bool on;
        s32 func, ref;
        u32 bits;
    } cases[] = {
        {false, 4, 128, 0xFF7FFFFFu}, {true, 0, 0, 0x7F7FFFFFu},  {true, 2, 255, Bits(1.0f)},
        {true, 2, 200, 0xFF7FFFFFu},  {true, 5, 0, 0x39CD9A68u},  {true, 5, 3, 0xFF7FFFFFu},
        {true, 1, 10, 0xFF7FFFFFu},   {true, 7, 10, 0xFF7FFFFFu},
    };
    float oneOver255;
    const u32 k = 0x3B808081u;
    std::memcpy(&oneOver255, &k, 4);
    for (const auto& c : cases) {
        m_context->SetAlphaTestEnable(c.on);
        m_context->SetAlphaTestFunc(c.func, c.ref);
        EXPECT_EQ(Bits(m_context->m_alphaTestReference), c.bits) << c.func << " " << c.ref;
    }
    m_context->SetAlphaTestEnable(true);
    m_context->SetAlphaTestFunc(4, 128);
    EXPECT_EQ(m_context->m_alphaTestReference, (128.0f + 0.1f) * oneOver255);
}

TEST_F(RenderContextTest, ClipPlaneMaskSelectsPlanes) {
    const float a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
    m_context->SetClipPlane(0, a);
    m_context->SetClipPlane(1, b);
    m_context->SetClipPlaneMask(0x10);
    EXPECT_EQ(m_context->m_effectiveClipPlanes[0][0], 0.0f);
    EXPECT_EQ(m_context->m_effectiveClipPlanes[1][2], 7.0f);
    m_context->SetClipPlaneMask(0x11);
    EXPECT_EQ(m_context->m_effectiveClipPlanes[0][3], 4.0f);
}

TEST_F(RenderContextTest, ConstantRowsUseOneRegisterPerNarrowRow) {
    ASSERT_TRUE(m_context->ResizeConstantBufferShadow(E_STAGE_VERTEX, 1, 0, 256));
    const u32 rows[4] = {1, 2, 3, 4}; // two rows of 8 bytes
    m_context->SetConstantRows(E_STAGE_VERTEX, 1u << 28 | 32u, 8, 1, 2, rows);
    const u32* shadow = reinterpret_cast<const u32*>(m_context->m_constantShadows[E_STAGE_VERTEX][1]);
    EXPECT_EQ(shadow[(32 + 16) / 4], 1u);
    EXPECT_EQ(shadow[(32 + 16) / 4 + 1], 2u);
    EXPECT_EQ(shadow[(32 + 32) / 4], 3u);
    EXPECT_EQ(shadow[(32 + 32) / 4 + 1], 4u);
    EXPECT_EQ(m_context->m_constantDirtyMask[E_STAGE_VERTEX], 1u << 1);
    // Writes that would pass the end of the shadow are cut, never out of bounds.
    const u32 big[64] = {};
    m_context->SetConstants(E_STAGE_VERTEX, 1u << 28 | 240u, big, 64);
    m_context->SetConstants(E_STAGE_VERTEX, 1u << 28 | 4000u, big, 4);
    m_context->SetConstants(E_STAGE_VERTEX, 13u << 28, big, 4); // no shadow for slot 13
}

TEST_F(RenderContextTest, SamplerUpdatesRebindOnlyChangedSlots) {
    d::ID3D11ShaderResourceView* view =
        m_device->m_offscreenColorTexture ? m_device->m_offscreenColorTexture->m_shaderView : nullptr;
    CRenderTarget* target = m_device->CreateRenderTargetTexture(16, 16, 0, 0, 0, false, true);
    ASSERT_NE(target, nullptr);
    view = target->m_shaderView;
    m_context->SetTextureAndSampler(E_STAGE_PIXEL, 0, 0x1555, view);
    m_context->SetTextureAndSampler(E_STAGE_PIXEL, 3, 0x0555, view);
    CTestFace::Get().ClearLog();
    m_context->SetTextureAndSampler(E_STAGE_PIXEL, 3, 0x0555, view); // unchanged
    EXPECT_TRUE(CallNames().empty());
    m_context->SetSamplerAddressModes(E_STAGE_PIXEL, 0, 0, 0);
    const auto calls = CTestFace::Get().CallsOf(m_id);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].call, "SetSamplers");
    EXPECT_EQ(calls[0].args[1], 0u);
    EXPECT_EQ(calls[1].args[1], 3u);
    EXPECT_EQ(m_context->m_samplerKeys[E_STAGE_PIXEL][0], 0x1540u);
    target->Release();
}

} // namespace
} // namespace qhgl::test
