// The canvas pane: a text canvas that also draws primitives game code adds every frame (quads, lines,
// masks that limit where later quads appear) with texture, blend and raster changes between them.
#pragma once

#include <vector>

#include "engine/layout/text_canvas_pane.h"

namespace qhgl::scl {

class CCanvasPane;
struct CTextureRef;

enum ECanvasPrimitive : s32 {
    E_CANVAS_QUAD = 0,
    E_CANVAS_LINE = 1,
    E_CANVAS_BLEND = 2,
    E_CANVAS_RASTER = 3,
    E_CANVAS_TEXTURE = 4,
    E_CANVAS_MASK = 5,
};

inline constexpr u32 kCanvasDefaultBlend = 0x554400;

// One primitive of the frame (the fields of its type are used).
struct SCanvasPrimitive {
    s32 type = 0;
    u32 reserved = 0;
    float points[4][2] = {};    // quad and mask corners; a line uses points[0] and points[1]
    float texCoords[4][2] = {}; // quad and mask
    u32 colours[4] = {};        // quad; a line uses colours[0]
    float depth = 0.0f;
    u32 value = 0; // blend descriptor, raster bytes (A low, B next) or the mask mode
    const CTextureRef* texture = nullptr;
};

// What game code adds primitives through.
class ICanvas {
public:
    explicit ICanvas(CCanvasPane* pane) : m_pane(pane) {}
    void AddQuad(const float points[4][2], const float texCoords[4][2], const u32 colours[4], float depth);
    void AddQuadRect(const float rect[4], const float texRect[4], u32 colour, float depth);
    void AddLine(float x0, float y0, float x1, float y1, u32 colour, float depth);
    void AddMask(const float points[4][2], const float texCoords[4][2], u8 mode);
    void AddMaskRect(const float rect[4], const float texRect[4], u8 mode);
    // Added only when it differs from the last texture added this frame.
    void SetTexture(const CTextureRef* texture);
    void SetBlend(u32 descriptor);
    void SetRasterState(u8 a, u8 b);

private:
    void PlaceRect(const float rect[4], float out[4][2]) const;
    CCanvasPane* m_pane;
};

// Kind 9.
class CCanvasPane : public CTextCanvasPane {
public:
    CCanvasPane(const char* name, const char* userName, bool absolute);
    ~CCanvasPane() override;

    ICanvas* GetCanvasInterface() { return &m_canvasInterface; }
    bool IsAbsolute() const { return m_absolute; }
    // Pane pixels from the top-left corner to layout coordinates (unchanged with absolute placement).
    void PlacePoint(float x, float y, float* outX, float* outY) const;
    // The primitives in order (each as items of the draw context), then the text; the list is then
    // emptied and the states reset. False when the context refused an item or a texture did not resolve.
    bool Draw(CDrawContext* context) override;
    const std::vector<SCanvasPrimitive>& GetPrimitives() const { return m_primitives; }
    void ReleaseCanvasContents();

    // What one drawn primitive carries to the draw list.
    struct SPrimitiveItem final : IPaneDrawData, IPaneMaterialAdapter {
        bool WriteDrawData(CShapeWriter* writer) override;
        bool IsReady() const override { return true; }
        IPaneDrawData* MakeSnapshot(void*) override { return nullptr; }
        u32 GetSnapshotSize() const override { return 0; }
        bool IsActive() const override { return true; }
        u32 GetPassMask() const override { return 0; }
        bool IsDefaultStateOff() const override { return false; }
        s32 GetUserValue() const override { return -1; }
        void SetUserValue(s32) override {}
        s32 GetShaderKind() const override { return mask ? -1 : 0; }
        u32 GetDrawRecordSize() const override { return 0; }
        bool BuildDrawRecord(void*) const override { return false; }
        bool IsScreenEffect() const override { return false; }
        u32 GetTextureCount() const override { return texture ? 1 : 0; }
        const CTextureRef* GetTexture(u32) const override { return texture; }

        SCanvasPrimitive primitive;
        const CTextureRef* texture = nullptr; // resolved; null: untextured (bit 0 of the material clear)
        u32 blend = kCanvasDefaultBlend;
        u8 raster[2] = {7, 0};
        s32 stencil = -1; // the mask's stencil value while a mask was drawn this frame
        bool mask = false;
    };
    const std::vector<SPrimitiveItem>& GetDrawnItems() const { return m_items; }

private:
    friend class ICanvas;
    void ResetStates();

    ICanvas m_canvasInterface{this};
    bool m_absolute;
    std::vector<SCanvasPrimitive> m_primitives;
    std::vector<SPrimitiveItem> m_items;
    const CTextureRef* m_currentTexture = nullptr;
    const CTextureRef* m_lastTexture = nullptr;
    u32 m_blend = kCanvasDefaultBlend;
    u8 m_raster[2] = {7, 0};
    bool m_maskUsed = false;
};

} // namespace qhgl::scl
