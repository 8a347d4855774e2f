// The shadow maps of a view's group light for one frame: cascade and sub-shadow maps by the camera's shadow
// type, the volumetric-fog shadow map and the shadow map of the second group light, each taken from the
// frame context's pools and prepared by the renderer's shadow-map set-ups.
#pragma once

#include <cstdint>

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
class CViewFrame;
struct CWEXOCamera;
struct S_SHADOW_MAP_NODE;

// What one shadow-map set-up receives.
struct S_SHADOW_MAP_SETUP {
    S_SHADOW_MAP_NODE* node;
    CRenderGraphContext* context; // its frame arena holds the set-up's records
    const CWEXOCamera* camera;
    std::uint32_t capacity;
    std::int32_t width;
    std::int32_t height;
    const float* direction; // the 32-byte direction record
    float lightSize;
    float farDistance;
    std::uint32_t sampleCount;
};

// The camera's second-shadow settings: the switch (0 turns the second shadow on), the offset the camera is
// moved back by, and near and far overrides (taken where positive).
struct S_SECOND_SHADOW_SETTINGS {
    std::int32_t enableSwitch;
    float offset[3];
    float nearOverride;
    float farOverride;
};

// The renderer's shadow-map set-ups and the camera values they come with. The renderer implements it.
class IShadowMapSetups {
public:
    // The cascade set-up (first or second variant) also prepares sub-shadow maps (first variant).
    virtual bool RunCascadeSetup(const S_SHADOW_MAP_SETUP& setup, bool secondVariant) = 0;
    virtual bool RunFogSetup(const S_SHADOW_MAP_SETUP& setup) = 0;
    virtual bool RunSecondSetup(const S_SHADOW_MAP_SETUP& setup) = 0;
    virtual std::uint32_t GetRendererModeBits() const = 0;
    // The camera's fog shadow value: the second of its pair when the renderer's mode bits equal 1.
    virtual float GetFogShadowValue(const CWEXOCamera& camera, bool second) const = 0;
    virtual S_SECOND_SHADOW_SETTINGS GetSecondShadowSettings(const CWEXOCamera& camera) const = 0;

protected:
    ~IShadowMapSetups() = default;
};

// The light direction the shadows use: the elevation clamp (degrees) when the settings ask for it and the
// clamp is not (-90, 90), else the camera's alternate direction 1 to 3 ("ShadowLightReferID").
void SelectShadowLightDirection(const float stateRecord[8], const float (*alternates)[8], bool clampRequested,
                                float minimumElevation, float maximumElevation, std::int32_t referId,
                                float out[8]);

void AssignViewShadowMaps(CViewFrame* frame, CEngine* engine, CRenderGraphContext* context,
                          IShadowMapSetups* setups, std::int32_t width, std::int32_t height,
                          float minimumElevation, float maximumElevation);

} // namespace wexo::impl_qhgl
