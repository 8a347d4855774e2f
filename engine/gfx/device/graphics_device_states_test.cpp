// Translation of the packed state keys and creation of the state objects.
#include "testing/gfx/device_test.h"

#include <cfloat>
#include <vector>

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;

TEST(StateKeys, BlendWordWithoutPerTargetWordsGivesEightEqualTargets) {
    // Target 0: SRC_ALPHA, INV_SRC_ALPHA, ADD; alpha: SRC_COLOR (as SRC_ALPHA), DEST_COLOR (as DEST_ALPHA),
    // MAX.
    const u32 word =
        0x05u /*targets 0 and 2*/ | 4u << 8 | 5u << 12 | 0u << 16 | 2u << 19 | 6u << 23 | 4u << 27 | 1u << 31;
    const d::D3D11_BLEND_DESC desc = DescribeBlendState({0x87654321u, word, nullptr});
    EXPECT_TRUE(desc.AlphaToCoverageEnable);
    EXPECT_TRUE(desc.IndependentBlendEnable);
    for (u32 n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        const auto& t = desc.RenderTarget[n];
        EXPECT_EQ(t.BlendEnable, (n == 0 || n == 2) ? 1 : 0);
        EXPECT_EQ(t.RenderTargetWriteMask, (0x87654321u >> (4 * n)) & 15);
        EXPECT_EQ(t.SrcBlend, d::D3D11_BLEND_SRC_ALPHA);
        EXPECT_EQ(t.DestBlend, d::D3D11_BLEND_INV_SRC_ALPHA);
        EXPECT_EQ(t.BlendOp, d::D3D11_BLEND_OP_ADD);
        EXPECT_EQ(t.SrcBlendAlpha, d::D3D11_BLEND_SRC_ALPHA);
        EXPECT_EQ(t.DestBlendAlpha, d::D3D11_BLEND_DEST_ALPHA);
        EXPECT_EQ(t.BlendOpAlpha, d::D3D11_BLEND_OP_MAX);
    }
}

TEST(StateKeys, PerTargetWordsDescribeTargetsOneToSeven) {
    u32 targets[7] = {};
    // Target 1: operation SUBTRACT, alpha REV_SUBTRACT, ONE, INV_DEST_COLOR (alpha form), DEST_COLOR, ZERO.
    targets[0] = 1u | 2u << 4 | 1u << 8 | 7u << 12 | 6u << 16 | 0u << 20;
    const d::D3D11_BLEND_DESC desc = DescribeBlendState({0xFFFFFFFFu, 1u << 30 | 1u << 8, targets});
    EXPECT_EQ(desc.RenderTarget[0].SrcBlend, d::D3D11_BLEND_ONE);
    const auto& t = desc.RenderTarget[1];
    EXPECT_EQ(t.BlendOp, d::D3D11_BLEND_OP_SUBTRACT);
    EXPECT_EQ(t.BlendOpAlpha, d::D3D11_BLEND_OP_REV_SUBTRACT);
    EXPECT_EQ(t.SrcBlend, d::D3D11_BLEND_ONE);
    EXPECT_EQ(t.SrcBlendAlpha, d::D3D11_BLEND_INV_DEST_ALPHA);
    EXPECT_EQ(t.DestBlend, d::D3D11_BLEND_DEST_COLOR);
    EXPECT_EQ(t.DestBlendAlpha, d::D3D11_BLEND_ZERO);
    EXPECT_EQ(desc.RenderTarget[2].SrcBlend, d::D3D11_BLEND_ZERO); // a zero word
}

TEST(StateKeys, DepthStencilAndRasterizer) {
    const u32 a = 1u | 2u | 3u << 2 | 1u << 5 | 0x0Fu << 6 | 0xF0u << 14;
    const u16 front = u16(2 | 3 << 3 | 5 << 6 | 6 << 9), back = u16(1 | 0 << 3 | 4 << 6 | 7 << 9);
    const d::D3D11_DEPTH_STENCIL_DESC ds = DescribeDepthStencilState({a, front, back});
    EXPECT_TRUE(ds.DepthEnable);
    EXPECT_EQ(ds.DepthWriteMask, d::D3D11_DEPTH_WRITE_MASK_ALL);
    EXPECT_EQ(ds.DepthFunc, d::D3D11_COMPARISON_LESS_EQUAL);
    EXPECT_TRUE(ds.StencilEnable);
    EXPECT_EQ(ds.StencilReadMask, 0x0F);
    EXPECT_EQ(ds.StencilWriteMask, 0xF0);
    EXPECT_EQ(ds.FrontFace.StencilFailOp, d::D3D11_STENCIL_OP_REPLACE);
    EXPECT_EQ(ds.FrontFace.StencilDepthFailOp, d::D3D11_STENCIL_OP_INCR_SAT);
    EXPECT_EQ(ds.FrontFace.StencilPassOp, d::D3D11_STENCIL_OP_INVERT);
    EXPECT_EQ(ds.FrontFace.StencilFunc, d::D3D11_COMPARISON_GREATER_EQUAL);
    EXPECT_EQ(ds.BackFace.StencilFailOp, d::D3D11_STENCIL_OP_ZERO);
    EXPECT_EQ(ds.BackFace.StencilPassOp, d::D3D11_STENCIL_OP_DECR_SAT);
    EXPECT_EQ(ds.BackFace.StencilFunc, d::D3D11_COMPARISON_ALWAYS);

    // Depth-bias bits all ones are -1.
    const d::D3D11_RASTERIZER_DESC rs = DescribeRasterizerState({0xFFFFFFC0u | 1u | 3u << 1 | 1u << 3, 1.5f});
    EXPECT_EQ(rs.DepthBias, -1);
    EXPECT_EQ(rs.FillMode, d::D3D11_FILL_WIREFRAME);
    EXPECT_EQ(rs.CullMode, d::D3D11_CULL_FRONT);
    EXPECT_TRUE(rs.FrontCounterClockwise);
    EXPECT_TRUE(rs.DepthClipEnable);
    EXPECT_TRUE(rs.ScissorEnable);
    EXPECT_FALSE(rs.MultisampleEnable);
    EXPECT_EQ(rs.SlopeScaledDepthBias, 1.5f);
    EXPECT_EQ(DescribeRasterizerState({100u << 6 | 2u << 1, 0.0f}).DepthBias, 100);
}

TEST(StateKeys, SamplerFiltersAndLevelsOfDetail) {
    struct S_CASE {
        u32 mag, min, mip;
        bool comparison;
        u32 filter;
        float maxLod;
    };
    const S_CASE cases[] = {
        {0, 0, 0, false, 0x00, 0.0f},    {0, 0, 1, false, 0x00, FLT_MAX}, {0, 0, 2, false, 0x01, FLT_MAX},
        {0, 1, 1, false, 0x10, FLT_MAX}, {0, 1, 2, false, 0x11, FLT_MAX}, {1, 0, 0, false, 0x04, 0.0f},
        {1, 0, 2, false, 0x05, FLT_MAX}, {1, 1, 1, false, 0x14, FLT_MAX}, {1, 1, 2, false, 0x15, FLT_MAX},
        {2, 0, 0, false, 0x55, 0.0f},    {1, 2, 2, false, 0x55, FLT_MAX}, {1, 1, 3, false, 0x00, FLT_MAX},
        {3, 1, 2, false, 0x00, FLT_MAX}, {1, 1, 2, true, 0x95, FLT_MAX},  {2, 2, 1, true, 0xD5, FLT_MAX},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.mag) + " " + std::to_string(c.min) + " " + std::to_string(c.mip));
        const S_SAMPLER_STATE_KEY key{u16(c.mag << 10 | c.min << 12 | c.mip << 14), u16(c.comparison ? 8 : 0),
                                      0};
        const d::D3D11_SAMPLER_DESC s = DescribeSamplerState(key);
        EXPECT_EQ(u32(s.Filter), c.filter);
        EXPECT_EQ(s.MaxLOD, c.maxLod);
    }
    // Minimum level 3: with mip filter 2 levels 3 and below; with mip filter 0 only the top level.
    const d::D3D11_SAMPLER_DESC linear =
        DescribeSamplerState({u16(3 << 6 | 1 << 10 | 1 << 12 | 2 << 14), 0, 0});
    EXPECT_EQ(linear.MinLOD, 3.0f);
    EXPECT_EQ(linear.MaxLOD, FLT_MAX);
    const d::D3D11_SAMPLER_DESC top = DescribeSamplerState({u16(3 << 6 | 1 << 10 | 1 << 12), 0, 0});
    EXPECT_EQ(top.MinLOD, 0.0f);
    EXPECT_EQ(top.MaxLOD, 0.0f);
    // Addresses, anisotropy, comparison and bias.
    const d::D3D11_SAMPLER_DESC s =
        DescribeSamplerState({u16(0 | 1 << 2 | 3 << 4), u16(7 | 8 | 2 << 4), -0.5f});
    EXPECT_EQ(s.AddressU, d::D3D11_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(s.AddressV, d::D3D11_TEXTURE_ADDRESS_CLAMP);
    EXPECT_EQ(s.AddressW, d::D3D11_TEXTURE_ADDRESS_BORDER);
    EXPECT_EQ(s.MaxAnisotropy, 16u);
    EXPECT_EQ(s.ComparisonFunc, d::D3D11_COMPARISON_EQUAL);
    EXPECT_EQ(s.MipLODBias, -0.5f);
    EXPECT_EQ(s.BorderColor[3], 0.0f);
}

TEST_F(DeviceTest, StateObjectsAreCreatedFromTheirKeysAndRefusalsReported) {
    ASSERT_TRUE(Start());
    const S_RASTERIZER_STATE_KEY raster{2u << 1, 0.0f};
    d::ID3D11RasterizerState* r = m_device->CreateRasterizerState(raster);
    ASSERT_NE(r, nullptr);
    d::D3D11_RASTERIZER_DESC rd{};
    r->GetDesc(&rd);
    EXPECT_EQ(rd, DescribeRasterizerState(raster));
    r->Release();
    const S_SAMPLER_STATE_KEY sampler{u16(1 << 10 | 1 << 12 | 2 << 14), 0, 0.25f};
    d::ID3D11SamplerState* s = m_device->CreateSamplerState(sampler);
    ASSERT_NE(s, nullptr);
    d::D3D11_SAMPLER_DESC sd{};
    s->GetDesc(&sd);
    EXPECT_EQ(sd, DescribeSamplerState(sampler));
    s->Release();
    d::ID3D11BlendState* b = m_device->CreateBlendState({0xFFFFFFFFu, 1u << 8, nullptr});
    ASSERT_NE(b, nullptr);
    b->Release();
    d::ID3D11DepthStencilState* ds = m_device->CreateDepthStencilState({1u | 2u | 1u << 2, 7u << 9, 7u << 9});
    ASSERT_NE(ds, nullptr);
    ds->Release();
    EXPECT_TRUE(m_errors.Results().empty());
    // Cull code 0 and blend factor 11 have no Direct3D value: refused and reported.
    EXPECT_EQ(m_device->CreateRasterizerState({0u, 0.0f}), nullptr);
    EXPECT_EQ(m_device->CreateBlendState({0xFu, 1u | 11u << 8, nullptr}), nullptr);
    const auto results = m_errors.Results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], d::E_INVALIDARG);
    d::CTestFace::Get().ClearValidation();
}

TEST_F(DeviceTest, TargetBlendAndWriteMaskRecordOnlyChanges) {
    ASSERT_TRUE(Start());
    m_device->SetRenderTargetWriteMask(2, 0, 0);
    const auto record = [&](auto&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    };
    EXPECT_EQ(record([&] {
                  m_device->SetRenderTargetWriteMask(2, 1, 1);
                  m_device->SetRenderTargetWriteMask(2, 5, 0x101); // the same bytes recorded: nothing
              }),
              std::vector<u32>{0x17020007u});
    EXPECT_EQ(m_device->m_colorWriteRGB[2], 7);
    EXPECT_EQ(m_device->m_colorWriteAlpha[2], 1);
    EXPECT_EQ(record([&] { m_device->SetRenderTargetWriteMask(2, 1, 0); }), std::vector<u32>{0x07020007u});

    m_device->SetRenderTargetEnable(3, 1);
    EXPECT_EQ(record([&] {
                  m_device->SetRenderTargetEnable(3, 1);
                  m_device->SetRenderTargetEnable(3, 0);
                  m_device->SetRenderTargetEnable(3, 0);
              }),
              std::vector<u32>{MakeToken(dl::SetBlendEnable, 3)});
    // A direct record that brought the recorded state to the request leaves nothing to record.
    m_device->m_blendEnable[0] = 0;
    EXPECT_TRUE(record([&] { m_device->SetRenderTargetEnable(0, 0); }).empty());
    EXPECT_TRUE(record([&] {
                    m_device->SetRenderTargetEnable(8, 1);
                    m_device->SetRenderTargetWriteMask(9, 1, 1);
                }).empty());
}

} // namespace
} // namespace qhgl::test
