// Slab test of a ray against an axis-aligned box, shared by the broad phases' walks.
#pragma once

#include <cmath>

#include "engine/core/math/math_types.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl::coll {

// Parameters where the line origin + t direction enters and leaves the box; false when it misses the box
// or the box lies wholly behind the origin.
inline bool RayBoxSpan(const S_AABB& box, const S_VECTOR4& origin, const S_VECTOR4& direction, float* tEnter,
                       float* tExit) {
    float t0 = -3.4028235e38f;
    float t1 = 3.4028235e38f;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-30f) {
            if (o[a] < lo[a] || o[a] > hi[a]) {
                return false;
            }
            continue;
        }
        float ta = (lo[a] - o[a]) / d[a];
        float tb = (hi[a] - o[a]) / d[a];
        if (ta > tb) {
            const float t = ta;
            ta = tb;
            tb = t;
        }
        t0 = ta > t0 ? ta : t0;
        t1 = tb < t1 ? tb : t1;
        if (t0 > t1) {
            return false;
        }
    }
    if (t1 < 0.0f) {
        return false;
    }
    *tEnter = t0;
    *tExit = t1;
    return true;
}

inline S_AABB GrowBox(const S_AABB& box, float r) {
    S_AABB g = box;
    g.max.x += r;
    g.max.y += r;
    g.max.z += r;
    g.min.x -= r;
    g.min.y -= r;
    g.min.z -= r;
    return g;
}

} // namespace qhgl::coll
