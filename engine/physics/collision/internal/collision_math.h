// Box helpers shared by the collision sources; vector arithmetic is the engine maths' (engine/core/math).
#pragma once

#include <cmath>

#include "engine/core/math/math_types.h"
#include "engine/core/math/vector.h"
#include "engine/physics/collision/collision_query.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl::coll {

// The figure library's short constructor and w setter; the arithmetic is the engine maths' (all four lanes).
using fig::V4;
using fig::WithW;

// Empty box: maximum -FLT_MAX, minimum FLT_MAX.
inline S_AABB EmptyAabb() {
    S_AABB b;
    b.max = V4(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 0.0f);
    b.min = V4(3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 0.0f);
    return b;
}
inline void GrowAabb(S_AABB* box, const S_AABB& other) {
    box->max.x = std::fmax(box->max.x, other.max.x);
    box->max.y = std::fmax(box->max.y, other.max.y);
    box->max.z = std::fmax(box->max.z, other.max.z);
    box->min.x = std::fmin(box->min.x, other.min.x);
    box->min.y = std::fmin(box->min.y, other.min.y);
    box->min.z = std::fmin(box->min.z, other.min.z);
}
// Touching counts as overlap.
inline bool AabbOverlap(const S_AABB& a, const S_AABB& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}
// Touching does not count.
inline bool AabbOverlapStrict(const S_AABB& a, const S_AABB& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y &&
           a.min.z < b.max.z && b.min.z < a.max.z;
}
inline float Lane(const S_VECTOR4& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
// Strictly between min - tolerance and max + tolerance on x, y, z.
inline bool PointInBoxWithTolerance(const S_AABB& b, const S_VECTOR4& p) {
    return IsPointInBoxWithTolerance(&b, &p);
}

} // namespace qhgl::coll
