// The base text writer's character tests.
#include "engine/layout/text_writer.h"

namespace qhgl::scl {

bool CTextWriter::IsBaseWordChar(u32 code) {
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || code == '"' || code == '\'' ||
           code == '.' || (code >= 0x00C0 && code <= 0x017E) || (code >= 0x0400 && code <= 0x052F) ||
           (code >= 0x2DE0 && code <= 0x2DFF) || (code >= 0xA640 && code <= 0xA69F);
}

bool CTextWriter::IsWordChar(u32 code) const {
    const bool base = IsBaseWordChar(code);
    return m_wordTest ? m_wordTest(code, base) : base;
}

bool CTextWriter::IsDigit(u32 code) const {
    const bool base = code >= '0' && code <= '9';
    return m_digitTest ? m_digitTest(code, base) : base;
}

} // namespace qhgl::scl
