// Thai text for the layout fonts: each consonant with its following combining signs becomes one
// precomposed cluster glyph of the private-use range U+E000 to U+EFFA before it reaches the base text
// writer; Thai lines break only at zero-width spaces.
#pragma once

#include "engine/core/types.h"
#include "engine/layout/text_writer.h"

namespace qhgl::scl {

// True for the Thai glyph codes U+E000 to U+EFFA.
bool IsThaiGlyphCode(u32 code);
// The base writer's callbacks for Thai glyph codes: every code but the zero-width space's is part of a
// word; U+E04B to U+E055 are digits. Codes outside the range answer the base rule (the given result).
bool IsThaiWordChar(u32 code, bool baseRule);
bool IsThaiDigit(u32 code);
// The class of a Thai character (0 consonant, 1 spacing vowel, 2 upper vowel, 3 lower vowel, 4 SARA AM,
// 5 tone sign, 6 other sign or digit, 7 upper diacritic), -1 for none.
s32 GetThaiCharClass(u32 code);

// The writer kind for Thai fonts: clusters are composed before the base writer places them, and the
// word-character and digit tests answer for the Thai glyph codes.
class CThaiTextWriter final : public CTextWriter {
public:
    // Where the base writer's characters go: code and attribute (-1: the current style).
    using BaseWriteChar = CharSink;

    explicit CThaiTextWriter(BaseWriteChar base);

    // Buffers Thai clusters; other characters flush the pending cluster and go through as they are.
    bool WriteChar(u32 code, s32 attribute) override;
    // Emits the pending cluster; every other operation of the writer runs this first.
    void Flush() override;
    s32 GetPendingCount() const { return m_count; }

private:
    struct SEntry {
        u16 code = 0;
        s32 charClass = -1;
        s32 attribute = 0;
    };
    void WriteSingle(u32 code, s32 attribute);
    s32 CombinationRule(s32 newClass) const;
    void Append(u32 code, s32 charClass, s32 attribute);

    SEntry m_entries[4];
    s32 m_count = 0;
    bool m_inProgress = false;
};

} // namespace qhgl::scl
