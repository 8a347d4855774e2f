// The cube shadow map: a point or spot light's shadow rendered into the six faces of a cube texture (or one
// cube of a cube array), face by face or all faces in one pass, storing a scaled distance to the light.
#pragma once

#include "engine/gfx/shader/cube_shadow_fitting.h"
#include "engine/gfx/shader/shadow_map.h"

namespace qhgl {

class CCubeTexture;

class CCubeShadowMap : public CShadowMap {
public:
    // Parameters behind "sbias" in the cube chain.
    enum : s32 { kLightParameter = 1, kFaceMatricesParameter = 2, kFaceMaskParameter = 3 };
    static constexpr u32 kWholeCubeDepthBit = 0x10000000u;

    CCubeShadowMap(IMemoryAllocator* allocator, CShaderParameterBlock* parameters);
    ~CCubeShadowMap() override;

    // The base targets are not read by this class: these answer false.
    bool SetTarget(CTexture* target, CRenderTarget* aux) override;
    bool SetTargetSlice(CTexture* target, s32 slice, CRenderTarget* aux, bool flag) override;
    bool SetCubeTarget(CCubeTexture* cube, CRenderTarget* aux);
    bool SetCubeTargetKeepClearState(CCubeTexture* cube, CRenderTarget* aux);
    bool SetCubeTargetSlice(CCubeTexture* cube, s32 slice, CRenderTarget* aux);
    bool SetCubeTargetSliceKeepClearState(CCubeTexture* cube, s32 slice, CRenderTarget* aux);
    static s32 GetCubeFormatClass(const CCubeTexture* cube);
    // Sampling words of the cube texture only.
    void SetShadowSampling(bool on) override;
    void EnableShadowSampling() override;
    void DisableShadowSampling() override;

    bool ResetBounds() override;
    void UpdateFocusBounds() override;
    void UpdateProjection() override;
    ShadowCasterCallback GetCasterCallback(s32 kind, S_SHADOW_FRAME_STREAM* stream, u32 count) override;
    ShadowCasterCallback GetCasterTestCallback(s32 kind) const override;
    // `face` 0 to 5, or -1 for all faces in one pass.
    bool BeginRender(CGraphicsDevice* device, s32 face) override;
    void EndRender(CGraphicsDevice* device) override;
    void SetReceiverParameters(CShaderContext* context, const S_SHADOW_RECEIVER_PASS* pass) override;

    S_MATRIX m_faceMatrices[kCubeFaceCount] = {};
    S_VECTOR4 m_distanceParams[2] = {};
    S_CUBE_SHADOW_FIT m_cubeFit{};
    CCubeTexture* m_cube = nullptr;
    f32 m_faceCasterDepths[kCubeFaceCount] = {};

private:
    CRenderTarget* CubeSurface(s32 face) const;
};

class CShadowMapCube final : public CCubeShadowMap {
public:
    using CCubeShadowMap::CCubeShadowMap;
};

// Writes `matrix` into the shared shader context's view-projection parameter when it differs.
void SetEngineViewProjection(const S_MATRIX& matrix);

} // namespace qhgl
