// Candidate-corner packing.
#include "engine/layout/rect_packer.h"

#include <algorithm>

namespace qhgl::scl {

namespace {
bool OverlapsAxis(s32 p, s32 pSize, s32 a, s32 aSize) {
    return p < a ? p + pSize >= a : a + aSize >= p;
}
} // namespace

bool CRectPacker::Init(s32 width, s32 height, s32 gap) {
    Reset();
    m_width = width;
    m_height = height;
    m_gap = gap;
    m_placed.reserve(10);
    m_candidates.reserve(10);
    m_candidates.push_back(SPoint{0, 0});
    return true;
}

void CRectPacker::Reset() {
    m_gap = m_width = m_height = 0;
    m_last = SPackedRect{};
    m_placed.clear();
    m_candidates.clear();
    m_usedWidth = m_usedHeight = 0;
}

bool CRectPacker::Fits(const SPoint& at, s32 w, s32 h, bool checkOverlap) const {
    if (static_cast<s64>(at.x) + w >= m_width || static_cast<s64>(at.y) + h >= m_height) {
        return false;
    }
    if (!checkOverlap) {
        return true;
    }
    for (const SPackedRect& placed : m_placed) {
        if (OverlapsAxis(placed.x, placed.w, at.x, w) && OverlapsAxis(placed.y, placed.h, at.y, h)) {
            return false;
        }
    }
    return true;
}

bool CRectPacker::Allocate(s32 w, s32 h) {
    size_t chosen = m_candidates.size();
    for (size_t i = 0; i < m_candidates.size(); ++i) {
        if (Fits(m_candidates[i], w, h, true)) {
            chosen = i;
            break;
        }
    }
    if (chosen == m_candidates.size()) {
        const SPoint fallbacks[2] = {{static_cast<s32>(m_usedWidth), 0}, {0, static_cast<s32>(m_usedHeight)}};
        const SPoint* taken = nullptr;
        for (const SPoint& fallback : fallbacks) {
            if (Fits(fallback, w, h, false)) {
                taken = &fallback;
                break;
            }
        }
        if (!taken) {
            return false;
        }
        m_candidates.push_back(*taken);
    }
    const SPoint at = m_candidates[chosen];
    m_candidates.erase(m_candidates.begin() + static_cast<std::ptrdiff_t>(chosen));
    m_last = SPackedRect{at.x, at.y, w, h};
    m_placed.push_back(m_last);
    m_usedWidth = std::max(m_usedWidth, static_cast<u32>(at.x + w));
    m_usedHeight = std::max(m_usedHeight, static_cast<u32>(at.y + h));
    m_candidates.push_back(SPoint{at.x, at.y + h + m_gap});
    m_candidates.push_back(SPoint{at.x + w + m_gap, at.y});
    // Stable passes, x first, then y: ordered by y and, for equal y, by x.
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const SPoint& a, const SPoint& b) { return a.x < b.x; });
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const SPoint& a, const SPoint& b) { return a.y < b.y; });
    return true;
}

} // namespace qhgl::scl
