// Text canvas panes: immediate text written as commands, drawn in batches once per frame.
#include "engine/layout/text_canvas_pane.h"

#include <cmath>
#include <cstring>

#include "engine/layout/layout.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/render_job_queue.h"
#include "engine/layout/render_jobs.h"
#include "engine/layout/shape_writer.h"
#include "engine/layout/texture_region.h"

namespace qhgl::scl {

// ---------------------------------------------------------------------------------------------------
// The canvas interface

void ITextCanvas::SetDirectDraw(bool on) {
    m_pane->SetFlags(0x100000, on);
}

void ITextCanvas::PushColor(u32 colour) {
    m_pane->Sink().SetColor(colour);
    m_pane->m_colours.push_back(colour);
}

void ITextCanvas::PopColor() {
    if (m_pane->m_colours.empty()) {
        return;
    }
    m_pane->m_colours.pop_back();
    if (m_pane->m_colours.empty()) {
        m_pane->Sink().ResetColor();
    } else {
        m_pane->Sink().SetColor(m_pane->m_colours.back());
    }
}

void ITextCanvas::MoveTo(s32 x, s32 y) {
    CTextCommandSink sink = m_pane->Sink();
    sink.PushPosition(0.0f, 0.0f, true, true);
    sink.SetPosition(static_cast<float>(x), static_cast<float>(y), true, true, false);
}

void ITextCanvas::MoveBack() {
    m_pane->Sink().PopPosition();
}

void ITextCanvas::Print(const char16_t* text) {
    if (!text) {
        return;
    }
    const CLayoutManager* manager = GetLayoutManager();
    const u32 limit = manager ? manager->GetTextBatchLimit() : 0;
    for (size_t i = 0; text[i] != 0; ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            m_pane->Sink().NewLine();
            if (text[i] == u'\r' && text[i + 1] == u'\n') {
                ++i;
            }
            continue;
        }
        const s32 font =
            m_pane->m_fontIndexes.empty() ? m_pane->m_defaultFontIndex : m_pane->m_fontIndexes.back();
        m_pane->Sink().PutGlyph(text[i], font);
        if (++m_pane->m_glyphCount == static_cast<s32>(limit) && limit != 0) {
            m_pane->CloseBatch();
            m_pane->m_glyphCount = 0;
        }
    }
}

void ITextCanvas::SetDefaultFontIndex(s32 index) {
    m_pane->m_defaultFontIndex = index;
}
void ITextCanvas::SetDefaultFontWidth(float width) {
    m_pane->m_defaultSize[0] = width;
}
void ITextCanvas::SetDefaultFontHeight(float height) {
    m_pane->m_defaultSize[1] = height;
}

void ITextCanvas::PushFontSize(float width, float height) {
    m_pane->Sink().SetFontSize(width, height);
    m_pane->m_sizes.emplace_back(width, height);
}

void ITextCanvas::PopFontSize() {
    if (!m_pane->m_sizes.empty()) {
        m_pane->m_sizes.pop_back();
    }
    if (m_pane->m_sizes.empty()) {
        m_pane->Sink().SetFontSize(m_pane->m_defaultSize[0], m_pane->m_defaultSize[1]);
    } else {
        m_pane->Sink().SetFontSize(m_pane->m_sizes.back().first, m_pane->m_sizes.back().second);
    }
}

void ITextCanvas::PushFontIndex(s32 index) {
    m_pane->m_fontIndexes.push_back(index);
}

void ITextCanvas::PopFontIndex() {
    if (!m_pane->m_fontIndexes.empty()) {
        m_pane->m_fontIndexes.pop_back();
    }
}

void ITextCanvas::SetDirectDrawValue(s32 value) {
    m_pane->m_directValue = value;
}

void ITextCanvas::SetDirectDrawPair(float a, float b) {
    m_pane->m_directPair[0] = a;
    m_pane->m_directPair[1] = b;
}

void ITextCanvas::PushShadowColor(u32 colour) {
    m_pane->Sink().SetShadowColor(colour);
    m_pane->m_shadowColours.push_back(colour);
}

void ITextCanvas::PopShadowColor() {
    if (m_pane->m_shadowColours.empty()) {
        return;
    }
    m_pane->m_shadowColours.pop_back();
    if (m_pane->m_shadowColours.empty()) {
        m_pane->Sink().ResetShadowColor();
    } else {
        m_pane->Sink().SetShadowColor(m_pane->m_shadowColours.back());
    }
}

void ITextCanvas::ShadowOn() {
    if (!m_pane->m_shadowOn) {
        m_pane->Sink().SetShadow(true);
        m_pane->m_shadowOn = true;
    }
}

void ITextCanvas::ShadowOff() {
    if (m_pane->m_shadowOn) {
        m_pane->Sink().SetShadow(false);
        m_pane->m_shadowOn = false;
    }
}

// ---------------------------------------------------------------------------------------------------
// The pane

CTextCanvasPane::CTextCanvasPane(const char* name, const char* userName)
    : CPane(name, userName, E_PANE_KIND_RUNTIME_5, 1) {
    ReleaseContents(); // construction has not finished: only the defaults
    for (u32 i = 0; i < 2; ++i) {
        m_commands[i].reserve(512);
        m_data[i].reserve(256);
    }
    m_colours.reserve(128);
    m_shadowColours.reserve(128);
    m_sizes.reserve(256);
    m_fontIndexes.reserve(128);
    m_batchEnds.reserve(32);
    m_quad.pane = this;
    m_adapter.pane = this;
    SetFlags(kPaneFlagBuilt, true);
}

CTextCanvasPane::~CTextCanvasPane() {
    ReleaseContents();
}

void CTextCanvasPane::ReleaseContents() {
    if (HasFlag(kPaneFlagBuilt)) {
        for (u32 i = 0; i < 2; ++i) {
            m_commands[i].clear();
            m_data[i].clear();
        }
        m_colours.clear();
        m_shadowColours.clear();
        m_sizes.clear();
        m_fontIndexes.clear();
        m_batchEnds.clear();
        m_directItems.clear();
        m_quad.pane = nullptr;
        m_adapter.pane = nullptr;
        if (m_texture) {
            m_texture->Release();
        }
    }
    m_texture = nullptr;
    m_defaultFontIndex = 0;
    m_directValue = 0;
    m_defaultSize[0] = m_defaultSize[1] = 1.0f;
    m_directPair[0] = m_directPair[1] = 1.0f;
    m_current = 0;
}

void CTextCanvasPane::SetRenderTexture(CTextureHolder* texture) {
    if (texture) {
        texture->AddReference();
    }
    if (m_texture) {
        m_texture->Release();
    }
    m_texture = texture;
}

void CTextCanvasPane::CloseBatch() {
    m_batchEnds.push_back(static_cast<u32>(m_commands[m_current].size()));
    CTextCommandSink sink = Sink();
    STextCommand resume;
    resume.code = E_TEXT_COMMAND_RESUME;
    sink.PostRaw(resume);
    sink.SetShadow(m_shadowOn);
    if (!m_colours.empty()) {
        sink.SetColor(m_colours.back());
    }
    if (!m_shadowColours.empty()) {
        sink.SetShadowColor(m_shadowColours.back());
    }
}

void CTextCanvasPane::StartList() {
    m_current ^= 1u;
    m_commands[m_current].clear();
    m_data[m_current].clear();
    m_colours.clear();
    m_shadowColours.clear();
    m_sizes.clear();
    m_fontIndexes.clear();
    m_batchEnds.clear();
    m_glyphCount = 0;
    m_shadowOn = false;
    Sink().SetShadow(false);
}

void CTextCanvasPane::GetPixelPosition(float viewWidth, float viewHeight, float* x, float* y) const {
    const S_MATRIX& world = GetWorldMatrix();
    const float sx =
        std::sqrt(world.r[0].x * world.r[0].x + world.r[0].y * world.r[0].y + world.r[0].z * world.r[0].z);
    const float sy =
        std::sqrt(world.r[1].x * world.r[1].x + world.r[1].y * world.r[1].y + world.r[1].z * world.r[1].z);
    const float w = static_cast<float>(GetWidth());
    const float h = static_cast<float>(GetHeight());
    const float kx = static_cast<float>(GetOrigin() >> 4 & 0xF);
    const float ky = static_cast<float>(GetOrigin() & 0xF);
    *x = viewWidth / 2.0f + world.r[3].x - kx * w / 2.0f + (w - w * sx) / 2.0f * kx;
    *y = viewHeight / 2.0f - world.r[3].y - ky * h / 2.0f + (h - h * sy) / 2.0f * ky;
}

bool CTextCanvasPane::Draw(CDrawContext* context) {
    SetFlags(kPaneFlagDrawn, true);
    bool result = true;
    const bool drawn =
        HasFlag(kPaneFlagAlwaysDraw) || (HasFlag(kPaneFlagDrawable) && IsVisibleInTree() && GetAlpha() != 0);
    std::vector<STextCommand>& commands = m_commands[m_current];
    m_drawnBatchEnds.clear();
    if (drawn && !commands.empty()) {
        m_batchEnds.push_back(static_cast<u32>(commands.size()));
        m_drawnBatchEnds = m_batchEnds;
        if (!context) {
            result = false;
        } else if (HasFlag(0x100000)) {
            float x = 0.0f;
            float y = 0.0f;
            const CLayout* layout = GetLayout();
            const float viewWidth = layout ? static_cast<float>(layout->Settings().currentSize[0]) : 0.0f;
            const float viewHeight = layout ? static_cast<float>(layout->Settings().currentSize[1]) : 0.0f;
            GetPixelPosition(viewWidth, viewHeight, &x, &y);
            m_directItems.assign(m_batchEnds.size(), SDirectItem{});
            u32 begin = 0;
            for (size_t b = 0; b < m_batchEnds.size() && result; ++b) {
                SDirectItem& item = m_directItems[b];
                item.commands = commands.data() + begin;
                item.count = m_batchEnds[b] - begin;
                item.position[0] = x;
                item.position[1] = y;
                item.alpha = GetAlpha();
                result = context->AddItem(&item, &m_adapter, HasFlag(0x80), 0);
                begin = m_batchEnds[b];
            }
        } else {
            // The library's default style with the canvas's font index and size.
            struct SStyle {
                s32 font;
                float size[2];
            } style{m_defaultFontIndex, {m_defaultSize[0], m_defaultSize[1]}};
            result = context->RenderTextCommands(m_texture, &style, commands.data(),
                                                 static_cast<u32>(commands.size()), m_data[m_current].data(),
                                                 static_cast<u32>(m_data[m_current].size()),
                                                 m_batchEnds.data(), static_cast<u32>(m_batchEnds.size())) &&
                     context->AddItem(&m_quad, &m_adapter, HasFlag(0x80), 0);
        }
    }
    StartList();
    return result;
}

bool CTextCanvasPane::DrawTree(CDrawContext* context) {
    (void)Draw(context);
    for (u32 i = 0; i < GetChildCount(); ++i) {
        if (!GetChild(i)->DrawTree(context)) {
            return false;
        }
    }
    return true;
}

bool CTextCanvasPane::SQuadPart::WriteDrawData(CShapeWriter* writer) {
    if (!pane || !writer || pane->GetCornerCount() != 4) {
        return false;
    }
    const float top = flip ? 1.0f : 0.0f;
    const float bottom = flip ? 0.0f : 1.0f;
    const float coords[3][4][2] = {{{0.0f, top}, {1.0f, top}, {0.0f, bottom}, {1.0f, bottom}}};
    return writer->WriteQuad(static_cast<float>(pane->GetWidth()), static_cast<float>(pane->GetHeight()),
                             pane->GetOrigin(), coords, pane->m_corners);
}

bool CTextCanvasPane::QueueTextDrawJobs(const CGpArray<STextCommand>& commands,
                                        const CGpArray<char16_t>& characters,
                                        const std::vector<u32>& batchEnds, ILayoutTexture* const targets[3],
                                        const STextDrawParameters* parameters) {
    CLayoutManager* manager = GetLayoutManager();
    CRenderJobQueue* queue = manager ? manager->GetRenderJobQueue() : nullptr;
    if (!queue) {
        return false;
    }
    u32 begin = 0;
    for (size_t b = 0; b < batchEnds.size(); ++b) {
        S_TEXT_DRAW_JOB_CREATE_CTX context;
        context.key = -1;
        context.retry = b == 0 ? 1 : 0; // the first batch is the one worth waiting for
        for (u32 i = 0; i < 3; ++i) {
            context.targets[i] = targets ? targets[i] : nullptr;
        }
        context.glyphs = &commands;
        context.characters = &characters;
        context.firstGlyph = begin;
        context.glyphCount = batchEnds[b] > begin ? batchEnds[b] - begin : 0;
        context.parameters = parameters;
        IRenderJob* job = manager->CreateRenderJob(1, context);
        if (!job) {
            return false;
        }
        if (!queue->Append(job)) {
            job->Destroy();
            return false;
        }
        begin = batchEnds[b];
    }
    return true;
}

} // namespace qhgl::scl
