// The "ToneMap" and "LightMap" feature modules: they bring the process-wide tone-map and light-map blocks
// to their shaders, bind the curve, exposure and light-map textures and apply the current settings.
#pragma once

#include "engine/gfx/shader/shader_feature.h"

namespace qhgl {

class CResource;
struct S_TEXTURE;

class CToneMapFeature final : public CShaderFeature {
public:
    ~CToneMapFeature() override;
    CShaderParameterBlock* GetSharedBlock(IMemoryAllocator* allocator) override;
    void UpdateConstants(CShader* shader) override;
    // (binding code, texture record, holder): kind 13 for type 4, kind 15 for exposure modes 3 and 4.
    void SetTexture(s32 code, void* texture, void* holder) override;

    CResource* m_holders[3] = {};        // kinds 13, 14, 15
    const S_TEXTURE* m_textures[3] = {}; // what gets bound
};

class CLightMapFeature final : public CShaderFeature {
public:
    ~CLightMapFeature() override;
    CShaderParameterBlock* GetSharedBlock(IMemoryAllocator* allocator) override;
    void UpdateConstants(CShader* shader) override;
    // Kinds 17 and 67.
    void SetTexture(s32 code, void* texture, void* holder) override;

    CResource* m_holders[2] = {};
    const S_TEXTURE* m_textures[2] = {};
};

void RegisterToneMapFeature();
void RegisterLightMapFeature();
// The tone-map type and exposure mode the ToneMap records of this run agreed on; -1 until the first.
s32 GetToneMapType();
s32 GetToneMapExposureMode();
// Forgets both (between test runs; a game run sets them once).
void ResetToneMapModes();

} // namespace qhgl
