// Shadow-map assignment of a view's group light.
#include "engine/gfx/view_passes/shadow_map_assignment.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/vector.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/light_volume_registration.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"

namespace wexo::impl_qhgl {

namespace {

constexpr float kRadiansToDegrees = 57.29578f;
constexpr std::int32_t kVisibleClampFlag = 1 << 26;

bool OnPathA(std::int32_t type) {
    return type == 1 || (type >= 6 && type <= 8);
}
bool OnPathC(std::int32_t type) {
    return type == 0 || (type >= 9 && type <= 11);
}

} // namespace

void SelectShadowLightDirection(const float stateRecord[8], const float (*alternates)[8], bool clampRequested,
                                float minimumElevation, float maximumElevation, std::int32_t referId,
                                float out[8]) {
    std::memcpy(out, stateRecord, sizeof(float) * 8);
    if (clampRequested && (minimumElevation > -90.0f || maximumElevation < 90.0f)) {
        // Yaw and pitch of the direction as the degree builder defines them.
        const float x = out[0];
        const float y = out[1];
        const float z = out[2];
        const float yaw = std::atan2(-x, -z) * kRadiansToDegrees;
        const float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, -y))) * kRadiansToDegrees;
        const float clamped =
            pitch >= maximumElevation ? maximumElevation : std::fmax(minimumElevation, pitch);
        qhgl::S_VECTOR4 direction;
        qhgl::DirectionFromYawPitchDegrees(&direction, yaw, clamped);
        for (int i = 0; i < 4; ++i) {
            out[i] = direction[i];
        }
        return;
    }
    if (referId >= 1 && referId <= 3 && alternates != nullptr) {
        std::memcpy(out, alternates[referId - 1], sizeof(float) * 4);
    }
}

void AssignViewShadowMaps(CViewFrame* frame, CEngine* engine, CRenderGraphContext* context,
                          IShadowMapSetups* setups, std::int32_t width, std::int32_t height,
                          float minimumElevation, float maximumElevation) {
    if (frame == nullptr || context == nullptr || setups == nullptr || frame->m_groupLights[0] == nullptr) {
        return;
    }
    IViewLight* light = frame->m_groupLights[0];
    S_VIEW_LIGHT_STATE* state = light->GetState();
    S_GROUP_LIGHT_SHADOWS* slots = light->GetShadowSlots();
    if (state == nullptr || slots == nullptr) {
        return;
    }
    CWEXOCamera camera(frame->m_camera);
    const CameraParameterBlock& c = camera.Params;
    const S_COMMON_VIEW_SETTING* settings = context->m_settings;
    const bool clampRequested = settings != nullptr && ((settings->VisiblityFlag & kVisibleClampFlag) != 0 ||
                                                        settings->CheckLocationForcesetID >= 0);
    float direction[8];
    SelectShadowLightDirection(state->directionRecord, state->alternateDirections, clampRequested,
                               minimumElevation, maximumElevation, c.ShadowLightReferID, direction);

    auto setup = [&](S_SHADOW_MAP_NODE* node, std::uint32_t capacity, std::int32_t w, std::int32_t h,
                     float farDistance) {
        return S_SHADOW_MAP_SETUP{node, context,   &camera,           capacity,    w,
                                  h,    direction, c.ShadowLightSize, farDistance, c.ShadowSampleNum};
    };

    // Cascade and sub-shadow maps.
    const std::int32_t type = c.ShadowmapType;
    if ((OnPathA(type) || OnPathC(type)) && slots->cascadeCapacity != 0) {
        const bool pathA = OnPathA(type);
        S_SHADOW_MAP_NODE* node = pathA ? context->AcquireCascadeShadowMapA(engine, camera)
                                        : context->AcquireCascadeShadowMapC(engine, camera);
        if (node != nullptr) {
            if (setups->RunCascadeSetup(
                    setup(node, slots->cascadeCapacity, width, height, c.ShadowEraseFarEnd), !pathA)) {
                slots->cascade = node;
            } else {
                frame->m_groupLights[0] = nullptr;
            }
        }
        if (c.SubShadowmapResolution != 0 && frame->m_groupLights[0] != nullptr && slots->subCapacity != 0) {
            const std::uint32_t firstPool = pathA ? SHADOW_POOL_SUB4 : SHADOW_POOL_SUB0;
            for (std::uint32_t i = 0; i < 4 && frame->m_groupLights[0] != nullptr; ++i) {
                S_SHADOW_MAP_NODE* sub = context->m_shadowMapPools[firstPool + i].Acquire(engine);
                if (sub == nullptr) {
                    continue;
                }
                if (setups->RunCascadeSetup(
                        setup(sub, slots->subCapacity, width, height, c.ShadowEraseFarEnd), false)) {
                    slots->sub[i] = sub;
                } else {
                    frame->m_groupLights[0] = nullptr;
                }
            }
        }
    }

    // Volumetric-fog shadow map.
    const bool fogShadow = (c.VolumetricFogKeyLightShadowmapType & 4) != 0 &&
                           c.VolumetricFogCustomSMResolution > 0 && settings != nullptr &&
                           (settings->HeightFogType == 3 || settings->HeightFogType == 5) &&
                           setups->GetFogShadowValue(camera, setups->GetRendererModeBits() == 1) > 0.0f &&
                           c.VolumetricFogFarDistance > camera.NearDistance &&
                           frame->m_groupLights[0] != nullptr && slots->cascadeCapacity != 0;
    if (fogShadow) {
        if (S_SHADOW_MAP_NODE* fog = context->m_shadowMapPools[SHADOW_POOL_FOG].Acquire(engine)) {
            const std::int32_t size = c.VolumetricFogCustomSMResolution;
            if (setups->RunFogSetup(
                    setup(fog, slots->cascadeCapacity, size, size, c.VolumetricFogFarDistance))) {
                slots->fog = fog;
            } else {
                frame->m_groupLights[0] = nullptr;
            }
        }
    }

    // The second group light's shadow map, seen from the camera moved back by its offset.
    const S_SECOND_SHADOW_SETTINGS second = setups->GetSecondShadowSettings(camera);
    IViewLight* secondLight = frame->m_groupLights[1];
    S_GROUP_LIGHT_SHADOWS* secondSlots = secondLight != nullptr ? secondLight->GetShadowSlots() : nullptr;
    if (second.enableSwitch == 0 && secondSlots != nullptr && secondSlots->secondCapacity != 0) {
        if (S_SHADOW_MAP_NODE* node = context->m_shadowMapPools[SHADOW_POOL_SECOND].Acquire(engine)) {
            for (int i = 0; i < 3; ++i) {
                camera.Eye[i] -= second.offset[i];
                camera.At[i] -= second.offset[i];
            }
            if (second.nearOverride > 0.0f) {
                camera.NearDistance = second.nearOverride;
            }
            if (second.farOverride > 0.0f) {
                camera.FarDistance = second.farOverride;
            }
            if (!(camera.FarDistance > camera.NearDistance + 1.1920929e-5f)) {
                camera.FarDistance = camera.NearDistance + 1.1920929e-5f;
            }
            if (setups->RunSecondSetup(
                    setup(node, secondSlots->secondCapacity, width, height, camera.FarDistance))) {
                secondSlots->second = node;
            } else {
                frame->m_groupLights[1] = nullptr;
            }
        }
    }
}

} // namespace wexo::impl_qhgl
