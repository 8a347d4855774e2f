// Line breaking by moving the tail of a line to the next one where the rules allow it, and the placement
// of the finished lines.
#include "engine/layout/text_formatter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/layout/font_set.h"

namespace qhgl::scl {

namespace {

// Re-breaks feed moved characters through the breaking again; a text that keeps needing that has no
// legal break and fails.
constexpr int kMaxDepth = 64;

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'"' || c == u'\'' || c == u'.' ||
           (c >= 0x00C0 && c <= 0x017E) || (c >= 0x0400 && c <= 0x052F) || (c >= 0x2DE0 && c <= 0x2DFF) ||
           (c >= 0xA640 && c <= 0xA69F);
}

STextCommand MakeCommand(s32 code, const void* args, size_t size) {
    STextCommand command;
    command.code = code;
    if (args && size) {
        std::memcpy(command.args, args, std::min(size, sizeof(command.args)));
    }
    return command;
}

STextCommand CharCommand(char16_t ch, s32 font) {
    STextCommand command;
    command.code = E_TEXT_COMMAND_CHAR;
    const u16 unit = ch;
    std::memcpy(command.args, &unit, 2);
    std::memcpy(command.args + 4, &font, 4);
    return command;
}

} // namespace

void CTextFormatter::SetCharClassLists(std::u16string noLineStart, std::u16string swallowed,
                                       std::u16string noLineEnd, std::u16string hanging) {
    m_listA = std::move(noLineStart);
    m_listB = std::move(swallowed);
    m_listC = std::move(noLineEnd);
    m_listD = std::move(hanging);
    m_hasLists = true;
    m_hangingAllowance = 0;
    if (m_fontSet) {
        for (char16_t ch : m_listD) {
            S_FONT_GLYPH glyph;
            if (m_fontSet->FindGlyph(m_style.font, ch, &glyph)) {
                m_hangingAllowance =
                    std::max(m_hangingAllowance, static_cast<s32>(glyph.cellWidth * m_style.scaleX));
            }
        }
    }
}

bool CTextFormatter::Begin(const STextStyle& style) {
    if (!m_fontSet) {
        return false;
    }
    m_style = style;
    m_rules = style.breakFlags;
    m_font = style.font;
    m_defaultLineHeight = GetLineHeight(*m_fontSet, style.font, style.scaleY, style.lineSpacing);
    m_done.clear();
    m_current = SWorkLine{};
    m_current.ascent = m_defaultLineHeight;
    m_commands.clear();
    m_lines.clear();
    m_bytes.clear();
    m_wordClass = 0;
    m_lineJustBroken = false;
    m_wrapKind = E_TEXT_WRAP_NONE;
    return true;
}

s32 CTextFormatter::MeasureLine(const SWorkLine& line, const SItem* extraItem) const {
    std::u16string run;
    std::vector<u8> fonts;
    s32 extra = 0;
    const auto take = [&](const SItem& item) {
        if (item.kind == EItem::kChar && !item.swallowed) {
            run.push_back(item.ch);
            fonts.push_back(static_cast<u8>(item.font));
        } else if (item.kind == EItem::kSpace) {
            extra += item.width;
        }
    };
    for (const SItem& item : line.items) {
        take(item);
    }
    if (extraItem) {
        take(*extraItem);
    }
    if (run.empty()) {
        return extra;
    }
    const s32 width = MeasureGlyphRun(run.c_str(), fonts.data(), *m_fontSet, m_style.scaleX,
                                      m_style.charSpacing, 1.0f, false);
    return width < 0 ? width : extra + width;
}

s32 CTextFormatter::TestAppend(char16_t ch, s32 font) const {
    SItem probe;
    probe.kind = EItem::kChar;
    probe.ch = ch;
    probe.font = font;
    const s32 width = MeasureLine(m_current, &probe);
    s32 limit = m_boxWidth;
    if (Rule(E_TEXT_BREAK_HANGING) && !Has(m_listD, ch)) {
        limit -= m_hangingAllowance;
    }
    const bool alone = std::none_of(m_current.items.begin(), m_current.items.end(), [](const SItem& item) {
        return item.kind == EItem::kChar && !item.swallowed;
    });
    if (width < 0) {
        return 2; // a font the set does not have
    }
    if (width > limit && alone && m_style.wrapMode != 2) {
        return 2;
    }
    if (m_style.wrapMode != 2 && width > limit) {
        return 1;
    }
    return 0;
}

s32 CTextFormatter::WordClassAfter(s32 current, char16_t ch) const {
    const bool digit = IsDigit(ch);
    const bool letter = IsLetter(ch);
    switch (current) {
    case 0:
        return digit ? 1 : (letter ? 2 : 0);
    case 1:
        return digit ? 1 : (letter ? 2 : 0);
    default:
        return (digit || letter) ? 2 : 0;
    }
}

s32 CTextFormatter::CurrentWordClass() const {
    return m_wordClass;
}

bool CTextFormatter::AtLineStart() const {
    return std::none_of(m_current.items.begin(), m_current.items.end(),
                        [](const SItem& item) { return item.kind != EItem::kOther; });
}

const CTextFormatter::SItem* CTextFormatter::LastChar(const SWorkLine& line) {
    for (auto it = line.items.rbegin(); it != line.items.rend(); ++it) {
        if (it->kind == EItem::kChar && !it->swallowed) {
            return &*it;
        }
    }
    return nullptr;
}

bool CTextFormatter::MayNotEnd(const SWorkLine& line) const {
    const SItem* last = LastChar(line);
    return last && (last->ch == kNoBreakSpace || (Rule(E_TEXT_BREAK_NO_LINE_END) && Has(m_listC, last->ch)));
}

void CTextFormatter::RaiseAscent(SWorkLine& line, char16_t ch) const {
    S_FONT_GLYPH glyph;
    s32 extent = m_defaultLineHeight;
    if (!m_style.fixedLineHeight && m_fontSet->FindGlyph(m_style.font, ch, &glyph) &&
        glyph.cellHeight - glyph.baseline > m_style.lineSpacing) {
        extent = GetCharExtent(*m_fontSet, m_style.font, ch, m_style.scaleY, m_style.lineSpacing);
    }
    line.ascent = std::max(line.ascent, extent);
}

bool CTextFormatter::AddChar(char16_t ch, s32 font) {
    return AddCharAt(ch, font < 0 ? m_font : font, 0);
}

bool CTextFormatter::AddCharAt(char16_t ch, s32 font, int depth) {
    for (int attempt = 0; attempt < kMaxDepth; ++attempt) {
        if (depth > kMaxDepth) {
            return false;
        }
        const bool lineStart = AtLineStart();
        const bool afterBreak = lineStart && !m_done.empty();
        if (afterBreak && Rule(E_TEXT_BREAK_KEEP_DIGITS) && m_wordClass == 1 && IsDigit(ch) &&
            m_lineJustBroken) {
            m_wrapKind = E_TEXT_WRAP_DIGIT_RUN;
            if (!RebreakRun(depth + 1)) {
                return false;
            }
            continue;
        }
        if (afterBreak && Rule(E_TEXT_BREAK_KEEP_WORDS) && m_wordClass == 2 && IsLetter(ch) &&
            m_lineJustBroken) {
            m_wrapKind = E_TEXT_WRAP_LETTER_RUN;
            if (!RebreakRun(depth + 1)) {
                return false;
            }
            continue;
        }
        if (m_hasLists && afterBreak &&
            (ch == kNoBreakSpace ||
             (Rule(E_TEXT_BREAK_NO_LINE_START) && m_lineJustBroken && Has(m_listA, ch)))) {
            if (Has(m_listB, ch)) {
                m_wrapKind = E_TEXT_WRAP_SWALLOWED;
                SItem item;
                item.kind = EItem::kChar;
                item.ch = ch;
                item.font = font;
                item.swallowed = true;
                m_current.items.push_back(item);
                m_wordClass = 0;
                return true;
            }
            m_wrapKind = E_TEXT_WRAP_MOVED_LINE_START;
            if (!RebreakBeforeChar(depth + 1)) {
                return false;
            }
            continue;
        }
        const s32 test = TestAppend(ch, font);
        if (test == 2) {
            return false;
        }
        if (test == 1) {
            m_wrapKind = E_TEXT_WRAP_OVERFLOW;
            if (EndLine(false)) {
                m_lineJustBroken = true;
            } else {
                m_wrapKind = E_TEXT_WRAP_LINE_END_REFUSED;
                if (!RebreakAtWord(depth + 1)) {
                    return false;
                }
            }
            continue;
        }
        SItem item;
        item.kind = EItem::kChar;
        item.ch = ch;
        item.font = font;
        item.command = CharCommand(ch, font);
        m_wordClass = WordClassAfter(m_wordClass, ch);
        item.wordClassAfter = m_wordClass;
        m_current.items.push_back(item);
        RaiseAscent(m_current, ch);
        m_lineJustBroken = false;
        return true;
    }
    return false;
}

bool CTextFormatter::EndLine(bool forced) {
    if (!forced && MayNotEnd(m_current)) {
        return false;
    }
    m_done.push_back(std::move(m_current));
    m_current = SWorkLine{};
    m_current.ascent = m_defaultLineHeight;
    if (forced) {
        m_wordClass = 0;
    }
    return true;
}

bool CTextFormatter::Replay(std::vector<SItem>& items, int depth) {
    for (SItem& item : items) {
        bool ok = true;
        switch (item.kind) {
        case EItem::kChar:
            if (item.swallowed) {
                continue; // swallowed at the old line start; it stays swallowed
            }
            ok = AddCharAt(item.ch, item.font, depth);
            break;
        case EItem::kSpace:
            ok = AddSpace(item.width);
            break;
        case EItem::kHyphen:
        case EItem::kOther:
            m_current.items.push_back(item);
            break;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool CTextFormatter::RebreakBeforeChar(int depth) {
    if (m_done.empty()) {
        return false;
    }
    SWorkLine& previous = m_done.back();
    std::vector<SItem> moved = std::move(m_current.items);
    bool tookChar = false;
    while (true) {
        if (previous.items.empty()) {
            return false; // it would take the line end back
        }
        SItem item = previous.items.back();
        previous.items.pop_back();
        tookChar = tookChar || item.kind == EItem::kChar;
        moved.insert(moved.begin(), item);
        if (tookChar && LastChar(previous) && !MayNotEnd(previous)) {
            break;
        }
    }
    // The previous line keeps its end; the moved items start the current line again.
    m_current = SWorkLine{};
    m_current.ascent = m_defaultLineHeight;
    m_wordClass = previous.items.empty() ? 0 : previous.items.back().wordClassAfter;
    // The moved characters start a broken line: a first one that may not start a line pulls more down.
    m_lineJustBroken = true;
    return Replay(moved, depth);
}

bool CTextFormatter::RebreakAtWord(int depth) {
    std::vector<SItem> moved;
    bool first = true;
    while (first || MayNotEnd(m_current)) {
        if (m_current.items.empty()) {
            return false;
        }
        moved.insert(moved.begin(), m_current.items.back());
        m_current.items.pop_back();
        first = false;
    }
    if (!LastChar(m_current)) {
        return false;
    }
    m_wordClass = m_current.items.back().wordClassAfter;
    if (!EndLine(false)) {
        return false;
    }
    m_lineJustBroken = true;
    return Replay(moved, depth);
}

bool CTextFormatter::RebreakRun(int depth) {
    if (m_done.empty()) {
        return false;
    }
    // Take the automatic line end back: the current line's items go after the previous line's.
    SWorkLine line = std::move(m_done.back());
    m_done.pop_back();
    std::vector<SItem> moved = std::move(m_current.items);
    bool hyphen = false;
    s32 hyphenFont = 0;
    bool first = true;
    while (true) {
        if (line.items.empty()) {
            return false; // the run fills the line: no break chance
        }
        SItem item = line.items.back();
        line.items.pop_back();
        if (item.kind == EItem::kHyphen) {
            hyphen = true;
            hyphenFont = item.font;
            break;
        }
        moved.insert(moved.begin(), item);
        if (first) {
            first = false;
            continue;
        }
        const s32 classHere = line.items.empty() ? 0 : line.items.back().wordClassAfter;
        if (!line.items.empty() && LastChar(line) && !MayNotEnd(line) && classHere == 0) {
            break;
        }
    }
    m_current = std::move(line);
    m_wordClass = m_current.items.empty() ? 0 : m_current.items.back().wordClassAfter;
    if (hyphen) {
        SItem dash;
        dash.kind = EItem::kChar;
        dash.ch = u'-';
        dash.font = hyphenFont;
        dash.command = CharCommand(u'-', hyphenFont);
        m_current.items.push_back(dash);
    }
    if (!EndLine(false)) {
        return false;
    }
    m_wordClass = 0; // the run starts afresh on the new line
    m_lineJustBroken = true;
    return Replay(moved, depth);
}

bool CTextFormatter::NewLine(bool forced) {
    if (!EndLine(forced)) {
        return false;
    }
    m_lineJustBroken = false;
    return true;
}

bool CTextFormatter::AddSpace(s32 width) {
    SItem item;
    item.kind = EItem::kSpace;
    item.width = width;
    item.command = MakeCommand(E_TEXT_COMMAND_SPACE, &width, sizeof(width));
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_current.items.push_back(item);
        const s32 lineWidth = MeasureLine(m_current, nullptr);
        if (m_style.wrapMode == 2 || lineWidth <= m_boxWidth) {
            m_wordClass = 0;
            m_current.items.back().wordClassAfter = 0;
            return true;
        }
        m_current.items.pop_back();
        if (attempt == 0 && !NewLine(false)) {
            return false;
        }
    }
    return false;
}

bool CTextFormatter::AddHyphenPoint(s32 font) {
    if (m_wordClass != 2 || AtLineStart()) {
        return true; // no run to break: nothing is recorded
    }
    SItem item;
    item.kind = EItem::kHyphen;
    item.font = font < 0 ? m_font : font;
    item.wordClassAfter = m_wordClass;
    item.command = MakeCommand(E_TEXT_COMMAND_HYPHEN_POINT, &item.font, sizeof(item.font));
    m_current.items.push_back(item);
    return true;
}

void CTextFormatter::AppendOther(const STextCommand& command) {
    SItem item;
    item.kind = EItem::kOther;
    item.command = command;
    item.wordClassAfter = m_wordClass;
    m_current.items.push_back(item);
}

bool CTextFormatter::SetColor(u32 colour) {
    AppendOther(MakeCommand(E_TEXT_COMMAND_COLOR, &colour, sizeof(colour)));
    return true;
}

bool CTextFormatter::SetFont(s32 font) {
    m_font = font & 0xFF;
    AppendOther(MakeCommand(E_TEXT_COMMAND_FONT, &m_font, sizeof(m_font)));
    return true;
}

bool CTextFormatter::RestoreFont() {
    m_font = m_style.font;
    AppendOther(MakeCommand(E_TEXT_COMMAND_RESTORE_FONT, nullptr, 0));
    return true;
}

bool CTextFormatter::AddCommand(const STextCommand& command) {
    AppendOther(command);
    return true;
}

bool CTextFormatter::SetRubyScale(float x, float y) {
    const float pair[2] = {x, y};
    AppendOther(MakeCommand(E_TEXT_COMMAND_SCALE, pair, sizeof(pair)));
    return true;
}

bool CTextFormatter::SetRubyFont(s32 font) {
    AppendOther(MakeCommand(E_TEXT_COMMAND_ALTERNATE_FONT, &font, sizeof(font)));
    return true;
}

bool CTextFormatter::PutTag(s32 code, s32 id, const char16_t* args, u32 length) {
    // Byte-sink address, tag id, start index (-1 for an empty argument), length in bytes. The tag pass
    // reads the formatter's own sink; the address is kept for readers of the command alone.
    STextCommand command;
    command.code = code;
    const u64 address = reinterpret_cast<uintptr_t>(&m_bytes);
    std::memcpy(command.args, &address, 8);
    std::memcpy(command.args + 8, &id, 4);
    s16 start = -1;
    u16 bytes = 0;
    if (args && length > 0) {
        // Both fields are 16-bit: an argument that would not be addressable is refused.
        if (m_bytes.size() > 0x7FFF || length > 0x7FFF) {
            return false;
        }
        start = static_cast<s16>(m_bytes.size());
        bytes = static_cast<u16>(length * 2);
        for (u32 i = 0; i < length; ++i) {
            m_bytes.push_back(static_cast<u8>(args[i] & 0xFF));
            m_bytes.push_back(static_cast<u8>(args[i] >> 8));
        }
    }
    std::memcpy(command.args + 12, &start, 2);
    std::memcpy(command.args + 14, &bytes, 2);
    AppendOther(command);
    return true;
}

bool CTextFormatter::OpenTag(s32 id, const char16_t* args, u32 length) {
    return PutTag(E_TEXT_COMMAND_OPEN_TAG, id, args, length);
}

bool CTextFormatter::CloseTagWithArgs(s32 id, const char16_t* args, u32 length) {
    return PutTag(E_TEXT_COMMAND_CLOSE_TAG, id, args, length);
}

bool CTextFormatter::CloseTag(s32 id) {
    // The id right after the code; the rest stays zero.
    AppendOther(MakeCommand(E_TEXT_COMMAND_CLOSE_TAG, &id, sizeof(id)));
    return true;
}

void CTextFormatter::End(bool runTagPass) {
    EndLine(true);
    m_commands.clear();
    m_lines.clear();
    s32 total = 0;
    for (size_t i = 0; i < m_done.size(); ++i) {
        const SWorkLine& work = m_done[i];
        STextLine line;
        s32 extra = 0;
        for (const SItem& item : work.items) {
            if (item.kind == EItem::kChar && !item.swallowed) {
                ++line.count;
            } else if (item.kind == EItem::kSpace) {
                extra += item.width;
            }
            if ((item.kind == EItem::kChar && !item.swallowed) || item.kind == EItem::kSpace ||
                item.kind == EItem::kOther) {
                m_commands.push_back(item.command);
            }
        }
        const s32 width = std::max(0, MeasureLine(work, nullptr));
        line.width = static_cast<u16>(width);
        line.extra = static_cast<u16>(extra);
        line.ascent = static_cast<u16>(work.ascent);
        line.descent = static_cast<u16>(work.descent);
        total += work.ascent + work.descent;
        m_lines.push_back(line);
        if (i + 1 < m_done.size()) {
            m_commands.push_back(MakeCommand(E_TEXT_COMMAND_LINE_END, nullptr, 0));
        }
    }
    if (runTagPass) {
        (void)RunTagPass();
    }
    // Placement by the alignment, then the block alignment against the widest line (the first of equals).
    const s32 vertical = m_style.align & 0x0F;
    const s32 horizontal = (m_style.align >> 4) & 0x0F;
    size_t widest = 0;
    s32 running = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        STextLine& line = m_lines[i];
        if (line.width > m_lines[widest].width) {
            widest = i;
        }
        if (vertical == 0) {
            line.y = running + line.descent;
        } else if (vertical == 1) {
            line.y =
                running + line.descent + static_cast<s32>((m_style.lineSpacing + m_boxHeight - total) * 0.5);
        } else {
            line.y = m_boxHeight + m_style.lineSpacing + line.descent + running - total - 1;
        }
        if (horizontal == 0) {
            line.x = 0;
        } else if (horizontal == 1) {
            line.x = static_cast<s32>((m_boxWidth - line.width) * 0.5);
        } else {
            line.x = m_boxWidth - line.width - 1;
        }
        running += line.ascent + line.descent;
    }
    if (m_style.blockAlign >= 1 && m_style.blockAlign <= 3 && !m_lines.empty()) {
        const STextLine reference = m_lines[widest];
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (i == widest) {
                continue;
            }
            STextLine& line = m_lines[i];
            if (m_style.blockAlign == 1) {
                line.x = reference.x;
            } else if (m_style.blockAlign == 2) {
                line.x = static_cast<s32>(reference.x + (reference.width - line.width) * 0.5);
            } else {
                line.x = reference.x + reference.width - line.width;
            }
        }
    }
}

} // namespace qhgl::scl
