// Thai cluster composition into the fonts' precomposed glyph codes.
#include "engine/layout/thai_text_writer.h"

#include <utility>

namespace qhgl::scl {

namespace {

constexpr u32 kZeroWidthSpace = 0x200B;
constexpr u32 kThaiGlyphFirst = 0xE000;
constexpr u32 kThaiGlyphLast = 0xEFFA;

constexpr u16 kSignTable[17] = {0x0E31, 0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E47, 0x0E38, 0x0E39, 0x0E3A,
                                0x0E33, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, 0x0E4D, 0x0E4E};
constexpr u16 kToneTable[7] = {0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, 0x0E4D, 0x0E4E};

bool InThaiRanges(u32 code) {
    return (code >= 0x0E01 && code <= 0x0E3A) || (code >= 0x0E3F && code <= 0x0E5B);
}

s32 SignIndex(u32 code) {
    for (s32 i = 0; i < 17; ++i) {
        if (kSignTable[i] == code) {
            return i;
        }
    }
    return -1;
}

s32 ToneIndex(u32 code) {
    for (s32 i = 0; i < 7; ++i) {
        if (kToneTable[i] == code) {
            return i + 1;
        }
    }
    return 0;
}

} // namespace

bool IsThaiGlyphCode(u32 code) {
    return code >= kThaiGlyphFirst && code <= kThaiGlyphLast;
}

bool IsThaiWordChar(u32 code, bool baseRule) {
    return IsThaiGlyphCode(code) ? code != kThaiGlyphFirst : baseRule;
}

bool IsThaiDigit(u32 code) {
    if (IsThaiGlyphCode(code)) {
        return code >= 0xE04B && code <= 0xE055;
    }
    return code >= '0' && code <= '9';
}

s32 GetThaiCharClass(u32 code) {
    if (code >= 0x0E01 && code <= 0x0E2E) {
        return 0;
    }
    if (code == 0x0E30 || code == 0x0E32 || (code >= 0x0E40 && code <= 0x0E45)) {
        return 1;
    }
    if (code == 0x0E31 || (code >= 0x0E34 && code <= 0x0E37) || code == 0x0E47) {
        return 2;
    }
    if (code >= 0x0E38 && code <= 0x0E3A) {
        return 3;
    }
    if (code == 0x0E33) {
        return 4;
    }
    if (code >= 0x0E48 && code <= 0x0E4B) {
        return 5;
    }
    if (code == 0x0E3F || (code >= 0x0E4F && code <= 0x0E5B)) {
        return 6;
    }
    if (code >= 0x0E4C && code <= 0x0E4E) {
        return 7;
    }
    return -1;
}

CThaiTextWriter::CThaiTextWriter(BaseWriteChar base) : CTextWriter(std::move(base)) {
    SetCharTests(&IsThaiWordChar, [](u32 code, bool) { return IsThaiDigit(code); });
}

void CThaiTextWriter::WriteSingle(u32 code, s32 attribute) {
    // The single glyphs sit 0x2E00 (and 0x2E04 past the gap) below the characters, modulo 2^16.
    if (code >= 0x0E01 && code <= 0x0E3A) {
        code = (code - 0x2E00u) & 0xFFFFu;
    } else if (code >= 0x0E3F && code <= 0x0E5B) {
        code = (code - 0x2E04u) & 0xFFFFu;
    } else if (code == kZeroWidthSpace) {
        code = kThaiGlyphFirst;
    }
    CTextWriter::WriteChar(code, attribute);
}

s32 CThaiTextWriter::CombinationRule(s32 newClass) const {
    if (m_entries[0].charClass != 0) {
        return 2;
    }
    if (m_count == 1) {
        return 0;
    }
    if (m_count == 2) {
        const s32 b = m_entries[1].charClass;
        if (b == 0 || b == 1) {
            return 2;
        }
        if (b >= 2 && b <= 4) {
            return (newClass == 5 || newClass == 7) ? 0 : 2;
        }
        if (b == 5 || b == 7) {
            return (newClass >= 2 && newClass <= 4) ? 1 : 2;
        }
        return 2;
    }
    return 2;
}

void CThaiTextWriter::Append(u32 code, s32 charClass, s32 attribute) {
    if (m_count >= 4) {
        return;
    }
    m_entries[m_count].code = static_cast<u16>(code);
    m_entries[m_count].charClass = charClass;
    m_entries[m_count].attribute = attribute;
    ++m_count;
}

bool CThaiTextWriter::WriteChar(u32 code, s32 attribute) {
    if (m_inProgress) {
        return CTextWriter::WriteChar(code, attribute);
    }
    m_inProgress = true;
    if (!InThaiRanges(code)) {
        Flush();
        WriteSingle(code, attribute);
        m_inProgress = false;
        return true;
    }
    const s32 charClass = GetThaiCharClass(code);
    switch (charClass) {
    case 0:
        Flush();
        Append(code, charClass, attribute);
        break;
    case 1:
    case 6:
        Flush();
        WriteSingle(code, attribute);
        break;
    case -1:
        Flush(); // dropped
        break;
    default:
        if (m_count == 0) {
            WriteSingle(code, attribute);
            break;
        }
        switch (CombinationRule(charClass)) {
        case 0:
            Append(code, charClass, attribute);
            break;
        case 1:
            Append(code, charClass, attribute);
            // A vowel typed after a tone sign still comes before it.
            std::swap(m_entries[1].code, m_entries[2].code);
            std::swap(m_entries[1].charClass, m_entries[2].charClass);
            break;
        default:
            Flush();
            WriteSingle(code, attribute);
            break;
        }
        break;
    }
    m_inProgress = false;
    return true;
}

void CThaiTextWriter::Flush() {
    if (m_count == 0) {
        return;
    }
    u32 code = m_entries[0].code;
    if (m_count >= 2) {
        const s32 m = SignIndex(m_entries[1].code);
        const s32 mPart = m < 0 ? 0 : (m <= 9 ? 8 * m : m + 70);
        const s32 tone = m_count >= 3 ? ToneIndex(m_entries[2].code) : 0;
        code = 0xE058u + 87u * (m_entries[0].code - 0x0E01u) + static_cast<u32>(mPart + tone);
    }
    const s32 attribute = m_entries[0].attribute;
    for (SEntry& entry : m_entries) {
        entry = SEntry{};
    }
    m_count = 0;
    WriteSingle(code, attribute);
}

} // namespace qhgl::scl
