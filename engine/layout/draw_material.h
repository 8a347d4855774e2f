// How and what the layout library draws: the material interface (colours, render state, textures, mask,
// draw kind) with the plain material record and the override the text copies are drawn with, the
// geometry interface with the quad geometry, and the sprite that submits one of each.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl {
class IMemoryAllocator;
}

namespace qhgl::scl {

class ILayoutRenderTarget;
class ILayoutTexture;
struct SLayoutGeometryContext;

// Draw kinds: which draw routine of the render scene takes a material.
inline constexpr s32 kDrawKindQuads = 0;
inline constexpr s32 kDrawKindPlainQuads = 1;
inline constexpr s32 kDrawKindText = 2;
inline constexpr s32 kDrawKindTexturedQuads = 3;
inline constexpr s32 kDrawKindNothing = 4;
inline constexpr s32 kDrawKindScreenEffect = 5;
inline constexpr s32 kDrawKindCallback = 6;

// Effect modes of draw kind 0.
inline constexpr s32 kEffectBatched = 0;
inline constexpr s32 kEffectTextTexture = 1;
inline constexpr s32 kEffectMaskWriter = 2;
inline constexpr s32 kEffectBlur = 3;
inline constexpr s32 kEffectPass3 = 4;

struct SMaterialColorBlock {
    u32 black = 0;
    u32 white = 0;
    float saturation = 0.0f;
    float gamma = 0.0f;
};

struct SMaterialTextureRecord {
    ILayoutTexture* texture = nullptr;
    s8 colorBlend = 0;
    s8 alphaBlend = 0;
    s8 contrast = 0;
};

// Receives the textures a material draws with.
class ITextureCollector {
public:
    virtual void AddTexture(const SMaterialTextureRecord& record) = 0;

protected:
    ~ITextureCollector() = default;
};

inline constexpr u32 kMaterialTextureLimit = 3;

// Every material answers the whole interface: materials without textures, colours or effects keep the
// neutral answers below (no textures, effect mode 0, cleared blocks).
class IDrawMaterial {
public:
    virtual bool IsDrawable() const = 0;
    virtual s32 GetDrawKind() const = 0;
    virtual bool IsMasked() const = 0;
    virtual s32 GetMaskIndex() const = 0;
    virtual void SetMaskIndex(s32 index) = 0;
    virtual S_MATRIX* GetMatrix() = 0;
    // A copy built in storage of GetCopySize bytes (16-byte aligned); null for materials without one.
    virtual IDrawMaterial* CopyTo(void* storage) const = 0;
    virtual u32 GetCopySize() const = 0;
    // Byte 7 of the render-state block over 255.
    virtual float GetAlpha() const = 0;
    virtual ~IDrawMaterial() = default;

    virtual void CollectTextures(ITextureCollector* collector) const { (void)collector; }
    virtual u8 GetPaneSwitch() const { return 0; }
    virtual void GetColorBlock(SMaterialColorBlock* out) const { *out = SMaterialColorBlock{}; }
    virtual void GetStateBlock(u8 out[8]) const {
        for (u32 i = 0; i < 8; ++i) {
            out[i] = 0;
        }
    }
    virtual u8 GetTextureCount() const { return 0; }
    virtual void GetTextureRecord(u32 index, SMaterialTextureRecord* out) const {
        (void)index;
        *out = SMaterialTextureRecord{};
    }
    virtual void GetTextureExtra(float out[2]) const { out[0] = out[1] = 0.0f; }
    virtual s8 GetOption17() const { return 0; }
    virtual s8 GetEffectMode() const { return 0; }
    virtual u8 GetOption19() const { return 0; }
};

// The plain material: every value stored in the record itself.
class CMaterialRecord : public IDrawMaterial {
public:
    CMaterialRecord() { Reset(); }
    // A copy draws with its own matrix whenever the source drew with its own.
    CMaterialRecord(const CMaterialRecord& source);
    CMaterialRecord& operator=(const CMaterialRecord& source);
    // Draw kind 0, no textures, pane switch 1, not masked, mask index -1, identity matrix, the rest cleared.
    void Reset();

    bool IsDrawable() const override { return true; }
    s32 GetDrawKind() const override { return drawKind; }
    bool IsMasked() const override { return maskFlag != 0; }
    s32 GetMaskIndex() const override { return maskIndex; }
    void SetMaskIndex(s32 index) override { maskIndex = index; }
    S_MATRIX* GetMatrix() override { return matrixPointer; }
    IDrawMaterial* CopyTo(void* storage) const override;
    u32 GetCopySize() const override { return (sizeof(CMaterialRecord) + 15u) & ~15u; }
    float GetAlpha() const override { return static_cast<float>(stateBlock[7]) / 255.0f; }

    void CollectTextures(ITextureCollector* collector) const override;
    u8 GetPaneSwitch() const override { return paneSwitch; }
    void GetColorBlock(SMaterialColorBlock* out) const override { *out = colorBlock; }
    void GetStateBlock(u8 out[8]) const override;
    u8 GetTextureCount() const override { return textureCount; }
    void GetTextureRecord(u32 index, SMaterialTextureRecord* out) const override;
    void GetTextureExtra(float out[2]) const override {
        out[0] = textureExtra[0];
        out[1] = textureExtra[1];
    }
    s8 GetOption17() const override { return option17; }
    s8 GetEffectMode() const override { return effectMode; }
    u8 GetOption19() const override { return option19; }

    SMaterialColorBlock colorBlock;
    u8 stateBlock[8] = {};
    SMaterialTextureRecord textures[kMaterialTextureLimit];
    float textureExtra[2] = {0.0f, 0.0f};
    S_MATRIX* matrixPointer = &matrix;
    s8 drawKind = 0;
    s8 option17 = 0;
    s8 effectMode = 0;
    u8 textureCount = 0;
    u8 paneSwitch = 1;
    u8 maskFlag = 0;
    u8 option19 = 0;
    s32 maskIndex = -1;
    S_MATRIX matrix{};
};

// Draws another material with its own matrix and one texture of its own (the shadow and outline copies
// of a text); every other answer is the inner material's.
class CMaterialOverride final : public IDrawMaterial {
public:
    explicit CMaterialOverride(IDrawMaterial* inner);

    bool IsDrawable() const override { return m_inner->IsDrawable(); }
    s32 GetDrawKind() const override { return m_inner->GetDrawKind(); }
    bool IsMasked() const override { return m_inner->IsMasked(); }
    s32 GetMaskIndex() const override { return m_inner->GetMaskIndex(); }
    void SetMaskIndex(s32) override {}
    S_MATRIX* GetMatrix() override { return &m_matrix; }
    IDrawMaterial* CopyTo(void*) const override { return nullptr; }
    u32 GetCopySize() const override { return m_inner->GetCopySize(); }
    float GetAlpha() const override;

    void CollectTextures(ITextureCollector* collector) const override { m_inner->CollectTextures(collector); }
    u8 GetPaneSwitch() const override { return m_inner->GetPaneSwitch(); }
    void GetColorBlock(SMaterialColorBlock* out) const override { m_inner->GetColorBlock(out); }
    void GetStateBlock(u8 out[8]) const override { m_inner->GetStateBlock(out); }
    u8 GetTextureCount() const override { return 1; }
    void GetTextureRecord(u32 index, SMaterialTextureRecord* out) const override;
    void GetTextureExtra(float out[2]) const override { m_inner->GetTextureExtra(out); }
    s8 GetOption17() const override { return m_inner->GetOption17(); }
    s8 GetEffectMode() const override { return m_inner->GetEffectMode(); }
    u8 GetOption19() const override { return m_inner->GetOption19(); }

    void SetTextureRecord(const SMaterialTextureRecord& record) { m_texture = record; }

private:
    IDrawMaterial* m_inner;
    S_MATRIX m_matrix;
    SMaterialTextureRecord m_texture;
};

class IDrawGeometry {
public:
    virtual bool BuildVertices(SLayoutGeometryContext* context) = 0;
    virtual bool HasVertices() const { return false; }
    virtual IDrawGeometry* CopyTo(void* storage) const {
        (void)storage;
        return nullptr;
    }
    virtual u32 GetCopySize() const { return 0; }
    virtual ~IDrawGeometry() = default;
};

class CSprite;

// The quad of a sprite, read from the sprite while it draws, or from the snapshot a copy took of it.
class CQuadGeometry final : public IDrawGeometry {
public:
    struct SSnapshot {
        s16 size[2];
        u8 kind; // 4: a quad snapshot
        u8 textureCount;
        u8 origin;
        u32 colours[4];
        float coords[kMaterialTextureLimit][4][2];
    };

    explicit CQuadGeometry(CSprite* sprite) : m_sprite(sprite) {}
    bool BuildVertices(SLayoutGeometryContext* context) override;
    bool HasVertices() const override { return true; }
    IDrawGeometry* CopyTo(void* storage) const override;
    u32 GetCopySize() const override;
    void SetFlip(bool flip) { m_flip = flip ? 1 : 0; }
    const SSnapshot* GetSnapshot() const { return m_snapshot; }

private:
    CSprite* m_sprite;
    SSnapshot* m_snapshot = nullptr;
    u8 m_isSnapshot = 0;
    u8 m_flip = 0;
};

// A textured quad that writes a mask bit: made in one block with its geometry and material.
class CSprite final : public CResource {
public:
    // Null without an allocator or memory. One reference for the caller.
    static CSprite* Create(IMemoryAllocator* allocator);
    void DeleteThis() override;

    // Submits the geometry (copied) and the material; the mask bit written is kept in the sprite.
    bool Submit(ILayoutRenderTarget* target);

    CMaterialRecord* GetMaterial() { return m_material; }
    S_MATRIX* GetMaterialMatrix() { return m_material->GetMatrix(); }
    u8 GetMaterialTextureCount() const { return m_material->GetTextureCount(); }
    CQuadGeometry* GetGeometry() { return m_geometry; }
    void SetTexture(ILayoutTexture* texture);
    void SetTexCoords(const float coords[8]);
    void SetOption19(u8 value) { m_material->option19 = value; }
    void SetMatrix(const S_MATRIX& matrix) { *m_material->GetMatrix() = matrix; }
    // Scale 1, the rotation of the sprite's angles (degrees), then its translation.
    void UpdateMatrix();

    u8 origin = 0x11;
    S_VECTOR4 translation{0.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 0.0f};
    s16 size[2] = {100, 100};
    float texCoords[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    s32 maskIndex = -1;

private:
    explicit CSprite(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CSprite() override = default;

    IMemoryAllocator* m_allocator;
    CQuadGeometry* m_geometry = nullptr;
    CMaterialRecord* m_material = nullptr;
    bool m_built = false;
};

} // namespace qhgl::scl
