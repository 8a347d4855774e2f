// Device start-up, reset and shut-down on the recording device, with faults injected at each step.
#include "engine/gfx/device/device_test_support.h"

#include "engine/gfx/device/gpu_objects.h"

namespace qhgl::test {
namespace {

using plat::d3d11::CTestFace;
namespace d = plat::d3d11;

TEST_F(DeviceTest, StartsWithMainTargetsBuiltinsAndDispatcher) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(GetGraphicsDevice(), m_device);
    ASSERT_NE(m_device->m_swapChain, nullptr);
    EXPECT_EQ(m_device->m_mainColorTarget, m_device->m_backBufferTarget);
    EXPECT_EQ(m_device->m_offscreenColorTexture, nullptr);
    ASSERT_NE(m_device->m_mainDepthTarget, nullptr);
    EXPECT_EQ(m_device->m_mainDepthTarget->m_width, 640u);
    EXPECT_EQ(m_device->m_depthTexture, nullptr);
    ASSERT_NE(m_device->m_builtin2DVertexShader, nullptr);
    EXPECT_NE(m_device->m_viewportConstant, 0u);
    EXPECT_NE(m_device->m_colorScaleConstant, 0u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m_device->m_builtin2DPixelShaders[i] == nullptr, i == 5) << i;
    EXPECT_EQ(d::ShaderIdentity(m_device->m_builtin2DPixelShaders[9]->GetShader()), "builtin2d.ps9");
    EXPECT_NE(m_device->m_builtin2DPixelShaders[0]->m_alphaTestLocation, 0u);
    ASSERT_NE(m_device->m_builtin2DVertexDeclaration, nullptr);
    EXPECT_EQ(m_device->m_builtin2DVertexDeclaration->m_elementCount, 3);
    EXPECT_NE(m_device->ReplayContext(), nullptr);
    EXPECT_EQ(d::ObjectName(m_device->m_frameQueries[3 * 2 + 2]), "Query[2].Disjoint");
    EXPECT_EQ(m_device->m_refreshRate, 60.0f);
    // The swap chain was made as described: buffer usage 0x30, DISCARD, sRGB back buffer, no Alt+Enter.
    const auto created = CTestFace::Get().CallsNamed("CreateSwapChain");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].args[3], uint64_t(d::DXGI_FORMAT_B8G8R8A8_UNORM_SRGB));
    EXPECT_EQ(created[0].args[5], 0x30u);
    EXPECT_EQ(CTestFace::Get().CallsNamed("MakeWindowAssociation")[0].args[1], uint64_t(d::DXGI_MWA_NO_ALT_ENTER));
    EXPECT_TRUE(m_errors.Results().empty());
    EXPECT_TRUE(CTestFace::Get().Validation().empty());
}

TEST_F(DeviceTest, OffscreenTargetWhenSizesDifferOrForced) {
    S_DEVICE_DESC desc = Description();
    desc.settings.backBufferWidth = 800;
    desc.settings.backBufferHeight = 600;
    S_DEVICE_CREATE_PARAMS params;
    params.bufferCount = 0; // one buffer is created
    params.depthFormat = kNoDepthFormat;
    ASSERT_TRUE(Start(desc, params));
    ASSERT_NE(m_device->m_offscreenColorTexture, nullptr);
    EXPECT_EQ(m_device->m_mainColorTarget, m_device->m_offscreenColorTexture);
    EXPECT_EQ(m_device->m_mainColorTarget->m_width, 640u);
    EXPECT_EQ(m_device->m_backBufferTarget->m_width, 800u);
    EXPECT_EQ(m_device->m_mainDepthTarget, nullptr);
    EXPECT_EQ(m_device->m_depthTexture, nullptr);
    EXPECT_EQ(CTestFace::Get().CallsNamed("CreateSwapChain")[0].args[4], 1u);
    EXPECT_EQ(m_device->CommittedParams().bufferCount, 1);

    S_DEVICE_SETTINGS forced = desc.settings;
    forced.backBufferWidth = forced.backBufferHeight = 0;
    forced.forceOffscreenTarget = 1;
    ASSERT_TRUE(m_device->CreateOrReset(params, &forced));
    EXPECT_NE(m_device->m_offscreenColorTexture, nullptr);
}

TEST_F(DeviceTest, ResetChangingOnlyWindowedResizesOnceAndSwitchesOnce) {
    ASSERT_TRUE(Start());
    CTestFace::Get().ClearLog();
    S_DEVICE_SETTINGS settings = m_device->Description().settings;
    settings.windowed = 0;
    settings.modeFlags = 1; // the mode equals the committed one: no ResizeTarget
    ASSERT_TRUE(m_device->CreateOrReset(m_device->CommittedParams(), &settings));
    EXPECT_EQ(CTestFace::Get().CallsNamed("ResizeBuffers").size(), 1u);
    EXPECT_EQ(CTestFace::Get().CallsNamed("SetFullscreenState").size(), 1u);
    EXPECT_EQ(CTestFace::Get().CallsNamed("ResizeTarget").size(), 0u);
    EXPECT_TRUE(CTestFace::Get().Validation().empty()) << CTestFace::Get().Validation()[0];
    EXPECT_EQ(m_device->Description().settings.windowed, 0);
}

TEST_F(DeviceTest, ReadableDepthBecomesDepthTexture) {
    S_DEVICE_CREATE_PARAMS params;
    params.depthReadable = 1;
    ASSERT_TRUE(Start(Description(), params));
    ASSERT_NE(m_device->m_depthTexture, nullptr);
    EXPECT_EQ(m_device->m_depthTexture, m_device->m_mainDepthTarget);
    EXPECT_NE(m_device->m_depthTexture->m_shaderView, nullptr);
}

TEST_F(DeviceTest, ImmediateReplayNeedsMultithreadProtection) {
    S_DEVICE_DESC desc = Description();
    desc.settings.displayListParams.replayOnImmediateContext = 1;
    EXPECT_FALSE(Start(desc, S_DEVICE_CREATE_PARAMS{}));
    EXPECT_EQ(m_device->m_d3dDevice, nullptr); // nothing was created
}

TEST_F(DeviceTest, SecondCreationSharesTheDevice) {
    ASSERT_TRUE(Start());
    CGraphicsDevice* again = CreateGraphicsDevice(nullptr, nullptr);
    EXPECT_EQ(again, m_device);
    EXPECT_EQ(ReleaseEngineObjectRef(again), 1);
    EXPECT_EQ(GetGraphicsDevice(), m_device);
}

// Each creation step failing in turn: CreateOrReset fails, the sink hears the code, and the device
// shuts down without leaking a recording-device object (TearDown checks the live count).
struct S_FAULT_CASE {
    const char* call;
    uint32_t nth;
};
class DeviceFaultTest : public DeviceTest, public ::testing::WithParamInterface<S_FAULT_CASE> {};

TEST_P(DeviceFaultTest, FailedStepIsReportedAndReleased) {
    const S_FAULT_CASE c = GetParam();
    CTestFace::Get().FailNext(c.call, c.nth, d::E_OUTOFMEMORY);
    EXPECT_FALSE(Start());
    const auto results = m_errors.Results();
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back(), d::E_OUTOFMEMORY);
    // A later attempt with no fault succeeds on the same device object.
    EXPECT_TRUE(m_device->CreateOrReset(S_DEVICE_CREATE_PARAMS{}, nullptr));
}

INSTANTIATE_TEST_SUITE_P(EveryStep, DeviceFaultTest,
                         ::testing::Values(S_FAULT_CASE{"D3D11CreateDevice", 1}, S_FAULT_CASE{"CreateSwapChain", 1},
                                           S_FAULT_CASE{"CreateRenderTargetView", 1},
                                           S_FAULT_CASE{"CreateTexture2D", 1},
                                           S_FAULT_CASE{"CreateDepthStencilView", 1},
                                           S_FAULT_CASE{"CreateQuery", 1}, S_FAULT_CASE{"CreateQuery", 12},
                                           S_FAULT_CASE{"CreateVertexShader", 1}, S_FAULT_CASE{"CreateBuffer", 1},
                                           S_FAULT_CASE{"CreatePixelShader", 4}, S_FAULT_CASE{"CreateSamplerState", 1},
                                           S_FAULT_CASE{"CreateQuery", 13}, S_FAULT_CASE{"CreateDeferredContext", 1},
                                           S_FAULT_CASE{"CreateBuffer", 8}));

TEST_F(DeviceTest, ReleaseQueueGrowsByRoundedShortfallAndFlushesInOrder) {
    ASSERT_TRUE(Start());
    std::vector<CVertexBuffer*> order;
    struct CProbe final : CGpuObject {
        CProbe(std::vector<int>* log, int id) : m_log(log), m_id(id) {}
        void DeleteThis() override {
            m_log->push_back(m_id);
            delete this;
        }
        std::vector<int>* m_log;
        int m_id;
    };
    std::vector<int> log;
    for (int i = 0; i < 1025; ++i)
        m_device->EnqueueRelease(E_RELEASE_VERTEX_BUFFER, new CProbe(&log, i));
    EXPECT_EQ(m_device->ReleaseQueue().capacity, 1088u);
    m_device->EnqueueRelease(99, nullptr); // kinds above 18 are dropped
    m_device->FlushReleaseQueue();
    ASSERT_EQ(log.size(), 1025u);
    for (int i = 0; i < 1025; ++i)
        ASSERT_EQ(log[i], i);
    EXPECT_EQ(m_device->ReleaseQueue().count, 0u);
}

TEST_F(DeviceTest, ConstantShadowSizesReachEveryContext) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(m_device->SetConstantBufferShadowSize(E_STAGE_PIXEL, 2, 1024));
    EXPECT_EQ(m_device->ShadowSize(E_STAGE_PIXEL, 2), 1024u);
    EXPECT_EQ(m_device->ReplayContext()->m_constantShadowSizes[E_STAGE_PIXEL][2], 1024u);
    // A reset rebuilds the replay context, which gets the stored sizes again.
    ASSERT_TRUE(m_device->CreateOrReset(m_device->CommittedParams(), nullptr));
    EXPECT_EQ(m_device->ReplayContext()->m_constantShadowSizes[E_STAGE_PIXEL][2], 1024u);
}

TEST_F(DeviceTest, TextureFormatSupportFollowsKindsAndSamples) {
    ASSERT_TRUE(Start());
    struct {
        s32 kind, format, sample;
        bool expected;
    } cases[] = {
        {0, 1, 0, true}, {3, 0, 2, true}, {1, 1, 0, true},  {1, 1, 1, false}, {2, 3, 1, false},
        {5, 1, 0, false}, {0, 14, 0, false}, {0, 6, 0, true}, {0, 6, 1, false}, {2, 5, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_device->IsTextureFormatSupported(c.kind, c.format, c.sample, 0), c.expected)
            << c.kind << " " << c.format << " " << c.sample;
    EXPECT_TRUE(m_device->ProbeTextureFormat(0, 0, nullptr));
    EXPECT_FALSE(m_device->ProbeTextureFormat(14, 0, nullptr));
}

TEST(MultisampleProbe, IndexWithoutSupportKeepsAllOnes) {
    CTestFace::Get().Reset();
    CSystem* system = AcquireSystem(nullptr, nullptr);
    CTestFace::Get().m_msaaLevels[2] = 0; // no format supports 4 samples
    S_DEVICE_DESC desc;
    desc.settings.window = reinterpret_cast<d::HWND>(uintptr_t(0x100));
    CGraphicsDevice* device = CreateGraphicsDevice(&desc, nullptr);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->CreateOrReset(S_DEVICE_CREATE_PARAMS{}, nullptr));
    EXPECT_EQ(device->m_multisampleQuality[0], 0u);
    EXPECT_EQ(device->m_multisampleQuality[1], 0u);
    EXPECT_EQ(device->m_multisampleQuality[2], 0xFFFFFFFFu);
    ReleaseEngineObjectRef(device);
    ReleaseEngineObjectRef(system);
    CTestFace::Get().Reset();
}

} // namespace
} // namespace qhgl::test
