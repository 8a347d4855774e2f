// The warped shadow map: a directional light's shadow map fitted with a light-space perspective warp that
// is decided per frame from the angle between the view and the light.
#pragma once

#include "engine/gfx/shader/shadow_map.h"
#include "engine/gfx/shader/warped_shadow_fitting.h"

namespace qhgl {

class CWarpedShadowMap : public CShadowMap {
public:
    CWarpedShadowMap(IMemoryAllocator* allocator, CShaderParameterBlock* parameters);

    bool ResetBounds() override;
    void UpdateFocusBounds() override;
    void UpdateProjection() override;
    ShadowCasterCallback GetCasterCallback(s32 kind, S_SHADOW_FRAME_STREAM* stream, u32 count) override;
    ShadowCasterCallback GetCasterTestCallback(s32 kind) const override;

    S_WARPED_SHADOW_FIT m_warpedFit{};
    S_WARP_SETTINGS m_warpSettings{};
};

class CShadowMapGeneralLSP final : public CWarpedShadowMap {
public:
    using CWarpedShadowMap::CWarpedShadowMap;
};

} // namespace qhgl
