// A layout font: a counted view of one font set with a current glyph table (font index and secondary
// table index) and a glyph cache of fixed capacity that text renderers fill before they draw.
#pragma once

#include <vector>

#include "engine/core/resource.h"
#include "engine/layout/font_set.h"

namespace qhgl::scl {

class CFont : public CResource {
public:
    // The font with one reference on it and one on the set; null for a null set.
    static CFont* Create(CFontSet* fontSet, u32 cacheCapacity);
    ~CFont() override;
    void DeleteThis() override { delete this; }

    // The cache is ready to take glyphs (true); released, it is empty and takes none.
    bool PrepareGlyphCache();
    void ReleaseGlyphCache();
    // Caches a code unit of the current glyph table; true when it is (or already was) cached, false when
    // the cache is not ready or full, or the table has no glyph for it.
    bool CacheGlyph(char16_t unit);
    u32 GetGlyphCount() const { return static_cast<u32>(m_cached.size()); }
    u32 GetGlyphCapacity() const { return m_capacity; }

    void SetFontIndex(u32 index) { m_fontIndex = index; }
    u32 GetFontIndex() const { return m_fontIndex; }
    void SetSecondaryIndex(u32 index) { m_secondaryIndex = index; }
    u32 GetSecondaryIndex() const { return m_secondaryIndex; }

    bool FindGlyph(u32 index, char16_t unit, S_FONT_GLYPH* glyph) const;
    // The reference glyph's cell height times the height factor, truncated.
    s32 GetLineHeight(u32 index, float height) const;
    // The reference glyph's cell (0, 0 without one).
    void GetReferenceCell(u32 index, float* width, float* height) const;
    const CFontSet* GetFontSet() const { return m_fontSet; }

private:
    CFont() = default;

    CFontSet* m_fontSet = nullptr;
    u32 m_capacity = 0;
    bool m_cacheReady = false;
    u32 m_fontIndex = 0;
    u32 m_secondaryIndex = 0;
    std::vector<u32> m_cached; // font index << 16 | code unit
};

} // namespace qhgl::scl
