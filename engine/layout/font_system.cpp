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
    for (size_t i = 0; text && text[i] != 0; ++i) {
        bool ok;
        if (text[i] == u'\r' && text[i + 1] == u'\n') {
            ++i;
            ok = formatter.NewLine(true);
        } else if (text[i] == u'\n') {
            ok = formatter.NewLine(true);
        } else {
            ok = formatter.AddChar(text[i]);
        }
        if (!ok) {
            return false;
        }
    }
    formatter.End();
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
