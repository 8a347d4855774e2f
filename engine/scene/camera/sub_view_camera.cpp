// Sub-view camera parameter copy.
#include "engine/scene/camera/sub_view_camera.h"

#include <algorithm>
#include <cstring>

namespace wexo::impl_qhgl {

namespace {

// Copies one member of the parameter block from `from` to `to`.
template <class T> void Keep(T& to, const T& from) {
    std::memcpy(&to, &from, sizeof(T));
}

} // namespace

void CopySubViewCameraParameters(CWEXOCamera& destination, const CWEXOCamera& source,
                                 const ISkylightGroundTable* ground, const float position[4]) {
    CameraParameterBlock& to = destination.Params;
    const CameraParameterBlock& from = source.Params;
    // The destination's own values of everything not copied or copied only on a condition.
    const CameraParameterBlock own = to;
    to = from;

    // Never copied: the sub-view's projection, placement, clock and cascade layout.
#define QH_KEEP_OWN(field) Keep(to.field, own.field)
    QH_KEEP_OWN(FocalLength);
    QH_KEEP_OWN(Near);
    QH_KEEP_OWN(Far);
    QH_KEEP_OWN(FieldOfView);
    QH_KEEP_OWN(Aspect);
    QH_KEEP_OWN(Width);
    QH_KEEP_OWN(Height);
    QH_KEEP_OWN(Scale);
    QH_KEEP_OWN(Roll);
    QH_KEEP_OWN(Aperture);
    QH_KEEP_OWN(WorldPosition);
    QH_KEEP_OWN(WorldQuaternion);
    QH_KEEP_OWN(TimeOfDay);
    QH_KEEP_OWN(Weather);
    QH_KEEP_OWN(LensSimulationExtensionFlag);
    QH_KEEP_OWN(RadialBlurProcessType);
    QH_KEEP_OWN(ShadowCascadeRectLeft);
    QH_KEEP_OWN(ShadowCascadeRectTop);
    QH_KEEP_OWN(ShadowCascadeRectWidth);
    QH_KEEP_OWN(ShadowCascadeRectHeight);
    QH_KEEP_OWN(ShadowCascade1RectLeft);
    QH_KEEP_OWN(ShadowCascade1RectTop);
    QH_KEEP_OWN(ShadowCascade1RectWidth);
    QH_KEEP_OWN(ShadowCascade1RectHeight);
    QH_KEEP_OWN(ShadowCascade2RectLeft);
    QH_KEEP_OWN(ShadowCascade2RectTop);
    QH_KEEP_OWN(ShadowCascade2RectWidth);
    QH_KEEP_OWN(ShadowCascade2RectHeight);
    QH_KEEP_OWN(ShadowCascade3RectLeft);
    QH_KEEP_OWN(ShadowCascade3RectTop);
    QH_KEEP_OWN(ShadowCascade3RectWidth);
    QH_KEEP_OWN(ShadowCascade3RectHeight);

    // Conditional groups, decided on the source.
    if (!(from.RadialBlurProcessType > 0)) {
        QH_KEEP_OWN(RadialBlurAmount);
        QH_KEEP_OWN(RadialBlurCenterX);
        QH_KEEP_OWN(RadialBlurCenterY);
        QH_KEEP_OWN(RadialBlurDistanceExp);
        QH_KEEP_OWN(RadialBlurWeightDecay);
        QH_KEEP_OWN(RadialBlurSampleNum);
    }
    if (from.LightGroupSaturationFadeTargetGroupMask == 0) {
        QH_KEEP_OWN(LightGroupSaturationFade);
        QH_KEEP_OWN(LightGroupLumiScale);
        QH_KEEP_OWN(LightGroupSaturationFadeTargetGroupMask);
    }
    if (from.EffectLowResoRenderLevel < 0) {
        QH_KEEP_OWN(EffectLowResoRenderLevel);
    }
    if (from.EffectRenderLevelTableIsEnableDependsAppSetting != 0) {
        QH_KEEP_OWN(EffectRenderLevelTable0);
        QH_KEEP_OWN(EffectRenderLevelTable1);
        QH_KEEP_OWN(EffectRenderLevelTable2);
        QH_KEEP_OWN(EffectRenderLevelTable3);
    }
    if (from.EffectLowResoCustomFlagsIsEnableDependsAppSetting != 0) {
        QH_KEEP_OWN(EffectLowResoCustomFlags1);
        QH_KEEP_OWN(EffectLowResoCustomFlags2);
        QH_KEEP_OWN(EffectLowResoCustomFlags3);
    }
    if (!(from.RenderResolutionRatio > 0.0f)) {
        QH_KEEP_OWN(RenderResolutionRatio);
    } else {
        to.RenderResolutionRatio = std::min(from.RenderResolutionRatio, 2.0f);
    }
#undef QH_KEEP_OWN

    // Limited values.
    to.RLREdgeFadeRange = std::clamp(from.RLREdgeFadeRange, 0.0f, 0.5f);

    // Ground values where the sub-view stands.
    if (ground != nullptr && position != nullptr) {
        float albedo[4] = {};
        float reflectance = 0.0f, roughness = 0.0f;
        if (ground->LookUpGroundRecord(position, albedo, &reflectance, &roughness)) {
            std::copy(albedo, albedo + 3, to.SkylightAmbientGroundAlbedo);
            to.SkylightAmbientGroundReflectance = reflectance;
            to.SkylightAmbientGroundLinearRoughness = roughness;
        }
    }
}

} // namespace wexo::impl_qhgl
