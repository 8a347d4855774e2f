// The font system: the one entry for laying out and measuring pane text. It holds the font set, the four
// character-class lists that steer line breaking, the default line-break switches and a lock, and runs a
// text formatter per call.
#pragma once

#include <string>
#include <vector>

#include "engine/core/resource.h"
#include "engine/layout/text_formatter.h"
#include "engine/layout/text_tags.h"
#include "platform/kernel/critical_section.h"

namespace qhgl::scl {

class CFontSet;

struct STextMeasure {
    s32 width = 0;
    s32 height = 0;
    s32 lines = 0;
};

struct STextBox {
    s32 width = 0;
    s32 height = 0;
};

class CFontSystem : public CResource {
public:
    CFontSystem() = default;
    ~CFontSystem() override;
    void DeleteThis() override { delete this; }

    // Keeps the font set (one reference); until then every layout call fails.
    bool Initialize(CFontSet* fontSet);
    void SetFontSet(CFontSet* fontSet);
    CFontSet* GetFontSet() const { return m_fontSet; }
    bool IsInitialized() const { return m_initialized; }

    // A no line start, B swallowed at a line start, C no line end, D hanging.
    void SetCharClassLists(std::u16string a, std::u16string b, std::u16string c, std::u16string d);
    const std::u16string& GetCharClassList(u32 index) const { return m_lists[index & 3]; }
    // Rules switched on for every text (ETextBreakRule bits), besides the style's own.
    void SetDefaultRules(u32 rules) { m_defaultRules = rules; }
    u32 GetDefaultRules() const { return m_defaultRules; }

    // Lays the UTF-16 text out (LF and CR+LF end lines) and reports its size; false when it failed.
    bool MeasureString(STextMeasure* out, const char16_t* text, const STextStyle& style, const STextBox& box);
    // The same, appending to the sink a pen command per line (code 3, the line's place plus the pen
    // origin, rounded) followed by the line's commands. A null text is laid out as nothing (true).
    bool LayoutString(std::vector<STextCommand>* sink, const char16_t* text, const STextStyle& style,
                      const STextBox& box);
    // Squeezes a text wider than the box to 98% of it (glyph scale x and spacing; y too unless keepHeight)
    // and lays it out; the style used is written to styleOut.
    bool LayoutStringFit(std::vector<STextCommand>* sink, STextStyle* styleOut, const char16_t* text,
                         const STextStyle& style, const STextBox& box, bool keepHeight);
    s32 GetLastWrapKind() const { return m_lastWrapKind; }

    // Hears the tags that are neither open nor close tags; without one they are skipped.
    void SetCustomTagCallback(TextCustomTagCallback callback, void* user);

    // Feeds a begun formatter from the UTF-16 text: LF and CR (taken with the unit after it) end lines,
    // two carets are one caret character, with the style's tags enabled any other caret starts a tag.
    // False when a character could not be placed (End is then not called); else ends the formatter
    // (running the tag pass when tags are enabled) and answers true.
    bool ParseTaggedText(CTextFormatter* formatter, const char16_t* text, const STextBox& box,
                         const STextStyle& style);
    // Parses the tag whose caret stands at *position and moves *position behind the last code unit it
    // examined. False for a malformed tag (nothing reaches the formatter then).
    bool ParseTag(const char16_t* text, size_t* position, CTextFormatter* formatter);

private:
    bool LayoutCore(std::vector<STextCommand>* sink, STextMeasure* measure, const char16_t* text,
                    const STextStyle& style, const STextBox& box);

    CFontSet* m_fontSet = nullptr;
    std::u16string m_lists[4];
    u32 m_defaultRules = 0;
    bool m_initialized = false;
    s32 m_lastWrapKind = 0;
    TextCustomTagCallback m_customTag = nullptr;
    void* m_customTagUser = nullptr;
    plat::CCriticalSection m_lock;
};

} // namespace qhgl::scl
