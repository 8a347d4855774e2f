// The view composer on the recording device against a recording pipeline: preparation and size matching,
// the camera settings the pipeline receives, the input and exposure handling, and the refusals.
#include "engine/gfx/view_passes/view_composer.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

using namespace wexo::impl_qhgl;

class CPipeline final : public IPostEffectPipeline {
public:
    std::map<std::string, std::vector<float>> values;
    std::map<std::string, const S_TEXTURE*> textures;
    float deltaTime = -1.0f;
    std::vector<std::uint32_t> runs;
    void SetBool(const char* name, bool value) override { values[name] = {value ? 1.0f : 0.0f}; }
    void SetInt(const char* name, std::int32_t value) override { values[name] = {static_cast<float>(value)}; }
    void SetFloats(const char* name, const float* v, std::uint32_t count) override {
        values[name].assign(v, v + count);
    }
    void SetTexture(const char* name, const S_TEXTURE* texture) override { textures[name] = texture; }
    bool HasConstant(const char*) const override { return true; }
    float GetReferenceSize() const override { return 100.0f; }
    bool SetDeltaTime(float seconds) override {
        deltaTime = seconds;
        return true;
    }
    bool Run(CGraphicsDevice*, std::uint32_t flags, std::uint32_t) override {
        runs.push_back(flags);
        return true;
    }
    void Destroy() override { delete this; }
    float Get(const std::string& name, std::size_t i = 0) const { return values.at(name).at(i); }
};

class CTechnique final : public IPostEffectTechnique {
public:
    std::uint32_t size[2] = {1920, 1080};
    const S_TEXTURE* inputs[2] = {};
    std::vector<std::string> inputLog;
    const S_TEXTURE* exposure = nullptr;
    std::int32_t FindInput(const char* name) const override {
        return std::string(name) == "InputColor" ? 0 : (std::string(name) == "InputDepth" ? 1 : -1);
    }
    void SetInputTexture(std::int32_t slot, const S_TEXTURE* texture) override {
        inputs[slot] = texture;
        inputLog.push_back(std::to_string(slot) + (texture != nullptr ? "+" : "-"));
    }
    const S_TEXTURE* FindTexture(const char*) const override { return exposure; }
    void GetStageSize(std::uint32_t* w, std::uint32_t* h) const override {
        *w = size[0];
        *h = size[1];
    }
};

class CServices final : public IViewComposerServices {
public:
    CTechnique technique;
    CPipeline* pipeline = nullptr;
    int resource = 0;
    bool hasDefault = true;
    bool pipelineFails = false;
    bool rebuildFails = false;
    int rebuilds = 0;
    const S_TEXTURE* lut = nullptr;
    std::vector<float> filled;
    const S_TEXTURE* global = nullptr;
    IPostEffectTechnique* GetTechnique(void* r) override { return r == &resource ? &technique : nullptr; }
    void* FindDefaultResource() override { return hasDefault ? &resource : nullptr; }
    void* CreateTechniqueInstance(void* r, std::uint32_t, std::uint32_t) override { return r; }
    void AddResourceReference(void*) override {}
    IPostEffectPipeline* CreatePipeline(IPostEffectTechnique*) override {
        if (pipelineFails) {
            return nullptr;
        }
        pipeline = new CPipeline;
        return pipeline;
    }
    bool RebuildStages(IPostEffectTechnique*, std::uint32_t w, std::uint32_t h) override {
        ++rebuilds;
        if (rebuildFails) {
            return false;
        }
        technique.size[0] = w;
        technique.size[1] = h;
        return true;
    }
    const S_TEXTURE* GetViewGradingLut(const CViewFrame&) override { return lut; }
    bool GetToneMapBlock(const S_TEXTURE*, std::int32_t*, std::int32_t*, float*, float*) override {
        return false;
    }
    const S_TEXTURE* GetDiaphragmImage(const CViewFrame&) override { return nullptr; }
    const S_TEXTURE* GetStarBurstImage(const CViewFrame&) override { return nullptr; }
    bool GetKeyLightDirection(const CViewFrame&, float*) override { return false; }
    std::int32_t GetOutputMode() const override { return 2; }
    bool IsGammaCorrectOutput() const override { return true; }
    std::int32_t GetProjectionConvention() const override { return 0; }
    void FillExposureTexture(CGraphicsDevice*, const S_TEXTURE*, float exposure) override {
        filled.push_back(exposure);
    }
    const S_TEXTURE* ExchangeGlobalExposureTexture(const S_TEXTURE* texture) override {
        const S_TEXTURE* previous = global;
        global = texture;
        return previous;
    }
};

TEST(ViewComposerPreparation, PrepareOnceAndMatchTheOutputSize) {
    CServices services;
    {
        services.hasDefault = false;
        CViewComposer composer(&services);
        EXPECT_FALSE(composer.Prepare(nullptr, 1920, 1080, nullptr, true)) << "no resource and no default";
        int notATechnique = 0;
        EXPECT_FALSE(composer.Prepare(nullptr, 1920, 1080, &notATechnique, true));
        EXPECT_FALSE(composer.MatchOutputSize(nullptr, 1920, 1080));
    }
    services.hasDefault = true;
    CViewComposer composer(&services);
    ASSERT_TRUE(composer.Prepare(nullptr, 1920, 1080, nullptr, true));
    const std::uint32_t prepared =
        CViewComposer::kFreshPipeline | CViewComposer::kInstanceResource | CViewComposer::kReady;
    EXPECT_EQ(composer.GetFlags(), prepared);
    EXPECT_EQ(services.pipeline->Get("LdrLutIntensity"), 0.0f);
    CPipeline* first = services.pipeline;
    EXPECT_TRUE(composer.Prepare(nullptr, 640, 480, nullptr, false)) << "a prepared composer changes nothing";
    EXPECT_EQ(services.pipeline, first);

    EXPECT_TRUE(composer.MatchOutputSize(nullptr, 1920, 1080));
    EXPECT_EQ(services.rebuilds, 0);
    EXPECT_EQ(composer.GetFlags(), prepared);
    EXPECT_TRUE(composer.MatchOutputSize(nullptr, 1280, 720));
    EXPECT_TRUE(composer.MatchOutputSize(nullptr, 1280, 720));
    EXPECT_EQ(services.rebuilds, 1);
    EXPECT_EQ(composer.GetFlags(), prepared | CViewComposer::kOutputSizeChanged);
    services.rebuildFails = true;
    EXPECT_FALSE(composer.MatchOutputSize(nullptr, 640, 480));
    EXPECT_EQ(composer.GetFlags() & CViewComposer::kReady, 0u);

    CViewComposer unready(&services);
    services.pipelineFails = true;
    EXPECT_TRUE(unready.Prepare(nullptr, 1920, 1080, nullptr, false))
        << "the resource is held without a pipeline";
    EXPECT_EQ(unready.GetFlags() & CViewComposer::kReady, 0u);
}

class ViewComposer : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_target = m_device->CreateRenderTargetTexture(64, 32, 0, 0, 0, false, false);
        ASSERT_NE(m_target, nullptr);
        ASSERT_TRUE(m_device->PushRenderTargets(&m_target, 1, true, 0, 0));
        camera.NearDistance = 1.0f;
        camera.FarDistance = 1000.0f;
        camera.Params = CameraParameterBlock{};
        camera.Params.ViewportWidth = 1.0f;
        camera.Params.ViewportHeight = 1.0f;
        frame = std::make_unique<CViewFrame>(camera, 0.0f, nullptr, 0, lists, nullptr);
        context.m_views[0] = frame.get();
        context.m_settings = &settings;
        context.m_timeStep = -1.0f;
        services.lut = &lut;
    }
    void TearDown() override {
        m_device->PopRenderTargets(0);
        m_target->Release();
        DeviceTest::TearDown();
    }
    wexo::ResultWord Composite(CViewComposer& composer, bool autoExposure) {
        return composer.Composite(nullptr, m_device, &context, 0, &colour, &depth, nullptr, autoExposure);
    }
    CRenderTarget* m_target = nullptr;
    CWEXOCamera camera;
    CViewItemList* lists[kItemListPoolCount] = {};
    std::unique_ptr<CViewFrame> frame;
    S_COMMON_VIEW_SETTING settings;
    CRenderGraphContext context;
    CServices services;
    S_TEXTURE lut{};
    S_TEXTURE colour{};
    S_TEXTURE depth{};
    S_TEXTURE exposure{};
};

TEST_F(ViewComposer, CameraSettingsReachThePipeline) {
    CWEXOCamera& c = frame->m_camera;
    c.Params.LensSimulationGhostNum = 20;
    c.Params.LensSimulationDOFFlag = 2 | 8;
    c.Params.BloomWeight = 0.5f;
    c.Params.LensSimulationBloomRadius = 1.0f;
    c.Params.LensSimulationExposureDial = 1.0f;
    c.Params.Gamma = 2.2f;
    c.Params.Exposure = 3.0f;
    c.Params.ColorGradingHdrTvNit = 1000;
    c.Params.RadialBlurAmount = 0.5f;
    c.Params.RadialBlurSampleNum = 0; // no samples: radial blur stays off
    settings.DisplayOutputType = 2;
    settings.BloomColorFixType = 1;
    services.technique.exposure = &exposure;

    CViewComposer composer(&services);
    ASSERT_TRUE(composer.Prepare(nullptr, 64, 32, nullptr, false));
    ASSERT_EQ(Composite(composer, false) & 0xFF, 1u);
    const CPipeline& p = *services.pipeline;
    EXPECT_EQ(p.Get("LensGhostCount"), 16.0f);
    EXPECT_EQ(p.Get("GatherSizeType"), 2.0f);
    EXPECT_FLOAT_EQ(p.Get("GatherMaxCoC"), 0.05f) << "7.5 / 100 capped";
    EXPECT_EQ(p.Get("DiaphragmType"), 1.0f) << "bit 3 of the flag word";
    EXPECT_EQ(p.Get("EnableBloom"), 1.0f);
    EXPECT_EQ(p.Get("EnableBloomColorFix"), 1.0f);
    EXPECT_EQ(p.Get("EnableSeparateHdrLut"), 1.0f);
    EXPECT_EQ(p.Get("HdrTvNit"), 1000.0f);
    EXPECT_FLOAT_EQ(p.Get("AdjustMiddleGray"), 2.0f * 0.217638f);
    EXPECT_FLOAT_EQ(p.Get("GammaValue"), 1.0f) << "gamma-correct output";
    EXPECT_EQ(p.Get("EnableRadialBlur"), 0.0f);
    EXPECT_EQ(p.values.count("RadialBlurAmount"), 0u);
    EXPECT_EQ(p.values.at("NeutralTonemapParams1"), (std::vector<float>{0.02f, 0.3f, 5.3f, 10.0f}));
    EXPECT_EQ(p.Get("TonemapType"), 2.0f);
    EXPECT_EQ(p.values.at("LensFlareProjPosFovScale"), (std::vector<float>{0, 0, 0, 0})) << "no key light";
    EXPECT_EQ(p.values.at("CompositeLastViewport"), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(p.textures.at("InputHdr3dLut"), &lut);
    EXPECT_EQ(p.deltaTime, 0.0f) << "a negative time step is sent as 0";
    EXPECT_EQ(p.runs, std::vector<std::uint32_t>{CViewComposer::kFreshPipeline});
    EXPECT_EQ(services.filled, std::vector<float>{3.0f}) << "automatic exposure off: the exposure is written";
    EXPECT_EQ(services.technique.inputLog, (std::vector<std::string>{"0+", "1+", "0-", "1-"}));
    EXPECT_EQ(composer.GetFlags() & (CViewComposer::kFreshPipeline | CViewComposer::kDofGather),
              CViewComposer::kDofGather);

    c.Params.LensSimulationDOFFlag = 0;
    ASSERT_EQ(Composite(composer, true) & 0xFF, 1u);
    EXPECT_EQ(services.pipeline->runs.back(), CViewComposer::kDofGather) << "the last run's gather state";
    EXPECT_EQ(services.filled.size(), 1u) << "automatic exposure on: nothing written";
    EXPECT_EQ(composer.GetFlags() & CViewComposer::kDofGather, 0u);

    composer.PublishExposureScale();
    EXPECT_EQ(services.global, &exposure);
}

TEST_F(ViewComposer, RefusalsDrawNothing) {
    CViewComposer composer(&services);
    EXPECT_EQ(Composite(composer, true) & 0xFF, 0u) << "not prepared";
    ASSERT_TRUE(composer.Prepare(nullptr, 64, 32, nullptr, false));
    services.lut = nullptr;
    EXPECT_EQ(Composite(composer, true) & 0xFF, 0u) << "no grading lookup table";
    services.lut = &lut;
    EXPECT_EQ(composer.Composite(nullptr, m_device, &context, 1, &colour, &depth, nullptr, true) & 0xFF, 0u)
        << "no view frame";
    EXPECT_EQ(composer.Composite(nullptr, m_device, nullptr, 0, &colour, &depth, nullptr, true) & 0xFF, 0u);
    EXPECT_TRUE(services.pipeline->runs.empty());
    EXPECT_TRUE(services.technique.inputLog.empty());
}

} // namespace
} // namespace qhgl::test
