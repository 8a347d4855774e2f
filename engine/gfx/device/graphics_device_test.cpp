// Device start-up, reset and shut-down on the recording device, with faults injected at each step.
#include "engine/gfx/device/texture_set.h"
#include "testing/gfx/device_test.h"

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "testing/core/test_allocator.h"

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
    EXPECT_EQ(CTestFace::Get().CallsNamed("MakeWindowAssociation")[0].args[1],
              uint64_t(d::DXGI_MWA_NO_ALT_ENTER));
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

INSTANTIATE_TEST_SUITE_P(
    EveryStep, DeviceFaultTest,
    ::testing::Values(S_FAULT_CASE{"D3D11CreateDevice", 1}, S_FAULT_CASE{"CreateSwapChain", 1},
                      S_FAULT_CASE{"CreateRenderTargetView", 1}, S_FAULT_CASE{"CreateTexture2D", 1},
                      S_FAULT_CASE{"CreateDepthStencilView", 1}, S_FAULT_CASE{"CreateQuery", 1},
                      S_FAULT_CASE{"CreateQuery", 12}, S_FAULT_CASE{"CreateVertexShader", 1},
                      S_FAULT_CASE{"CreateBuffer", 1}, S_FAULT_CASE{"CreatePixelShader", 4},
                      S_FAULT_CASE{"CreateSamplerState", 1}, S_FAULT_CASE{"CreateQuery", 13},
                      S_FAULT_CASE{"CreateDeferredContext", 1}, S_FAULT_CASE{"CreateBuffer", 8}),
    [](const ::testing::TestParamInfo<S_FAULT_CASE>& info) {
        return std::string(info.param.call) + "_" + std::to_string(info.param.nth);
    });

// The same for the render-target textures of an off-screen colour target and a readable depth target:
// every creation step of the two textures fails in turn and nothing is left behind.
class DeviceTextureTargetFaultTest : public DeviceTest, public ::testing::WithParamInterface<S_FAULT_CASE> {
protected:
    S_DEVICE_DESC OffscreenDescription() {
        S_DEVICE_DESC desc = Description();
        desc.settings.forceOffscreenTarget = 1;
        return desc;
    }
    static S_DEVICE_CREATE_PARAMS ReadableDepth() {
        S_DEVICE_CREATE_PARAMS params;
        params.depthReadable = 1;
        return params;
    }
};

TEST_F(DeviceTextureTargetFaultTest, MainTargetsAreRecordsOfRenderTargetTextures) {
    ASSERT_TRUE(Start(OffscreenDescription(), ReadableDepth()));
    ASSERT_NE(m_device->m_offscreenTexture, nullptr);
    EXPECT_EQ(m_device->m_offscreenColorTexture, &m_device->m_offscreenTexture->m_renderTargets[0]);
    EXPECT_EQ(m_device->m_offscreenTexture->m_record.MipCount(), 1u);
    EXPECT_EQ(m_device->m_mainColorTarget->m_srgb, 1);
    ASSERT_NE(m_device->m_readableDepthTexture, nullptr);
    EXPECT_EQ(m_device->m_mainDepthTarget, &m_device->m_readableDepthTexture->m_renderTargets[0]);
    EXPECT_EQ(m_device->m_mainDepthTarget->m_width, 640u);
    // Both are counted as dynamic texture memory together with the back-buffer record, and a reset
    // takes exactly that off again before making new ones.
    const s64 counted = m_device->m_memory.dynamicTexture.load();
    EXPECT_GT(counted, 0);
    ASSERT_TRUE(m_device->CreateOrReset(ReadableDepth(), nullptr));
    EXPECT_EQ(m_device->m_memory.dynamicTexture.load(), counted);
    EXPECT_TRUE(CTestFace::Get().Validation().empty());
}

TEST_P(DeviceTextureTargetFaultTest, FailedStepIsReportedAndReleased) {
    const S_FAULT_CASE c = GetParam();
    CTestFace::Get().FailNext(c.call, c.nth, d::E_OUTOFMEMORY);
    EXPECT_FALSE(Start(OffscreenDescription(), ReadableDepth()));
    const auto results = m_errors.Results();
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back(), d::E_OUTOFMEMORY);
    EXPECT_TRUE(m_device->CreateOrReset(ReadableDepth(), nullptr));
    EXPECT_NE(m_device->m_readableDepthTexture, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    EveryTextureStep, DeviceTextureTargetFaultTest,
    ::testing::Values(S_FAULT_CASE{"CreateRenderTargetView", 1}, S_FAULT_CASE{"CreateTexture2D", 1},
                      S_FAULT_CASE{"CreateShaderResourceView", 1}, S_FAULT_CASE{"CreateRenderTargetView", 2},
                      S_FAULT_CASE{"CreateTexture2D", 2}, S_FAULT_CASE{"CreateTexture2D", 3},
                      S_FAULT_CASE{"CreateDepthStencilView", 1}),
    [](const ::testing::TestParamInfo<S_FAULT_CASE>& info) {
        return std::string(info.param.call) + "_" + std::to_string(info.param.nth);
    });

TEST_F(DeviceTest, ReleaseQueueGrowsByRoundedShortfallAndFlushesInOrder) {
    ASSERT_TRUE(Start());
    // Sees the order in which destroyed objects return their memory.
    struct CFreeLog final : IMemoryAllocator {
        explicit CFreeLog(IMemoryAllocator* inner) : m_inner(inner) {}
        void* Allocate(u64 size, const AllocationTag* tag) override { return m_inner->Allocate(size, tag); }
        void* AllocateAligned(u64 size, u64 alignment, const AllocationTag* tag) override {
            return m_inner->AllocateAligned(size, alignment, tag);
        }
        u64 GetBlockSize(const void* block) override { return m_inner->GetBlockSize(block); }
        void Free(void* block) override {
            m_freed.push_back(block);
            m_inner->Free(block);
        }
        IMemoryAllocator* m_inner;
        std::vector<void*> m_freed;
    };
    CFreeLog log(m_device->m_deviceAllocator);
    m_device->m_deviceAllocator = &log;
    std::vector<void*> sets;
    for (int i = 0; i < 1025; ++i) {
        CTextureSet* set = m_device->CreateTextureSet(1);
        ASSERT_NE(set, nullptr);
        sets.push_back(set);
        m_device->EnqueueRelease(E_RELEASE_TEXTURE_SET, set);
    }
    EXPECT_EQ(m_device->ReleaseQueue().capacity, 1088u);
    m_device->EnqueueRelease(99, &log); // kinds above 18 are dropped without touching the object
    m_device->FlushReleaseQueue();
    m_device->m_deviceAllocator = log.m_inner;
    EXPECT_EQ(log.m_freed, sets);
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
        {0, 1, 0, true},  {3, 0, 2, true},   {1, 1, 0, true}, {1, 1, 1, false}, {2, 3, 1, false},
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

namespace qhgl::test {
namespace {

TEST_F(DeviceTest, ResizeBackBufferRebuildsTheMainTargets) {
    S_DEVICE_DESC desc = Description();
    desc.settings.backBufferWidth = 800;
    desc.settings.backBufferHeight = 600;
    ASSERT_TRUE(Start(desc, S_DEVICE_CREATE_PARAMS{}));
    ASSERT_TRUE(m_device->ResizeBackBuffer(0));
    EXPECT_EQ(m_device->CommittedParams().colorSpace, 0);
    ASSERT_NE(m_device->m_offscreenColorTexture, nullptr);
    EXPECT_EQ(m_device->m_mainColorTarget, m_device->m_offscreenColorTexture);
    EXPECT_EQ(m_device->m_offscreenColorTexture->m_srgb,
              1); // the colour space committed before the call
    const auto resize = CTestFace::Get().CallsNamed("ResizeBuffers");
    ASSERT_FALSE(resize.empty());
    EXPECT_EQ(resize.back().args[3], uint64_t(d::DXGI_FORMAT_B8G8R8A8_UNORM));
    EXPECT_TRUE(CTestFace::Get().Validation().empty()) << CTestFace::Get().Validation()[0];
}

TEST_F(DeviceTest, GammaRampNeedsFullScreen) {
    ASSERT_TRUE(Start());
    EXPECT_FALSE(m_device->SetGamma(2.2f)); // windowed: the output refuses the ramp
    EXPECT_EQ(m_device->m_gamma, 2.2f);
    ASSERT_EQ(m_device->m_swapChain->SetFullscreenState(1, nullptr), d::S_OK);
    EXPECT_TRUE(m_device->SetGamma(1.8f));
    m_device->m_swapChain->SetFullscreenState(0, nullptr);
}

TEST_F(DeviceTest, OverlayHoldsOneUseUntilReplaced) {
    ASSERT_TRUE(Start());
    struct CCounted final : CLockedResource {
        explicit CCounted(bool* deleted) : m_deleted(deleted) { SetReferenceCount(1); }
        void DeleteThis() override {
            *m_deleted = true;
            delete this;
        }
        bool* m_deleted;
    };
    bool firstDeleted = false, secondDeleted = false;
    auto* first = new CCounted(&firstDeleted);
    auto* second = new CCounted(&secondDeleted);
    m_device->SetOverlayObject(first);
    ReleaseEngineObjectRef(first); // the device's use keeps it
    EXPECT_FALSE(firstDeleted);
    m_device->SetOverlayObject(second);
    EXPECT_TRUE(firstDeleted);
    ReleaseEngineObjectRef(second);
    EXPECT_FALSE(secondDeleted);
    ReleaseEngineObjectRef(m_device); // destruction drops the overlay too
    m_device = nullptr;
    EXPECT_TRUE(secondDeleted);
}

// With multithread protection the dispatcher replays on the immediate context itself: queries and
// fences travel inside the list as commands, and no command list is produced.
TEST_F(DeviceTest, ImmediateModeReplaysOnTheImmediateContext) {
    S_DEVICE_DESC desc = Description();
    desc.multithreadProtected = 1;
    desc.settings.displayListParams.replayOnImmediateContext = 1;
    desc.settings.displayListParams.statisticsQueriesPerSlot = 2;
    ASSERT_TRUE(Start(desc, S_DEVICE_CREATE_PARAMS{}));
    EXPECT_EQ(m_device->ReplayContext()->m_d3dContext, m_device->m_d3dContext);
    m_device->BeginStatisticsQuery(1);
    m_device->BeginStatisticsQuery(1); // already begun
    const u32 words[2] = {0, 3};
    m_device->WriteCommand(dl::Draw, 3, words, 2);
    m_device->EndStatisticsQuery(1);
    const u64 fence = m_device->IssueFence();
    ASSERT_NE(fence, 0u);
    m_device->WaitForFence(fence);
    EXPECT_TRUE(m_device->IsFenceReached(fence));
    const uint32_t immediate = d::ObjectId(m_device->m_d3dContext);
    int begins = 0, ends = 0;
    for (const auto& c : CTestFace::Get().CallsOf(immediate)) {
        begins += c.call == "Begin";
        ends += c.call == "End";
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 2); // the statistics query and the fence
    EXPECT_TRUE(CTestFace::Get().CallsNamed("FinishCommandList").empty());
    m_device->SubmitDisplayList(true);
    m_device->ExecuteOwnerOps(m_device->OwnerOpCount(), true, nullptr);
    EXPECT_TRUE(CTestFace::Get().CallsNamed("ExecuteCommandList").empty());
    EXPECT_TRUE(CTestFace::Get().Validation().empty()) << CTestFace::Get().Validation()[0];
}

TEST_F(DeviceTest, DeferredModeQueriesRunOnTheOwnerThread) {
    S_DEVICE_DESC desc = Description();
    desc.settings.displayListParams.statisticsQueriesPerSlot = 1;
    ASSERT_TRUE(Start(desc, S_DEVICE_CREATE_PARAMS{}));
    m_device->BeginStatisticsQuery(0);
    const u32 words[2] = {0, 3};
    m_device->WriteCommand(dl::Draw, 3, words, 2);
    m_device->RecordTimestamp(3);
    m_device->RecordTimestamp(3); // once per frame
    m_device->EndStatisticsQuery(0);
    m_device->EndStatisticsQuery(0);
    // Sync submissions with nothing recorded queue nothing: one list and three query operations.
    EXPECT_EQ(m_device->OwnerOpCount(), 4u);
    CTestFace::Get().ClearLog();
    m_device->ExecuteOwnerOps(m_device->OwnerOpCount(), true, nullptr);
    const uint32_t immediate = d::ObjectId(m_device->m_d3dContext);
    std::vector<std::string> calls;
    for (const auto& c : CTestFace::Get().CallsOf(immediate))
        if (c.call == "Begin" || c.call == "End" || c.call == "ExecuteCommandList")
            calls.push_back(c.call);
    const std::vector<std::string> expected = {"Begin", "ExecuteCommandList", "End", "End"};
    EXPECT_EQ(calls, expected);
}

} // namespace
} // namespace qhgl::test

#include "engine/core/block_allocator.h"
#include "engine/gfx/device/builtin_shader_blobs.h"
#include "platform/shaderbytecode/shader_container.h"

namespace qhgl::test {
namespace {

TEST_F(DeviceTest, AllocatorMustBeThreadSafe) {
    alignas(16) static uint8_t buffer[1 << 16];
    CMemoryAllocator plain;
    ASSERT_TRUE(plain.Initialize(buffer, sizeof buffer, 4, 4, 16));
    S_DEVICE_DESC desc = Description();
    EXPECT_EQ(CreateGraphicsDevice(&desc, &plain), nullptr);
    EXPECT_EQ(GetGraphicsDevice(), nullptr);
}

TEST_F(DeviceTest, ExternalDeviceIsAdopted) {
    d::ID3D11Device* external = nullptr;
    d::ID3D11DeviceContext* immediate = nullptr;
    d::ID3D11DeviceContext* deferred = nullptr;
    ASSERT_EQ(d::D3D11CreateDevice(nullptr, d::D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                   d::D3D11_SDK_VERSION, &external, nullptr, &immediate),
              d::S_OK);
    ASSERT_EQ(external->CreateDeferredContext(0, &deferred), d::S_OK);
    S_DEVICE_DESC desc = Description();
    desc.externalDevice = external;
    desc.externalContext = deferred; // not an immediate context: refused
    m_device = CreateGraphicsDevice(&desc, nullptr);
    ASSERT_NE(m_device, nullptr);
    EXPECT_FALSE(m_device->CreateOrReset(S_DEVICE_CREATE_PARAMS{}, nullptr));
    ReleaseEngineObjectRef(m_device);
    desc.externalContext = immediate;
    m_device = CreateGraphicsDevice(&desc, nullptr);
    ASSERT_TRUE(m_device->CreateOrReset(S_DEVICE_CREATE_PARAMS{}, nullptr));
    EXPECT_EQ(m_device->D3DDevice(), external);
    EXPECT_EQ(m_device->m_swapChain, nullptr); // no swap chain given: no main targets either
    EXPECT_EQ(m_device->m_mainColorTarget, nullptr);
    EXPECT_NE(m_device->ReplayContext(), nullptr);
    ReleaseEngineObjectRef(m_device);
    m_device = nullptr;
    deferred->Release();
    immediate->Release();
    EXPECT_EQ(external->Release(), 0u);
}

// The generated blobs carry the interfaces the device relies on.
TEST(BuiltinBlobs, ReflectToTheirDescriptions) {
    plat::sbc::S_SHADER_INTERFACE vs;
    ASSERT_TRUE(
        plat::sbc::ReadContainer(blobs::kBuiltin2DVertexShader, blobs::kBuiltin2DVertexShaderSize, vs));
    EXPECT_EQ(vs.programType, uint32_t(plat::sbc::E_PROGRAM_VERTEX));
    ASSERT_EQ(vs.constantBuffers.size(), 1u);
    ASSERT_EQ(vs.constantBuffers[0].variables.size(), 2u);
    EXPECT_EQ(vs.constantBuffers[0].variables[0].name, "qhglViewport");
    EXPECT_EQ(vs.constantBuffers[0].variables[1].name, "qhglColorScale");
    EXPECT_EQ(vs.constantBuffers[0].variables[1].startOffset, 16u);
    ASSERT_EQ(vs.inputs.size(), 3u);
    EXPECT_EQ(vs.inputs[1].semanticName, "COLOR");
    struct {
        const uint8_t* data;
        size_t size;
        const char* constant;
        const char* output;
    } pixel[] = {
        {blobs::kBuiltin2DPixelShader0, blobs::kBuiltin2DPixelShader0Size, "vATest", "SV_Target"},
        {blobs::kBuiltin2DPixelShader4, blobs::kBuiltin2DPixelShader4Size, "vATest", "SV_Target"},
        {blobs::kBuiltin2DPixelShader6, blobs::kBuiltin2DPixelShader6Size, nullptr, "SV_Target"},
        {blobs::kBuiltin2DPixelShader7, blobs::kBuiltin2DPixelShader7Size, nullptr, "SV_Depth"},
        {blobs::kBuiltin2DPixelShader8, blobs::kBuiltin2DPixelShader8Size, nullptr, "SV_Depth"},
        {blobs::kBuiltin2DPixelShader9, blobs::kBuiltin2DPixelShader9Size, "gamma", "SV_Target"},
    };
    for (const auto& p : pixel) {
        plat::sbc::S_SHADER_INTERFACE s;
        ASSERT_TRUE(plat::sbc::ReadContainer(p.data, p.size, s));
        EXPECT_EQ(s.programType, uint32_t(plat::sbc::E_PROGRAM_PIXEL));
        ASSERT_EQ(s.outputs.size(), 1u);
        EXPECT_EQ(s.outputs[0].semanticName, p.output);
        EXPECT_EQ(s.inputs.size(), 3u); // the vertex program's outputs
        if (p.constant) {
            ASSERT_EQ(s.constantBuffers.size(), 1u);
            EXPECT_EQ(s.constantBuffers[0].variables[0].name, p.constant);
        } else {
            EXPECT_TRUE(s.constantBuffers.empty());
        }
    }
}

// Every allocation of creation and start-up failing in turn: the call fails cleanly and shut-down
// gives back every block and every recording-device object.
TEST_F(DeviceTest, EachAllocationFailureIsSurvived) {
    CTestAllocator allocator;
    for (int n = 1; n < 400; ++n) {
        allocator.FailAfter(n - 1);
        S_DEVICE_DESC desc = Description();
        CGraphicsDevice* device = CreateGraphicsDevice(&desc, &allocator);
        if (device) {
            const bool ok = device->CreateOrReset(S_DEVICE_CREATE_PARAMS{}, nullptr);
            if (!allocator.Failed()) {
                EXPECT_TRUE(ok) << n;
            }
            ReleaseEngineObjectRef(device);
        }
        EXPECT_EQ(GetGraphicsDevice(), nullptr) << n;
        EXPECT_EQ(CTestFace::Get().LiveObjects(), m_liveBefore)
            << "objects leaked with allocation " << n << " failing";
        EXPECT_EQ(allocator.LiveBlocks(), 0) << "blocks leaked with allocation " << n << " failing";
        if (!allocator.Failed()) {
            EXPECT_GT(n, 10); // start-up makes more than ten allocations, each of which failed once
            break;
        }
    }
    EXPECT_FALSE(allocator.Failed());
}

} // namespace
} // namespace qhgl::test

namespace qhgl::test {
namespace {

TEST_F(DeviceTest, ModeChangeCallsResizeTargetOnce) {
    ASSERT_TRUE(Start());
    S_DEVICE_SETTINGS settings = m_device->Description().settings;
    settings.modeFlags = 1;
    settings.mode.RefreshRate = {50, 1}; // differs from the committed mode
    CTestFace::Get().ClearLog();
    ASSERT_TRUE(m_device->CreateOrReset(m_device->CommittedParams(), &settings));
    const auto resize = CTestFace::Get().CallsNamed("ResizeTarget");
    ASSERT_EQ(resize.size(), 1u);
    EXPECT_EQ(resize[0].args[0], 640u);
    EXPECT_EQ(resize[0].args[2], uint64_t(d::DXGI_FORMAT_B8G8R8A8_UNORM_SRGB));
    // The same settings again: the mode now equals the committed one.
    CTestFace::Get().ClearLog();
    ASSERT_TRUE(m_device->CreateOrReset(m_device->CommittedParams(), &m_device->Description().settings));
    EXPECT_TRUE(CTestFace::Get().CallsNamed("ResizeTarget").empty());
}

TEST_F(DeviceTest, RefreshRateFromCompositionTiming) {
    CTestFace::Get().m_refreshNumerator = 60000;
    CTestFace::Get().m_refreshDenominator = 1001;
    ASSERT_TRUE(Start());
    EXPECT_FLOAT_EQ(m_device->m_refreshRate, 59.94006f);
}

TEST_F(DeviceTest, SwapChainWithoutModeListOrCompositionTiming) {
    CTestFace::Get().m_dwmFailure = true;
    CTestFace::Get().m_modeListUnavailable = true;
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_device->m_refreshRate, 60.0f);
    EXPECT_EQ(CTestFace::Get().CallsNamed("CreateSwapChain")[0].args[1], 640u); // the creation size
}

} // namespace
} // namespace qhgl::test
