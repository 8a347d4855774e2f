// The base of the shaders that edit the finished G-buffer in place (snow cover, ripples, decals, screen
// maps): the input texture and G-buffer layers, the camera matrices that rebuild positions from depth, an
// optional viewport crop and the material table.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CGPUBuffer;
class CTexture;

class CPhysicallyBasedGBufferEditShader : public CShader {
public:
    static constexpr u32 kInputCount = 9;
    static constexpr u32 kGBufferLayers = 8;
    static constexpr s32 kKindInput = 8;
    static constexpr s32 kKindFirstLayer = 128;
    enum : s32 {
        kRowProjectionToWorld = 0,
        kRowViewToWorld,
        kRowWorldToView,
        kRowLocalToView,
        kRowViewToProjection,
        kRowCameraNear,
        kRowUvOffset,
        kRowViewedPort,
        kBaseRowCount
    };

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CPhysicallyBasedGBufferEditShader() override;
    void DeleteThis() override;
    bool Activate() override;
    void UnbindResources() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    void SetTexture(s32 kind, void* record, void* owner) override;
    virtual void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner);

    void SetInputTexture(CTexture* texture);
    void SetInputTextureRecord(const S_TEXTURE* record, CResource* owner);
    // Layers at and past the count are cleared; answers the layers the base binds (8 less the reserved).
    u32 SetGBufferTextures(const S_TEXTURE* const* records, CResource* const* owners, u32 count);
    u32 SetGBufferTextureObjects(CTexture* const* textures, u32 count);
    void SetMaterialTable(CGPUBuffer* table);
    void SetViewport(s32 width, s32 height, s32 x, s32 y);
    void SetViewportCrop(bool on) { m_crop = on; }

    s32 m_reserved = 0;
    CResource* m_inputOwners[kInputCount] = {};
    const S_TEXTURE* m_inputRecords[kInputCount] = {};
    S_MATRIX m_matrices[5] = {};
    f32 m_viewport[4] = {}; // width, height, x, y
    bool m_crop = false;
    CGPUBuffer* m_materialTable = nullptr;
    s32 m_materialTableSlot = -1;

protected:
    // Binds a record at the slot of a texture kind when the programs sample it.
    void BindKind(s32 kind, const S_TEXTURE* record);
    // The base's commit, without resolving the variation again: members call it last.
    s32 CommitBase();
    // The material table's unbinding, which some members leave out of their own UnbindResources.
    void UnbindMaterialTable();

private:
    void ReleaseInputs();
};

} // namespace qhgl
