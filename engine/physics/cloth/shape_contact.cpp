// Point contact tests of the box, sphere, frame-capsule and plane colliders, worked in the shape's own frame
// with the step record's inverses.
#include "engine/physics/cloth/shape_contact.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math.h"

namespace qhgl {

namespace {

S_VECTOR4 AsPoint(const S_VECTOR4& v) {
    return S_VECTOR4{v.x, v.y, v.z, 1.0f};
}
S_VECTOR4 AsDir(const S_VECTOR4& v) {
    return S_VECTOR4{v.x, v.y, v.z, 0.0f};
}

// Round shapes: the nearest surface point along the direction from the core point `c` (a point of the
// sphere's centre or the capsule's axis). A point on the core itself leaves along `fallback`.
bool RoundSurface(const S_VECTOR4& local, const S_VECTOR4& core, float radius, const S_VECTOR4& fallback,
                  S_VECTOR4* surface, S_VECTOR4* normal) {
    const S_VECTOR4 d{local.x - core.x, local.y - core.y, local.z - core.z, 0.0f};
    const float dSq = d.x * d.x + d.y * d.y + d.z * d.z;
    if (!(dSq < radius * radius)) {
        return false;
    }
    const float l = std::sqrt(dSq);
    const S_VECTOR4 n = l > 1e-6f * std::max(radius, 1.0f) ? Vector4Scale(d, 1.0f / l) : fallback;
    *normal = AsDir(n);
    *surface = S_VECTOR4{core.x + n.x * radius, core.y + n.y * radius, core.z + n.z * radius, 1.0f};
    return true;
}

bool BoxSurface(const S_VECTOR4& half, const S_VECTOR4& local, S_VECTOR4* surface, S_VECTOR4* normal) {
    const float p[3] = {local.x, local.y, local.z};
    const float e[3] = {half.x, half.y, half.z};
    u32 axis = 0;
    float least = 0.0f;
    for (u32 i = 0; i < 3; ++i) {
        const float depth = e[i] - std::fabs(p[i]);
        if (!(depth > 0.0f)) {
            return false;
        }
        if (i == 0 || depth < least) {
            least = depth;
            axis = i;
        }
    }
    // Out through the face nearest to the point.
    float s[3] = {p[0], p[1], p[2]};
    float n[3] = {0.0f, 0.0f, 0.0f};
    const float sign = p[axis] < 0.0f ? -1.0f : 1.0f;
    s[axis] = sign * e[axis];
    n[axis] = sign;
    *surface = S_VECTOR4{s[0], s[1], s[2], 1.0f};
    *normal = S_VECTOR4{n[0], n[1], n[2], 0.0f};
    return true;
}

} // namespace

bool HasShapeTest(u32 shapeKind) {
    return shapeKind == kClothColliderBox || shapeKind == kClothColliderSphere ||
           shapeKind == kClothColliderFrameCapsule || shapeKind == kClothColliderPlane;
}

bool ShapeSurface(u32 shapeKind, const S_VECTOR4& dimensions, const S_VECTOR4& local, S_VECTOR4* surface,
                  S_VECTOR4* normal) {
    switch (shapeKind) {
    case kClothColliderBox:
        return BoxSurface(dimensions, local, surface, normal);
    case kClothColliderSphere:
        return RoundSurface(local, S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}, dimensions.x,
                            S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f}, surface, normal);
    case kClothColliderFrameCapsule: {
        const float z = std::clamp(local.z, -dimensions.y, dimensions.y);
        return RoundSurface(local, S_VECTOR4{0.0f, 0.0f, z, 1.0f}, dimensions.x,
                            S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f}, surface, normal);
    }
    case kClothColliderPlane:
        if (!(local.y < 0.0f)) {
            return false;
        }
        *surface = S_VECTOR4{local.x, 0.0f, local.z, 1.0f};
        *normal = S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
        return true;
    default:
        return false;
    }
}

bool CollideShape(S_CLOTH_CONTACT* contact, const S_VECTOR4& p1, float slide,
                  const S_CLOTH_COLLIDER_STEP& record) {
    const S_CLOTH_COLLIDER_BLOCK& end = record.blocks[record.currentBlock & 1u];
    const S_CLOTH_COLLIDER_BLOCK& start = record.blocks[(record.currentBlock & 1u) ^ 1u];
    const S_VECTOR4 local = Vector4Transform(AsPoint(p1), &end.inverse);
    S_VECTOR4 surfaceLocal;
    S_VECTOR4 normalLocal;
    if (!ShapeSurface(record.shapeKind, record.dimensions, local, &surfaceLocal, &normalLocal)) {
        return false;
    }
    const S_VECTOR4 point = AsPoint(Vector4Transform(surfaceLocal, &end.transform));
    S_VECTOR4 n = AsDir(Vector4Transform(normalLocal, &end.transform));
    const float nl = Vector3Length(n);
    if (nl > 0.0f) {
        n = Vector4Scale(n, 1.0f / nl);
    }
    // The shape's own motion at the contact point (turning shapes carry points by their rotation too).
    const S_VECTOR4 before = Vector4Transform(surfaceLocal, &start.transform);
    const S_VECTOR4 moved{point.x - before.x, point.y - before.y, point.z - before.z, 0.0f};
    // The point's motion relative to the shape slides along the surface by `slide`; the part into the
    // surface is dropped, and the slide fades as the shape drives straight into the point.
    const S_VECTOR4 v{-moved.x, -moved.y, -moved.z, 0.0f};
    const float dn = -Vector3Dot(v, n);
    float s = slide;
    const float vl = Vector3Length(v);
    if (dn > 0.001f && vl > 0.0f) {
        const float ratio = dn / vl;
        s *= std::max(0.0f, 1.0f - ratio * ratio);
    }
    contact->point = point;
    contact->normal = S_VECTOR4{n.x, n.y, n.z, 0.0f};
    contact->carried = S_VECTOR4{moved.x + s * (v.x + dn * n.x), moved.y + s * (v.y + dn * n.y),
                                 moved.z + s * (v.z + dn * n.z), 0.0f};
    return true;
}

bool PushPointOutOfShape(S_VECTOR4* p, const S_CLOTH_COLLIDER_STEP& record) {
    const S_CLOTH_COLLIDER_BLOCK& current = record.blocks[record.currentBlock & 1u];
    const S_VECTOR4 local = Vector4Transform(AsPoint(*p), &current.inverse);
    S_VECTOR4 surface;
    S_VECTOR4 normal;
    if (!ShapeSurface(record.shapeKind, record.dimensions, local, &surface, &normal)) {
        return false;
    }
    *p = AsPoint(Vector4Transform(surface, &current.transform));
    return true;
}

} // namespace qhgl
