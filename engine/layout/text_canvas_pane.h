// The text canvas pane: game code writes text into it frame by frame (strings, pen moves, colours, fonts
// and sizes pushed and popped) as text commands; each draw submits the frame's commands in batches and
// starts an empty list.
#pragma once

#include <vector>

#include "engine/layout/gp_container.h"
#include "engine/layout/pane_draw.h"
#include "engine/layout/pane_kinds.h"
#include "engine/layout/text_command.h"

namespace qhgl::scl {

class CTextCanvasPane;
class CTextureHolder;
class ILayoutTexture;
struct STextDrawParameters;

// What game code writes through.
class ITextCanvas {
public:
    explicit ITextCanvas(CTextCanvasPane* pane) : m_pane(pane) {}
    bool IsValid() const { return true; }
    bool IsReady() const { return true; }
    void SetDirectDraw(bool on);
    void PushColor(u32 colour);
    void PopColor();
    void MoveTo(s32 x, s32 y);
    void MoveBack();
    // CR, LF and CR+LF break lines; other units are glyphs of the top font index (else the default).
    void Print(const char16_t* text);
    void SetDefaultFontIndex(s32 index);
    void SetDefaultFontWidth(float width);
    void SetDefaultFontHeight(float height);
    void PushFontSize(float width, float height);
    void PopFontSize();
    void PushFontIndex(s32 index);
    void PopFontIndex();
    void SetDirectDrawValue(s32 value);
    void SetDirectDrawPair(float a, float b);
    void PushShadowColor(u32 colour);
    void PopShadowColor();
    void ShadowOn();
    void ShadowOff();

private:
    CTextCanvasPane* m_pane;
};

// Kind 5.
class CTextCanvasPane : public CPane {
public:
    CTextCanvasPane(const char* name, const char* userName);
    ~CTextCanvasPane() override;

    ITextCanvas* GetCanvas() { return &m_canvas; }
    u32 GetCornerCount() const override { return 4; }
    u32 GetColor(u32 index) const override { return index < 4 ? m_corners[index] : 0; }
    void SetColor(u32 index, u32 value) override {
        if (index < 4) {
            m_corners[index] = value;
        }
    }
    bool SupportsCategory(u32 material, u32 category) const override {
        return material == 0 && category <= 3;
    }
    // Submits the current commands (direct draw: one item per batch; else rendered into the render
    // texture, then the quad); then switches buffers, clears the stacks and starts a list with op 20 (0).
    bool Draw(CDrawContext* context) override;
    bool DrawTree(CDrawContext* context) override;
    // A text-draw job per batch [b, e), queued on the layout manager; false at the first that cannot be
    // made or queued.
    static bool QueueTextDrawJobs(const CGpArray<STextCommand>& commands,
                                  const CGpArray<char16_t>& characters, const std::vector<u32>& batchEnds,
                                  ILayoutTexture* const targets[3], const STextDrawParameters* parameters);

    void SetRenderTexture(CTextureHolder* texture);
    CTextureHolder* GetRenderTexture() const { return m_texture; }
    // The pane's top-left corner in view pixels for a view of that size.
    void GetPixelPosition(float viewWidth, float viewHeight, float* x, float* y) const;
    u32 GetDrawVertexBytes() const { return 4 * GetLayoutSettings().drawBufferCount; }
    u32 GetDrawRecordBytes() const { return 24; }

    const std::vector<STextCommand>& GetCommands() const { return m_commands[m_current]; }
    const std::vector<u32>& GetBatchEnds() const { return m_batchEnds; }
    const std::vector<u32>& GetDrawnBatchEnds() const { return m_drawnBatchEnds; }
    // Releases the graphics-side objects and resets the defaults.
    void ReleaseContents();

private:
    friend class ITextCanvas;
    // One batch handed to the draw context in direct mode: the slice of commands it draws.
    struct SDirectItem final : IPaneDrawData {
        bool WriteDrawData(CShapeWriter*) override { return false; } // the text drawer draws the commands
        bool IsReady() const override { return true; }
        IPaneDrawData* MakeSnapshot(void*) override { return nullptr; }
        u32 GetSnapshotSize() const override { return 0; }
        const STextCommand* commands = nullptr;
        u32 count = 0;
        float position[2] = {};
        u8 alpha = 255;
    };
    // The pane's textured quad of its render texture.
    struct SQuadPart final : IPaneDrawData {
        bool WriteDrawData(CShapeWriter* writer) override;
        bool IsReady() const override { return pane != nullptr; }
        IPaneDrawData* MakeSnapshot(void*) override { return nullptr; }
        u32 GetSnapshotSize() const override { return 0; }
        CTextCanvasPane* pane = nullptr;
        bool flip = false;
    };
    struct SAdapter final : IPaneMaterialAdapter {
        bool IsActive() const override { return true; }
        u32 GetPassMask() const override { return 0; }
        bool IsDefaultStateOff() const override { return pane && pane->HasFlag(kPaneFlagDefaultStateOff); }
        s32 GetUserValue() const override { return pane ? pane->GetTagValue() : -1; }
        void SetUserValue(s32 value) override {
            if (pane) {
                pane->SetTagValue(value);
            }
        }
        s32 GetShaderKind() const override { return 0; }
        u32 GetDrawRecordSize() const override { return 0; }
        bool BuildDrawRecord(void*) const override { return false; }
        bool IsScreenEffect() const override { return false; }
        u32 GetTextureCount() const override { return 0; }
        const CTextureRef* GetTexture(u32) const override { return nullptr; }
        CTextCanvasPane* pane = nullptr;
    };
    CTextCommandSink Sink() { return CTextCommandSink(&m_commands[m_current], &m_data[m_current]); }
    void CloseBatch();
    void StartList();

    ITextCanvas m_canvas{this};
    std::vector<STextCommand> m_commands[2];
    std::vector<u8> m_data[2];
    u32 m_current = 0;
    std::vector<u32> m_colours;
    std::vector<u32> m_shadowColours;
    std::vector<std::pair<float, float>> m_sizes;
    std::vector<s32> m_fontIndexes;
    std::vector<u32> m_batchEnds;
    std::vector<u32> m_drawnBatchEnds;
    u32 m_corners[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    s32 m_glyphCount = 0;
    s32 m_defaultFontIndex = 0;
    s32 m_directValue = 0;
    float m_directPair[2] = {1.0f, 1.0f};
    float m_defaultSize[2] = {1.0f, 1.0f};
    bool m_shadowOn = false;
    CTextureHolder* m_texture = nullptr;
    std::vector<SDirectItem> m_directItems;
    SQuadPart m_quad;
    SAdapter m_adapter;
};

} // namespace qhgl::scl
