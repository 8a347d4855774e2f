// Tag names and the formatter's tag pass, which turns paired layout tags into pen moves, background
// rectangles and ruby text once the lines are broken.
#include "engine/layout/text_tags.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/layout/font_set.h"
#include "engine/layout/text_formatter.h"

namespace qhgl::scl {

namespace {

const char16_t* const kTagNames[] = {u"USER", u"LEFT", u"CENTER", u"RIGHT", u"BGCOLOR", u"RUBY"};

struct STagEntry {
    s32 index = 0;
    STextCommand command;
};

struct STagInsert {
    s32 position = 0;
    STextCommand command;
};

s32 ReadS32(const STextCommand& command, size_t offset) {
    s32 value = 0;
    std::memcpy(&value, command.args + offset, 4);
    return value;
}

float ReadFloat(const STextCommand& command, size_t offset) {
    float value = 0.0f;
    std::memcpy(&value, command.args + offset, 4);
    return value;
}

s32 OpenTagId(const STextCommand& command) {
    return ReadS32(command, 8);
}

// A ruby close carries its argument and so the open layout, whose id field then holds the ruby id; every
// other close has its id right after the code.
s32 CloseTagId(const STextCommand& command) {
    const s32 field = ReadS32(command, 8);
    return field == E_TEXT_TAG_RUBY ? field : ReadS32(command, 0);
}

char16_t CharOf(const STextCommand& command) {
    u16 unit = 0;
    std::memcpy(&unit, command.args, 2);
    return unit;
}

s32 FontOf(const STextCommand& command) {
    return ReadS32(command, 4);
}

STextCommand Make(s32 code) {
    STextCommand command;
    command.code = code;
    return command;
}

STextCommand SavePen() {
    STextCommand command = Make(E_TEXT_COMMAND_PUSH_POSITION);
    command.args[8] = 1; // x from the pen
    command.args[9] = 1; // y from the pen
    return command;
}

STextCommand MovePen(float x, float y, bool xGiven, bool yGiven, bool relative) {
    STextCommand command = Make(E_TEXT_COMMAND_SET_POSITION);
    std::memcpy(command.args, &x, 4);
    std::memcpy(command.args + 4, &y, 4);
    command.args[8] = xGiven ? 1 : 0;
    command.args[9] = yGiven ? 1 : 0;
    command.args[10] = relative ? 1 : 0;
    return command;
}

STextCommand Glyph(char16_t ch, s32 font) {
    STextCommand command = Make(E_TEXT_COMMAND_CHAR);
    const u16 unit = ch;
    std::memcpy(command.args, &unit, 2);
    std::memcpy(command.args + 4, &font, 4);
    return command;
}

// The code units of a tag argument held in the byte sink, low byte first; empty when the command names
// no argument or one that lies outside the sink.
std::u16string ArgumentText(const STextCommand& command, const std::vector<u8>& bytes) {
    s16 start = 0;
    u16 length = 0;
    std::memcpy(&start, command.args + 12, 2);
    std::memcpy(&length, command.args + 14, 2);
    std::u16string text;
    if (start < 0 || static_cast<size_t>(start) + length > bytes.size()) {
        return text;
    }
    for (size_t i = 0; i + 1 < length; i += 2) {
        text.push_back(static_cast<char16_t>(bytes[start + i] | (bytes[start + i + 1] << 8)));
    }
    return text;
}

// "r,g,b,a" as decimal numbers of at most 255, the low byte of each code unit read; anything else 0.
u32 ParseBackgroundColour(const std::u16string& value) {
    u32 parts[4] = {};
    u32 count = 0;
    u32 current = 0;
    bool digits = false;
    for (size_t i = 0; i <= value.size() && count < 4; ++i) {
        const u8 unit = i < value.size() ? static_cast<u8>(value[i] & 0xFF) : static_cast<u8>(',');
        if (unit == ',') {
            if (!digits) {
                return 0;
            }
            parts[count++] = current;
            current = 0;
            digits = false;
        } else if (unit >= '0' && unit <= '9') {
            current = current * 10 + (unit - '0');
            if (current > 255) {
                return 0;
            }
            digits = true;
        } else {
            return 0;
        }
    }
    if (count < 4) {
        return 0;
    }
    return parts[0] | parts[1] << 8 | parts[2] << 16 | parts[3] << 24;
}

} // namespace

s32 FindTagName(const char16_t* name) {
    if (!name) {
        return -1;
    }
    const std::u16string_view wanted(name);
    for (s32 i = 0; i < static_cast<s32>(std::size(kTagNames)); ++i) {
        if (wanted == kTagNames[i]) {
            return i;
        }
    }
    return -1;
}

bool CTextFormatter::RunTagPass() {
    if (!m_fontSet) {
        return false;
    }
    std::vector<STagEntry> open;
    std::vector<STagEntry> queue;
    std::vector<STagInsert> inserts;
    open.reserve(256);
    queue.reserve(128);
    inserts.reserve(64);
    auto insert = [&inserts](s32 position, const STextCommand& command) {
        inserts.push_back({position, command});
    };

    const s32 count = static_cast<s32>(m_commands.size());
    for (s32 j = 0; j < count; ++j) {
        const STextCommand& command = m_commands[j];
        if (command.code == E_TEXT_COMMAND_OPEN_TAG ||
            (command.code == E_TEXT_COMMAND_CHAR && !open.empty())) {
            open.push_back({j, command});
            continue;
        }
        if (command.code != E_TEXT_COMMAND_CLOSE_TAG) {
            continue;
        }
        const s32 id = CloseTagId(command);
        // The queue starts with the character nearest the close.
        queue.clear();
        const STagEntry* opener = nullptr;
        STagEntry opening;
        while (!open.empty()) {
            const STagEntry entry = open.back();
            open.pop_back();
            if (entry.command.code == E_TEXT_COMMAND_OPEN_TAG) {
                opening = entry;
                opener = &opening;
                break;
            }
            queue.push_back(entry);
        }
        if (!opener || OpenTagId(opener->command) != id) {
            return false;
        }

        std::u16string chars;
        std::vector<u8> fonts;
        for (const STagEntry& entry : queue) {
            chars.push_back(CharOf(entry.command));
            fonts.push_back(static_cast<u8>(FontOf(entry.command)));
        }
        fonts.push_back(0);
        const s32 measured = MeasureGlyphRun(chars.c_str(), fonts.data(), *m_fontSet, m_style.scaleX,
                                             m_style.charSpacing, 1.0f, false);
        const s32 w = std::max(measured, 0);
        const s32 at = opener->index;

        switch (id) {
        case E_TEXT_TAG_LEFT:
        case E_TEXT_TAG_CENTER:
        case E_TEXT_TAG_RIGHT: {
            float x = 0.0f;
            if (id == E_TEXT_TAG_CENTER) {
                x = static_cast<float>(m_boxWidth - w) * 0.5f;
            } else if (id == E_TEXT_TAG_RIGHT) {
                x = static_cast<float>(m_boxWidth - w);
            }
            insert(at, SavePen());
            insert(at, MovePen(x, 0.0f, true, false, false));
            insert(j, Make(E_TEXT_COMMAND_POP_POSITION));
            break;
        }
        case E_TEXT_TAG_BGCOLOR: {
            const u32 colour = ParseBackgroundColour(ArgumentText(opener->command, m_bytes));
            const s32 font = queue.empty() ? m_style.font : FontOf(queue.front().command);
            const s32 height =
                GetLineHeight(*m_fontSet, static_cast<u32>(font), m_style.scaleY, m_style.lineSpacing);
            STextCommand rectangle = Make(E_TEXT_COMMAND_RECTANGLE);
            const u16 height16 = static_cast<u16>(height);
            const u16 width16 = static_cast<u16>(w);
            std::memcpy(rectangle.args, &colour, 4);
            std::memcpy(rectangle.args + 8, &height16, 2);
            std::memcpy(rectangle.args + 10, &width16, 2);
            insert(at, rectangle);
            break;
        }
        case E_TEXT_TAG_RUBY: {
            const std::u16string ruby = ArgumentText(command, m_bytes);
            if (ruby.empty()) {
                break;
            }
            // The nearest ruby scale and ruby font commands at or before the opening tag.
            float rubyScale = m_style.rubyScaleX;
            s32 rubyFont = m_style.rubyFont;
            bool scaleFound = false;
            bool fontFound = false;
            for (s32 k = at; k >= 0 && !(scaleFound && fontFound); --k) {
                const STextCommand& earlier = m_commands[k];
                if (earlier.code == E_TEXT_COMMAND_SCALE && !scaleFound) {
                    rubyScale = ReadFloat(earlier, 0);
                    scaleFound = true;
                } else if (earlier.code == E_TEXT_COMMAND_ALTERNATE_FONT && !fontFound) {
                    rubyFont = ReadS32(earlier, 0);
                    fontFound = true;
                }
            }
            if (!fontFound && rubyFont < 0) {
                rubyFont = queue.empty() ? m_style.font : FontOf(queue.back().command);
            }
            std::vector<u8> rubyFonts(ruby.size() + 1, static_cast<u8>(rubyFont));
            const s32 h =
                std::max(MeasureGlyphRun(ruby.c_str(), rubyFonts.data(), *m_fontSet,
                                         m_style.scaleX * rubyScale, m_style.charSpacing, 1.0f, false),
                         0);
            const s32 t = GetLineHeight(*m_fontSet, static_cast<u32>(rubyFont), m_style.scaleY, 0);
            insert(at, SavePen());
            insert(at, MovePen(0.0f, static_cast<float>(-t), true, true, true));
            insert(at, Make(E_TEXT_COMMAND_SCALED_ON));
            const float n = static_cast<float>(ruby.size());
            if (h < w) {
                const float step = static_cast<float>(w - h) / (n + 1.0f);
                for (char16_t ch : ruby) {
                    insert(at, MovePen(step, 0.0f, true, true, true));
                    insert(at, Glyph(ch, rubyFont));
                }
            } else {
                insert(at, MovePen(static_cast<float>(w - h) * 0.5f, 0.0f, true, true, true));
                for (char16_t ch : ruby) {
                    insert(at, Glyph(ch, rubyFont));
                }
            }
            insert(at, Make(E_TEXT_COMMAND_SCALED_OFF));
            insert(at, Make(E_TEXT_COMMAND_POP_POSITION));
            break;
        }
        default:
            break; // USER and ids of the callers' own: nothing in this pass
        }

        // An enclosing tag counts these characters too.
        if (!open.empty()) {
            for (const STagEntry& entry : queue) {
                open.push_back(entry);
            }
        }
        queue.clear();
    }

    if (inserts.empty()) {
        return true;
    }
    // Each insertion goes right before the command that stood at its position; equal positions keep the
    // order they were recorded in.
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const STagInsert& a, const STagInsert& b) { return a.position < b.position; });
    std::vector<STextCommand> merged;
    merged.reserve(m_commands.size() + inserts.size());
    size_t next = 0;
    for (s32 j = 0; j < count; ++j) {
        for (; next < inserts.size() && inserts[next].position == j; ++next) {
            merged.push_back(inserts[next].command);
        }
        merged.push_back(m_commands[j]);
    }
    m_commands = std::move(merged);
    return true;
}

} // namespace qhgl::scl
