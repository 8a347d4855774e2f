// Text command lists replayed into glyph quads, background rectangles and inline pictures, pass by pass.
#include "engine/layout/render/text_renderer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/gfx/device/render_context.h"
#include "engine/gfx/device/render_target.h"
#include "engine/layout/allocator_holder.h"
#include "engine/layout/font.h"
#include "engine/layout/render/glyph_writer.h"

namespace qhgl::scl {

namespace {

constexpr s32 kNoClip[4] = {-1073741824, -1073741824, 1073741823, 1073741823};
constexpr u32 kBlendGlyphNormal = 0x551100;
constexpr u32 kBlendGlyphAdditive = 0x150400;
constexpr u32 kBlendRectNormal = 0x554400;
constexpr u32 kBlendRectAdditive = 0x181900;

s32 RoundAway(float value) {
    return static_cast<s32>(value < 0.0f ? -std::floor(-value + 0.5f) : std::floor(value + 0.5f));
}

template <typename T> T Arg(const STextCommand& command, size_t offset) {
    T value{};
    std::memcpy(&value, command.args + offset, sizeof(T));
    return value;
}

// The writer's anchor code for a base-position byte.
u32 AnchorCode(u8 basePosition) {
    switch (basePosition) {
    case 0x00:
        return 5;
    case 0x01:
        return 1;
    case 0x02:
        return 6;
    case 0x10:
        return 3;
    case 0x11:
        return 0;
    case 0x12:
        return 4;
    case 0x20:
        return 7;
    case 0x21:
        return 2;
    case 0x22:
        return 8;
    default:
        return 0;
    }
}

} // namespace

CTextRenderer* CTextRenderer::Create(qhgl::CRenderContext* device, CGlyphWriter* writer,
                                     IMemoryAllocator* allocator) {
    if (!allocator) {
        return nullptr;
    }
    const AllocationTag tag(kLayoutAllocationTag);
    void* memory = allocator->AllocateAlignedCleared(sizeof(CTextRenderer), 16, &tag);
    if (!memory) {
        return nullptr;
    }
    auto* renderer = new (memory) CTextRenderer(device, writer, allocator);
    renderer->AddReference();
    return renderer;
}

CTextRenderer::CTextRenderer(qhgl::CRenderContext* device, CGlyphWriter* writer, IMemoryAllocator* allocator)
    : m_allocator(allocator), m_device(device), m_writer(writer) {
    if (m_writer) {
        m_writer->AddReference();
    }
    m_positionStack.reserve(128);
    m_pictures.reserve(64);
    m_rectangles.reserve(10);
}

CTextRenderer::~CTextRenderer() {
    ReleaseFont();
    if (m_writer) {
        m_writer->Release();
        m_writer = nullptr;
    }
    m_style = nullptr;
    m_commands = nullptr;
}

void CTextRenderer::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CTextRenderer();
    allocator->Free(this);
}

bool CTextRenderer::SetFont(CFont* font) {
    if (m_fontBound || !m_writer || !font) {
        return false;
    }
    font->AddReference();
    if (!font->PrepareGlyphCache()) {
        font->Release();
        return false;
    }
    m_font = font;
    m_fontBound = true;
    return true;
}

void CTextRenderer::ReleaseFont() {
    if (m_font) {
        m_font->ReleaseGlyphCache();
        m_font->Release();
        m_font = nullptr;
    }
    m_fontBound = false;
}

bool CTextRenderer::CacheGlyphs(const S_TEXT_STYLE& style, const STextCommand* commands, u32 count) {
    if (!m_fontBound || !m_font || !m_writer) {
        return false;
    }
    m_font->SetFontIndex(style.fontIndex);
    m_font->SetSecondaryIndex(style.secondaryIndex);
    for (u32 i = 0; commands && i < count; ++i) {
        const STextCommand& command = commands[i];
        switch (command.code) {
        case E_TEXT_COMMAND_CHAR: {
            const s32 font = Arg<s32>(command, 4);
            if (font != -1) {
                m_font->SetFontIndex(static_cast<u32>(font));
            }
            if (m_font->GetGlyphCount() >= m_font->GetGlyphCapacity() ||
                !m_font->CacheGlyph(Arg<char16_t>(command, 0))) {
                return false;
            }
            break;
        }
        case E_TEXT_COMMAND_FONT:
            m_font->SetFontIndex(Arg<u8>(command, 0));
            break;
        case E_TEXT_COMMAND_RESTORE_FONT:
            m_font->SetFontIndex(style.fontIndex);
            break;
        default:
            break;
        }
    }
    return true;
}

void CTextRenderer::ResetWriter(CFont* font) {
    if (m_writer && m_writer->Begin(font, 0)) {
        m_writer->End();
    }
}

u32 CTextRenderer::ScaleAlpha(u32 colour) const {
    const float alpha = static_cast<float>(colour >> 24) * m_alphaScale;
    const u32 scaled = alpha <= 0.0f ? 0u : (alpha >= 255.0f ? 255u : static_cast<u32>(alpha));
    return (colour & 0x00FFFFFFu) | scaled << 24;
}

void CTextRenderer::SetWriterColours(const u32 colours[4]) {
    for (u32 k = 0; k < 4; ++k) {
        m_colours[k] = ScaleAlpha(colours[k]);
        m_writer->m_colours[k] = m_colours[k];
    }
}

void CTextRenderer::RecomputeLineHeight() {
    const s32 fresh = m_runFont->GetLineHeight(m_currentFont, m_size[1]) + m_style->lineSpacing;
    m_lineHeight = m_lineGlyphs > 0 && m_lineHeight > fresh ? m_lineHeight : fresh;
    m_writer->m_ascent = m_lineHeight - m_style->lineSpacing;
    m_writer->m_lineHeight = m_lineHeight;
}

void CTextRenderer::ChangeFontIndex(u32 index) {
    m_currentFont = index;
    m_writer->SetFontIndex(index);
    m_runFont->SetFontIndex(index);
    RecomputeLineHeight();
}

bool CTextRenderer::Run(u32 mode) {
    const S_TEXT_STYLE& style = *m_style;
    m_size[0] = style.fontWidth;
    m_size[1] = style.fontHeight;
    m_rubyScale[0] = style.scaleX;
    m_rubyScale[1] = style.scaleY;
    m_alternateFont = static_cast<u16>(style.alternateFont);
    m_scaledOn = false;
    m_edgeVisible = true;
    m_shadowVisible = true;
    m_currentFont = style.fontIndex;
    m_lineGlyphs = 0;
    m_lineHeight = m_runFont->GetLineHeight(style.fontIndex, style.fontHeight) + style.lineSpacing;

    m_positionStack.clear();
    m_pictures.clear();
    m_rectangles.clear();
    m_writer->m_fontSize[0] = m_size[0];
    m_writer->m_fontSize[1] = m_size[1];
    if (!m_writer->Begin(m_runFont, 0)) {
        return false;
    }
    std::memcpy(m_writer->m_clip, m_writerClip, sizeof(m_writerClip));
    m_writer->SetFontIndex(style.fontIndex);
    m_writer->m_secondaryIndex = style.secondaryIndex;
    m_runFont->SetFontIndex(style.fontIndex);
    m_runFont->SetSecondaryIndex(style.secondaryIndex);

    if (mode == kShadow) {
        SetWriterColours(style.shadowColours);
    } else if (mode == kEdge) {
        const u32 edge[4] = {style.edgeColour, style.edgeColour, style.edgeColour, style.edgeColour};
        SetWriterColours(edge);
    } else {
        SetWriterColours(style.mainColours);
    }
    m_writer->m_ascent = m_lineHeight - style.lineSpacing;
    m_writer->m_limit = 0x7FFFF;
    m_writer->m_lineHeight = m_lineHeight;
    m_penX = 0;
    m_penY = 0;
    m_lineStartX = 0;
    m_pictureUserData = 0;

    for (u32 i = 0; i < m_commandCount; ++i) {
        Execute(m_commands[i], mode);
        if (mode == kMain) {
            m_lastPen[0] = static_cast<float>(m_penX);
            m_lastPen[1] = static_cast<float>(m_penY);
        }
    }
    m_writer->End();
    return true;
}

void CTextRenderer::Execute(const STextCommand& command, u32 mode) {
    const S_TEXT_STYLE& style = *m_style;
    const bool main = mode == kMain;
    switch (command.code) {
    case E_TEXT_COMMAND_CHAR: {
        const s32 font = Arg<s32>(command, 4);
        if (font != -1 && static_cast<u32>(font) != m_currentFont) {
            ChangeFontIndex(static_cast<u32>(font));
        }
        m_writer->SetFontIndex(m_scaledOn && m_alternateFont > 0 ? m_alternateFont : m_currentFont);
        m_writer->m_pen[0] = m_penX;
        m_writer->m_pen[1] = m_penY;
        const char16_t unit = Arg<char16_t>(command, 0);
        const bool hidden = (mode == kShadow && !m_shadowVisible) || (mode == kEdge && !m_edgeVisible);
        if (hidden) {
            std::memset(m_writer->m_colours, 0, sizeof(m_writer->m_colours));
        }
        m_writer->PutGlyphs(&unit, 1);
        if (hidden) {
            std::memcpy(m_writer->m_colours, m_colours, sizeof(m_colours));
        }
        m_penX = m_writer->m_pen[0] + style.letterSpacing;
        m_penY = m_writer->m_pen[1];
        ++m_lineGlyphs;
        break;
    }
    case E_TEXT_COMMAND_LINE_END:
        m_penX = m_lineStartX;
        m_penY += m_lineHeight;
        m_lineGlyphs = 0;
        break;
    case E_TEXT_COMMAND_SPACE:
        m_penX += Arg<u16>(command, 0);
        break;
    case E_TEXT_COMMAND_SET_POSITION: {
        const float x = Arg<float>(command, 0);
        const float y = Arg<float>(command, 4);
        const bool xGiven = command.args[8] != 0;
        const bool yGiven = command.args[9] != 0;
        const float px = static_cast<float>(m_penX);
        const float py = static_cast<float>(m_penY);
        const float nx = xGiven ? (command.args[10] ? px + x : x) : px;
        const float ny = yGiven ? (command.args[11] ? py + y : y) : py;
        m_penX = static_cast<s32>(static_cast<float>(m_originX) + nx);
        m_penY = static_cast<s32>(static_cast<float>(m_originY) + ny);
        m_lineStartX = m_penX;
        if (main) {
            m_savedLineStart = static_cast<float>(m_penX);
        }
        m_lineGlyphs = 0;
        break;
    }
    case E_TEXT_COMMAND_PUSH_POSITION: {
        const float x = command.args[8] ? static_cast<float>(m_penX) : Arg<float>(command, 0);
        const float y = command.args[9] ? static_cast<float>(m_penY) : Arg<float>(command, 4);
        m_positionStack.push_back({static_cast<s32>(x), static_cast<s32>(y)});
        break;
    }
    case E_TEXT_COMMAND_POP_POSITION:
        if (!m_positionStack.empty()) {
            const SPen pen = m_positionStack.back();
            m_positionStack.pop_back();
            m_penX = pen.x;
            m_penY = pen.y;
            m_lineStartX = pen.x;
            if (main) {
                m_savedLineStart = static_cast<float>(pen.x);
            }
            m_lineGlyphs = 0;
        }
        break;
    case E_TEXT_COMMAND_COLOR:
        if (main) {
            const u32 colour = Arg<u32>(command, 0);
            const u32 all[4] = {colour, colour, colour, colour};
            SetWriterColours(all);
        }
        break;
    case E_TEXT_COMMAND_CORNER_COLOR0:
    case E_TEXT_COMMAND_CORNER_COLOR0 + 1:
    case E_TEXT_COMMAND_CORNER_COLOR0 + 2:
    case E_TEXT_COMMAND_CORNER_COLOR0 + 3:
        if (main) {
            const u32 corner = static_cast<u32>(command.code - E_TEXT_COMMAND_CORNER_COLOR0);
            m_colours[corner] = ScaleAlpha(Arg<u32>(command, 0));
            m_writer->m_colours[corner] = m_colours[corner];
        }
        break;
    case E_TEXT_COMMAND_RESET_COLOR:
        if (main) {
            SetWriterColours(style.mainColours);
        }
        break;
    case E_TEXT_COMMAND_PICTURE_DATA:
        if (main) {
            m_pictureUserData = Arg<u64>(command, 0);
        }
        break;
    case E_TEXT_COMMAND_PICTURE_DATA_IN_LIST:
        if (main) {
            m_pictureUserData = m_dataBase + Arg<u32>(command, 0);
        }
        break;
    case E_TEXT_COMMAND_PICTURE: {
        const u16 advance = Arg<u16>(command, 8);
        if (main) {
            const u16 height = Arg<u16>(command, 10);
            const u32 alignment = Arg<u32>(command, 12);
            float shift = 0.0f;
            if (height != 0 && (alignment == 1 || alignment == 2)) {
                shift = (static_cast<float>(height) - m_referenceCell[1]) * (alignment == 1 ? 0.5f : 1.0f);
            }
            S_TEXT_PICTURE picture{};
            picture.callback = Arg<u64>(command, 0);
            picture.userData = m_pictureUserData;
            picture.x = static_cast<float>(RoundAway(static_cast<float>(m_drawX + m_penX)));
            picture.y = static_cast<float>(RoundAway(static_cast<float>(m_drawY + m_penY) - shift));
            std::memcpy(picture.clip, m_runClip, sizeof(m_runClip));
            picture.params.firstByte = m_pictureFirstByte;
            picture.params.value = m_pictureValue;
            picture.params.alphaScale = m_alphaScale;
            picture.params.secondByte = m_pictureSecondByte;
            std::memcpy(picture.params.options, style.options, sizeof(style.options));
            picture.params.pictureFloat = m_pictureFloat;
            m_pictures.push_back(picture);
        }
        m_penX += advance;
        break;
    }
    case E_TEXT_COMMAND_EDGE_COLOR:
        if (mode == kEdge) {
            const u32 colour = Arg<u32>(command, 0);
            const u32 all[4] = {colour, colour, colour, colour};
            SetWriterColours(all);
        }
        break;
    case E_TEXT_COMMAND_SHADOW_COLOR:
        if (mode == kShadow) {
            const u32 colour = Arg<u32>(command, 0);
            const u32 all[4] = {colour, colour, colour, colour};
            SetWriterColours(all);
        }
        break;
    case E_TEXT_COMMAND_RESET_SHADOW_COLOR:
        if (mode == kShadow) {
            SetWriterColours(style.shadowColours);
        }
        break;
    case E_TEXT_COMMAND_RESET_EDGE_COLOR:
        if (mode == kEdge) {
            const u32 edge[4] = {style.edgeColour, style.edgeColour, style.edgeColour, style.edgeColour};
            SetWriterColours(edge);
        }
        break;
    case E_TEXT_COMMAND_EDGE_SWITCH:
        if (mode == kEdge) {
            m_edgeVisible = command.args[0] != 0;
        }
        break;
    case E_TEXT_COMMAND_SHADOW_SWITCH:
        if (mode == kShadow) {
            m_shadowVisible = command.args[0] != 0;
        }
        break;
    case E_TEXT_COMMAND_FONT:
        ChangeFontIndex(command.args[0]);
        break;
    case E_TEXT_COMMAND_RESTORE_FONT:
        ChangeFontIndex(style.fontIndex);
        break;
    case E_TEXT_COMMAND_RESUME:
        m_penX = static_cast<s32>(m_lastPen[0]);
        m_penY = static_cast<s32>(m_lastPen[1]);
        m_lineStartX = static_cast<s32>(m_savedLineStart);
        m_lineGlyphs = 0;
        break;
    case E_TEXT_COMMAND_FONT_SIZE:
        m_size[0] = Arg<float>(command, 0);
        m_size[1] = Arg<float>(command, 4);
        m_writer->m_fontSize[0] = m_scaledOn ? m_size[0] * m_rubyScale[0] : m_size[0];
        m_writer->m_fontSize[1] = m_scaledOn ? m_size[1] * m_rubyScale[1] : m_size[1];
        RecomputeLineHeight();
        break;
    case E_TEXT_COMMAND_RECTANGLE: {
        const s32 top = Arg<s16>(command, 4);
        const s32 left = Arg<s16>(command, 6);
        const s32 bottom = Arg<s16>(command, 8);
        const s32 right = Arg<s16>(command, 10);
        m_rectangles.push_back(
            {m_penX + left, m_penY + top, m_penX + right, m_penY + bottom, Arg<u32>(command, 0)});
        break;
    }
    case E_TEXT_COMMAND_SCALED_ON:
        m_scaledOn = true;
        m_writer->m_fontSize[0] = m_size[0] * m_rubyScale[0];
        m_writer->m_fontSize[1] = m_size[1] * m_rubyScale[1];
        break;
    case E_TEXT_COMMAND_SCALED_OFF:
        m_scaledOn = false;
        m_writer->m_fontSize[0] = m_size[0];
        m_writer->m_fontSize[1] = m_size[1];
        break;
    case E_TEXT_COMMAND_SCALE:
        m_rubyScale[0] = Arg<float>(command, 0);
        m_rubyScale[1] = Arg<float>(command, 4);
        break;
    case E_TEXT_COMMAND_ALTERNATE_FONT:
        m_alternateFont = Arg<u16>(command, 0);
        break;
    default:
        break; // numbers above 29 are not the renderer's
    }
}

void CTextRenderer::ApplyGlyphStates(bool keep, bool additive) {
    if (!m_device) {
        return;
    }
    // Texture operation 3 with nothing bound: the glyph quads' own colours.
    m_device->Set2DVertexFormat(3, nullptr);
    if (keep) {
        return;
    }
    m_device->SetBlendModeAllTargets(additive ? kBlendGlyphAdditive : kBlendGlyphNormal);
    m_device->SetBlendEnable(0, true);
    if (!additive) {
        m_device->SetAlphaTestEnable(true);
        m_device->SetAlphaTestFunc(4, 0);
    }
}

void CTextRenderer::DrawGlyphs(s32 x, s32 y, u32 anchor) {
    m_writer->m_option = m_writerOption;
    (void)m_writer->Draw(m_device, 0, -1, x, y, m_scaleX, m_scaleY, anchor);
}

void CTextRenderer::DrawRectangles(bool additive, s32 offsetX, s32 offsetY) {
    if (m_device) {
        m_device->Set2DVertexFormat(0, nullptr);
        m_device->SetBlendModeAllTargets(additive ? kBlendRectAdditive : kBlendRectNormal);
    }
    static constexpr float kNoUvs[8] = {};
    for (S_TEXT_RECT& rect : m_rectangles) {
        rect.x0 += offsetX;
        rect.x1 += offsetX;
        rect.y0 += offsetY;
        rect.y1 += offsetY;
        if (!(rect.y0 < m_runClip[3] && m_runClip[1] < rect.y1 && rect.x0 < m_runClip[2] &&
              m_runClip[0] < rect.x1)) {
            continue;
        }
        rect.x0 = rect.x0 < m_runClip[0] ? m_runClip[0] : (rect.x0 > m_runClip[2] ? m_runClip[2] : rect.x0);
        rect.x1 = rect.x1 < m_runClip[0] ? m_runClip[0] : (rect.x1 > m_runClip[2] ? m_runClip[2] : rect.x1);
        rect.colour = ScaleAlpha(rect.colour);
        if (m_device) {
            const float x0 = static_cast<float>(rect.x0);
            const float y0 = static_cast<float>(rect.y0);
            const float x1 = static_cast<float>(rect.x1);
            const float y1 = static_cast<float>(rect.y1);
            const float positions[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
            m_device->Draw2DQuad(positions, kNoUvs, rect.colour, 0.0f);
        }
    }
}

bool CTextRenderer::Pass(u32 mode, bool drawRectangles, bool offsetForm, bool additive) {
    if (!Run(mode)) {
        return false;
    }
    const S_TEXT_STYLE& style = *m_style;
    const u32 anchor = AnchorCode(style.basePosition);
    std::memcpy(m_writer->m_clip, m_runClip, sizeof(m_runClip));
    std::memcpy(m_writer->m_options, style.options, sizeof(style.options));
    if (offsetForm && mode == kShadow) {
        const s32 dx = RoundAway(style.shadowFactorX * style.fontWidth);
        const s32 dy = -RoundAway(style.shadowFactorY * style.fontHeight);
        m_writer->m_clip[0] = m_runClip[0] + dx;
        m_writer->m_clip[2] = m_runClip[2] + dx;
        m_writer->m_clip[1] = m_runClip[1] - dy;
        m_writer->m_clip[3] = m_runClip[3] - dy;
        ApplyGlyphStates(true, false);
        DrawGlyphs(m_drawX + dx, m_drawY - dy, anchor);
    } else if (offsetForm && mode == kEdge) {
        static constexpr s32 kDirections[8][2] = {{-1, 0}, {1, 0},   {0, 1}, {0, -1},
                                                  {-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
        ApplyGlyphStates(true, false);
        for (u32 i = 0; i < 8; ++i) {
            const float weight = i < 4 ? 1.0f : 0.7171f;
            const s32 dx =
                RoundAway(weight * style.edgeWidth * style.fontWidth * static_cast<float>(kDirections[i][0]));
            const s32 dy = RoundAway(weight * style.edgeWidth * style.fontHeight *
                                     static_cast<float>(kDirections[i][1]));
            DrawGlyphs(m_drawX + dx, m_drawY - dy, anchor);
        }
    } else {
        ApplyGlyphStates(offsetForm, additive);
        DrawGlyphs(m_drawX, m_drawY, anchor);
        if (!offsetForm && drawRectangles) {
            DrawRectangles(true, 0, 0);
        }
    }
    for (const S_TEXT_PICTURE& picture : m_pictures) {
        if (picture.callback) {
            reinterpret_cast<TextPictureCallback>(static_cast<uintptr_t>(picture.callback))(
                m_device, picture.userData, picture.x, picture.y, picture.clip, &picture.params);
        }
    }
    return true;
}

bool CTextRenderer::RunPasses(u32 passes, bool offsetForm, bool additive, bool drawRectangles) {
    const S_TEXT_STYLE& style = *m_style;
    if ((passes & kTextPassShadow) && style.shadowSwitch && !Pass(kShadow, false, offsetForm, additive)) {
        return false;
    }
    if ((passes & kTextPassEdge) && style.edgeSwitch && !Pass(kEdge, false, offsetForm, additive)) {
        return false;
    }
    if ((passes & kTextPassMain) && !Pass(kMain, drawRectangles, offsetForm, additive)) {
        return false;
    }
    return true;
}

bool CTextRenderer::DrawText(u32 passes, CFont* font, const S_TEXT_STYLE& style,
                             const S_TEXT_COMMAND_LIST& list, const s32 size[2], s32 x, s32 y, float scaleX,
                             float scaleY, u32 pictureValue, float alphaScale, u8 secondPictureByte,
                             float pictureFloat) {
    if (!m_writer || !font || !size) {
        return false;
    }
    font->AddReference();
    m_runFont = font;
    m_style = &style;
    m_commands = list.commands;
    m_commandCount = list.commands ? list.count : 0;
    m_dataBase = list.dataBase;
    m_drawX = x;
    m_drawY = y;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_pictureValue = pictureValue;
    m_alphaScale = alphaScale;
    m_pictureSecondByte = secondPictureByte;
    m_pictureFloat = pictureFloat;

    // The text rectangle grown by the scale about the base position.
    const s32 w = size[0];
    const s32 h = size[1];
    const float growX = static_cast<float>(w) * scaleX - static_cast<float>(w);
    const float growY = static_cast<float>(h) * scaleY - static_cast<float>(h);
    float clip[4] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                     static_cast<float>(y + h)};
    const u32 horizontal = style.basePosition >> 4;
    const u32 vertical = style.basePosition & 0xF;
    if (horizontal == 0) {
        clip[2] += growX;
    } else if (horizontal == 1) {
        clip[0] -= growX * 0.5f;
        clip[2] += growX * 0.5f;
    } else if (horizontal == 2) {
        clip[0] -= growX;
    }
    if (vertical == 0) {
        clip[3] += growY;
    } else if (vertical == 1) {
        clip[1] -= growY * 0.5f;
        clip[3] += growY * 0.5f;
    } else if (vertical == 2) {
        clip[1] -= growY;
    }
    for (u32 k = 0; k < 4; ++k) {
        m_runClip[k] = static_cast<s32>(clip[k]);
    }
    std::memcpy(m_writerClip, kNoClip, sizeof(kNoClip));
    font->GetReferenceCell(style.fontIndex, &m_referenceCell[0], &m_referenceCell[1]);
    m_referenceCell[0] *= style.fontWidth;
    m_referenceCell[1] *= style.fontHeight;
    m_originX = 0;
    m_originY = 0;

    bool ok = Run(kLayout);
    if (ok) {
        DrawRectangles(false, x, y);
        ok = RunPasses(passes, true, false, false);
    }
    m_runFont = nullptr;
    font->Release();
    return ok;
}

bool CTextRenderer::DrawTextToTarget(u32 passes, CFont* font, CRenderTarget* target, bool clearAll, s32 x,
                                     s32 y, const S_TEXT_STYLE& style, const S_TEXT_COMMAND_LIST& list,
                                     u32 suppressRectangles, bool additive, bool clear, u32 clearColour) {
    if (!m_writer || !font || !target) {
        return false;
    }
    font->AddReference();
    m_runFont = font;
    m_style = &style;
    m_commands = list.commands;
    m_commandCount = list.commands ? list.count : 0;
    m_dataBase = list.dataBase;
    m_drawX = x;
    m_drawY = y;
    m_scaleX = 1.0f;
    m_scaleY = 1.0f;
    m_alphaScale = 1.0f;
    m_pictureValue = 0x551100;
    const s32 area[4] = {0, 0, target->m_width, target->m_height};
    std::memcpy(m_writerClip, area, sizeof(area));
    std::memcpy(m_runClip, area, sizeof(area));
    font->GetReferenceCell(style.fontIndex, &m_referenceCell[0], &m_referenceCell[1]);
    m_referenceCell[0] *= style.fontWidth;
    m_referenceCell[1] *= style.fontHeight;
    m_originX = 0;
    m_originY = 0;

    bool pushed = false;
    if (m_device) {
        pushed = m_device->PushRenderTargetSet(&target, nullptr, 1) != nullptr;
        if (pushed) {
            m_device->ApplyRenderTargets();
            m_device->SetWholeTargetViewport();
            if (clearAll) {
                m_device->Clear(15, 0, 0.0f, 0);
            }
            if (additive && clear) {
                m_device->Clear(15, clearColour, 0.0f, 0);
            }
        }
    }
    m_targetActive = true;
    const bool ok = RunPasses(passes, false, additive, (suppressRectangles & 3) == 0);
    if (pushed) {
        m_device->PopRenderTargets(0);
    }
    m_targetActive = false;
    m_runFont = nullptr;
    font->Release();
    return ok;
}

bool CTextRenderer::DrawTextInRect(u32 passes, CFont* font, const s32 size[2], s32 x, s32 y, s32 originX,
                                   s32 originY, const S_TEXT_STYLE& style, const S_TEXT_COMMAND_LIST& list,
                                   u32 suppressRectangles) {
    if (!m_writer || !font || !size) {
        return false;
    }
    font->AddReference();
    m_runFont = font;
    m_style = &style;
    m_commands = list.commands;
    m_commandCount = list.commands ? list.count : 0;
    m_dataBase = list.dataBase;
    m_drawX = x;
    m_drawY = y;
    m_scaleX = 1.0f;
    m_scaleY = 1.0f;
    m_alphaScale = 1.0f;
    const s32 writerClip[4] = {0, 0, size[0], size[1]};
    const s32 runClip[4] = {x, y, x + size[0], y + size[1]};
    std::memcpy(m_writerClip, writerClip, sizeof(writerClip));
    std::memcpy(m_runClip, runClip, sizeof(runClip));
    font->GetReferenceCell(style.fontIndex, &m_referenceCell[0], &m_referenceCell[1]);
    m_referenceCell[0] *= style.fontWidth;
    m_referenceCell[1] *= style.fontHeight;
    m_originX = originX;
    m_originY = originY;
    const bool ok = RunPasses(passes, false, false, (suppressRectangles & 3) == 0);
    m_runFont = nullptr;
    font->Release();
    return ok;
}

CTextRenderer* CreateTextRenderer(qhgl::CRenderContext* device, CGlyphWriter* writer,
                                  IMemoryAllocator* allocator, u8 styleSwitch) {
    CTextRenderer* renderer = CTextRenderer::Create(device, writer, allocator);
    if (renderer) {
        renderer->SetWriterOption(styleSwitch);
    }
    return renderer;
}

} // namespace qhgl::scl
