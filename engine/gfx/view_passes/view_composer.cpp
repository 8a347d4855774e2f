// The view composer: preparation for the output size, the camera's settings handed to the post-effect
// pipeline, the run into the output viewport and the exposure-scale texture.
#include "engine/gfx/view_passes/view_composer.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view_passes/view_composite.h"

namespace wexo::impl_qhgl {

namespace {

constexpr float kDefaultToneMap0[4] = {0.2f, 0.37f, 0.24f, 0.2f};
constexpr float kDefaultToneMap1[4] = {0.02f, 0.3f, 5.3f, 10.0f};
constexpr std::uint32_t kReversedDepthBit = 1u << 1;

} // namespace

CViewComposer::~CViewComposer() {
    if (m_pipeline != nullptr) {
        m_pipeline->Destroy();
    }
}

IPostEffectTechnique* CViewComposer::Technique() const {
    return m_resource != nullptr && m_services != nullptr ? m_services->GetTechnique(m_resource) : nullptr;
}

bool CViewComposer::Prepare(CEngine* /*engine*/, std::uint32_t width, std::uint32_t height, void* resource,
                            bool makeInstance) {
    if (m_resource != nullptr) {
        return true;
    }
    if (m_services == nullptr) {
        return false;
    }
    void* source = resource != nullptr ? resource : m_services->FindDefaultResource();
    if (source == nullptr || m_services->GetTechnique(source) == nullptr) {
        return false;
    }
    if (makeInstance) {
        m_resource = m_services->CreateTechniqueInstance(source, width, height);
        if (m_resource != nullptr) {
            m_flags |= kInstanceResource;
        }
    } else {
        m_services->AddResourceReference(source);
        m_resource = source;
    }
    if (m_resource == nullptr) {
        return false;
    }
    if (IPostEffectTechnique* technique = Technique()) {
        // A pipeline that cannot be made leaves the composer holding its resource but not ready.
        m_pipeline = m_services->CreatePipeline(technique);
        if (m_pipeline != nullptr) {
            const float zero = 0.0f;
            m_pipeline->SetFloats("LdrLutIntensity", &zero, 1);
            m_flags |= kFreshPipeline | kReady;
        }
    }
    return true;
}

bool CViewComposer::MatchOutputSize(CEngine* /*engine*/, std::uint32_t width, std::uint32_t height) {
    IPostEffectTechnique* technique = Technique();
    if (technique == nullptr) {
        return false;
    }
    std::uint32_t stageWidth = 0;
    std::uint32_t stageHeight = 0;
    technique->GetStageSize(&stageWidth, &stageHeight);
    if (stageWidth == width && stageHeight == height) {
        return true;
    }
    const bool rebuilt = m_services->RebuildStages(technique, width, height);
    if (rebuilt) {
        m_flags |= kOutputSizeChanged | kReady;
    } else {
        m_flags &= ~kReady;
    }
    return rebuilt;
}

void CViewComposer::SetCameraSettings(const CViewFrame& frame, const CRenderGraphContext& context,
                                      qhgl::CGraphicsDevice* device, const qhgl::S_TEXTURE* lut,
                                      bool autoExposure, std::int32_t* gather) {
    IPostEffectPipeline& p = *m_pipeline;
    const CWEXOCamera& camera = frame.m_camera;
    const CameraParameterBlock& c = camera.Params;
    auto floats = [&p](const char* name, std::initializer_list<float> values) {
        p.SetFloats(name, values.begin(), static_cast<std::uint32_t>(values.size()));
    };

    const bool reversed = (camera.CameraFlags & kReversedDepthBit) != 0;
    floats("CameraNearFarCm", {reversed ? camera.FarDistance : camera.NearDistance,
                               reversed ? camera.NearDistance : camera.FarDistance});
    floats("FocusDistance", {c.LensSimulationObjectDistance * 0.01f});
    floats("Aperture", {c.LensSimulationFStop});
    floats("FocalLength", {c.LensSimulationInfiniteFocalLength * 10.0f * 0.001f});
    if (const qhgl::S_TEXTURE* diaphragm = m_services->GetDiaphragmImage(frame)) {
        p.SetTexture("DiaphragmImage", diaphragm);
        p.SetInt("DiaphragmType", 2);
    } else {
        p.SetTexture("DiaphragmImage", nullptr);
        p.SetInt("StopBladeCount", c.LensSimulationDiaphragmBladeCounts);
        p.SetInt("DiaphragmType", (c.LensSimulationDOFFlag >> 3) & 1);
    }
    const qhgl::S_TEXTURE* starBurst = m_services->GetStarBurstImage(frame);
    p.SetTexture("StarBurstImage", starBurst);
    p.SetBool("EnableExternalStarBurst", starBurst != nullptr);
    *gather = c.LensSimulationDOFFlag & 7;
    const float reference = p.GetReferenceSize();
    const float maxCoc =
        reference > 0.0f ? (2.0f * static_cast<float>(*gather) + 1.0f) * 1.5f / reference : 0.05f;
    p.SetInt("GatherSizeType", *gather);
    floats("GatherMaxCoC", {std::min(maxCoc, 0.05f)});
    p.SetBool("EnableDepthOfField", true);
    p.SetBool("EnableSpriteDof", c.LensSimulationSpriteDOFThreshold >= 0.0f);
    floats("SpriteDofThreshold", {c.LensSimulationSpriteDOFThreshold});
    floats("EvRangeMinMax", {c.ExposureRangeMin, c.ExposureRangeMax});
    floats("AdaptedScaleLight", {c.LightAdaptedScale});
    floats("AdaptedScaleDark", {c.DarkAdaptedScale});
    floats("LuminanceRangeMinMax",
           {std::exp2(c.LensSimulationMinBrightness), std::exp2(c.LensSimulationMaxBrightness)});
    floats("OmittedLuminancePercentsLowHigh",
           {c.LensSimulationLowBrightnessPercent, c.LensSimulationHighBrightnessPercent});
    floats("AdjustMiddleGray", {std::exp2(c.LensSimulationExposureDial) * 0.217638f});
    p.SetBool("EnableAutoExposure", autoExposure);
    floats("UserExposureScale", {c.Exposure});
    p.SetBool("EnableBloom", c.BloomWeight > 0.0f && c.LensSimulationBloomRadius >= 1.0f);
    floats("BloomIntensity", {c.BloomWeight});
    floats("BloomThresholdCurveParams",
           {std::pow(c.LensSimulationBloomThreshold, 2.2f), c.LensSimulationBloomThresholdSoftKnee});
    floats("BloomRadius", {c.LensSimulationBloomRadius});
    p.SetBool("UseBloomAntiFlicker", true);
    p.SetBool("Enable4KCBFix", false);
    const S_COMMON_VIEW_SETTING* settings = context.m_settings;
    p.SetBool("EnableBloomColorFix", settings != nullptr && settings->BloomColorFixType == 1);
    p.SetInt("TinyChromaAberraType", c.LensSimulationAberraType);
    floats("TinyChromaAberraAmount", {c.LensSimulationAberraAmount});
    floats("LensFlareIntensity", {c.LensFlareWeight});
    floats("LensFlareThreshold", {std::pow(c.LensSimulationLensFlareThreshold, 2.2f)});
    p.SetBool("EnableLensFlare", true);
    p.SetBool("EnableLimbDarkening", c.LimbDarkeningWeight > 0.0f);
    floats("LimbDarkeningRange", {c.LimbDarkeningStart, c.LimbDarkeningStart + c.LimbDarkeningEnd});
    floats("LimbDarkenningLinFade", {std::pow(c.LimbDarkeningWeight, 1.0f / 2.2f)});
    floats("CrossFilterWeight", {c.LensSimulationCrossFilterWeight});
    floats("CrossFilterLength", {c.LensSimulationCrossFilterLength});
    floats("CrossFilterAttenuation", {c.LensSimulationCrossFilterAttenuation});
    floats("CrossFilterInclination", {c.LensSimulationCrossFilterInclination});
    floats("CrossFilterAberration", {c.LensSimulationCrossFilterAberration});
    p.SetBool("EnableSeparateHdrLut",
              settings != nullptr && settings->DisplayOutputType == 2 && m_services->GetOutputMode() == 2);
    floats("HdrTvNit", {static_cast<float>(c.ColorGradingHdrTvNit)});
    floats("BaseTvNit", {static_cast<float>(c.ColorGradingBaseTvNit)});

    std::int32_t toneMapType = 2;
    std::int32_t gamut = 1;
    float toneMap0[4];
    float toneMap1[4];
    std::copy(kDefaultToneMap0, kDefaultToneMap0 + 4, toneMap0);
    std::copy(kDefaultToneMap1, kDefaultToneMap1 + 4, toneMap1);
    if (!m_services->GetToneMapBlock(lut, &toneMapType, &gamut, toneMap0, toneMap1)) {
        toneMapType = 2;
        gamut = 1;
        std::copy(kDefaultToneMap0, kDefaultToneMap0 + 4, toneMap0);
        std::copy(kDefaultToneMap1, kDefaultToneMap1 + 4, toneMap1);
    }
    p.SetInt("TonemapType", toneMapType);
    p.SetInt("ColorGamut", gamut);
    p.SetFloats("NeutralTonemapParams0", toneMap0, 4);
    p.SetFloats("NeutralTonemapParams1", toneMap1, 4);
    p.SetBool("EnableAnamorphicLens", c.LensSimulationAnamorphicFlag != 0);
    floats("AnamorphicAspect", {2.35f});
    p.SetTexture("InputHdr3dLut", lut);
    p.SetBool("GammaEnable", true);
    floats("GammaValue", {GetOutputGamma(device, m_services->IsGammaCorrectOutput(), c.Gamma)});
    const bool radialBlur = c.RadialBlurAmount != 0.0f && c.RadialBlurSampleNum >= 1;
    p.SetBool("EnableRadialBlur", radialBlur);
    if (radialBlur) {
        floats("RadialBlurAmount", {c.RadialBlurAmount});
        floats("RadialBlurDistanceExp", {c.RadialBlurDistanceExp});
        floats("RadialBlurWeightDecay", {c.RadialBlurWeightDecay});
        p.SetInt("RadialBlurMaxSampleNum", c.RadialBlurSampleNum);
        floats("RadialBlurCenter", {c.RadialBlurCenterX, c.RadialBlurCenterY});
    }
    float direction[3];
    const bool keyLight = m_services->GetKeyLightDirection(frame, direction);
    const S_LENS_FLARE_POSITION flare = ComputeLensFlarePosition(frame, keyLight ? direction : nullptr,
                                                                 m_services->GetProjectionConvention());
    p.SetFloats("LensFlareProjPosFovScale", flare.value, 4);
    p.SetInt("LensGhostCount", ClampLensGhostCount(c.LensSimulationGhostNum));
    p.SetBool("EnableFXAA", c.FXAAEnable != 0);
    floats("FXAAEdgeThreshold", {c.FXAAEdgeThreshold});
    floats("FXAAEdgeThresholdMin", {c.FXAAEdgeThresholdMin});
    floats("FXAAEdgeSharpness", {c.FXAAEdgeSharpness});
    floats("FXAAPixelRange", {c.FXAAPixelRange});
    p.SetInt("FXAAType", c.FXAAType);
    floats("FXAAQualityEdgeThreshold", {c.FXAAQualityEdgeThreshold});
    floats("FXAAQualityEdgeThresholdMin", {c.FXAAQualityEdgeThresholdMin});
    floats("FXAAQualitySubpixSharpness", {c.FXAAQualitySubpixSharpness});
    p.SetInt("FXAAQualityLevel", c.FXAAQualityLevel);
    p.SetInt("FXAAQualityPerformance", c.FXAAQualityPerformance);
}

ResultWord CViewComposer::Composite(CEngine* /*engine*/, qhgl::CGraphicsDevice* device,
                                    CRenderGraphContext* context, std::uint32_t viewIndex,
                                    const qhgl::S_TEXTURE* colour, const qhgl::S_TEXTURE* depth,
                                    const S_KEEP_TARGET* keep, bool autoExposure) {
    IPostEffectTechnique* technique = Technique();
    if (context == nullptr || device == nullptr || (m_flags & kReady) == 0 || m_pipeline == nullptr ||
        technique == nullptr || device->GetCurrentRenderTargetCount() != 1 || viewIndex >= kViewSlotCount) {
        return MakeResult(false);
    }
    const CViewFrame* frame = context->m_views[viewIndex];
    const qhgl::S_TEXTURE* lut = frame != nullptr ? m_services->GetViewGradingLut(*frame) : nullptr;
    if (lut == nullptr) {
        return MakeResult(false);
    }
    const std::int32_t colourInput = technique->FindInput("InputColor");
    const std::int32_t depthInput = technique->FindInput("InputDepth");
    if (colourInput >= 0) {
        technique->SetInputTexture(colourInput, colour);
    }
    if (depthInput >= 0) {
        technique->SetInputTexture(depthInput, depth);
    }

    std::int32_t gather = 0;
    SetCameraSettings(*frame, *context, device, lut, autoExposure, &gather);
    if (m_pipeline->HasConstant("Viewport") && m_pipeline->HasConstant("CompositeLastViewport")) {
        float viewport[4];
        float lastViewport[4];
        GetCompositeViewports(frame, viewport, lastViewport);
        m_pipeline->SetFloats("Viewport", viewport, 4);
        m_pipeline->SetFloats("CompositeLastViewport", lastViewport, 4);
    }
    m_pipeline->SetDeltaTime(std::max(context->m_timeStep, 0.0f));

    if (keep != nullptr && keep->target != nullptr) {
        qhgl::CRenderTarget* target = keep->target;
        if (device->PushRenderTargetSet(&target, nullptr, 1) != nullptr) {
            BlitToViewport(context, viewIndex, device, colour, false);
            device->PopRenderTargets(0);
        }
    }
    m_pipeline->Run(device, m_flags & (kFreshPipeline | kOutputSizeChanged | kDofGather), m_runValue);
    if (keep != nullptr && keep->target != nullptr) {
        BlitToViewport(context, viewIndex, device, keep->texture, true);
    }
    if (!autoExposure) {
        if (const qhgl::S_TEXTURE* exposure = technique->FindTexture("EA2OutputExposureScale")) {
            m_services->FillExposureTexture(device, exposure, frame->m_camera.Params.Exposure);
        }
    }
    m_flags &= ~kFreshPipeline;
    m_flags = gather != 0 ? (m_flags | kDofGather) : (m_flags & ~kDofGather);
    if (colourInput >= 0) {
        technique->SetInputTexture(colourInput, nullptr);
    }
    if (depthInput >= 0) {
        technique->SetInputTexture(depthInput, nullptr);
    }
    return MakeResult(true);
}

void CViewComposer::PublishExposureScale() {
    IPostEffectTechnique* technique = Technique();
    const qhgl::S_TEXTURE* texture =
        technique != nullptr ? technique->FindTexture("EA2OutputExposureScale") : nullptr;
    if (texture != nullptr) {
        // The global state keeps its own reference; the exchange hands back what it held before.
        m_publishedExposure = m_services->ExchangeGlobalExposureTexture(texture);
    }
}

} // namespace wexo::impl_qhgl
