// Shadow maps: one light's shadow target with its clear and content bookkeeping, the light-space fitting
// state of the three light kinds, the device state of a caster pass and the parameters a receiving shader
// samples it with; the variants the shadow-map kinds make, and their one-allocation creators.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shader/shadow_fitting.h"

namespace qhgl {

class CGraphicsDevice;
class CRenderTarget;
class CShader;
class CShaderContext;
class CTexture;
class CVolumeTexture;
struct S_TEXTURE;

// Target format classes (the low seven bits of a texture's format code).
inline constexpr s32 kShadowFormatClassDepth = 5;
inline constexpr s32 kShadowFormatClassNone = 0x7fffffff;

// A caster callback receives the shadow map and an oriented box (rows 0 to 2 half-axes, row 3 centre) and
// answers the mask of slices that took (or, for a test, would take) the caster; 0 for none.
class CShadowMap;
using ShadowCasterCallback = u32 (*)(CShadowMap* shadowMap, const S_MATRIX* box);

// The frame's allocation stream: per-frame caster points are reserved from it and dropped with the frame.
struct S_SHADOW_FRAME_STREAM {
    u8* base;
    u64 capacity;
    u64 used;
};
// `bytes` from the stream at a 16-byte boundary; null when the stream is null or full.
void* ReserveShadowFrameStream(S_SHADOW_FRAME_STREAM* stream, u64 bytes);

// What a receiving draw tells the shadow map: its pass kind (0 to 3 write the matrices only) and flags.
struct S_SHADOW_RECEIVER_PASS {
    s32 kind;
    u32 flags;             // bit 0x400: refresh the depth-linearisation parameter
    bool wantDummyTexture; // kind 8: bind the dummy texture to pixel slot 15
    u32 variant;           // the receiver's variant number (cascade maps: how many cascades it reads)
};

class CShadowMap : public CResource {
public:
    // Writes the "sbias" default (0.5, 0, 1, 0.8) into parameter 0 unless the block holds it already.
    CShadowMap(IMemoryAllocator* allocator, CShaderParameterBlock* parameters);
    ~CShadowMap() override;
    void DeleteThis() override;
    // Called by the activation of a shader with shadows.
    virtual void OnShadowShaderActivated(CShader* shader);

    // ---- Targets ----
    virtual bool SetTarget(CTexture* target, CRenderTarget* aux);
    bool SetTargetKeepClearState(CTexture* target, CRenderTarget* aux);
    virtual bool SetTargetSlice(CTexture* target, s32 slice, CRenderTarget* aux, bool flag);
    bool SetTargetSliceKeepClearState(CTexture* target, s32 slice, CRenderTarget* aux, bool flag);
    // Fails without changes when the non-null targets differ in format class.
    bool SetTargets(CTexture* const* targets, CRenderTarget* const* auxes, u32 count);
    // More than 7 targets: false.
    bool SetColourTargets(CTexture* const* targets, u32 count, s32 slice);
    void SetReadTexture(CTexture* texture);
    void SetReadTextures(CTexture* const* textures, u32 count);
    static s32 GetFormatClass(const CTexture* texture);

    // ---- Sampling ----
    virtual void SetShadowSampling(bool on);
    virtual void EnableShadowSampling();
    virtual void DisableShadowSampling();

    // ---- Fitting ----
    virtual bool ResetBounds();
    virtual void UpdateFocusBounds();
    virtual void UpdateProjection();
    // `stream` and `count` (the number of casters to come) serve the kinds that keep caster points.
    virtual ShadowCasterCallback GetCasterCallback(s32 kind, S_SHADOW_FRAME_STREAM* stream, u32 count);
    virtual ShadowCasterCallback GetCasterTestCallback(s32 kind) const;
    void SetFilterRadius(f32 radius);
    f32 GetFilterRadiusScaled() const { return m_filterRadius * 0.003f; }
    // The depth rows of a shadow texture matrix seen from 1000 units above the receiving camera.
    void ComputeTopDownDepthParameters(S_SHADOW_DEPTH_PARAMS* out, const S_MATRIX& textureMatrix) const;
    // Depth bias (constant, slope) for the next SetTarget; a view-unit slope bias <= 0 is off.
    void SetBias(f32 depthBias, f32 slopeBias, f32 viewUnitSlopeBias);

    // ---- Rendering ----
    virtual bool BeginRender(CGraphicsDevice* device, s32 index);
    virtual void EndRender(CGraphicsDevice* device);

    // ---- Receivers ----
    virtual void SetReceiverParameters(CShaderContext* context, const S_SHADOW_RECEIVER_PASS* pass);
    void SetFilterOption(CShaderContext* context, s32 option);
    bool CreateDummyTexture(CGraphicsDevice* device);
    bool CreateJitterTexture(CGraphicsDevice* device);
    void BindDummyTexture(CGraphicsDevice* device);
    void BindTextureToSlot15(CGraphicsDevice* device, const S_TEXTURE* texture);

    IMemoryAllocator* m_allocator = nullptr;
    CShaderParameterBlock* m_parameters = nullptr;
    // The cell of this map's family that holds the map being rendered (null: none); the shadow-map
    // material shaders follow it when they are activated.
    CShadowMap** m_currentCell = nullptr;
    // What the map renders into, as the shadow-map material shaders' variations select it.
    s32 m_targetKind = 0;
    // What receivers sample (the read views, not counted), and the jitter texture's record.
    const S_TEXTURE* m_shadowTextures[4] = {};
    const S_TEXTURE* m_jitterTexture = nullptr;

    u32 m_clearFlags = 63;
    s32 m_sliceCount = 1;
    u32 m_extraPopFlags = 0;
    s32 m_formatClass = kShadowFormatClassNone;
    // The light view-projection the casters are drawn with.
    S_MATRIX m_projection{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}};
    S_VECTOR4 m_receiverRows[3] = {};
    S_VECTOR4 m_filterBasis[2] = {{1, 0, 0, 0}, {0, 0, 1, 0}};
    S_VECTOR4 m_lightAxis{0, 1, 0, 0};
    f32 m_filterRadius = 1.0f;
    f32 m_filterScale = 1.0f;
    f32 m_farDistance = 1000.0f;
    s32 m_filterOption = 12;
    S_SHADOW_DEPTH_PARAMS m_depthParams{{0, 0, -1, 0}, {0, 0, 0, 1}};
    bool m_depthParamsPending = false;
    const S_MATRIX* m_focusBoxes = nullptr;
    CVolumeTexture* m_jitterVolume = nullptr;
    CTexture* m_dummyTexture = nullptr;
    CRenderTarget* m_paired[4] = {};
    CTexture* m_targets[4] = {};
    s32 m_sliceIndex = -1;
    CTexture* m_readTextures[4] = {};
    CTexture* m_colourTargets[8] = {};
    u32 m_colourTargetCount = 0;
    u32 m_clearMask = 1;
    u32 m_activeMask = 0;
    s32 m_focusBoxCapacity = 0;
    S_SHADOW_VIEW m_shadowView{};
    f32 m_casterDepth = 0.0f;
    S_MATRIX m_lightView{};
    S_DIRECTIONAL_SHADOW_FIT m_directionalFit{};
    S_SPOT_SHADOW_FIT m_spotFit{};
    S_POINT_SHADOW_FIT m_pointFit{};
    // Device state saved by BeginRender and restored by EndRender.
    f32 m_savedDepthBias = 0.0f;
    f32 m_savedSlopeBias = 0.0f;
    s32 m_savedAlphaFunc = 0;
    s32 m_savedAlphaRef = 0;
    u8 m_savedDepthBiasEnable = 0;
    u8 m_savedColourMask = 0; // bit n: target n wrote colour
    u8 m_savedAlphaMask = 0;  // bit n: target n wrote alpha
    bool m_depthTarget = false;
    f32 m_depthBias = 0.0f;
    f32 m_slopeBias = 0.0f;
    f32 m_viewUnitSlopeBias = -1.0f;
    bool m_biasPending = false;
    bool m_forceShadowSampling = false;
    s32 m_defaultWidth = 0;
    s32 m_defaultHeight = 0;

protected:
    // Surface 0 of `target`, or the surface of array slice `slice` (null when the target has none).
    static CRenderTarget* TargetSurface(CTexture* target, s32 slice);

private:
    u32 BuildColourList(CRenderTarget* list[8], CRenderTarget* surface) const;
    void SaveAndOpenWriteMasks(CGraphicsDevice* device, CRenderTarget* const* list, u32 count);
    void ApplyPendingBias();
    void ReleaseTargets();
};

// The clip-space results of `matrix` mapped to texture coordinates with y pointing down: in every row
// x' = 0.5 x + 0.5 w and y' = -0.5 y + 0.5 w; z and w unchanged. The half-texel offsets are not applied.
S_MATRIX* MakeClipToTextureMatrix(S_MATRIX* out, const S_MATRIX* matrix, f32 halfTexelX, f32 halfTexelY);

// The default variant, made for the plain shadow-map kinds.
class CShadowmapObject final : public CShadowMap {
public:
    using CShadowMap::CShadowMap;
};
class CShadowMapGeneralLSP;
class CShadowMapCube;
class CShadowMapLSP;

// The shadow table ("sbias") and the cube chain ("vLit", "mMfW2P", "nMfFlg" behind it).
const S_SHADER_PARAMETER_TABLE* GetShadowMapParameterTable();
const S_SHADER_PARAMETER_TABLE* GetShadowMapCubeParameterList();

// The object and its block in one cleared allocation (allocator null: the engine's default), tag kind 6;
// null on failure or without a table.
CShadowMap* CreateShadowMapGeneral(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table);
CShadowMapGeneralLSP* CreateShadowMapGeneralLSP(IMemoryAllocator* allocator,
                                                const S_SHADER_PARAMETER_TABLE* table);
CShadowMapCube* CreateShadowMapCube(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table);
CShadowMapLSP* CreateShadowMapLSP(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table);
CShadowmapObject* CreateShadowmapObject(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table);

// The family's other spellings, as the shadow-map kinds name them.
using CShadowmapObjectBase = CShadowMap;
inline CShadowMap* CreateShadowmapObjectGeneral(IMemoryAllocator* allocator,
                                                const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapGeneral(allocator, table);
}
CShadowMap* CreateShadowmapObjectGeneralLSP(IMemoryAllocator* allocator,
                                            const S_SHADER_PARAMETER_TABLE* table);
CShadowMap* CreateShadowmapObjectCube(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table);
CShadowMap* CreateShadowmapObjectLSP(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table);
inline const S_SHADER_PARAMETER_TABLE* GetCubeShadowmapParameterTable() {
    return GetShadowMapCubeParameterList();
}
inline const S_SHADER_PARAMETER_TABLE* GetCubeParameterList() {
    return GetShadowMapCubeParameterList();
}

} // namespace qhgl
