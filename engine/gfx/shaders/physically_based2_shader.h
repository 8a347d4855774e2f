// The second-generation physically based shaders: the base with its three optional textures and ambient
// scales, the deferred shading pass with its clip-to-texture transform, local occlusion settings and
// twenty static switches admitted by the binary's rows, and the direct-occlusion writer.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CGPUBuffer;
class CTexture;

template <class TBase> class CPhysicallyBased2ShaderBase : public TBase {
public:
    enum : s32 { kRowDiffuseScale = 0, kRowSpecularScale, kRowDirectOcclusionRate };
    static constexpr u32 kTextureCount = 3; // kinds 26, 27 and 54

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CPhysicallyBased2ShaderBase() override;
    void DeleteThis() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    void SetTexture(s32 kind, void* record, void* owner) override;
    virtual void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner);

    CResource* m_owners[kTextureCount] = {};
    const S_TEXTURE* m_records[kTextureCount] = {};
    s32 m_firstRow = 0;

protected:
    s32 SlotOfKind(s32 kind);
    // Sends the three records to their slots; a kind the programs do not sample is skipped.
    void BindBaseTextures();

private:
    void ReleaseBaseTextures();
};

extern template class CPhysicallyBased2ShaderBase<CShader>;

class CPhysicallyBased2DeferredShadingShader : public CPhysicallyBased2ShaderBase<CShader> {
public:
    static constexpr u32 kInputCount = 9;
    static constexpr u32 kGBufferLayers = 8;
    static constexpr u32 kSwitchCount = 20;
    enum : s32 {
        kRowProjectionToWorld = 3,
        kRowViewToWorld,
        kRowLocalOcclusion,
        kRowLocalOcclusionSteps,
        kRowClipToTexture,
    };

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CPhysicallyBased2DeferredShadingShader() override;
    void DeleteThis() override;
    bool Activate() override;
    void UnbindResources() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetInputTexture(CTexture* texture);
    void SetInputTexture(const S_TEXTURE* record, CResource* owner);
    void SetGBufferTextures(const S_TEXTURE* const* records, CResource* const* owners, u32 count);
    void SetGBufferTextures(CTexture* const* textures, u32 count);
    void SetMaterialTable(CGPUBuffer* table);
    // Words 0 and 1 take a boolean, 11 and 15 an integer, the others a signed byte. A value that no row of
    // the binary holds in that word, or a word past the rows, is refused: false.
    bool SetStaticSwitch(u32 word, s32 value);
    void SetLocalOcclusionDistance(u32 pixels) { m_localOcclusionDistance = pixels; }
    void SetLocalOcclusionSteps(u32 steps) { m_localOcclusionSteps = steps; }

    CResource* m_inputOwners[kInputCount] = {};
    const S_TEXTURE* m_inputRecords[kInputCount] = {};
    S_MATRIX m_projectionToWorld{};
    S_MATRIX m_viewToWorld{};
    CGPUBuffer* m_materialTable = nullptr;
    s32 m_materialTableSlot = -1;
    u32 m_localOcclusionDistance = 2;
    u32 m_localOcclusionSteps = 1;
    // Bit v of mask k: some row of the binary holds v in switch word k.
    u32 m_switchMasks[kSwitchCount] = {};

private:
    void ReleaseInputs();
    void RecordMaterialTable(CGPUBuffer* table);
    void CommitViewParameters();
};

} // namespace qhgl

namespace wexo::impl_qhgl {

// The deferred shading shader that also writes the direct-occlusion fade.
class CWriteDirectOcclusionShader : public qhgl::CPhysicallyBased2DeferredShadingShader {
public:
    static constexpr qhgl::s32 kRowFade = 8;
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    bool InitializeParameters() override;
};

} // namespace wexo::impl_qhgl
