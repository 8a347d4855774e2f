// Shadow projection helpers.
#include "engine/gfx/shader/shadow_projection.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"

namespace qhgl {

namespace {

constexpr f32 kEpsilon = 1.1920929e-05f;

S_VECTOR4 V(f32 x, f32 y, f32 z, f32 w) {
    S_VECTOR4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}
bool NearZero(f32 x) {
    return x >= -kEpsilon && x <= kEpsilon;
}
f32 Dot3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// No guard against a zero vector: a parallel up hint gives a non-finite frame, which the hint rule avoids.
S_VECTOR4 Normalize3(const S_VECTOR4& v) {
    const f32 length = std::sqrt(Dot3(v, v));
    return V(v.x / length, v.y / length, v.z / length, 0);
}
S_VECTOR4 TransformAffine(const S_VECTOR4& p, const S_MATRIX& m) {
    S_VECTOR4 out{};
    for (int c = 0; c < 3; ++c)
        out[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + m[3][c];
    out.w = 1;
    return out;
}
S_VECTOR4 Transform4(const S_VECTOR4& p, const S_MATRIX& m) {
    S_VECTOR4 out{};
    for (int c = 0; c < 4; ++c)
        out[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + p.w * m[3][c];
    return out;
}
void Grow(S_SHADOW_AABB* box, const S_VECTOR4& p) {
    box->min.x = std::min(box->min.x, p.x);
    box->min.y = std::min(box->min.y, p.y);
    box->min.z = std::min(box->min.z, p.z);
    box->max.x = std::max(box->max.x, p.x);
    box->max.y = std::max(box->max.y, p.y);
    box->max.z = std::max(box->max.z, p.z);
    box->min.w = box->max.w = 1;
}
void RightAndUp(const S_VECTOR4& direction, const S_VECTOR4& upHint, S_VECTOR4* right, S_VECTOR4* up) {
    *right = Normalize3(Vector3Cross(upHint, direction));
    *up = Normalize3(Vector3Cross(direction, *right));
}

} // namespace

S_SHADOW_AABB EmptyShadowAabb() {
    return {V(kShadowInfinity, kShadowInfinity, kShadowInfinity, 1),
            V(-kShadowInfinity, -kShadowInfinity, -kShadowInfinity, 1)};
}

S_VECTOR4 EmptyPerspectiveExtents() {
    return V(0, 0, kShadowInfinity, -kShadowInfinity);
}

S_VECTOR4 ShadowUpHint(const S_VECTOR4& direction) {
    const f32 d = std::fabs(direction.y);
    return (d >= 0.9988079f && d <= 1.0011921f) ? V(0, 0, 1, 0) : V(0, 1, 0, 0);
}

void BuildLookFrame(S_MATRIX* frame, const S_VECTOR4& direction, const S_VECTOR4& upHint,
                    const S_VECTOR4& position) {
    S_VECTOR4 right, up;
    RightAndUp(direction, upHint, &right, &up);
    (*frame)[0] = right;
    (*frame)[1] = up;
    (*frame)[2] = direction;
    (*frame)[3] = position;
}

void BuildLookViewMatrix(S_MATRIX* view, const S_VECTOR4& direction, const S_VECTOR4& upHint,
                         const S_VECTOR4& position) {
    S_VECTOR4 right, up;
    RightAndUp(direction, upHint, &right, &up);
    for (int i = 0; i < 3; ++i)
        (*view)[i] = V(right[i], up[i], direction[i], 0);
    (*view)[3] = V(-Dot3(right, position), -Dot3(up, position), -Dot3(direction, position), 1);
}

void BuildLookFrameAndView(S_MATRIX* frame, S_MATRIX* view, const S_VECTOR4& direction,
                           const S_VECTOR4& upHint, const S_VECTOR4& position) {
    BuildLookFrame(frame, direction, upHint, position);
    MatrixInverseRigid(view, frame);
}

void BuildShadowOrthoProjection(S_MATRIX* proj, f32 halfWidth, f32 halfHeight, f32 nearDistance,
                                f32 farDistance) {
    if (NearZero(halfWidth) || NearZero(halfHeight))
        return;
    f32 depth = farDistance - nearDistance;
    if (NearZero(depth))
        depth = 0.01f;
    *proj = S_MATRIX{};
    (*proj)[0].x = -1 / halfWidth;
    (*proj)[1].y = 1 / halfHeight;
    (*proj)[2].z = 1 / depth;
    (*proj)[3].z = -nearDistance / depth;
    (*proj)[3].w = 1;
}

void BuildShadowPerspectiveProjection(S_MATRIX* proj, const S_VECTOR4& rect, f32 xScale) {
    const f32 tanX = rect.x, tanY = rect.y, n = rect.z, f = rect.w;
    const f32 aspect = NearZero(tanY) ? 1.0f : tanX / tanY;
    *proj = S_MATRIX{};
    (*proj)[0].x = -2 * n / (aspect * xScale * (2 * tanY * n));
    (*proj)[1].y = 2 * n / (2 * tanY * n);
    (*proj)[2].z = f / (f - n);
    (*proj)[2].w = 1;
    (*proj)[3].z = f * n / (n - f);
}

void ExpandAabbByPoints(S_SHADOW_AABB* box, const S_VECTOR4* points, u32 count, const S_MATRIX& matrix) {
    for (u32 i = 0; i < count; ++i)
        Grow(box, TransformAffine(points[i], matrix));
}

void ExpandAabbByProjectedPoints(S_SHADOW_AABB* box, const S_VECTOR4* points, u32 count,
                                 const S_MATRIX& matrix) {
    for (u32 i = 0; i < count; ++i) {
        S_VECTOR4 p = Transform4(points[i], matrix);
        if (!NearZero(p.w))
            p = V(p.x / p.w, p.y / p.w, p.z / p.w, 1);
        Grow(box, p);
    }
}

void AccumulatePerspectiveExtents(S_VECTOR4* extents, const S_VECTOR4* points, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const S_VECTOR4& p = points[i];
        if (std::fabs(p.z) > kEpsilon) {
            extents->x = std::max(extents->x, std::fabs(p.x / p.z));
            extents->y = std::max(extents->y, std::fabs(p.y / p.z));
        }
        extents->z = std::min(extents->z, p.z);
        extents->w = std::max(extents->w, p.z);
    }
}

void AccumulatePerspectiveExtentsTransformed(S_VECTOR4* extents, const S_VECTOR4* points, u32 count,
                                             const S_MATRIX& matrix) {
    for (u32 i = 0; i < count; ++i) {
        const S_VECTOR4 p = Transform4(points[i], matrix);
        AccumulatePerspectiveExtents(extents, &p, 1);
    }
}

void GrowBoundingSphere(S_VECTOR4* sphere, const S_VECTOR4* points, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const S_VECTOR4& p = points[i];
        const f32 dx = p.x - sphere->x, dy = p.y - sphere->y, dz = p.z - sphere->z;
        const f32 squared = dx * dx + dy * dy + dz * dz;
        if (squared <= sphere->w * sphere->w)
            continue;
        const f32 d = std::sqrt(squared);
        const f32 radius = (sphere->w + d) * 0.5f;
        const f32 g = radius / d;
        sphere->x = p.x * (1 - g) + sphere->x * g;
        sphere->y = p.y * (1 - g) + sphere->y * g;
        sphere->z = p.z * (1 - g) + sphere->z * g;
        sphere->w = radius;
    }
}

void ComputeWeightedCentreOffset(S_VECTOR4* out, const S_VECTOR4* points, u32 count) {
    f32 sx = 0, sy = 0, sw = 0;
    for (u32 i = 0; i < count; ++i) {
        const f32 inverse = 1 / (points[i].z * points[i].z);
        sx += points[i].x * inverse;
        sy += points[i].y * inverse;
        sw += inverse;
    }
    *out = V(-sx / sw, -sy / sw, 0, 0);
}

void GetOrientedBoxAabb(S_SHADOW_AABB* box, const S_MATRIX& orientedBox) {
    const S_VECTOR4& c = orientedBox[3];
    S_VECTOR4 extent{};
    for (int axis = 0; axis < 3; ++axis)
        extent[axis] = std::fabs(orientedBox[0][axis]) + std::fabs(orientedBox[1][axis]) +
                       std::fabs(orientedBox[2][axis]);
    box->min = V(c.x - extent.x, c.y - extent.y, c.z - extent.z, c.w);
    box->max = V(c.x + extent.x, c.y + extent.y, c.z + extent.z, c.w);
}

void GetOrientedBoxAabbInSpace(S_SHADOW_AABB* box, const S_MATRIX& orientedBox, const S_MATRIX& matrix,
                               const S_MATRIX& columns) {
    const S_VECTOR4 c = TransformAffine(orientedBox[3], matrix);
    S_VECTOR4 extent{};
    for (int axis = 0; axis < 3; ++axis)
        for (int h = 0; h < 3; ++h)
            extent[axis] += std::fabs(Dot3(orientedBox[h], columns[axis]));
    box->min = V(c.x - extent.x, c.y - extent.y, c.z - extent.z, 1);
    box->max = V(c.x + extent.x, c.y + extent.y, c.z + extent.z, 1);
}

void BuildOrientedBoxFromLocalAabb(S_MATRIX* orientedBox, const S_VECTOR4& min, const S_VECTOR4& max,
                                   const S_MATRIX& frame) {
    for (int axis = 0; axis < 3; ++axis) {
        const f32 half = (max[axis] - min[axis]) * 0.5f;
        const S_VECTOR4& row = frame[axis];
        (*orientedBox)[axis] = V(row.x * half, row.y * half, row.z * half, row.w * half);
    }
    const S_VECTOR4 centre = V((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f, 1);
    (*orientedBox)[3] = TransformAffine(centre, frame);
}

void FitOrthoProjectionToAabb(S_MATRIX* out, const S_SHADOW_AABB& box, const S_MATRIX& view) {
    const f32 halfWidth = (box.max.x - box.min.x) * 0.5f;
    const f32 halfHeight = (box.max.y - box.min.y) * 0.5f;
    if (!(halfWidth > 0 && halfHeight > 0 && box.min.z < box.max.z))
        return;
    const S_VECTOR4 shift = V(-(box.min.x + box.max.x) * 0.5f, -(box.min.y + box.max.y) * 0.5f, 0, 0);
    S_MATRIX shifted;
    MatrixMultiplyTranslation(&shifted, &view, &shift);
    S_MATRIX projection{};
    BuildShadowOrthoProjection(&projection, halfWidth, halfHeight, box.min.z, box.max.z);
    MatrixMultiply(out, &shifted, &projection);
}

} // namespace qhgl
