// The pane kinds a layout file can hold and the pane factory that creates them by kind.
#pragma once

#include <string>
#include <vector>

#include "engine/layout/pane.h"

namespace qhgl::scl {

// A texture's transform as it is drawn and copied into snapshots (48 bytes): translation (u, v), the
// rotation in degrees about the view axis (third float), scale (u, v).
struct STextureTransform {
    float translation[4] = {};
    float rotation[4] = {};
    float scale[2] = {1.0f, 1.0f};
    u32 reserved[2] = {};
};
static_assert(sizeof(STextureTransform) == 48);

// The tint record: two colours and two factors.
struct STintRecord {
    u32 colour0 = 0;
    u32 colour1 = 0xFFFFFFFFu;
    float factor0 = 1.0f;
    float factor1 = 1.0f;
};
static_assert(sizeof(STintRecord) == 16);

// Texture of one material slot: the layout texture it shows, its wrap bytes, corner coordinates, its
// transform and the pattern list of alternative textures (layout texture indices).
struct SPaneTexture {
    u16 textureIndex = 0;
    u8 wrap0 = 0;
    u8 wrap1 = 0;
    u8 byte2 = 0;
    S_VECTOR2 coords[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    STextureTransform transform;
    std::vector<u16> patterns;
};

// What every drawing material of a pane carries here: its colour record, tint, scale pair and textures.
struct SPaneMaterial {
    S_PANE_COLOR_RECORD color{0x00554400u, 7, 0, 255, 0};
    STintRecord tint;
    S_VECTOR2 scalePair{1.0f, 1.0f};
    std::vector<SPaneTexture> textures;
};

// A pane kind with materials; the kinds differ in their records and corner counts.
class CMaterialPane : public CPane {
public:
    CMaterialPane(const char* name, const char* userName, u8 paneType, u8 materialCount);
    S_PANE_COLOR_RECORD* GetColorRecord(u32 material) override {
        return material < m_materials.size() ? &m_materials[material].color : nullptr;
    }
    SPaneMaterial* GetMaterial(u32 material) {
        return material < m_materials.size() ? &m_materials[material] : nullptr;
    }
    u32 GetCornerCount() const override { return 4; }
    void SetVertexColor(u32 corner, u32 color) {
        if (corner < 4) {
            m_cornerColors[corner] = color;
        }
    }
    u32 GetVertexColor(u32 corner) const { return corner < 4 ? m_cornerColors[corner] : 0; }
    u32 GetColor(u32 index) const override { return GetVertexColor(index); }
    void SetColor(u32 index, u32 value) override { SetVertexColor(index, value); }
    // Transform, size, colours and visibility on every material the kind has.
    bool SupportsCategory(u32 material, u32 category) const override {
        return material < m_materials.size() && category < 7;
    }

protected:
    // Codes 55 and 56 write the scale pair, 36 to 50 the texture transforms of textures 0 to 2 (only for
    // textures material 0 has).
    void ApplyKindValue(u32 material, u16 code, float value) override;

private:
    std::vector<SPaneMaterial> m_materials;
    u32 m_cornerColors[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};

// Kind 0: the grouping pane; one colour record, draws nothing itself, places its children.
class CNullPane : public CMaterialPane {
public:
    CNullPane(const char* name, const char* userName) : CMaterialPane(name, userName, E_PANE_KIND_NULL, 1) {}
    u32 GetCornerCount() const override { return 0; }
    bool SupportsCategory(u32 material, u32 category) const override {
        return material == 0 && category <= 2;
    }
};

// Kind 3: a window: body (material 0) and nine frame parts (materials 1 to 9).
class CWindowPane : public CMaterialPane {
public:
    CWindowPane(const char* name, const char* userName)
        : CMaterialPane(name, userName, E_PANE_KIND_WINDOW, 10) {}
    s32 m_frame[5] = {};
};

// Kind 4: a grouping pane whose world matrix serves as a model attach point; no material, draws nothing.
class CAttachPane : public CPane {
public:
    CAttachPane(const char* name, const char* userName) : CPane(name, userName, E_PANE_KIND_ATTACH, 0) {}
    u32 GetCornerCount() const override { return 0; }
    // Transform and visibility, whatever the material.
    bool SupportsCategory(u32 material, u32 category) const override {
        (void)material;
        return category == 0 || category == 6;
    }
};

// Kind 6: Gaussian blur of what the screen shows behind the pane.
class CBlurPane : public CMaterialPane {
public:
    CBlurPane(const char* name, const char* userName) : CMaterialPane(name, userName, E_PANE_KIND_BLUR, 1) {}
    u32 m_effect[2] = {};
    u8 m_effectByte = 0;
};

// Kind 7: one texture wrapped around an upright cylinder of the given segments and rows.
class CCylinderPane : public CMaterialPane {
public:
    CCylinderPane(const char* name, const char* userName)
        : CMaterialPane(name, userName, E_PANE_KIND_CYLINDER, 1) {}
    u16 m_subdivisions[2] = {};
};

// Kind 8: an indexed triangle mesh of 40-byte vertices and 32-bit indices.
class CPolygonPane : public CMaterialPane {
public:
    CPolygonPane(const char* name, const char* userName, std::vector<u8> vertices, std::vector<u32> indices)
        : CMaterialPane(name, userName, E_PANE_KIND_POLYGON, 1), m_vertices(std::move(vertices)),
          m_indices(std::move(indices)) {}
    u32 GetCornerCount() const override { return static_cast<u32>(m_vertices.size() / 40); }
    const std::vector<u8>& GetVertices() const { return m_vertices; }
    const std::vector<u32>& GetIndices() const { return m_indices; }

private:
    std::vector<u8> m_vertices;
    std::vector<u32> m_indices;
};

// Kinds 11, 12, 13: panes that process the screen behind them (FXAA, radial blur, depth of field).
class CScreenEffectPane : public CPane {
public:
    CScreenEffectPane(const char* name, const char* userName, u8 paneType)
        : CPane(name, userName, paneType, 0) {}
    u32 GetCornerCount() const override { return 4; }
    u32 m_parameters[16] = {};
};

class CFxaaPane : public CScreenEffectPane {
public:
    CFxaaPane(const char* name, const char* userName) : CScreenEffectPane(name, userName, E_PANE_KIND_FXAA) {}
};

class CRadialBlurPane : public CScreenEffectPane {
public:
    CRadialBlurPane(const char* name, const char* userName)
        : CScreenEffectPane(name, userName, E_PANE_KIND_RADIAL_BLUR) {}
};

class CDepthOfFieldPane : public CScreenEffectPane {
public:
    CDepthOfFieldPane(const char* name, const char* userName)
        : CScreenEffectPane(name, userName, E_PANE_KIND_DEPTH_OF_FIELD) {}
};

// Creation parameters of the pane factory.
struct SPaneCreateParameters {
    s16 width = 0;
    s16 height = 0;
    bool option0 = false; // text box: second render texture
    bool option1 = false; // text box: third render texture
    std::vector<u8> vertices;
    std::vector<u32> indices;
    bool absolute = false; // canvas: points used as given
};

class CAllocatorHolder;

class CPaneFactory {
public:
    // The pane of that kind holding one reference, or null for a kind that cannot be created (above 13) or
    // a null name. Kinds 5 and 9 (the text canvas and the canvas) are made at run time only; files never
    // hold them.
    static CPane* CreatePane(s32 kind, const char* name, const char* userName,
                             const SPaneCreateParameters& params);
    // A new pane of the source's kind (not in any tree) with its properties copied group by group: the
    // transform, size, placement, corner colours, text and flags, then the kind's own records. With
    // copyCurves the source's animation bindings are bound again to curves of the target layout at the
    // same curve indexes. Null for kinds 12, 13 and those that cannot be created.
    static CPane* DuplicatePane(CAllocatorHolder* holder, const CPane* source, CLayout* target,
                                const char* name, bool copyCurves);
    // The run-time short form: the size as one word (width low, height high). Kind 8 and kinds above 11
    // give null; text boxes get both layer textures, canvases no absolute placement.
    static CPane* CreatePaneByKind(s32 kind, const char* name, const char* userName, u32 sizeWord);
};

class CPaneGroup;
class CAnimation;
struct CAnimationData;

// Makes pane groups for one layout.
class CPaneGroupFactory {
public:
    void Set(CLayout* layout) { m_layout = layout; }
    void Clear() { m_layout = nullptr; }
    // A group of that name with one reference (not yet in the layout); null without a layout.
    CPaneGroup* Create(const char* name) const;

private:
    CLayout* m_layout = nullptr;
};

// Makes the animation bindings of one layout, holding a count on the layout's allocator holder.
class CAnimationFactory {
public:
    CAnimationFactory() = default;
    CAnimationFactory(const CAnimationFactory&) = delete;
    CAnimationFactory& operator=(const CAnimationFactory&) = delete;
    ~CAnimationFactory() { Release(); }
    void Init(CLayout* layout, CAllocatorHolder* holder);
    void Release();
    CAnimation* CreatePaneAnimation(const CAnimationData* data, CPane* pane) const;
    CAnimation* CreateGroupAnimation(const CAnimationData* data, CPaneGroup* group) const;
    CAnimation* CreateMultiGroupAnimation(const CAnimationData* data) const;
    CAnimation* CreateMultiGroupAnimationByNames(const CAnimationData* data, const char* const* names,
                                                 u32 count) const;

private:
    CLayout* m_layout = nullptr;
    CAllocatorHolder* m_holder = nullptr;
};

} // namespace qhgl::scl
