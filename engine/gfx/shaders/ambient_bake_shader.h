// The ambient map bake shader: constants, textures and the compute dispatch with which the ambient map
// builder renders ambient specular and diffuse maps face by face and mip by mip.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CGPUBuffer;
class CTexture;
struct S_SHADER_CAMERA;

// The builder's record of the compute pass's thread-group counts.
struct S_BAKE_DISPATCH {
    u32 x, y;
};

class CMakeAmbientSpecDiffShader : public CShader {
public:
    enum : s32 {
        kRowClipToWorld = 0,
        kRowMakeInfo,
        kRowScreenInfo,
        kRowMipInfo,
        kRowCameraProjection,
        kRowIntensity,
        kRowPixelSize,
        kRowAlbedo,
        kRowReflectanceRoughness,
    };
    static constexpr s32 kComputePass = 11;

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CMakeAmbientSpecDiffShader() override;
    void DeleteThis() override;
    bool Activate() override;
    void InvalidatePass() override;
    void InvalidateComputePass() override { InvalidatePass(); }
    void CommitCompute(void* list) override;
    s32 CommitParameters() override;
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetCamera(const S_SHADER_CAMERA& camera);
    void SetMakeInfo(const CTexture* target, const S_SHADER_CAMERA& camera, bool useNegative, f32 scale,
                     s32 code, f32 factor);
    void SetScreenInfo(f32 a, f32 b, f32 c);
    void SetMipInfo(f32 a, f32 b, f32 c, s32 face);
    void SetAlbedo(f32 r, f32 g, f32 b);
    void SetRefRough(f32 r, f32 g, f32 b, f32 roughness);
    void SetKind80Texture(const S_TEXTURE* d) { m_descriptors[0] = d; }
    void SetKind81Texture(const S_TEXTURE* d) { m_descriptors[1] = d; }
    void SetKind82Texture(const S_TEXTURE* d) { m_descriptors[2] = d; }
    void SetKind83Texture(const S_TEXTURE* d) { m_descriptors[3] = d; }
    void SetKind54Texture(const S_TEXTURE* d) { m_descriptors[5] = d; }
    void SetIntInfo(const S_TEXTURE* kind82, const S_TEXTURE* kind84, f32 intensity);
    // Pixel slots 17 and 18, and the compute ones too while a compute program is bound; (null, null) clears.
    void SetStageResources(CGPUBuffer* a, CGPUBuffer* b);
    void SetDispatchSource(const S_BAKE_DISPATCH* source) { m_dispatch = source; }
    void SetVariationKeyValue(s32 value);
    s32 GetVariationKeyValue() const;
    // The two references the shader keeps for the builder, released with the shader.
    void SetHeldReferences(CResource* first, CResource* second);

    S_MATRIX m_clipToWorld{};
    S_MATRIX m_projection{};
    const S_TEXTURE* m_descriptors[6] = {}; // kinds 80, 81, 82, 83, 84, 54
    const S_BAKE_DISPATCH* m_dispatch = nullptr;
    bool m_negativeScale = false;
    f32 m_intensity = 0;
    CResource* m_held[2] = {};

private:
    bool ComputeBound() const;
    void BindKind82();
};

} // namespace qhgl
