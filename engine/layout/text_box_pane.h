// Text box panes: a UTF-16 text in a rectangle with a text style, measured by the font system, rendered
// once into textures of the pane's size (or drawn directly, or from the shared atlas), with optional
// attachments: an effect controller, an extent record and a fit record.
#pragma once

#include <vector>

#include "engine/layout/gp_container.h"
#include "engine/layout/pane_draw.h"
#include "engine/layout/pane_kinds.h"
#include "engine/layout/text_command.h"
#include "engine/layout/text_formatter.h"
#include "engine/layout/texture_region.h"

namespace qhgl::scl {

class CFontSystem;
class CTextBoxPane;
class CTextScroller;
struct STextConversionRequest;

// The body or a layer of a text box as the draw list sees it: a quad of the pane's size with the texture
// coordinates of its texture (or of its atlas region).
class CTextBoxDrawItem final : public IPaneDrawData {
public:
    explicit CTextBoxDrawItem(CTextBoxPane* pane) : m_pane(pane) {}
    bool WriteDrawData(CShapeWriter* writer) override;
    bool IsReady() const override { return m_pane != nullptr; }
    IPaneDrawData* MakeSnapshot(void* destination) override;
    u32 GetSnapshotSize() const override { return (sizeof(CTextBoxDrawItem) + 15u) & ~15u; }
    void SetTexCoords(const float uv[4][2]);
    const float (*GetTexCoords() const)[2] { return m_uv; }
    CTextBoxPane* m_pane;

private:
    float m_uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
};

// The layout shader's view of a text box (shader kind 1), or of one of its layers.
class CTextBoxAdapter final : public IPaneMaterialAdapter {
public:
    CTextBoxAdapter(CTextBoxPane* pane, u32 layer) : m_pane(pane), m_layer(layer) {}
    bool IsActive() const override { return true; }
    u32 GetPassMask() const override { return 0; }
    bool IsDefaultStateOff() const override;
    s32 GetUserValue() const override;
    void SetUserValue(s32 value) override;
    s32 GetShaderKind() const override;
    // The layer records report 96 bytes.
    u32 GetDrawRecordSize() const override { return m_layer == 0 ? sizeof(SPaneMaterialRecord) : 96u; }
    bool BuildDrawRecord(void* record) const override;
    bool IsScreenEffect() const override { return false; }
    u32 GetTextureCount() const override { return 1; }
    const CTextureRef* GetTexture(u32 index) const override {
        (void)index;
        return nullptr;
    }
    // Layers: the world matrix and the alpha (0 to 1) they are drawn with.
    const S_MATRIX* m_matrix = nullptr;
    float m_alpha = 1.0f;

private:
    CTextBoxPane* m_pane;
    u32 m_layer;
};

// Text box flags of the pane's flag word.
inline constexpr u32 kTextBoxFlagTextChanged = 0x100000;
inline constexpr u32 kTextBoxFlagMeasured = 0x200000;
inline constexpr u32 kTextBoxFlagNoTextures = 0x400000;
inline constexpr u32 kTextBoxFlagGlyphsFromFallback = 0x800000;
inline constexpr u32 kTextBoxFlagAttachmentsFromFallback = 0x1000000;
inline constexpr u32 kTextBoxFlagFitDirty = 0x2000000;
inline constexpr u32 kTextBoxFlagSharedAtlas = 0x4000000;

// Makes the pane's own textures; the graphics side provides it (null: none can be made).
class ILayoutTextureFactory {
public:
    virtual ~ILayoutTextureFactory() = default;
    // A texture of the size with one reference, or null.
    virtual CTextureHolder* CreateLayoutTexture(s32 width, s32 height) = 0;
};

// The creation parameters of text boxes (the pane factory's).
struct S_PANE_CREATE_PARAM {
    s16 width = 0;
    s16 height = 0;
    bool option0 = false; // second-layer texture
    bool option1 = false; // third-layer texture
};

// The text box's style: the layout style the font system measures with, the fit mode and its reference,
// the layer switches and the record as a screen-layout file gave it.
struct STextBoxStyle {
    STextStyle layout;
    u16 alignment = 0x111;
    u8 fitMode = 0;
    u8 fitSubMode = 0;
    bool secondLayer = false;
    bool thirdLayer = false;
    u32 colours[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    float factor = 3.0f;
    const void* fitReference = nullptr;
};

// Attachment 0: the text effect controller (told the measured and the pane size; started and stopped).
struct STextEffectController {
    s32 measuredSize[2] = {};
    s32 paneSize[2] = {};
    float magnitude = 0.0f;
    s32 mode = 2;
    s32 counters[2] = {};
    u32 flags = 0;
    bool running = false;
    u32 restarts = 0;
    void Clear() {
        counters[0] = counters[1] = 0;
        running = false;
    }
    void Start() {
        running = true;
        ++restarts;
    }
    void Stop() { running = false; }
};

// Attachment 1: the text extent record.
struct STextExtentRecord {
    s32 paneSize[2] = {};
    s32 extent[2] = {}; // the larger of pane and measured width and height
    s32 lineHeight = 0;
    s32 width = 0;
};

// Attachment 2: the fit record.
struct STextFitRecord {
    u16 threshold = 10;
    u8 mode = 2;
    class CTextBoxPane* pane = nullptr;
    void Reset() {
        threshold = 10;
        mode = 2;
        pane = nullptr;
    }
};

// Kind 2.
class CTextBoxPane : public CMaterialPane {
public:
    // The pane with one reference and its textures (none in the shared-atlas mode or with noTextures);
    // null when a requested texture cannot be made (those made are released).
    static CTextBoxPane* Create(ILayoutTextureFactory* device, const char* name, const char* userName,
                                const S_PANE_CREATE_PARAM& param, bool noTextures);
    static u32 GetAllocationSize(const char* name, const char* userName);

    CTextBoxPane(const char* name, const char* userName, bool option0, bool option1, bool noTextures = false,
                 CTextureHolder* const* textures = nullptr);
    ~CTextBoxPane() override;

    // Nothing for an empty text; else the texture path (conversion jobs, or the shared atlas) or the
    // direct path (glyphs laid out into the frame item).
    bool Draw(CDrawContext* context) override;
    bool DrawTree(CDrawContext* context) override;
    // Drops queued conversions into the body texture and hands the three textures to deletion jobs.
    void QueueTextureDeletion();
    // A conversion job of the text into the targets, queued on the layout manager; false when none was
    // made or queued.
    bool RequestTextJob(const STextConversionRequest& request, CFontSystem* fontSystem,
                        ILayoutTexture* target1, ILayoutTexture* target2, ILayoutTexture* target3, u8 pass);
    // Gives the own textures up (at once or through deletion jobs); false when already given up or the
    // glyph arrays cannot be made.
    bool DisableTextures(bool immediate);
    bool EnsureSecondTexture(ILayoutTextureFactory* device, u32 usage);
    bool EnsureThirdTexture(ILayoutTextureFactory* device, u32 usage);
    // The third layer, then the second; a second that fails takes back a third made by this call.
    bool EnsureLayerTextures(ILayoutTextureFactory* device, u32 usage);
    // The forms over any pane: only text boxes act; in the shared-atlas setting with own textures off,
    // the ensure forms report false.
    static void SetExternalTarget(CPane* pane, void* target, s32 value);
    static bool EnsureSecondTexture(CPane* pane, ILayoutTextureFactory* device);
    static bool EnsureThirdTexture(CPane* pane, ILayoutTextureFactory* device);
    static bool EnsureLayerTextures(CPane* pane, ILayoutTextureFactory* device);
    CTextBoxDrawItem* GetDrawItem(u32 index) { return index < 3 ? &m_items[index] : nullptr; }
    u32 GetRequestedJobCount() const { return m_requestedJobs; }

    STintRecord* GetTintRecord(u32 material);
    STextBoxStyle* GetTextStyle(u32 material) { return material == 0 ? &m_style : nullptr; }
    // The pane's text (zero-terminated; empty without one).
    const char16_t* GetTextData() const { return m_text.empty() ? u"" : m_text.c_str(); }
    const std::u16string& GetText() const { return m_text; }
    // Copies the text (unless it is the pane's own buffer), invalidates the measurement, updates the
    // attachments and flags the text as changed.
    void SetText(const char16_t* text, u32 length);
    // Replaces the own textures when their size no longer matches the pane, then converts anew.
    void RefreshText();
    void SetFontSystem(CFontSystem* fontSystem) { m_fontSystem = fontSystem; }
    void SetTextureFactory(ILayoutTextureFactory* factory) { m_factory = factory; }

    // Measures once until the text or the style changes; nothing without a font system.
    void Measure(CFontSystem* fontSystem);
    s32 GetMeasuredWidth() const { return m_measured[0]; }
    s32 GetMeasuredHeight() const { return m_measured[1]; }
    s32 GetLineCount() const { return m_lineCount; }
    float GetTextScale() const { return m_textScale; }
    void SetTextScale(float scale) { m_textScale = scale; }

    // Attachment 0 (STextEffectController), 1 (STextExtentRecord) or 2 (STextFitRecord), created when
    // absent; null for other types.
    void* GetAttachment(u32 type, CLayout* layout);
    bool HasAttachment(u32 type) const;
    void UpdateExtentRecord(STextExtentRecord* record, bool storeSize, bool measure);
    void UpdateEffectSizes(STextEffectController* controller, bool measuredSize, bool paneSize);
    // Fit mode from the fit record: the record's mode when the text is less than its threshold wider
    // than the pane, else 0.
    void ReevaluateFit();
    bool CreateGlyphArrays();
    CGpArray<STextCommand>* GetGlyphArray() { return m_glyphArrays ? &m_glyphArrays->glyphs : nullptr; }

    u32 GetTexCoordCount() const { return 4; }
    u32 GetTextureCount() const { return 1; }
    bool SupportsCategory(u32 material, u32 category) const override {
        return material == 0 && (category <= 2 || category == 6 || category == 7);
    }
    u32 GetDrawItemCount() const { return 1; }
    u32 GetDrawVertexBytes() const { return 4 * GetLayoutSettings().drawBufferCount; }
    u32 GetDrawRecordBytes() const { return 24; }
    void PrepareResources();
    // Releases attachments, glyph arrays and textures (at once, not through jobs) once construction has
    // finished; always clears the measurement and the companions.
    void ReleaseContents();

    // The pane's ticker (kept by its owner; null: none) and its per-frame step: when the scroller moved
    // the text, the text is flagged for drawing again.
    void SetScroller(CTextScroller* scroller) { m_scroller = scroller; }
    void StepScroller(float dt);

    CTextureHolder* GetLayerTexture(u32 layer) const { return layer < 3 ? m_textures[layer] : nullptr; }
    // Unless the shared-atlas setting is on, releases the own textures at once; renders to the target.
    void SetExternalTarget(void* target, s32 value);
    const char16_t* GetConvertedText() const { return m_convertedText; }

    bool m_option0;
    bool m_option1;
    std::vector<u8> m_styleRecord; // the 88-byte style and option record as a file gave it

private:
    struct SGlyphArrays {
        CGpArray<STextCommand> glyphs;
        CGpArray<char16_t> characters;
    };
    struct SAttachments {
        STextEffectController* effect = nullptr;
        STextExtentRecord* extent = nullptr;
        STextFitRecord* fit = nullptr;
    };
    void AfterTextChange();
    bool LayoutGlyphs(s32 width, s32 height);
    bool DrawFromAtlas(CDrawContext* context);
    bool DrawThroughJobs(CDrawContext* context);
    bool DrawDirect(CDrawContext* context);
    bool EnsureLayer(u32 layer, ILayoutTextureFactory* device);

    std::u16string m_text;
    STextBoxStyle m_style;
    s32 m_measured[2] = {};
    s32 m_lineCount = 0;
    float m_textScale = 1.0f;
    const char16_t* m_convertedText = nullptr;
    CTextureHolder* m_textures[3] = {};
    void* m_externalTarget = nullptr;
    s32 m_externalValue = 0;
    s32 m_atlasPositions[3][2] = {};
    SGlyphArrays* m_glyphArrays = nullptr;
    SAttachments* m_attachments = nullptr;
    CFontSystem* m_fontSystem = nullptr;
    ILayoutTextureFactory* m_factory = nullptr;
    CTextScroller* m_scroller = nullptr;
    CTextureRef m_textureEntry;
    CTextBoxDrawItem m_items[3] = {CTextBoxDrawItem(this), CTextBoxDrawItem(this), CTextBoxDrawItem(this)};
    CTextBoxAdapter m_adapters[3] = {CTextBoxAdapter(this, 0), CTextBoxAdapter(this, 1),
                                     CTextBoxAdapter(this, 2)};
    u32 m_requestedJobs = 0;
    s16 m_textureEntryValues[2] = {4, 0};
};

} // namespace qhgl::scl
