// Render-target textures, target views, stand-alone targets and adopting a host's bound targets.
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "testing/gfx/device_test.h"

#include <initializer_list>

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;
using d::CTestFace;

class RenderTargetCreationTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        CTestFace::Get().ClearLog();
    }
    static d::ID3D11Resource* ResourceOf(d::ID3D11View* view) {
        d::ID3D11Resource* r = nullptr;
        view->GetResource(&r);
        if (r)
            r->Release(); // only compared
        return r;
    }
    s64 Dynamic() const { return m_device->m_memory.dynamicTexture.load(); }
};

TEST_F(RenderTargetCreationTest, DepthTargetWithTheDefaultHookReadsAShaderCopy) {
    const s64 before = Dynamic();
    CTexture* depth = m_device->CreateRenderTarget(32, 16, 2, 5, 0, 0);
    ASSERT_NE(depth, nullptr);
    ASSERT_EQ(depth->m_renderTargetCount, 2u);
    const CRenderTarget& top = depth->m_renderTargets[0];
    ASSERT_NE(top.m_copyTexture, nullptr);
    ASSERT_NE(top.m_depthView, nullptr);
    EXPECT_EQ(top.m_targetView, nullptr);
    EXPECT_EQ(ResourceOf(top.m_depthView), static_cast<d::ID3D11Resource*>(top.m_texture));
    EXPECT_EQ(ResourceOf(depth->m_record.linearView), static_cast<d::ID3D11Resource*>(top.m_copyTexture));
    ASSERT_NE(top.m_stencilView, nullptr);
    d::D3D11_SHADER_RESOURCE_VIEW_DESC sd{};
    depth->m_renderTargets[1].m_stencilView->GetDesc(&sd);
    EXPECT_EQ(sd.Format, d::DXGI_FORMAT_X24_TYPELESS_G8_UINT);
    EXPECT_EQ(sd.Texture2D.MostDetailedMip, 1u);
    EXPECT_EQ(depth->m_renderTargets[1].m_width, 16);
    EXPECT_EQ(depth->m_renderTargets[1].m_height, 8);
    // Depth targets count twice their texel bytes.
    EXPECT_EQ(depth->GetMemorySize(), 2u * 4 * (32 * 16 + 16 * 8));
    EXPECT_EQ(Dynamic(), before + s64(depth->GetMemorySize()));
    depth->Release();
    EXPECT_EQ(Dynamic(), before);
}

s32 NoInitialData(u8* flag, const S_TARGET_DESC*, void* calls) {
    *flag = 0;
    ++*static_cast<int*>(calls);
    return 0;
}

TEST_F(RenderTargetCreationTest, RendererCreationsOverTheDeviceForms) {
    int calls = 0;
    CTexture* target = m_device->CreateTexture2DEx(16, 8, 2, 0, 0, 0, false, 4, true, &NoInitialData, &calls);
    ASSERT_NE(target, nullptr);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(target->m_renderTargetCount, 2u + 4u * 2u); // whole levels, then slice s level l
    // A texture described like the target: the same resource with views of its own.
    CTexture* described = m_device->CreateTextureFromDescription(target);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->m_record.resource, target->m_record.resource);
    EXPECT_NE(described->m_record.linearView, nullptr);
    EXPECT_EQ(described->m_record.width, 16);
    EXPECT_EQ(described->m_record.depth, 4);
    EXPECT_EQ(described->m_record.MipCount(), 2u);
    EXPECT_EQ(m_device->CreateTextureFromDescription(nullptr), nullptr);
    CTexture* array = m_device->CreateTexture2DArray(4, 4, 3, 1, 0, 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->m_record.depth, 3);
    CCubeTexture* cubes = m_device->CreateCubeArrayTexture(4, 2, 1, 0, 0);
    ASSERT_NE(cubes, nullptr);
    for (CResource* texture : std::initializer_list<CResource*>{described, target, array, cubes}) {
        texture->Release();
    }
}

TEST_F(RenderTargetCreationTest, RecordsOfArraysAndCubes) {
    // A 2D array of 4 slices and 2 mips with per-slice targets: 2 + 8 records.
    CTexture* array = m_device->CreateRenderTargetArray(8, 8, 4, 2, 0, 0, 0, true);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->m_renderTargetCount, 10u);
    EXPECT_EQ(array->m_renderTargets[0].m_arraySize, 4);
    const CRenderTarget& slice = array->m_renderTargets[2 + 2 * 2 + 1]; // slice 2, mip 1
    EXPECT_EQ(slice.m_firstSlice, 2);
    EXPECT_EQ(slice.m_arraySize, 1);
    EXPECT_EQ(slice.m_width, 4);
    d::D3D11_RENDER_TARGET_VIEW_DESC rd{};
    slice.m_targetView->GetDesc(&rd);
    EXPECT_EQ(rd.ViewDimension, d::D3D11_RTV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(rd.Texture2DArray.FirstArraySlice, 2u);
    EXPECT_EQ(rd.Texture2DArray.MipSlice, 1u);

    // One cube of 3 mips: 18 face records and 3 all-face records.
    CCubeTexture* cube = m_device->CreateCubeRenderTarget(16, 3, 0, 0, 0);
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->m_renderTargetCount, 21u);
    for (u32 i = 18; i < 21; ++i)
        EXPECT_EQ(cube->m_renderTargets[i].m_arraySize, 6);
    cube->m_renderTargets[18 + 2].m_targetView->GetDesc(&rd);
    EXPECT_EQ(rd.Texture2DArray.MipSlice, 2u);
    EXPECT_EQ(rd.Texture2DArray.ArraySize, 6u);
    EXPECT_EQ(cube->m_renderTargets[5].m_width, 4); // face 1, mip 2
    EXPECT_EQ(cube->GetMemorySize(), (u64(16 * 16 + 8 * 8 + 4 * 4) * 6 * 32) >> 3);

    // A single-mip target keeps its shader view as the target's cached view.
    CTexture* single = m_device->CreateRenderTarget(8, 8, 1, 0, 0, 1);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->m_renderTargets[0].m_shaderView, single->m_record.srgbView);
    EXPECT_EQ(single->m_renderTargets[0].m_shaderViewSrgb, 1);

    // Clones re-create the records over the same views, uncounted.
    const s64 counted = Dynamic();
    CTexture* clone = m_device->CloneTexture2D(array);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->m_renderTargetCount, 10u);
    EXPECT_EQ(clone->m_renderTargets[7].m_targetView, array->m_renderTargets[7].m_targetView);
    array->m_renderTargets[3].GetRect()[1][2] = 5;
    CCubeTexture* cubeClone = m_device->CloneCubeTexture(cube);
    ASSERT_NE(cubeClone, nullptr);
    EXPECT_EQ(cubeClone->m_renderTargetCount, 21u);
    EXPECT_EQ(Dynamic(), counted);
    for (CResource* r : std::initializer_list<CResource*>{array, clone, cube, cubeClone, single})
        r->Release();
}

TEST_F(RenderTargetCreationTest, MultisampledTargetsHaveOnlyMipZeroViews) {
    ASSERT_NE(m_device->m_multisampleQuality[1], 0xFFFFFFFFu);
    d::ID3D11Texture2D* texture = m_device->CreateMultisampleTargetResource(16, 16, 0, 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(m_device->CreateTargetView2D(texture, d::DXGI_FORMAT_R8G8B8A8_UNORM, 0, 1, 0, 1), nullptr);
    d::ID3D11View* view = m_device->CreateTargetView2D(texture, d::DXGI_FORMAT_R8G8B8A8_UNORM, 0, 0, 0, 1);
    ASSERT_NE(view, nullptr);
    d::D3D11_RENDER_TARGET_VIEW_DESC rd{};
    static_cast<d::ID3D11RenderTargetView*>(view)->GetDesc(&rd);
    EXPECT_EQ(rd.ViewDimension, d::D3D11_RTV_DIMENSION_TEXTURE2DMS);
    view->Release();
    texture->Release();
    const s64 before = Dynamic();
    CRenderTarget* target = m_device->CreateMultisampleRenderTarget(16, 16, 0, 1, 0);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->SampleCount(), 2u);
    EXPECT_EQ(Dynamic(), before + 16 * 16 * 4 * 2);
    target->Release();
    EXPECT_EQ(Dynamic(), before);
}

TEST_F(RenderTargetCreationTest, EachFailingStepLeavesNothingBehind) {
    struct S_CASE {
        const char* call;
        u32 n;
    };
    const S_CASE cases[] = {{"CreateTexture2D", 1},          {"CreateTexture2D", 2},
                            {"CreateShaderResourceView", 1}, {"CreateShaderResourceView", 3},
                            {"CreateDepthStencilView", 2},   {"CreateUnorderedAccessView", 2}};
    const int64_t live = CTestFace::Get().LiveObjects();
    const s64 before = Dynamic();
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.n));
        CTestFace::Get().FailNext(c.call, c.n, d::E_OUTOFMEMORY);
        const size_t reports = m_errors.Results().size();
        EXPECT_EQ(m_device->CreateUnorderedRenderTarget(16, 16, 3, 5, 0, 0), nullptr);
        ASSERT_EQ(m_errors.Results().size(), reports + 1);
        EXPECT_EQ(CTestFace::Get().LiveObjects(), live);
        EXPECT_EQ(Dynamic(), before);
    }
    CTestFace::Get().ClearValidation();
}

TEST_F(DeviceTest, AdoptsTheHostsBoundTargets) {
    d::ID3D11Device* host = nullptr;
    d::ID3D11DeviceContext* context = nullptr;
    ASSERT_EQ(d::D3D11CreateDevice(nullptr, d::D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                   d::D3D11_SDK_VERSION, &host, nullptr, &context),
              d::S_OK);
    S_DEVICE_DESC desc = Description();
    desc.externalDevice = host;
    desc.externalContext = context;
    ASSERT_TRUE(Start(desc, S_DEVICE_CREATE_PARAMS{}));
    ASSERT_EQ(m_device->m_swapChain, nullptr);
    EXPECT_FALSE(m_device->AdoptBoundTargets()); // nothing bound
    d::D3D11_TEXTURE2D_DESC td{};
    td.Width = 40;
    td.Height = 20;
    td.Format = d::DXGI_FORMAT_B8G8R8A8_TYPELESS;
    td.BindFlags = d::D3D11_BIND_RENDER_TARGET;
    d::ID3D11Texture2D* texture = nullptr;
    ASSERT_EQ(host->CreateTexture2D(&td, nullptr, &texture), d::S_OK);
    d::D3D11_RENDER_TARGET_VIEW_DESC rd{};
    rd.Format = d::DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
    rd.ViewDimension = d::D3D11_RTV_DIMENSION_TEXTURE2D;
    d::ID3D11RenderTargetView* view = nullptr;
    ASSERT_EQ(host->CreateRenderTargetView(texture, &rd, &view), d::S_OK);
    context->OMSetRenderTargets(1, &view, nullptr);
    ASSERT_TRUE(m_device->AdoptBoundTargets());
    CRenderTarget* main = m_device->m_mainColorTarget;
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_format, 1);
    EXPECT_EQ(main->m_srgb, 1);
    EXPECT_EQ(main->m_width, 40);
    EXPECT_EQ(main->m_targetView, view);
    EXPECT_TRUE(m_device->AdoptBoundTargets()); // the same view: kept
    EXPECT_EQ(m_device->m_mainColorTarget, main);
    d::ID3D11RenderTargetView* none = nullptr;
    context->OMSetRenderTargets(1, &none, nullptr);
    view->Release();
    texture->Release();
    m_device->ReleaseDeviceObjects();
    ReleaseEngineObjectRef(m_device);
    m_device = nullptr;
    context->Release();
    host->Release();
}

} // namespace
} // namespace qhgl::test
