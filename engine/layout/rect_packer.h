// The rectangle packer of a render context's text atlas: rectangles placed into a fixed area without
// overlap at candidate corners tried in order of y and then x.
#pragma once

#include <vector>

#include "engine/core/types.h"

namespace qhgl::scl {

struct SPackedRect {
    s32 x = 0;
    s32 y = 0;
    s32 w = 0;
    s32 h = 0;
};

class CRectPacker {
public:
    // The area and the gap right of and below every placed rectangle; the candidate (0, 0).
    bool Init(s32 width, s32 height, s32 gap);
    // True with the place in GetLastPlaced; false (nothing changes) when the rectangle fits nowhere. A
    // rectangle must end strictly inside the area, and touching edges count as overlap.
    bool Allocate(s32 w, s32 h);
    // Empties everything; allocations fail until Init runs again.
    void Reset();

    const SPackedRect& GetLastPlaced() const { return m_last; }
    const std::vector<SPackedRect>& Placed() const { return m_placed; }
    u32 GetUsedWidth() const { return m_usedWidth; }
    u32 GetUsedHeight() const { return m_usedHeight; }

private:
    struct SPoint {
        s32 x = 0;
        s32 y = 0;
    };
    bool Fits(const SPoint& at, s32 w, s32 h, bool checkOverlap) const;

    s32 m_gap = 0;
    s32 m_width = 0;
    s32 m_height = 0;
    SPackedRect m_last;
    std::vector<SPackedRect> m_placed;
    std::vector<SPoint> m_candidates;
    u32 m_usedWidth = 0;
    u32 m_usedHeight = 0;
};

} // namespace qhgl::scl
