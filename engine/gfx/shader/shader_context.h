// The shared shader context: the programs bound per stage, the built-in camera, the view environment
// and the six parameter blocks every shader program reads, with the stage binders and the per-draw upload.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader_parameter_block.h"

namespace qhgl {

class CGraphicsDevice;
class CShader;
class CShaderProgram;
class CShadowMap;

// A created stage program with its location table: one entry per parameter of the stage in the context's
// five bound blocks, the shader's main block and its extra blocks, in that order.
struct S_SHADER_STAGE_PROGRAM {
    CShaderProgram* program;
    S_STAGE_CONSTANT_TABLE table; // entries follow
};

// Indices of the context's eleven block slots.
enum E_SHADER_CONTEXT_BLOCK : u32 {
    E_CONTEXT_BLOCK_TRANSFORM = 0,
    E_CONTEXT_BLOCK_MATERIAL,
    E_CONTEXT_BLOCK_LIGHT,
    E_CONTEXT_BLOCK_CAMERA,
    E_CONTEXT_BLOCK_GLOBAL,
    E_CONTEXT_BLOCK_LIGHT_ARRAY,
    E_CONTEXT_BLOCK_SHADER_MAIN, // then the shader's four extra blocks
    E_SHADER_CONTEXT_BLOCK_COUNT = 11
};
// The blocks every program's location table lists first, in this order.
inline constexpr u32 kContextProgramBlocks[5] = {E_CONTEXT_BLOCK_TRANSFORM, E_CONTEXT_BLOCK_MATERIAL,
                                                 E_CONTEXT_BLOCK_LIGHT, E_CONTEXT_BLOCK_CAMERA,
                                                 E_CONTEXT_BLOCK_GLOBAL};

// Parameter numbers used by the shader code.
enum : s32 {
    kTransformL2W = 0,
    kTransformW2P = 1,
    kTransformW2S = 2,
    kTransformP2S = 3,
    kLightLitDir = 3,
    kLightLitOcc = 9,
    kLightArrayDirLit = 0,
    kGlobalL2P = 0,
    kGlobalL2WT = 1,
    kGlobalDirLitCount = 19,
    kLightAmbient = 0,
    kLightFog = 1,
    kLightFogColour = 2,
    kCameraEye = 0,
    kCameraDepth = 1,
    kGlobalSkin = 2,
    kGlobalBlendLoop = 3,
    kGlobalWeightMask = 4,
    kGlobalShadowMap = 10,
    kGlobalMatrixIndex = 11,
    kGlobalShadowLoop = 23,
    kGlobalJitter = 24,
    kGlobalScattering = 25,
    kGlobalShadowPlane = 26,
    kGlobalWorldView = 35,
    kGlobalThreePointFog1 = 42,
    kGlobalThreePointFog2 = 43,
};

struct S_SHADER_CAMERA {
    S_VECTOR4 eye;
    S_VECTOR4 axis;
    S_VECTOR4 up;
    S_MATRIX view0;
    S_MATRIX view; // the view matrix
    S_MATRIX projection;
    S_MATRIX viewProjection;
    f32 nearDistance;
    f32 farDistance;
    f32 fieldOfView; // vertical, radians
    f32 aspect;
    f32 extra[4]; // the third is a flag word (bit 1: near and far exchanged)
};

// The fog record: six float4.
struct S_SHADER_FOG {
    S_VECTOR4 colour;
    s32 kind;
    f32 start;
    f32 end;
    f32 factor4; // the fourth factor in mode 7, the ambient scale in mode 4
    f32 rayleigh[3];
    f32 scale; // t
    f32 mie[3];
    f32 asymmetry;       // g
    f32 middleOrDensity; // middle distance (mode 6) or density (mode 7)
    f32 factor3;         // middle density (mode 6) or the third factor (mode 7)
    f32 notRead[2];
    S_VECTOR4 colour2;
};
static_assert(sizeof(S_SHADER_FOG) == 96);

enum E_SHADER_LIGHT_KIND : u32 {
    E_LIGHT_DIRECTIONAL = 0,
    E_LIGHT_POINT,
    E_LIGHT_SPOT,
    E_LIGHT_HEMISPHERE,
    E_LIGHT_KIND_COUNT
};
// Float4 per light record of each kind.
inline constexpr u32 kLightRecordRows[E_LIGHT_KIND_COUNT] = {2, 4, 6, 3};

struct S_SHADER_VIEW_ENVIRONMENT {
    s32 lightCounts[E_LIGHT_KIND_COUNT]; // directional, point, spot, hemisphere
    const S_VECTOR4* lights[E_LIGHT_KIND_COUNT];
    S_VECTOR4 ambient;
    S_SHADER_FOG fog;
    const S_SHADER_CAMERA* camera;
    CShadowMap* shadowMapProvider; // null when the view has no shadows
};
// The environment data record: the environment and the per-light occlusion floats of three kinds.
struct S_SHADER_VIEW_ENVIRONMENT_DATA {
    S_SHADER_VIEW_ENVIRONMENT environment;
    const f32* occlusion[3]; // directional, point, spot; null: 1.0 for every light
};

class CShaderContext final : public CLockedResource {
public:
    // The one context, with one more reference; created on first use (allocator null: the engine's
    // default). Null when the allocation fails.
    static CShaderContext* GetOrCreate(CGraphicsDevice* device, IMemoryAllocator* allocator);
    // The current context or null (no reference taken).
    static CShaderContext* Get();
    void DeleteThis() override;

    void BindShader(CShader* shader);
    void SetBlockSlot(u32 index, CShaderParameterBlock* block);
    CShaderParameterBlock* GetBlock(u32 index) const {
        return index < E_SHADER_CONTEXT_BLOCK_COUNT ? m_blocks[index] : nullptr;
    }
    void SetViewEnvironment(const S_SHADER_VIEW_ENVIRONMENT* environment);
    void SetViewEnvironmentData(const S_SHADER_VIEW_ENVIRONMENT_DATA* data);
    void SelectMainLight(s32 selector);

    // ---- Lights (limits: the shader's four light limits) ----
    void ComputeEffectiveLightCounts(const s32 limits[4], u8 out[4]) const;
    void UpdateEffectiveLightCounts(const s32 limits[4]);
    void AssembleLightParameters(const s32 limits[4]);
    void AssembleLightParametersTransformed(const s32 limits[4], const S_MATRIX* matrix, bool renormalise);
    void SetExtraLights(u32 kind, s32 count, const S_VECTOR4* lights);
    void SetExtraDirectionalLights(s32 count, const S_VECTOR4* l) {
        SetExtraLights(E_LIGHT_DIRECTIONAL, count, l);
    }
    void SetExtraPointLights(s32 count, const S_VECTOR4* l) { SetExtraLights(E_LIGHT_POINT, count, l); }
    void SetExtraSpotLights(s32 count, const S_VECTOR4* l) { SetExtraLights(E_LIGHT_SPOT, count, l); }
    void SetExtraHemisphereLights(s32 count, const S_VECTOR4* l) {
        SetExtraLights(E_LIGHT_HEMISPHERE, count, l);
    }
    void UpdateEnvironmentLights(u32 kind, s32 first, s32 count);
    void UpdateEnvironmentDirectionalLights(s32 first, s32 count) {
        UpdateEnvironmentLights(0, first, count);
    }
    void UpdateEnvironmentPointLights(s32 first, s32 count) { UpdateEnvironmentLights(1, first, count); }
    void UpdateEnvironmentSpotLights(s32 first, s32 count) { UpdateEnvironmentLights(2, first, count); }
    void UpdateEnvironmentHemisphereLights(s32 first, s32 count) { UpdateEnvironmentLights(3, first, count); }

    // ---- View, fog, material, skinning and shadows ----
    S_VECTOR4 RefreshFromEnvironment();
    S_VECTOR4 UpdateFog(const S_SHADER_FOG& fog);
    void UpdateScatteringWithAmbient();
    void UpdateScattering();
    void UpdateThreePointFog(const S_SHADER_FOG& fog);
    void UpdateDerivedTransforms();
    void SetWorldView(const S_MATRIX& view);
    void SetMaterialColourKey(u32 key, const S_VECTOR4* colours);
    void SetDiffuseColour(const S_VECTOR4& colour);
    void SetAmbientColour(const S_VECTOR4& colour);
    void SetBlendCount(s32 n);
    void UpdateShadowMapMode();
    void UpdateShadowDepthPlane();
    // The receivers' shadow matrices (at most four, one per cascade): "mW2S" takes them as given, "mP2S" the
    // same matrices applied to view-space positions (the inverse view matrix first).
    void SetShadowMatrices(const S_MATRIX* matrices, u32 count);
    // Uploads every dirty and bound parameter of the blocks into the device's display list and clears their
    // dirty masks; the number of blocks that uploaded something.
    s32 UploadDirtyBlocks();
    void WriteArrayParameterDirect(CShaderParameterBlock* block, s32 n, u32 count, const S_VECTOR4* data);
    static void MarkParameterRangeDirty(CShaderParameterBlock* block, s32 n, u32 first, u32 count);

    // Stage binders (stage in record order): store the program; when it changed (or forceRebind), bind the
    // context's blocks and the shader's blocks to its location table; record the set-program command when
    // the program last recorded for the stage differs.
    void SetStageProgram(u32 stage, S_SHADER_STAGE_PROGRAM* program);
    void SetVertexProgram(S_SHADER_STAGE_PROGRAM* p) { SetStageProgram(E_PARAMETER_STAGE_VERTEX, p); }
    void SetPixelProgram(S_SHADER_STAGE_PROGRAM* p) { SetStageProgram(E_PARAMETER_STAGE_PIXEL, p); }
    void SetHullProgram(S_SHADER_STAGE_PROGRAM* p) { SetStageProgram(E_PARAMETER_STAGE_HULL, p); }
    void SetDomainProgram(S_SHADER_STAGE_PROGRAM* p) { SetStageProgram(E_PARAMETER_STAGE_DOMAIN, p); }
    void SetGeometryProgram(S_SHADER_STAGE_PROGRAM* p) { SetStageProgram(E_PARAMETER_STAGE_GEOMETRY, p); }
    void SetComputeProgram(S_SHADER_STAGE_PROGRAM* p) { SetStageProgram(E_PARAMETER_STAGE_COMPUTE, p); }
    // The compute binder for a recorder of its own; the device's display list is the only recorder yet.
    void SetComputeProgramWithRecorder(void* /*recorder*/, S_SHADER_STAGE_PROGRAM* p) {
        SetStageProgram(E_PARAMETER_STAGE_COMPUTE, p);
    }
    // The binding-code pairs of the material's stage textures (eight pairs).
    void SetMaterialTextureCodes(const u16 codes[16]);
    S_SHADER_STAGE_PROGRAM* GetStageProgram(u32 stage) const { return m_programs[stage]; }
    // The compute-section state of the display list being recorded; opening and closing write tokens 53/54.
    bool IsInComputeSection() const;
    // Clears the device's recorded binding of a program about to be destroyed, so that a later program at
    // the same address is recorded again.
    void ForgetRecordedProgram(const CShaderProgram* program);
    void SetComputeSection(bool open);
    // Forgets `shader` as the current shader and unbinds the six stage programs (vertex, hull, domain,
    // geometry, compute, pixel), so that its blocks are bound again at its next activation.
    void ReleaseCurrentShader(CShader* shader);
    // The last failure a shader reported while it was activated (0: none).
    void ReportError(s32 code) { m_lastError = code; }
    s32 m_lastError = 0;
    // The scene's blend colour that tinting shaders multiply their colours by (white: no tint).
    S_VECTOR4 m_blendColour{1, 1, 1, 1};

    CGraphicsDevice* m_device = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    CShader* m_currentShader = nullptr;
    S_SHADER_STAGE_PROGRAM* m_programs[E_PARAMETER_STAGE_COUNT] = {};
    const S_SHADER_VIEW_ENVIRONMENT* m_environment = nullptr;
    const void* m_environmentData = nullptr;
    // The storage area of the parameters whose values live outside their blocks (matrices, arrays).
    void* m_globalStorage = nullptr;
    CShaderParameterBlock* m_blocks[E_SHADER_CONTEXT_BLOCK_COUNT] = {};
    s32 m_mainLightKind = 0;
    s32 m_shadowSampleCount = 0;
    u8 m_fogEnabled = 1;
    u8 m_fogUpdatePending = 0;
    u8 m_hemisphereAmbientFromLights = 1;
    u8 m_forceRebind = 1;
    s32 m_fogMode = 0;
    s32 m_fogSubMode = 1;
    u32 m_materialColourKey = 0;
    S_SHADER_FOG m_fog{};
    S_VECTOR4 m_colourScale{1, 1, 1, 1};
    S_VECTOR4 m_lastDiffuse{1, 1, 1, 1};
    S_VECTOR4 m_lastAmbient{1, 1, 1, 1};
    f32 m_shadowDepthNear = 0;
    f32 m_shadowDepthFar = 0;
    s32 m_extraLightCounts[E_LIGHT_KIND_COUNT] = {};
    const S_VECTOR4* m_extraLights[E_LIGHT_KIND_COUNT] = {};
    u8 m_effectiveLightCounts[4] = {};
    u16 m_materialTextureCodes[16] = {};
    CResource* m_stageOverride = nullptr; // holds back stages from the binders; none is installed yet
    const S_SHADER_CAMERA* m_camera = nullptr;
    S_SHADER_CAMERA m_builtinCamera{};
    S_SHADER_VIEW_ENVIRONMENT m_defaultEnvironment{};

private:
    CShaderContext() = default;
    ~CShaderContext() override = default;
    bool Build();
};

} // namespace qhgl
