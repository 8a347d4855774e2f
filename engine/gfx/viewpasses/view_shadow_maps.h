// What the view's shadow-map rendering decides on its own: which targets are depth textures, the pass code
// of the cascades, each shadow view's bias, the cascade's bias pair and the slot indices of the sub shadow
// maps.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// True for the engine's depth texture format codes.
bool IsDepthTextureFormat(std::uint32_t format);

// The cascades' pass code: one above the scene pass's code when the shadow map is no depth texture and the
// camera's shadow mode is 1, 6, 7 or 8.
std::uint32_t SelectCascadePassCode(std::uint32_t passCode, bool shadowMapIsDepth, std::int32_t shadowMode);

// A shadow view's bias: scale 1 and the camera's bias with third value -1, or, with the view settings'
// uniform bias type 1, the bias 1e-5 and the camera's bias as third value.
struct S_SHADOW_VIEW_BIAS {
    float scale;
    float bias;
    float third;
};
S_SHADOW_VIEW_BIAS SelectShadowViewBias(float cameraBias, std::int32_t uniformShadowmapBiasType);
// The reflective shadow map's bias, whatever the settings.
constexpr S_SHADOW_VIEW_BIAS kReflectiveShadowBias{1.0f, 0.001f, -1.0f};

// The camera's bias pair of cascade c when it asks for per-cascade biases (cascades above 3 use pair 3).
constexpr std::uint32_t CascadeBiasPair(std::uint32_t cascade) {
    return cascade < 3 ? cascade : 3;
}

// The sub-slot index each sub shadow map begins with: maps are taken in order 0 to 3 when enabled in
// `subShadowMask` and present in `viewMask`; the index advances after a map that drew its list (group
// permission and list `listPresent` bit set). Disabled maps get -1.
void AssignSubShadowSlots(std::uint32_t subShadowMask, std::uint32_t viewMask, std::uint32_t listPresent,
                          bool groupPermission, std::int32_t (&slots)[4]);

} // namespace wexo::impl_qhgl
