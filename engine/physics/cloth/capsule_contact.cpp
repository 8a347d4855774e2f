// Capsule contact of moving nodes, worked in the capsule's own frame with the step record's inverses.
#include "engine/physics/cloth/capsule_contact.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math.h"

namespace qhgl {

namespace {

S_VECTOR4 Point(const S_VECTOR4& v) {
    return S_VECTOR4{v.x, v.y, v.z, 1.0f};
}

} // namespace

float CapsuleAxisDistanceSq(float halfLength, const S_VECTOR4& local) {
    float e = 0.0f;
    if (local.y < -halfLength) {
        e = local.y + halfLength;
    } else if (local.y > halfLength) {
        e = local.y - halfLength;
    }
    return local.x * local.x + local.z * local.z + e * e;
}

S_CAPSULE_SURFACE ProjectToCapsule(float radius, float halfLength, const S_VECTOR4& p) {
    if (p.y > halfLength || p.y < -halfLength) {
        const float centre = p.y > halfLength ? halfLength : -halfLength;
        const float e = p.y - centre;
        const float lengthSq = p.x * p.x + e * e + p.z * p.z;
        const float k = lengthSq > 0.0f ? radius / std::sqrt(lengthSq) : 0.0f;
        return S_CAPSULE_SURFACE{S_VECTOR4{p.x * k, centre + e * k, p.z * k, 1.0f},
                                 S_VECTOR4{p.x * k, e * k, p.z * k, 0.0f}};
    }
    const float q = std::min((p.x * p.x + p.z * p.z) / (radius * radius), 1.0f);
    // A point on the axis has no outward direction; the callers send those to MarchOutOfCapsule, and here it
    // stays where it is rather than becoming non-finite.
    const float k = q > 0.0f ? 1.0f / std::sqrt(q) : 0.0f;
    return S_CAPSULE_SURFACE{S_VECTOR4{p.x * k, p.y, p.z * k, 1.0f}, S_VECTOR4{p.x * k, 0.0f, p.z * k, 0.0f}};
}

S_CAPSULE_SURFACE MarchOutOfCapsule(float radius, float halfLength, const S_VECTOR4& p, const S_VECTOR4& q,
                                    const S_VECTOR4& motion) {
    const S_VECTOR4 a{p.x - q.x - motion.x, p.y - q.y - motion.y, p.z - q.z - motion.z, 0.0f};
    S_VECTOR4 u{0.0f, 1.0f, 0.0f, 0.0f};
    const float aSq = Vector3LengthSquared(a);
    const float pSq = p.x * p.x + p.y * p.y + p.z * p.z;
    if (aSq > 0.1f) {
        u = Vector4Scale(a, 1.0f / std::sqrt(aSq));
    } else if (pSq > 0.0011920929f) {
        u = S_VECTOR4{p.x, p.y, p.z, 0.0f};
        u = Vector4Scale(u, 1.0f / std::sqrt(pSq));
    }
    u.w = 0.0f;
    const float rSq = radius * radius;
    S_VECTOR4 s{p.x + radius * u.x, p.y + radius * u.y, p.z + radius * u.z, p.w};
    // Bounded: each step moves an eighth of the radius along a unit direction, and the capsule is at most
    // 2 (r + h) across.
    const float stepLength = radius * 0.125f;
    int guard = stepLength > 0.0f ? static_cast<int>(2.0f * (radius + halfLength) / stepLength) + 16 : 0;
    while (CapsuleAxisDistanceSq(halfLength, s) < rSq && guard-- > 0) {
        s.x += stepLength * u.x;
        s.y += stepLength * u.y;
        s.z += stepLength * u.z;
    }
    return S_CAPSULE_SURFACE{s, u};
}

float CapsuleSweepTime(float radius, float halfLength, const S_VECTOR4& p, const S_VECTOR4& q) {
    const S_VECTOR4 d{p.x - q.x, p.y - q.y, p.z - q.z, 0.0f};
    const float rSq = radius * radius;
    float a;
    float b;
    float c;
    if (q.x * q.x + q.z * q.z >= rSq) {
        a = d.x * d.x + d.z * d.z;
        b = q.x * d.x + q.z * d.z;
        c = q.x * q.x + q.z * q.z - rSq;
    } else {
        const float cy = q.y - halfLength < 0.0f ? q.y + halfLength : q.y - halfLength;
        a = d.x * d.x + d.y * d.y + d.z * d.z;
        b = q.x * d.x + cy * d.y + q.z * d.z;
        c = q.x * q.x + cy * cy + q.z * q.z - rSq;
    }
    if (!(a > 0.0f)) {
        return 0.0f; // no path: the node was already where it ended
    }
    const float t = (-b - std::sqrt(std::max(b * b - a * c, 0.0f))) / a;
    if (t >= 1.0f) {
        return 1.0f;
    }
    return std::max(t, 0.0f);
}

bool CollideCapsule(S_CLOTH_CONTACT* contact, const S_VECTOR4& p0, const S_VECTOR4& p1, float slide,
                    const S_CLOTH_COLLIDER_STEP& record) {
    const S_CLOTH_COLLIDER_BLOCK& end = record.blocks[record.currentBlock & 1u];
    const S_CLOTH_COLLIDER_BLOCK& start = record.blocks[(record.currentBlock & 1u) ^ 1u];
    const float r = record.dimensions.x;
    const float h = record.dimensions.y;
    const float rSq = r * r;

    const S_VECTOR4 p = Vector4Transform(Point(p1), &end.inverse);
    const float g = CapsuleAxisDistanceSq(h, p);
    if (!(g < rSq)) {
        return false;
    }
    const S_VECTOR4 q = Vector4Transform(Point(p0), &start.inverse);
    const float qd = CapsuleAxisDistanceSq(h, q);
    S_VECTOR4 motion = Vector4Transform(start.transform.r[3], &end.inverse);
    motion = S_VECTOR4{-motion.x, -motion.y, -motion.z, 0.0f};

    S_CAPSULE_SURFACE surface;
    float t = 0.01f;
    const float nearAxis = 0.01f * rSq;
    if (qd < rSq && g < qd * 0.5f) {
        // It went much deeper: back to where it was relative to the capsule, on the surface.
        surface = qd < nearAxis ? MarchOutOfCapsule(r, h, q, p, motion) : ProjectToCapsule(r, h, q);
    } else {
        surface = g < nearAxis ? MarchOutOfCapsule(r, h, p, q, motion) : ProjectToCapsule(r, h, p);
        if (!(qd < rSq)) {
            t = CapsuleSweepTime(r, h, p, q);
        }
    }

    S_VECTOR4 point = Vector4Transform(Point(surface.point), &end.transform);
    point.w = 1.0f;
    S_VECTOR4 n = surface.normal;
    n.w = 0.0f;
    n = Vector4Transform(n, &end.transform);
    n.w = 0.0f;
    const float nl = Vector3Length(n);
    if (nl > 0.0f) {
        n = Vector4Scale(n, 1.0f / nl);
    }

    const S_VECTOR4 moved{end.transform.r[3].x - start.transform.r[3].x,
                          end.transform.r[3].y - start.transform.r[3].y,
                          end.transform.r[3].z - start.transform.r[3].z, 0.0f};
    const S_VECTOR4 v{-moved.x, -moved.y, -moved.z, 0.0f};
    const float dn = -Vector3Dot(v, n);
    float s = slide;
    const float vl = Vector3Length(v);
    if (dn > 0.001f && vl > 0.0f) {
        const float ratio = dn / vl;
        s *= std::max(0.0f, 1.0f - ratio * ratio);
    }
    contact->point = point;
    contact->normal = S_VECTOR4{n.x, n.y, n.z, t};
    contact->carried = S_VECTOR4{moved.x + s * (v.x + dn * n.x), moved.y + s * (v.y + dn * n.y),
                                 moved.z + s * (v.z + dn * n.z), 0.0f};
    return true;
}

bool CapsuleDepth(float* outDepth, const S_VECTOR4& point, const S_CLOTH_COLLIDER_STEP& record) {
    const S_CLOTH_COLLIDER_BLOCK& current = record.blocks[record.currentBlock & 1u];
    const float r = record.dimensions.x;
    const S_VECTOR4 local = Vector4Transform(Point(point), &current.inverse);
    const float d = CapsuleAxisDistanceSq(record.dimensions.y, local);
    *outDepth = std::max(r - std::sqrt(d), 0.0f);
    return d < r * r;
}

} // namespace qhgl
