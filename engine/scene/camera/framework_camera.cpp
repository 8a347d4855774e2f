// The framework camera's construction, shadow-map type and the per-view helpers that work on it alone.
#include "engine/scene/camera/framework_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context.h"

namespace wexo::impl_qhgl {

CWEXOCamera::CWEXOCamera() {
    CameraParameterBlock& p = Params;
    p.CausticsTextureSizeX = 0;
    p.CausticsTextureSizeZ = 0;
    p.CausticsRangeHigh = 0;
    p.CausticsRangeLow = 0;
    p.CausticsFadingLengthHigh = 0;
    p.CausticsFadingLengthLow = 0;
    p.CausticsRaycastCount = 0;
    p.CausticsClearly = 0;
    p.CausticsPower = 0;
    p.CausticsCastAngleAjust = 0;
    p.CausticsVirtualDepth = 0;
    p.CausticsEndDepth = 0;
    p.CausticsThreshold = 0;
    p.CausticsMaxPower = 0;
}

u32 CWEXOCamera::GetEffectiveShadowmapType() const {
    const u32 type = static_cast<u32>(Params.ShadowmapType);
    if ((type >= 2 && type <= 5) || (type >= 12 && type <= 18)) {
        return type;
    }
    if (type == 1 || (type >= 6 && type <= 8)) {
        return 8;
    }
    return 11;
}

namespace {

struct LutFade {
    CObject*& current;
    CObject*& next;
    CObject* target;
    float& time;
    float& weight;
    bool needsBothEnds;
};

void AdvanceLutFade(const LutFade& fade, float span, float elapsed) {
    if (fade.time < 0.0f) {
        const bool mayStart = fade.current != fade.target && span > 0.0f &&
                              (!fade.needsBothEnds || (fade.current != nullptr && fade.target != nullptr));
        if (mayStart) {
            fade.next = fade.target;
            fade.time = 0.0f;
        } else {
            fade.current = fade.target;
            fade.next = nullptr;
        }
    } else if (fade.time < span) {
        fade.time += elapsed;
    } else {
        fade.current = fade.next;
        fade.next = nullptr;
        fade.time = -1.0f;
    }
    const float weight = span > 0.0f ? fade.time / span : 0.0f;
    fade.weight = std::clamp(weight, 0.0f, 1.0f);
}

} // namespace

void AdvanceLutFades(CWEXOCamera& c, float elapsed) {
    const float span = c.Params.LensSimulationLutTransitionSpan;
    CObject** refs = c.References;
    // The HDR fade only runs between two LUTs; the LDR fade also fades from or to none.
    AdvanceLutFade({refs[CAMERA_REF_HdrLutCurrent], refs[CAMERA_REF_HdrLutNext],
                    refs[CAMERA_REF_PostEffect3HdrLut], c.HdrLutFadeTime, c.HdrLutFadeWeight, true},
                   span, elapsed);
    AdvanceLutFade({refs[CAMERA_REF_LdrLutCurrent], refs[CAMERA_REF_LdrLutNext],
                    refs[CAMERA_REF_PostEffect3LdrLut], c.LdrLutFadeTime, c.LdrLutFadeWeight, false},
                   span, elapsed);
}

s32 InterpolateRounded(float t, float duration, s32 start, s32 end) {
    const float r = duration != 0.0f ? t / duration : 0.0f;
    float x;
    if (r >= 1.0f) {
        x = static_cast<float>(end);
    } else if (r <= 0.0f) {
        x = static_cast<float>(start);
    } else {
        x = (1.0f - r) * static_cast<float>(start) + r * static_cast<float>(end);
    }
    return static_cast<s32>(std::floor(x + 0.5f));
}

void GetViewAngles(const CWEXOCamera& c, float* yaw, float* pitch) {
    float dx = c.Eye.x - c.At.x;
    float dy = c.Eye.y - c.At.y;
    float dz = c.Eye.z - c.At.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
        dz /= length;
    }
    *pitch = std::asin(std::clamp(dy, -1.0f, 1.0f));
    *yaw = std::atan2(dx, dz);
}

void ApplyReflectiveShadowmapCasterCamera(CWEXOCamera& c) {
    c.MoveAlongViewAxis(-c.Params.ReflectiveShadowmapCasterCamEyeTranslation);
    if (c.Params.ReflectiveShadowmapCasterCamNear > 0.0f) {
        c.NearDistance = c.Params.ReflectiveShadowmapCasterCamNear;
    }
    const float far = c.Params.ReflectiveShadowmapCasterCamFar > 0.0f
                          ? c.Params.ReflectiveShadowmapCasterCamFar
                          : c.FarDistance;
    c.FarDistance = std::max(far, c.NearDistance + 1.1920929e-05f);
}

void CWEXOCamera::FillViewCamera(SViewCamera* out) const {
    out->record = static_cast<const qhgl::S_CAMERA&>(*this);
    out->viewDirty = ViewDirty;
    out->projectionDirty = ProjectionDirty;
    out->reserved = Reserved;
    out->source = this;
}

bool ComputeScaledViewport(float ratio, std::int32_t width, std::int32_t height, bool hasColourTargets,
                           qhgl::S_ENGINE_VIEWPORT* viewport) {
    if (!(ratio > 0.0f && ratio < 1.0f) || !hasColourTargets) {
        return false;
    }
    viewport->width = static_cast<std::int32_t>(std::floor(static_cast<float>(width) * ratio));
    viewport->height = static_cast<std::int32_t>(std::floor(static_cast<float>(height) * ratio));
    return true;
}

void SetScaledViewport(const CWEXOCamera& camera, qhgl::CGraphicsDevice* device, std::int32_t width,
                       std::int32_t height) {
    if (device == nullptr) {
        return;
    }
    qhgl::S_ENGINE_VIEWPORT viewport = device->GetCurrentViewport();
    if (ComputeScaledViewport(camera.Params.RenderResolutionRatio, width, height,
                              device->GetCurrentRenderTargetCount() > 0, &viewport)) {
        device->SetViewport(viewport);
    }
}

} // namespace wexo::impl_qhgl
