// Post-effect settings from the view camera.
#include "engine/gfx/rendergraph/nodes/hdr_exposure_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/framework/result.h"

namespace wexo::impl_qhgl {

namespace {

class CWriter {
public:
    CWriter(IEffectParameterTarget* target, const IRenderGraphView* view) : m_target(target), m_view(view) {}
    float Camera(const char* name) const { return m_view->GetCameraParameter(TypeHash(name)); }
    void Float(const char* name, float value) { m_target->Set(name, &value, sizeof value); }
    void Int(const char* name, std::int32_t value) { m_target->Set(name, &value, sizeof value); }
    void Floats(const char* name, const float* values, std::uint32_t count) {
        m_target->Set(name, values, count * static_cast<std::uint32_t>(sizeof(float)));
    }
    void Vector(const char* name, const char* parameter, std::uint32_t count) {
        float value[4];
        m_view->GetCameraVector(TypeHash(parameter), value);
        Floats(name, value, count);
    }
    void CameraFloat(const char* name, const char* parameter) { Float(name, Camera(parameter)); }
    void CameraInt(const char* name, const char* parameter) {
        Int(name, static_cast<std::int32_t>(Camera(parameter)));
    }
    bool Has(const char* name) const { return m_target->Has(name); }

private:
    IEffectParameterTarget* m_target;
    const IRenderGraphView* m_view;
};

float Length3(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Row vector x matrix column.
float DotColumn(const float (&d)[3], const float (&m)[4][4], int column) {
    return d[0] * m[0][column] + d[1] * m[1][column] + d[2] * m[2][column];
}

} // namespace

void ComputeLightShaftBlurWeights(float (&weights)[16]) {
    float sum = 0.0f;
    for (int i = 0; i < 16; ++i) {
        weights[i] = std::exp(-0.02f * static_cast<float>(i * i));
        sum += weights[i];
    }
    for (float& weight : weights) {
        weight /= sum;
    }
}

float ComputeSunProjection(const S_VIEW_CAMERA_GEOMETRY& camera, const S_SUN_LIGHT& light,
                           float lightDistance, float (&position)[4], float (&colour)[4]) {
    const float p[4] = {camera.eye[0] - lightDistance * light.direction[0],
                        camera.eye[1] - lightDistance * light.direction[1],
                        camera.eye[2] - lightDistance * light.direction[2], 1.0f};
    for (int column = 0; column < 4; ++column) {
        position[column] = 0.0f;
        for (int row = 0; row < 4; ++row) {
            position[column] += p[row] * camera.viewProjection[row][column];
        }
    }
    const float w = position[3];
    for (float& component : position) {
        component /= w;
    }
    if ((camera.projectionFlags & 2u) != 0) {
        position[2] = 1.0f - position[2];
    }
    float v[3] = {camera.eye[0] - camera.target[0], camera.eye[1] - camera.target[1],
                  camera.eye[2] - camera.target[2]};
    const float length = Length3(v);
    for (float& component : v) {
        component = length > 0.0f ? component / length : 0.0f;
    }
    const float dot =
        std::fabs(v[0] * light.direction[0] + v[1] * light.direction[1] + v[2] * light.direction[2]);
    const float k = dot * dot * dot;
    for (int i = 0; i < 3; ++i) {
        colour[i] *= k;
    }
    return k;
}

void ComputeSunScale(const S_VIEW_CAMERA_GEOMETRY& camera, const S_SUN_LIGHT& light, float sunRadius,
                     float lightDistance, float (&scale)[2]) {
    const float x = DotColumn(light.direction, camera.view, 0);
    const float y = DotColumn(light.direction, camera.view, 1);
    const float z = DotColumn(light.direction, camera.view, 2);
    const float t = std::max(kSettingsEpsilon, std::tan(camera.fov / 2.0f));
    const float f = t * camera.aspect;
    const float r = std::atan(sunRadius / std::max(kSettingsEpsilon, lightDistance));
    const float a = std::acos(z / std::max(kSettingsEpsilon, std::sqrt(x * x + z * z)));
    scale[0] = (std::clamp(std::tan(a + r), 0.0f, f) - std::clamp(std::tan(a - r), 0.0f, f)) * 0.5f / f;
    const float b = std::acos(z / std::max(kSettingsEpsilon, std::sqrt(y * y + z * z)));
    scale[1] = (std::clamp(std::tan(b + r), 0.0f, t) - std::clamp(std::tan(b - r), 0.0f, t)) * 0.5f / t;
}

void SetSimHdrTechniqueParameters(IEffectParameterTarget* target, const S_SIM_HDR_INPUTS& in,
                                  const IRenderGraphView* view) {
    const float maxLum = in.trueHdr ? in.white : 1.00001f;
    target->Set("SIMHDR_PARAMS", in.normalization, sizeof in.normalization);
    const float trueHdr = in.trueHdr ? 1.0f : 0.0f;
    target->Set("fWEXOTrueHDR", &trueHdr, sizeof trueHdr);
    target->Set("fWEXOToneCurveType", &in.curve, sizeof in.curve);
    target->Set("fMaxLum", &maxLum, sizeof maxLum);
    if (view == nullptr) {
        return;
    }
    CWriter w(target, view);
    S_VIEW_CAMERA_GEOMETRY camera{};
    view->GetCameraGeometry(&camera);
    const float eyeToTarget[3] = {camera.target[0] - camera.eye[0], camera.target[1] - camera.eye[1],
                                  camera.target[2] - camera.eye[2]};
    w.Float("fEyeToAtLength", Length3(eyeToTarget));
    w.CameraFloat("fAperture", "Aperture");
    w.Float("fFov", camera.fov);
    w.Float("fNear", camera.nearDistance);
    w.Float("fFar", camera.farDistance);
    w.CameraFloat("fHexInclination", "DOFHexInclination");
    w.CameraFloat("fHexScale", "DOFHexScale");
    w.CameraFloat("fDistantBlurZThreshold", "DOFDistantBlurZThreshold");
    w.CameraFloat("fDistantBlurIntensity", "DOFDistantBlurIntensity");
    const float dofType = w.Camera("DOFType");
    w.Float("fWEXODOFType", dofType == 0.0f || dofType == 1.0f || dofType == 2.0f ? dofType : 0.0f);
    w.Float("fGamma", in.gamma);
    const float threshold = w.Camera("LumiThreshold");
    w.Float("fThreshold", in.trueHdr ? maxLum * threshold : threshold);
    w.Float("fWEXOLumiThreshold", in.trueHdr ? maxLum * threshold : std::clamp(threshold, 0.0f, 1.0f));
    w.CameraFloat("fBloomWeight", "BloomWeight");
    w.CameraFloat("fStarWeight", "StarWeight");
    w.CameraFloat("fLensFlareWeight", "LensFlareWeight");
    w.Vector("vColorScale", "ColorScale", 3);
    w.Vector("vSaturationScale", "SaturationScale", 3);
    w.CameraInt("nStarLines", "StarLines");
    w.CameraFloat("fStarLength", "StarLength");
    w.CameraFloat("fAttenuation", "StarAttenuation");
    w.CameraFloat("fInclination", "StarInclination");
    w.Float("fFrameTime", in.frameDelta);
    w.CameraFloat("fAnamorphicBloomWeight", "AnamorphicBloomWeight");
    w.CameraFloat("fAnamorphicStarWeight", "AnamorphicStarWeight");
    w.CameraFloat("fAnamorphicStarLength", "AnamorphicStarLength");
    w.Vector("vAnamorphicAttenuation", "AnamorphicAttenuation", 4);
    w.CameraFloat("fMiddleGray", "MiddleGray");
    float range[2] = {w.Camera("ExposureRangeMin"), w.Camera("ExposureRangeMax")};
    if (in.alternativeTechnique) {
        range[0] = std::max(-16.0f, std::log2(range[0]));
        range[1] = std::min(16.0f, std::log2(range[1]));
    }
    w.Floats("vExposureRange", range, 2);
    w.CameraFloat("fLightAdaptedScale", "LightAdaptedScale");
    w.CameraFloat("fDarkAdaptedScale", "DarkAdaptedScale");
    constexpr float kNoMinimum = 3.4028235e38f;
    w.CameraFloat("fFXAAEdgeThreshold", "FXAAEdgeThreshold");
    w.Float("fFXAAEdgeThresholdMin", in.antiAliasing == 1 ? w.Camera("FXAAEdgeThresholdMin") : kNoMinimum);
    w.CameraFloat("fFXAAEdgeSharpness", "FXAAEdgeSharpness");
    w.CameraFloat("fFXAAPixelRange", "FXAAPixelRange");
    w.CameraFloat("fFXAAQualityEdgeThreshold", "FXAAQualityEdgeThreshold");
    w.Float("fFXAAQualityEdgeThresholdMin",
            in.antiAliasing == 1 ? w.Camera("FXAAQualityEdgeThresholdMin") : kNoMinimum);
    w.CameraFloat("fFXAAQualitySubpixSharpness", "FXAAQualitySubpixSharpness");
    w.CameraInt("nFXAAQualityLevel", "FXAAQualityLevel");
    w.CameraInt("nFXAAQualityPerformance", "FXAAQualityPerformance");
    const auto width = static_cast<float>(in.width);
    const auto height = static_cast<float>(in.height);
    if (w.Has("vScreenSize")) {
        const float screen[2] = {width, height};
        w.Floats("vScreenSize", screen, 2);
        const float spot[4] = {0.5f * width, 0.5f * height, 0.5f * width * w.Camera("LimbDarkeningStart"),
                               0.5f * width * w.Camera("LimbDarkeningEnd")};
        w.Floats("vSpotParams", spot, 4);
        w.CameraFloat("fLimbDarkeningWeight", "LimbDarkeningWeight");
        const float tangent = std::tan(camera.fov / 2.0f);
        w.Float("fLimbDarkening", height * height / ((4.0f * tangent) * (4.0f * tangent)));
        const auto group = static_cast<std::int32_t>(w.Camera("LightShaftLightGroupID"));
        float power[4];
        view->GetCameraVector(TypeHash("LightShaftColor"), power);
        power[3] = w.Camera("LightShaftLength");
        if (group >= 1 && group <= 32 && in.lightShaftLight != nullptr) {
            float position[4];
            ComputeSunProjection(camera, *in.lightShaftLight, w.Camera("LightShaftLightDistance"), position,
                                 power);
            power[3] = w.Camera("LightShaftLength");
            w.Floats("vLightShaftLightPos", position, 4);
        } else {
            power[0] = power[1] = power[2] = 0.0f;
        }
        w.Floats("vLightShaftPower", power, 4);
        const float noise[4] = {w.Camera("LightShaftNoiseScale"), w.Camera("LightShaftNoiseFrequency"),
                                w.Camera("LightShaftNoiseWeight"), 0.0f};
        w.Floats("vLightShaftNoizeParams", noise, 4);
        float weights[16];
        ComputeLightShaftBlurWeights(weights);
        w.Floats("vLightShaftBlurWeights", weights, 16);
    }
    const float recip[4] = {1.0f / width, 1.0f / height, 0.5f / width, 0.5f / height};
    w.Floats("vRecipScreenSize", recip, 4);
    if (w.Has("fRadialBlurRate") && w.Has("vRadialBlurCenter")) {
        w.CameraFloat("fRadialBlurRate", "RadialBlurAmount");
        const float centre[2] = {(w.Camera("RadialBlurCenterX") + 1.0f) * 0.5f,
                                 (1.0f - w.Camera("RadialBlurCenterY")) * 0.5f};
        w.Floats("vRadialBlurCenter", centre, 2);
    }
    w.CameraFloat("fColorCorrectionIntensity", "LensSimulationColorCorrectionIntensity");
    w.CameraFloat("fColorCorrectionInterpolationRate", "LensSimulationColorCorrectionInterpolationRate");
    w.CameraFloat("fColorCorrectionLut1", "LensSimulationColorCorrectionLut1");
    w.CameraFloat("fColorCorrectionLut2", "LensSimulationColorCorrectionLut2");
    const float t = std::tan(camera.fov / 2.0f);
    const float n = camera.nearDistance;
    const float f = camera.farDistance;
    const float viewInfo[4] = {2.0f * t * camera.aspect, -2.0f * t, f / (n - f), n * f / (f - n)};
    w.Floats("vViewInfo", viewInfo, 4);
    if (w.Has("matV2W_1")) {
        qhgl::S_MATRIX viewMatrix;
        std::memcpy(&viewMatrix, camera.view, sizeof viewMatrix);
        const qhgl::S_MATRIX inverse = qhgl::MatrixInverse(viewMatrix);
        const char* const names[4] = {"matV2W_1", "matV2W_2", "matV2W_3", "matV2W_4"};
        for (int row = 0; row < 4; ++row) {
            const float values[4] = {inverse[row].x, inverse[row].y, inverse[row].z, inverse[row].w};
            w.Floats(names[row], values, 4);
        }
    }
    const float reverse[2] = {(camera.projectionFlags & 2u) != 0 ? -1.0f : 1.0f,
                              (camera.projectionFlags & 2u) != 0 ? 1.0f : 0.0f};
    w.Floats("vWEXOReverseZ", reverse, 2);
}

bool SetPhysicalCameraParameters(IEffectParameterTarget* target, const S_PHYSICAL_CAMERA_INPUTS& in,
                                 const IRenderGraphView* view, bool effectSwitches) {
    if (view == nullptr) {
        return !effectSwitches;
    }
    const void* split = view->GetLensPresetSplit();
    if (effectSwitches && split == nullptr) {
        return false;
    }
    CWriter w(target, view);
    S_VIEW_CAMERA_GEOMETRY camera{};
    view->GetCameraGeometry(&camera);
    w.CameraFloat("ObjectDistance", "LensSimulationObjectDistance");
    w.CameraFloat("InfiniteFocalLength", "LensSimulationInfiniteFocalLength");
    w.CameraFloat("FStop", "LensSimulationFStop");
    w.CameraFloat("ExposureDial", "LensSimulationExposureDial");
    w.CameraFloat("ShutterSpeed", "LensSimulationShutterSpeed");
    w.CameraInt("ColorTemperature", "LensSimulationColorTemperature");
    w.CameraFloat("ColorSaturation", "LensSimulationColorSaturation");
    w.Int("FXAAEnable", in.antiAliasing == 1 ? 1 : 0);
    w.CameraInt("FXAAType", "FXAAType");
    for (const char* name :
         {"FXAAEdgeThreshold", "FXAAEdgeThresholdMin", "FXAAEdgeSharpness", "FXAAPixelRange",
          "FXAAQualityEdgeThreshold", "FXAAQualityEdgeThresholdMin", "FXAAQualitySubpixSharpness"}) {
        w.CameraFloat(name, name);
    }
    w.CameraInt("FXAAQualityLevel", "FXAAQualityLevel");
    w.CameraInt("FXAAQualityPerformance", "FXAAQualityPerformance");
    float sunColour[4];
    view->GetCameraVector(TypeHash("LightShaftColor"), sunColour);
    float sunScale[2] = {0.0f, 0.0f};
    if (in.sun != nullptr) {
        const float* c = in.sun->colour;
        w.Float("WhitePoint", 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]);
        float position[4];
        ComputeSunProjection(camera, *in.sun, w.Camera("LightShaftLightDistance"), position, sunColour);
        w.Floats("SunProjPos", position, 3);
        ComputeSunScale(camera, *in.sun, w.Camera("LensSimulationSunRadius"),
                        w.Camera("LightShaftLightDistance"), sunScale);
    } else {
        if (effectSwitches) {
            w.Float("WhitePoint", 0.0f);
        }
        sunColour[0] = sunColour[1] = sunColour[2] = 0.0f;
    }
    const bool intoSun = (sunScale[0] > 0.0f && sunScale[1] > 0.0f) || sunColour[0] >= kSettingsEpsilon ||
                         sunColour[1] >= kSettingsEpsilon || sunColour[2] >= kSettingsEpsilon;
    w.Int("IntoSunLight", intoSun ? 1 : 0);
    w.Floats("SunScale", sunScale, 2);
    w.Floats("SunColor", sunColour, 3);
    if (effectSwitches) {
        w.Int("LightShaftEnable", in.lightShaft ? 1 : 0);
    }
    w.Int("LSGaussBlur", 7);
    w.Int("LSStepLength",
          in.sun != nullptr ? static_cast<std::int32_t>(std::floor(w.Camera("LightShaftLength"))) : 0);
    w.CameraFloat("LSLarge", "LightShaftNoiseScale");
    w.CameraFloat("LSFrequency", "LightShaftNoiseFrequency");
    w.CameraFloat("LSStrong", "LightShaftNoiseWeight");
    w.CameraInt(effectSwitches ? "AnamorphicEnable" : "AnamorphicFlag", "LensSimulationAnamorphicFlag");
    w.Float("CameraNear", camera.nearDistance);
    w.Float("CameraFar", camera.farDistance);
    w.Float("CameraFov", camera.fov);
    w.Floats("ViewProj", &camera.viewProjection[0][0], 16);
    w.Float("DeltaTime", in.frameDelta);
    w.Int("GammaEnable", 1);
    w.Float("GammaValue", in.gamma);
    w.CameraFloat("TemporalAAVelocityWeight", "LensSimulationTemporalAAVelocityWeight");
    w.CameraFloat("TemporalAADepthDiffThreshold", "LensSimulationTemporalAADepthDiffThreshold");
    w.CameraFloat("TemporalAABaseWeight", "LensSimulationTemporalAABaseWeight");
    w.CameraInt("TemporalAAEnable", "LensSimulationTemporalAAEnable");
    for (const char* name :
         {"GhostScale", "HaloScale", "BloomScale", "CrossFilterWeight", "CrossFilterLength",
          "CrossFilterAttenuation", "CrossFilterInclination", "CrossFilterAberration"}) {
        char parameter[64] = "LensSimulation";
        std::strncat(parameter, name, sizeof parameter - std::strlen(parameter) - 1);
        w.CameraFloat(name, parameter);
    }
    if (!effectSwitches) {
        w.CameraFloat("HdrTvNit", "ColorGradingHdrTvNit");
        w.CameraFloat("BaseTvNit", "ColorGradingBaseTvNit");
    }
    w.CameraFloat("VignettingFade", "LensSimulationVignettingFade");
    const bool autoExposure =
        in.autoExposureSetting || (static_cast<std::uint32_t>(w.Camera("EventCustomFlag")) & 1u) != 0;
    w.Int("AutoExposureEnable", autoExposure ? 1 : 0);
    if (!autoExposure) {
        w.CameraFloat("ExposureValue", "Exposure");
    }
    const std::uint64_t splitAddress = reinterpret_cast<std::uintptr_t>(split);
    const std::uint64_t workingAddress =
        split != nullptr ? reinterpret_cast<std::uintptr_t>(view->GetLensWorkingBlock()) : 0u;
    target->Set("LensPresetSplit", &splitAddress, sizeof splitAddress);
    target->Set("LensPresetIntermediate", &workingAddress, sizeof workingAddress);
    w.Int("ReverseZ", (camera.projectionFlags & 2u) != 0 ? 1 : 0);
    w.CameraFloat("LowLuminanceBloomingFix", "LensSimulationLowLuminanceBloomingFix");
    if (!effectSwitches) {
        w.CameraFloat("CompareBrightness", "LensSimulationDOFCompareBrightness");
    } else {
        w.Int("DofEnable", static_cast<std::int32_t>(w.Camera("LensSimulationDOFFlag")) & 1);
        w.Int("MotionBlurEnable", w.Camera("LensSimulationShutterSpeed") > 0.0f ? 1 : 0);
        w.Int("LensFlareEnable", 1);
    }
    return true;
}

} // namespace wexo::impl_qhgl
