// Shadow-map objects: a counted object with its own parameter block ("sbias", and for cube maps the light
// and per-face transforms) that shadow-map shaders take as an extra block; and their creation.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader_parameter_block.h"

namespace qhgl {

class CShader;
struct S_TEXTURE;

class CShadowMap : public CResource {
public:
    // Writes the "sbias" default (0.5, 0, 1, 0.8) into parameter 0 unless the block holds it already.
    CShadowMap(IMemoryAllocator* allocator, CShaderParameterBlock* parameters);
    void DeleteThis() override;
    // Called by the activation of a shader with shadows; the shadow-map passes fill in what they write.
    virtual void OnShadowShaderActivated(CShader* shader);

    IMemoryAllocator* m_allocator = nullptr;
    CShaderParameterBlock* m_parameters = nullptr;
    // What the shader's shadow-texture fetch reads: one texture per shadow map, and the jitter texture.
    const S_TEXTURE* m_shadowTextures[4] = {};
    const S_TEXTURE* m_jitterTexture = nullptr;
    // The projection the shadow-map passes render with (world or view space to clip space); identity until
    // a pass fills it.
    S_MATRIX m_projection{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

// The clip-space results of `matrix` mapped to texture coordinates with y pointing down: in every row
// x' = 0.5 x + 0.5 w and y' = -0.5 y + 0.5 w; z and w unchanged. The half-texel offsets are not applied.
S_MATRIX* MakeClipToTextureMatrix(S_MATRIX* out, const S_MATRIX* matrix, f32 halfTexelX, f32 halfTexelY);

// The default variant, made for the plain shadow-map kinds.
class CShadowmapObject final : public CShadowMap {
public:
    using CShadowMap::CShadowMap;
};
class CShadowMapGeneralLSP final : public CShadowMap {
public:
    using CShadowMap::CShadowMap;
};
class CShadowMapCube final : public CShadowMap {
public:
    using CShadowMap::CShadowMap;
};
class CShadowMapLSP final : public CShadowMap {
public:
    using CShadowMap::CShadowMap;
};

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
inline CShadowMap* CreateShadowmapObjectGeneralLSP(IMemoryAllocator* allocator,
                                                   const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapGeneralLSP(allocator, table);
}
inline CShadowMap* CreateShadowmapObjectCube(IMemoryAllocator* allocator,
                                             const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapCube(allocator, table);
}
inline CShadowMap* CreateShadowmapObjectLSP(IMemoryAllocator* allocator,
                                            const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapLSP(allocator, table);
}
inline const S_SHADER_PARAMETER_TABLE* GetCubeShadowmapParameterTable() {
    return GetShadowMapCubeParameterList();
}

} // namespace qhgl
