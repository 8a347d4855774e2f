// The text formatter: characters, spaces and style commands in, 20-byte text commands and measured,
// placed lines out, with automatic line breaking under the line-break rules (characters that may not
// start or end a line, characters swallowed at a line start, hanging punctuation, unbreakable digit runs
// and words with hyphenation points).
#pragma once

#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/layout/text_command.h"

namespace qhgl::scl {

class CFontSet;

// A laid-out line: characters, widths, ascent and descent, and its place in the box.
struct STextLine {
    u16 count = 0;
    u16 width = 0; // run width plus extra width
    u16 extra = 0; // from spaces
    u16 ascent = 0;
    u16 descent = 0;
    s32 x = 0;
    s32 y = 0;
};

struct STextStyle {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    s16 charSpacing = 0;
    s16 lineSpacing = 0;
    float originX = 0.0f;
    float originY = 0.0f;
    u8 font = 0;
    u8 blockAlign = 0; // 0 none, 1 left, 2 centre, 3 right to the widest line
    u8 align = 0;      // low nibble vertical 0 top 1 middle 2 bottom; high nibble horizontal
    s32 wrapMode = 0;  // 0 at characters, 1 at words, 2 no wrap
    u32 breakFlags = 0;
    u8 fixedLineHeight = 0;
    u8 tagsEnabled = 0; // carets start tags; off, a single caret is a character
    // Ruby defaults for a tag pass that finds no ruby scale or ruby font command before the ruby.
    float rubyScaleX = 0.5f;
    float rubyScaleY = 0.5f;
    s16 rubyFont = -1; // negative: the font of the ruby's last base character
};

// Line-break rules (bits of STextStyle::breakFlags and of SetRule).
enum ETextBreakRule : u32 {
    E_TEXT_BREAK_NO_LINE_START = 0x1,
    E_TEXT_BREAK_NO_LINE_END = 0x2,
    E_TEXT_BREAK_KEEP_DIGITS = 0x4,
    E_TEXT_BREAK_KEEP_WORDS = 0x8,
    E_TEXT_BREAK_HANGING = 0x10,
};

// What the last automatic break did.
enum ETextWrapKind : s32 {
    E_TEXT_WRAP_NONE = 0,
    E_TEXT_WRAP_OVERFLOW = 1,
    E_TEXT_WRAP_MOVED_LINE_START = 2,
    E_TEXT_WRAP_SWALLOWED = 3,
    E_TEXT_WRAP_LINE_END_REFUSED = 4,
    E_TEXT_WRAP_LETTER_RUN = 5,
    E_TEXT_WRAP_DIGIT_RUN = 6,
};

inline constexpr char16_t kNoBreakSpace = u'\u00A0';

class CTextFormatter {
public:
    explicit CTextFormatter(const CFontSet* fontSet) : m_fontSet(fontSet) {}

    // A: may not start a line; B: swallowed at a line start; C: may not end a line; D: may hang.
    void SetCharClassLists(std::u16string noLineStart, std::u16string swallowed, std::u16string noLineEnd,
                           std::u16string hanging);
    bool Begin(const STextStyle& style);
    void SetLineBox(s32 width, s32 height) {
        m_boxWidth = width;
        m_boxHeight = height;
    }
    void SetRules(u32 rules) { m_rules = rules; }

    // A font of -1 is the current font. False when the character cannot be placed (it does not fit on
    // an empty line, or no legal break exists).
    bool AddChar(char16_t ch, s32 font = -1);
    // Forced: ends the line unconditionally; otherwise a line that may not end here is refused.
    bool NewLine(bool forced);
    bool AddSpace(s32 width);
    bool AddHyphenPoint(s32 font = -1);
    bool SetColor(u32 colour);
    bool SetFont(s32 font);
    bool RestoreFont();
    bool AddCommand(const STextCommand& command);
    // Ruby glyph scale (code 28) and ruby font (code 29) for the rubies that follow.
    bool SetRubyScale(float x, float y);
    bool SetRubyFont(s32 font);
    // Paired layout tags (ids of ETextTagName): the argument's UTF-16 code units go to the byte sink, low
    // byte first, and the command records where (code 30 opens, code 31 closes).
    bool OpenTag(s32 id, const char16_t* args, u32 length);
    bool CloseTagWithArgs(s32 id, const char16_t* args, u32 length);
    bool CloseTag(s32 id);
    // Ends the last line; with runTagPass the paired tags are resolved (RunTagPass); then every line is
    // placed in the box.
    void End(bool runTagPass = false);
    // Resolves the paired tags of the command list into pen moves, background rectangles and ruby text.
    // False on a close without its open or on crossed nesting; the list is then left as it was.
    bool RunTagPass();
    const std::vector<u8>& Bytes() const { return m_bytes; }

    s32 GetWrapKind() const { return m_wrapKind; }
    // After End: the commands line by line, lines separated by line-end commands.
    const std::vector<STextCommand>& Commands() const { return m_commands; }
    const std::vector<STextLine>& Lines() const { return m_lines; }
    s32 GetDefaultLineHeight() const { return m_defaultLineHeight; }

private:
    enum class EItem : u8 { kChar, kSpace, kHyphen, kOther };
    struct SItem {
        EItem kind = EItem::kOther;
        char16_t ch = 0;
        s32 font = 0;
        s32 width = 0;
        bool swallowed = false;
        s32 wordClassAfter = 0;
        STextCommand command;
    };
    struct SWorkLine {
        std::vector<SItem> items;
        s32 ascent = 0;
        s32 descent = 0;
    };

    bool AddCharAt(char16_t ch, s32 font, int depth);
    bool Replay(std::vector<SItem>& items, int depth);
    bool RebreakBeforeChar(int depth);
    bool RebreakAtWord(int depth);
    bool RebreakRun(int depth);
    bool EndLine(bool forced);
    // 0 fits, 1 overflows, 2 overflows as the only character.
    s32 TestAppend(char16_t ch, s32 font) const;
    s32 MeasureLine(const SWorkLine& line, const SItem* extra) const;
    s32 WordClassAfter(s32 current, char16_t ch) const;
    s32 CurrentWordClass() const;
    bool AtLineStart() const;
    static const SItem* LastChar(const SWorkLine& line);
    bool MayNotEnd(const SWorkLine& line) const;
    bool Has(const std::u16string& list, char16_t ch) const { return list.find(ch) != std::u16string::npos; }
    bool Rule(u32 rule) const { return (m_rules & rule) != 0; }
    void RaiseAscent(SWorkLine& line, char16_t ch) const;
    void AppendOther(const STextCommand& command);
    bool PutTag(s32 code, s32 id, const char16_t* args, u32 length);

    const CFontSet* m_fontSet;
    STextStyle m_style;
    std::u16string m_listA, m_listB, m_listC, m_listD;
    bool m_hasLists = false;
    s32 m_hangingAllowance = 0;
    s32 m_boxWidth = 0;
    s32 m_boxHeight = 0;
    u32 m_rules = 0;
    s32 m_font = 0;
    s32 m_defaultLineHeight = 0;
    s32 m_wordClass = 0; // carried over automatic line ends; reset by forced ones
    bool m_lineJustBroken = false;
    s32 m_wrapKind = E_TEXT_WRAP_NONE;
    std::vector<SWorkLine> m_done;
    SWorkLine m_current;
    std::vector<STextCommand> m_commands;
    std::vector<STextLine> m_lines;
    std::vector<u8> m_bytes; // byte sink: tag arguments
};

} // namespace qhgl::scl
