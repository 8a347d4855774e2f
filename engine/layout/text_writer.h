// The text writer the font system lays text out through: the character operation, its sink, and the
// word-character and digit tests the line breaking asks, with a slot for each that a writer kind may fill.
#pragma once

#include <functional>

#include "engine/core/types.h"

namespace qhgl::scl {

class CTextWriter {
public:
    // Receives every character the writer places: code and attribute (-1: the current style).
    using CharSink = std::function<bool(u32 code, s32 attribute)>;
    // A character test given the base rule's answer.
    using CharTest = bool (*)(u32 code, bool baseRule);

    CTextWriter() = default;
    explicit CTextWriter(CharSink sink) : m_sink(std::move(sink)) {}
    virtual ~CTextWriter() = default;
    CTextWriter(const CTextWriter&) = delete;
    CTextWriter& operator=(const CTextWriter&) = delete;

    // Places one character; false when nothing takes it (no sink yet).
    virtual bool WriteChar(u32 code, s32 attribute) { return m_sink ? m_sink(code, attribute) : false; }
    // Places whatever a writer kind still holds back; the base writer holds nothing.
    virtual void Flush() {}

    void SetSink(CharSink sink) { m_sink = std::move(sink); }
    void SetCharTests(CharTest wordTest, CharTest digitTest) {
        m_wordTest = wordTest;
        m_digitTest = digitTest;
    }
    // The base rule: a to z, A to Z, '"', '\'', '.', Latin letters U+00C0 to U+017E and the Cyrillic
    // blocks U+0400 to U+052F, U+2DE0 to U+2DFF and U+A640 to U+A69F.
    static bool IsBaseWordChar(u32 code);
    bool IsWordChar(u32 code) const;
    bool IsDigit(u32 code) const;

private:
    CharSink m_sink;
    CharTest m_wordTest = nullptr;
    CharTest m_digitTest = nullptr;
};

} // namespace qhgl::scl
