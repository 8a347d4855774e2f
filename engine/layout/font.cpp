// Layout fonts and their glyph cache.
#include "engine/layout/font.h"

#include <algorithm>
#include <new>

namespace qhgl::scl {

CFont* CFont::Create(CFontSet* fontSet, u32 cacheCapacity) {
    if (!fontSet) {
        return nullptr;
    }
    auto* font = new (std::nothrow) CFont();
    if (!font) {
        return nullptr;
    }
    fontSet->AddReference();
    font->m_fontSet = fontSet;
    font->m_capacity = cacheCapacity;
    font->AddReference();
    return font;
}

CFont::~CFont() {
    if (m_fontSet) {
        m_fontSet->Release();
    }
}

bool CFont::PrepareGlyphCache() {
    if (!m_cacheReady) {
        m_cached.clear();
        m_cached.reserve(m_capacity);
        m_cacheReady = true;
    }
    return true;
}

void CFont::ReleaseGlyphCache() {
    m_cached.clear();
    m_cached.shrink_to_fit();
    m_cacheReady = false;
}

bool CFont::CacheGlyph(char16_t unit) {
    if (!m_cacheReady) {
        return false;
    }
    const u32 key = (m_fontIndex & 0xFFFFu) << 16 | unit;
    if (std::find(m_cached.begin(), m_cached.end(), key) != m_cached.end()) {
        return true;
    }
    S_FONT_GLYPH glyph{};
    if (m_cached.size() >= m_capacity || !FindGlyph(m_fontIndex, unit, &glyph)) {
        return false;
    }
    m_cached.push_back(key);
    return true;
}

bool CFont::FindGlyph(u32 index, char16_t unit, S_FONT_GLYPH* glyph) const {
    return m_fontSet && m_fontSet->FindGlyph(index, unit, glyph);
}

s32 CFont::GetLineHeight(u32 index, float height) const {
    if (!m_fontSet || index >= m_fontSet->GetFontCount()) {
        return 0;
    }
    return scl::GetLineHeight(*m_fontSet, index, height, 0);
}

void CFont::GetReferenceCell(u32 index, float* width, float* height) const {
    S_FONT_GLYPH glyph{};
    const bool found = FindGlyph(index, kFontReferenceChar, &glyph);
    if (width) {
        *width = found ? static_cast<float>(glyph.cellWidth) : 0.0f;
    }
    if (height) {
        *height = found ? static_cast<float>(glyph.cellHeight) : 0.0f;
    }
}

} // namespace qhgl::scl
