// The cascade shadow map: a directional light's shadow in up to four cascades, each fitted by its own
// warped record and drawn into a tile of one atlas texture or into its own target (array mode).
#pragma once

#include "engine/gfx/shader/shadow_map.h"
#include "engine/gfx/shader/warped_shadow_fitting.h"

namespace qhgl {

class CCascadeShadowMap : public CShadowMap {
public:
    static constexpr u32 kForceLayoutBit = 0x80000000u;

    CCascadeShadowMap(IMemoryAllocator* allocator, CShaderParameterBlock* parameters);

    bool SetTarget(CTexture* target, CRenderTarget* aux) override;
    bool SetTargetSlice(CTexture* target, s32 slice, CRenderTarget* aux, bool flag) override;
    bool SetTargetsAsArray(CTexture* const* targets, CRenderTarget* const* auxes, u32 count);
    // Between 1 and 4 cascades; the slice count follows.
    void SetCascadeCount(s32 count);

    bool ResetBounds() override;
    void UpdateFocusBounds() override;
    void UpdateProjection() override;
    ShadowCasterCallback GetCasterCallback(s32 kind, S_SHADOW_FRAME_STREAM* stream, u32 count) override;
    ShadowCasterCallback GetCasterTestCallback(s32 kind) const override;
    bool BeginRender(CGraphicsDevice* device, s32 cascade) override;
    void EndRender(CGraphicsDevice* device) override;
    void SetReceiverParameters(CShaderContext* context, const S_SHADOW_RECEIVER_PASS* pass) override;
    // Cascade i's light view-projection when i is 0 or the cascade is active, else the constant matrix.
    virtual const S_MATRIX& GetCascadeMatrix(s32 i) const;

    // n tiles into `tiles` ({x, y, w, h} inner texels, a one-texel border around each).
    void LayoutTiles(u32 n, s32 (*tiles)[4]) const;
    void LayoutTiles(u32 n) { LayoutTiles(n, m_tiles); }
    void RelayoutActiveTiles();
    void ComputeTileRects();
    void ReserveCasterPoints(S_VECTOR4* base, u32 perCascade);
    // The cascades a receiver variant uses.
    static s32 GetCascadeVariantCount(u32 variant);

    S_MATRIX m_cascadeMatrices[kMaxShadowCascades] = {};
    f32 m_selection[8] = {};
    S_VECTOR4 m_tileRects[kMaxShadowCascades] = {};
    S_VECTOR4 m_texelSizes[kMaxShadowCascades] = {};
    S_VECTOR4 m_texelOffsets[kMaxShadowCascades] = {};
    S_VECTOR4 m_cascadeReceiverRows[3 * kMaxShadowCascades] = {};
    S_SHADOW_DEPTH_PARAMS m_cascadeDepthParams[kMaxShadowCascades] = {};
    S_CASCADE_SHADOW_FIT m_cascadeFit{};
    u32 m_casterMask = 0;
    f32 m_cascadeCasterDepths[kMaxShadowCascades] = {};
    s32 m_tiles[kMaxShadowCascades][4] = {};
    bool m_sharedPass = false;
    bool m_noHalfTexel = true;
    s16 m_currentCascade = -1;
    bool m_arrayMode = false;
    bool m_fixedLayout = false;
    // The receiver's texture matrices, one per cascade (the shader context has no shadow-matrix arrays).
    S_MATRIX m_textureMatrices[kMaxShadowCascades] = {};

private:
    bool CascadeActive(s32 i) const { return i >= 0 && i < 32 && (m_activeMask >> i & 1) != 0; }
    u32 CascadeBits() const { return (1u << m_cascadeFit.cascadeCount) - 1; }
    void TargetSize(s32 i, s32* w, s32* h) const;
};

class CShadowMapLSP final : public CCascadeShadowMap {
public:
    using CCascadeShadowMap::CCascadeShadowMap;
};

} // namespace qhgl
