// Picture panes (one textured quad with four corner colours and up to three textures) and effect
// pictures (a picture drawn with the effect shader kind and an effect block that advances every frame),
// with the draw-data builder and the material adapters they hand to the frame's draw list.
#pragma once

#include "engine/layout/pane_draw.h"
#include "engine/layout/pane_kinds.h"
#include "engine/layout/texture_region.h"

namespace qhgl::scl {

class CPicturePane;

// The header a picture snapshot carries after its builder.
struct SPictureSnapshotHeader {
    STextureTransform* transforms; // null when the pane has no texture transforms
    float* texCoords;              // per texture four (u, v) pairs, corners 0 to 3
    s16 width;
    s16 height;
    u8 texCoordCount;
    u8 textureCount;
    u8 spare;
    u8 alignment; // high nibble horizontal, low nibble vertical
    u32 colours[4];
};

// The builder of a picture's quad: over the live pane, or (snapshot bit) over a copy of its drawing
// state placed right behind it.
class CPictureDrawData final : public IPaneDrawData {
public:
    static constexpr u16 kSnapshot = 0x1;
    static constexpr u16 kTransforms = 0x2;
    static constexpr u16 kFlipVertical = 0x100; // high byte: the user's vertical-flip switch

    explicit CPictureDrawData(CPicturePane* pane) : m_pane(pane) {}

    bool WriteDrawData(CShapeWriter* writer) override;
    bool IsReady() const override { return true; }
    IPaneDrawData* MakeSnapshot(void* destination) override;
    u32 GetSnapshotSize() const override;

    CPicturePane* GetPane() const { return m_pane; }
    void SetPane(CPicturePane* pane) { m_pane = pane; }
    u16 GetFlags() const { return m_flags; }
    void SetFlags(u16 flags) { m_flags = flags; }
    const SPictureSnapshotHeader* GetHeader() const { return m_header; }

    // Rotates, scales and moves four (u, v) pairs about the centre their corners 0, 1 and 2 span.
    static void TransformTexCoords(float uv[4][2], const STextureTransform& transform);

private:
    // The drawing state from the live pane (into header, with the coordinates into uv).
    void ReadLive(SPictureSnapshotHeader* header, float uv[3][4][2], STextureTransform transforms[3]) const;

    CPicturePane* m_pane;
    SPictureSnapshotHeader* m_header = nullptr;
    u16 m_flags = 0;
};

// The layout shader's view of a picture's material.
class CPictureMaterialAdapter : public IPaneMaterialAdapter {
public:
    explicit CPictureMaterialAdapter(CPicturePane* pane) : m_pane(pane) {}
    ~CPictureMaterialAdapter() override { m_pane = nullptr; }

    bool IsActive() const override { return true; }
    u32 GetPassMask() const override { return 0; }
    bool IsDefaultStateOff() const override;
    s32 GetUserValue() const override;
    void SetUserValue(s32 value) override;
    s32 GetShaderKind() const override;
    u32 GetDrawRecordSize() const override { return sizeof(SPaneMaterialRecord); }
    bool BuildDrawRecord(void* record) const override;
    bool IsScreenEffect() const override { return false; }
    u32 GetTextureCount() const override;
    const CTextureRef* GetTexture(u32 index) const override;

    CPicturePane* GetPane() const { return m_pane; }
    void ClearPane() { m_pane = nullptr; }

private:
    CPicturePane* m_pane;
};

// Wraps a picture's material adapter: the effect shader kind, the effect block and its textures.
class CEffectMaterialAdapter final : public IPaneMaterialAdapter {
public:
    explicit CEffectMaterialAdapter(CPictureMaterialAdapter* inner) : m_inner(inner) {}
    ~CEffectMaterialAdapter() override;

    bool IsActive() const override { return m_inner && m_inner->IsActive(); }
    u32 GetPassMask() const override { return 0; }
    bool IsDefaultStateOff() const override { return m_inner && m_inner->IsDefaultStateOff(); }
    s32 GetUserValue() const override { return m_inner ? m_inner->GetUserValue() : -1; }
    void SetUserValue(s32 value) override {
        if (m_inner) {
            m_inner->SetUserValue(value);
        }
    }
    s32 GetShaderKind() const override { return 4; }
    u32 GetDrawRecordSize() const override { return sizeof(SEffectMaterialRecord); }
    bool BuildDrawRecord(void* record) const override;
    bool IsScreenEffect() const override { return m_inner && m_inner->IsScreenEffect(); }
    u32 GetTextureCount() const override { return m_inner ? m_inner->GetTextureCount() : 0; }
    const CTextureRef* GetTexture(u32 index) const override {
        return m_inner ? m_inner->GetTexture(index) : nullptr;
    }
    void RegisterTextures(ITextureReceiver* receiver) const override;
    s32 GetEffectMode() const override;
    bool CopyEffectParameters(SEffectParameters* out) const override;

private:
    CPictureMaterialAdapter* m_inner;
};

// Kind 1: a textured quad.
class CPicturePane : public CMaterialPane {
public:
    // The pane with one reference (null for a null name).
    static CPicturePane* Create(const char* name, const char* userName, s16 width, s16 height);
    // Bytes of the pane's block: the object, the world and local matrices and both names, 16-aligned.
    static u32 GetAllocationSize(const char* name, const char* userName);

    CPicturePane(const char* name, const char* userName, u8 paneType = E_PANE_KIND_PICTURE);
    ~CPicturePane() override;

    bool Draw(CDrawContext* context) override;
    // Draw (its answer aside), then each child in order; false at the first child that answers false.
    bool DrawTree(CDrawContext* context) override;

    // Corner colours of the whole tree under this pane.
    void SetVertexColorInTree(u32 corner, u32 colour);
    // Corner coordinates of a texture; past the texture count the unit quad's ((0,0), (1,0), (0,1), (1,1)).
    STexturePoint GetTexCoord(u32 texture, u32 corner) const;
    void SetTexCoord(u32 texture, u32 corner, STexturePoint point);
    // The stored coordinate in the region's own 0..1 space when the texture is a region, and back.
    STexturePoint GetTransformedTexCoord(u32 texture, u32 corner) const;
    void SetTransformedTexCoord(u32 texture, u32 corner, STexturePoint point);

    STintRecord* GetTintRecord(u32 material);
    S_VECTOR2* GetScalePair(u32 material);
    S_PANE_COLOR_RECORD* GetMaterialRecord(u32 material) { return GetColorRecord(material); }
    // The texture reference of a texture; null for a material other than 0 or an index past the count.
    const CTextureRef* GetTexture(u32 material, u32 texture) const;
    // Points a texture at a new source (the old reference is released).
    bool SetTexture(u32 texture, const CTextureSource& source);
    // The named texture properties: "TextureHandle" points the texture at the source, "TextureHandleByID"
    // at the layout's texture entry id. False for other names or a texture past the count.
    bool SetTextureProperty(const char* name, u32 texture, const CTextureSource* source, u32 id);
    u32 GetTexCoordCount() const { return 4; }
    // Up to three texture records; records are added with default coordinates and transforms.
    void SetTextureCount(u32 count);
    u32 GetTextureCount() const;
    STextureTransform* GetTextureTransform(u32 texture);
    bool SupportsChannelGroup(u32 material, u32 group) const { return SupportsCategory(material, group); }
    bool SupportsCategory(u32 material, u32 category) const override {
        return material == 0 && category <= 6;
    }

    u32 GetDrawItemCount() const { return 1; }
    u32 GetDrawVertexBytes() const;
    u32 GetDrawRecordBytes() const { return 24; }
    u32 GetDrawDataBytes() const;
    void PrepareResources() {}
    // Destroys the companions and the texture references (only once construction has finished).
    virtual void ReleaseContents();

    CPictureDrawData* GetDrawData() const { return m_drawData; }
    CPictureMaterialAdapter* GetMaterialAdapter() const { return m_adapter; }

protected:
    // The adapter this kind hands to the draw list.
    virtual IPaneMaterialAdapter* GetDrawAdapter() { return m_adapter; }

private:
    CTextureRef m_textures[3];
    CPictureMaterialAdapter m_adapterStorage{this};
    CPictureDrawData m_drawDataStorage{this};
    CPictureMaterialAdapter* m_adapter = nullptr;
    CPictureDrawData* m_drawData = nullptr;
};

// Kind 10: a picture with an effect block drawn by the effect shader kind.
class CEffectPicturePane : public CPicturePane {
public:
    static CEffectPicturePane* Create(const char* name, const char* userName, s16 width, s16 height);
    static u32 GetAllocationSize(const char* name, const char* userName);

    CEffectPicturePane(const char* name, const char* userName);
    ~CEffectPicturePane() override;

    SEffectParameters* GetEffectParameters() { return &m_effect; }
    const SEffectParameters* GetEffectParameters() const { return &m_effect; }
    // The base update; then the effect time advances by one, whatever the frame time.
    void UpdateDrawState(const S_VECTOR4* viewPoint) override;
    bool SupportsCategory(u32 material, u32 category) const override {
        return material == 0 && (category <= 6 || category == 8);
    }
    void ReleaseContents() override;
    CEffectMaterialAdapter* GetEffectAdapter() const { return m_effectAdapter; }

protected:
    IPaneMaterialAdapter* GetDrawAdapter() override { return m_effectAdapter; }
    // Code 74: the effect strength.
    void ApplyKindValue(u32 material, u16 code, float value) override;

private:
    SEffectParameters m_effect;
    CEffectMaterialAdapter* m_effectAdapter = nullptr;
};

} // namespace qhgl::scl
