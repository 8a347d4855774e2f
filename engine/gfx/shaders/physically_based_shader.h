// The physically based shader family: the base with its ambient specular maps and ambient constants, the
// standard shader with its six static switches, and the clustered deferred shading pass over the G-buffer.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CGPUBuffer;
class CTexture;

// The renderer's ambient parameters: two scale factors, two occlusion blend factors and the diffuse and
// specular scales. Counted; whoever creates one decides how it is freed.
class CAmbientParameterObject : public CResource {
public:
    f32 m_scale[2] = {1, 1};
    f32 m_blend[2] = {1, 1};
    f32 m_diffuseScale[4] = {1, 1, 1, 1};
    f32 m_specularScale[4] = {1, 1, 1, 1};
};

// Texture kinds the family takes.
enum : s32 {
    kTextureKindAmbientAlias = 6,
    kTextureKindDeferredInput = 8,
    kTextureKindAmbientExtra = 26,
    kTextureKindAmbientSpecular = 27,
    kTextureKindGBufferFirst = 128,
};

template <class TBase> class CPhysicallyBasedShaderBase : public TBase {
public:
    static constexpr u32 kMaxAmbientMaps = 8;
    // Rows of the six ambient constants, relative to m_firstRow.
    enum : s32 {
        kRowAmbientParam = 0,
        kRowOcclusionRatio,
        kRowSpecularWeights,
        kRowSpecularCount,
        kRowDiffuseScale,
        kRowSpecularScale,
        kAmbientRowCount
    };

    // The six ambient constants of the pixel stage.
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CPhysicallyBasedShaderBase() override;
    void DeleteThis() override;
    bool Activate() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    // Kinds 26 and 27 are the layer's; the others go to SetFeatureTexture.
    void SetTexture(s32 kind, void* record, void* owner) override;
    // By usage (SetTextureFromUsage): kind 6 also names map 0; kinds other than 6, 26 and 27 go to the most
    // derived SetTexture.
    void SetStandardTexture(s32 kind, void* record, void* owner) override;
    virtual void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner);
    // The single map (kind 26); its weight is 1 while a record is set.
    void SetSingleMap(const S_TEXTURE* record, CResource* owner);
    // Map `index` of the set (0 to 7). Returns whether the weight changed.
    bool SetAmbientSpecularMap(u32 index, const S_TEXTURE* record, CResource* owner, f32 weight);
    // The same setter under the names the pass shaders (material texture slots) and the render-state layers
    // (the multi-map layer) give it.
    bool SetMaterialTextureSlot(u32 index, const S_TEXTURE* record, CResource* owner, f32 weight) {
        return SetAmbientSpecularMap(index, record, owner, weight);
    }
    bool SetMap(u32 index, const S_TEXTURE* record, CResource* owner, f32 weight) {
        return SetAmbientSpecularMap(index, record, owner, weight);
    }
    // "Count" and "Branch" of the binary's "MultiAmbientSpecularMap" record; a missing key keeps its value.
    // A count above the eight maps the layer holds is taken as 8.
    void ReadMapSetSettings();
    void SetAmbientParameterObject(CAmbientParameterObject* object);

    CResource* m_extraOwner = nullptr;
    CResource* m_mapOwners[kMaxAmbientMaps] = {};
    const S_TEXTURE* m_extraRecord = nullptr;
    const S_TEXTURE* m_mapRecords[kMaxAmbientMaps] = {};
    // x: an extra texture is set; y: a factor; z: highest mip of map 0; w: 1 / width of map 0.
    f32 m_ambient[4] = {0, 1, 0, 0};
    f32 m_weights[kMaxAmbientMaps] = {};
    s32 m_firstRow = 0;
    s32 m_mapCount = 1;
    s32 m_weightRegisters = 1;
    bool m_branch = false;
    bool m_weightsChanged = false;
    CAmbientParameterObject* m_ambientParameters = nullptr;

protected:
    // The sampler slot of a texture kind in the current binding list; 16 when the programs do not sample it.
    s32 SlotOfKind(s32 kind);

private:
    void ReleaseAmbientInputs();
};

extern template class CPhysicallyBasedShaderBase<CShader>;

// Static-switch words 0 to 5 select the variation; words 4 and 5 count only when the binary's rows hold them.
class CPhysicallyBasedStandardShader : public CPhysicallyBasedShaderBase<CShader> {
public:
    static const S_SHADER_PARAMETER_TABLE* GetConstantDeclarations() { return ParameterList(); }
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    void SetStaticSwitch0(s8 value) { SetSwitchWord(0, value); }
    void SetStaticSwitch1(s32 value) { SetSwitchWord(1, value); }
    void SetStaticSwitch2(s32 value) { SetSwitchWord(2, value); }
    void SetStaticSwitch3(s32 value) { SetSwitchWord(3, value); }
    void SetStaticSwitch4(s8 value) { SetSwitchWord(4, value); }
    void SetStaticSwitch5(s32 value) { SetSwitchWord(5, value); }

protected:
    u32 SwitchRowSize() const;
    // Writes a requested word that lies inside the binary's rows; the variation is pending when it changed.
    void SetSwitchWord(u32 index, s32 value);
};

// The standard shader created from a binary through the factory (decorated with its feature chain).
CPhysicallyBasedStandardShader* CreatePhysicallyBasedStandardShader(CGraphicsDevice* device,
                                                                    CShaderBinary* binary,
                                                                    IMemoryAllocator* allocator,
                                                                    bool createPrograms,
                                                                    CShaderContext* context);

class CPhysicallyBasedDeferredShadingShader : public CPhysicallyBasedStandardShader {
public:
    static constexpr u32 kInputCount = 9; // the input texture, then G-buffer layers 0 to 7
    static constexpr u32 kGBufferLayers = 8;
    enum : s32 { kRowProjectionToWorld = 6, kRowViewToWorld = 7 };

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CPhysicallyBasedDeferredShadingShader() override;
    void DeleteThis() override;
    bool Activate() override;
    void UnbindResources() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetInputTexture(CTexture* texture);
    void SetInputTexture(const S_TEXTURE* record, CResource* owner);
    // Layers at and past `count` are cleared.
    void SetGBufferTextures(const S_TEXTURE* const* records, CResource* const* owners, u32 count);
    void SetGBufferTextures(CTexture* const* textures, u32 count);
    void SetMaterialTable(CGPUBuffer* table);
    void SetFirstSwitch(bool on);

    CResource* m_inputOwners[kInputCount] = {};
    const S_TEXTURE* m_inputRecords[kInputCount] = {};
    S_MATRIX m_projectionToWorld{};
    S_MATRIX m_viewToWorld{};
    CGPUBuffer* m_materialTable = nullptr;
    s32 m_materialTableSlot = -1;

private:
    void ReleaseInputs();
    void RecordMaterialTable(CGPUBuffer* table);
};

} // namespace qhgl
