// Text layout and measuring under the font system's lock.
#include "engine/layout/font_system.h"

#include <cmath>
#include <cstring>

#include "engine/layout/font_set.h"

namespace qhgl::scl {

namespace {
s32 RoundAway(float value) {
    return static_cast<s32>(value < 0.0f ? -std::floor(-value + 0.5f) : std::floor(value + 0.5f));
}
} // namespace

CFontSystem::~CFontSystem() {
    if (m_fontSet) {
        m_fontSet->Release();
    }
}

bool CFontSystem::Initialize(CFontSet* fontSet) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (fontSet) {
        fontSet->AddReference();
    }
    if (m_fontSet) {
        m_fontSet->Release();
    }
    m_fontSet = fontSet;
    m_initialized = true;
    return true;
}

void CFontSystem::SetFontSet(CFontSet* fontSet) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (fontSet) {
        fontSet->AddReference();
    }
    if (m_fontSet) {
        m_fontSet->Release();
    }
    m_fontSet = fontSet;
}

void CFontSystem::SetCharClassLists(std::u16string a, std::u16string b, std::u16string c, std::u16string d) {
    plat::CCriticalSectionGuard guard(m_lock);
    m_lists[0] = std::move(a);
    m_lists[1] = std::move(b);
    m_lists[2] = std::move(c);
    m_lists[3] = std::move(d);
}

bool CFontSystem::LayoutCore(std::vector<STextCommand>* sink, STextMeasure* measure, const char16_t* text,
                             const STextStyle& style, const STextBox& box) {
    if (!m_initialized || !m_fontSet) {
        return false;
    }
    CTextFormatter formatter(m_fontSet);
    if (!formatter.Begin(style)) {
        return false;
    }
    formatter.SetLineBox(box.width, box.height);
    formatter.SetCharClassLists(m_lists[0], m_lists[1], m_lists[2], m_lists[3]);
    u32 rules = 0;
    if (style.wrapMode == 0 || style.wrapMode == 1) {
        rules = (m_defaultRules | style.breakFlags) & 0x1F;
        if (style.wrapMode == 1) {
            rules |= E_TEXT_BREAK_KEEP_WORDS;
        }
    }
    formatter.SetRules(rules);
    if (!ParseTaggedText(&formatter, text, box, style)) {
        return false;
    }
    m_lastWrapKind = formatter.GetWrapKind();

    const std::vector<STextCommand>& commands = formatter.Commands();
    size_t next = 0;
    s32 total = 0;
    s32 widest = 0;
    for (const STextLine& line : formatter.Lines()) {
        if (sink) {
            STextCommand pen;
            pen.code = 3;
            const float x = static_cast<float>(RoundAway(static_cast<float>(line.x) + style.originX));
            const float y = static_cast<float>(RoundAway(static_cast<float>(line.y) + style.originY));
            std::memcpy(pen.args, &x, 4);
            std::memcpy(pen.args + 4, &y, 4);
            pen.args[8] = 1; // x given
            pen.args[9] = 1; // y given
            sink->push_back(pen);
        }
        for (; next < commands.size() && commands[next].code != E_TEXT_COMMAND_LINE_END; ++next) {
            if (sink) {
                sink->push_back(commands[next]);
            }
        }
        ++next; // the line end is consumed, not appended
        total += line.ascent + line.descent;
        widest = line.width > widest ? line.width : widest;
    }
    if (measure) {
        const s32 height = total - style.lineSpacing;
        measure->height = height < 1 ? 0 : height;
        measure->width = widest;
        measure->lines = static_cast<s32>(formatter.Lines().size());
    }
    return true;
}

void CFontSystem::SetCustomTagCallback(TextCustomTagCallback callback, void* user) {
    plat::CCriticalSectionGuard guard(m_lock);
    m_customTag = callback;
    m_customTagUser = user;
}

namespace {
bool IsTagDigit(char16_t ch, u32* value) {
    if (ch >= u'0' && ch <= u'9') {
        *value = ch - u'0';
        return true;
    }
    if (ch >= u'A' && ch <= u'F') {
        *value = ch - u'A' + 10;
        return true;
    }
    return false;
}

bool CopyPart(STextTagPart* part, const char16_t* from, size_t length) {
    if (length > part->capacity) {
        return false;
    }
    std::memcpy(part->buffer, from, length * sizeof(char16_t));
    part->buffer[length] = 0;
    part->length = static_cast<u32>(length);
    return true;
}
} // namespace

bool CFontSystem::ParseTag(const char16_t* text, size_t* position, CTextFormatter* formatter) {
    size_t p = *position + 1; // behind the caret
    u32 code = 0;
    for (int digit = 0; digit < 2; ++digit) {
        u32 value = 0;
        if (text[p] == 0) {
            *position = p; // cut short: the walk ends here
            return false;
        }
        if (!IsTagDigit(text[p], &value)) {
            *position = p + 1;
            return false;
        }
        code = code * 16 + value;
        ++p;
    }

    size_t argStart = p;
    size_t argLength = 0;
    if (text[p] == u'~') {
        argStart = ++p;
        while (text[p] != u'~') {
            if (text[p] == 0 || p - argStart >= kTextTagArgumentScanLimit) {
                *position = p;
                return false;
            }
            ++p;
        }
        argLength = p - argStart;
        ++p; // the closing tilde
    }
    *position = p;
    // The argument storage holds 256 code units; a longer argument is refused rather than cut.
    if (argLength > kTextTagArgumentCapacity) {
        return false;
    }
    char16_t argument[kTextTagArgumentCapacity + 1] = {};
    std::memcpy(argument, text + argStart, argLength * sizeof(char16_t));
    size_t comma = 0;
    while (comma < argLength && argument[comma] != u',') {
        ++comma;
    }
    STextTagPart name;
    STextTagPart value;
    const size_t valueStart = comma < argLength ? comma + 1 : argLength;
    if (!CopyPart(&name, argument, comma) ||
        !CopyPart(&value, argument + valueStart, argLength - valueStart)) {
        return false;
    }

    if (code == kTextTagOpenCode || code == kTextTagCloseCode) {
        const s32 index = FindTagName(name.buffer);
        if (index < 0) {
            return false;
        }
        if (code == kTextTagOpenCode) {
            return formatter->OpenTag(index, value.buffer, value.length);
        }
        if (index == E_TEXT_TAG_RUBY) {
            return formatter->CloseTagWithArgs(index, value.buffer, value.length);
        }
        return formatter->CloseTag(index);
    }
    if (m_customTag) {
        (void)m_customTag(formatter, code, argument, m_customTagUser, name, value);
    }
    return true;
}

bool CFontSystem::ParseTaggedText(CTextFormatter* formatter, const char16_t* text, const STextBox& box,
                                  const STextStyle& style) {
    (void)box; // the formatter already holds the line box
    const bool tags = style.tagsEnabled != 0;
    size_t i = 0;
    while (text && text[i] != 0) {
        const char16_t ch = text[i];
        if (ch == u'\n' || ch == u'\r') {
            (void)formatter->NewLine(true);
            // CR is always the first half of CR+LF: the unit after it goes with it.
            i += (ch == u'\r' && text[i + 1] != 0) ? 2 : 1;
        } else if (ch == u'^' && text[i + 1] == u'^') {
            if (!formatter->AddChar(u'^', -1)) {
                return false;
            }
            i += 2;
        } else if (ch == u'^' && tags) {
            (void)ParseTag(text, &i, formatter);
        } else {
            if (!formatter->AddChar(ch, -1)) {
                return false;
            }
            ++i;
        }
    }
    formatter->End(tags);
    return true;
}

bool CFontSystem::MeasureString(STextMeasure* out, const char16_t* text, const STextStyle& style,
                                const STextBox& box) {
    plat::CCriticalSectionGuard guard(m_lock);
    STextMeasure measure;
    if (!LayoutCore(nullptr, &measure, text, style, box)) {
        return false;
    }
    if (out) {
        *out = measure;
    }
    return true;
}

bool CFontSystem::LayoutString(std::vector<STextCommand>* sink, const char16_t* text, const STextStyle& style,
                               const STextBox& box) {
    plat::CCriticalSectionGuard guard(m_lock);
    m_lastWrapKind = 0;
    if (!text) {
        return true;
    }
    return LayoutCore(sink, nullptr, text, style, box);
}

bool CFontSystem::LayoutStringFit(std::vector<STextCommand>* sink, STextStyle* styleOut, const char16_t* text,
                                  const STextStyle& style, const STextBox& box, bool keepHeight) {
    plat::CCriticalSectionGuard guard(m_lock);
    STextStyle fitted = style;
    STextMeasure measure;
    if (!LayoutCore(nullptr, &measure, text, style, box)) {
        return false;
    }
    if (measure.width > box.width && measure.width > 0) {
        const float factor = static_cast<float>(box.width) / static_cast<float>(measure.width) * 0.98f;
        fitted.scaleX *= factor;
        fitted.charSpacing = static_cast<s16>(static_cast<float>(fitted.charSpacing) * factor);
        if (!keepHeight) {
            fitted.scaleY *= factor;
        }
    }
    if (styleOut) {
        *styleOut = fitted;
    }
    std::vector<STextCommand> temporary;
    if (!LayoutCore(&temporary, nullptr, text, fitted, box)) {
        return false;
    }
    if (sink) {
        sink->insert(sink->end(), temporary.begin(), temporary.end());
    }
    return true;
}

} // namespace qhgl::scl
