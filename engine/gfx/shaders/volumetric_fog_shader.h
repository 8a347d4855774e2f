// The volumetric fog's compute shader: pass 0 fills a 3D scattering volume from the fog's constant block,
// its light buffers and the clustered light lists; pass 1 reads the volume into a 2D target; pass 2 clears
// a 2D target to a constant.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CConstantBuffer;
class CGPUBuffer;
class CTexture;
class CVolumeTexture;

class CVolumetricFogScatterShader : public CShader {
public:
    static constexpr u32 kBlockFloats = 84; // 336 bytes: 21 float4
    enum : s32 { kRowClearValue = 0, kRowScreenSize };

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CVolumetricFogScatterShader() override;
    void DeleteThis() override;
    void InvalidatePass() override;
    void CommitCompute(void* list) override;
    s32 CommitParameters() override;
    bool AcceptsComputeBegin(void*, void*, void*) override { return true; }
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetVolumeAndTarget(CTexture* target, CVolumeTexture* volume);
    void SetVolumeAndKind129Texture(CVolumeTexture* volume, CTexture* texture);
    void SetClearValue(const f32 value[4]);
    void SetScreenSize(u32 width, u32 height);
    void SetLightResource(u32 index, CGPUBuffer* resource);
    void SetSecondLightResource(u32 index, CGPUBuffer* resource);
    void SetKind128Texture(CTexture* texture);
    void SetKind130Descriptor(const S_TEXTURE* record) { m_descriptors[0] = record; }
    void SetKind131And133Descriptors(const S_TEXTURE* r131, const S_TEXTURE* r133);
    void SetKind132Descriptor(const S_TEXTURE* record) { m_descriptors[2] = record; }
    void SetHeldResource(CResource* resource);
    // Words 0, 1, 2 and 12; the variation is resolved at once.
    void SetKey(s32 w0, s32 w1, s32 w2, s32 w12);
    // Only with rows of at least 56 bytes.
    void SetKeyWord13(s32 value);

    f32 m_block[kBlockFloats] = {};
    CConstantBuffer* m_constants = nullptr;
    CTexture* m_kind128 = nullptr;
    s32 m_slots[6] = {16, 16, 16, 16, 16, 16}; // compute slots of kinds 128 to 133
    CGPUBuffer* m_lights[2][3] = {};
    s32 m_lightSlots[6] = {};
    CResource* m_held = nullptr;
    f32 m_clearValue[4] = {};
    f32 m_screenSize[4] = {1920, 1080, 0, 0};
    CVolumeTexture* m_volume = nullptr;
    CTexture* m_kind129 = nullptr;
    CTexture* m_target = nullptr;
    const S_TEXTURE* m_descriptors[4] = {}; // kinds 130, 131, 132, 133

private:
    void ReleaseAll();
    void CopyBlock();
    void RewriteStateBits();
    void BindComputeTexture(u32 kindIndex, const S_TEXTURE* record);
};

} // namespace qhgl
