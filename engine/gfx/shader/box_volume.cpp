// Box volumes: builders, classification tests and the vertex set of intersections.
#include "engine/gfx/shader/box_volume.h"

#include <cmath>

namespace qhgl {

namespace {

constexpr f32 kEpsilon = 1.1920929e-05f;
constexpr u32 kAllPlanes = 63;
constexpr u8 kFaceCorners[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                                   {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
constexpr u8 kEdgePlanes[12][2] = {{0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {1, 3},
                                   {1, 4}, {1, 5}, {2, 4}, {2, 5}, {3, 4}, {3, 5}};

S_VECTOR4 V(f32 x, f32 y, f32 z, f32 w) {
    S_VECTOR4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}
f32 Dot4(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
f32 Dot3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) {
    return V(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
S_VECTOR4 Scale(const S_VECTOR4& a, f32 s) {
    return V(a.x * s, a.y * s, a.z * s, a.w * s);
}
S_VECTOR4 Lerp(const S_VECTOR4& a, const S_VECTOR4& b, f32 t) {
    return Add(Scale(a, 1 - t), Scale(b, t));
}
// A row vector times a matrix, four components.
S_VECTOR4 Transform(const S_VECTOR4& v, const S_MATRIX& m) {
    S_VECTOR4 out{};
    for (int c = 0; c < 4; ++c)
        out[c] = v.x * m[0][c] + v.y * m[1][c] + v.z * m[2][c] + v.w * m[3][c];
    return out;
}
S_VECTOR4 Normalize3(const S_VECTOR4& v) {
    const f32 length = std::sqrt(Dot3(v, v));
    return length > 0 ? V(v.x / length, v.y / length, v.z / length, 0) : V(0, 0, 0, 0);
}
// A plane with unit normal n through point p.
S_VECTOR4 PlaneThrough(const S_VECTOR4& n, const S_VECTOR4& p) {
    return V(n.x, n.y, n.z, -Dot3(n, p));
}
bool OutsideEpsilon(f32 x) {
    return x < -kEpsilon || x > kEpsilon;
}

void AabbCorners(S_VECTOR4 corners[8], const S_VECTOR4& min, const S_VECTOR4& max) {
    for (u32 n = 0; n < 8; ++n)
        corners[n] = V((n & 4) ? max.x : min.x, (n & 2) ? max.y : min.y, (n & 1) ? max.z : min.z, 1);
}

void AabbPlanes(S_VECTOR4 planes[6], const S_VECTOR4& min, const S_VECTOR4& max) {
    planes[0] = V(1, 0, 0, -min.x);
    planes[1] = V(-1, 0, 0, max.x);
    planes[2] = V(0, 1, 0, -min.y);
    planes[3] = V(0, -1, 0, max.y);
    planes[4] = V(0, 0, 1, -min.z);
    planes[5] = V(0, 0, -1, max.z);
}

// Per corner of one volume: the side mask against the other volume's planes (bit k set when inside plane
// k or when that plane does not exist) and the six distances.
struct S_SIDES {
    u32 mask[8];
    f32 distance[8][6];
    const S_BOX_VOLUME* volume;
};

// The view of one volume that an intersection reads: with `masked` false every part counts as present.
struct S_PARTS {
    const S_BOX_VOLUME* volume;
    u32 planeMask, edgeMask, cornerMask;
};

S_PARTS Parts(const S_BOX_VOLUME& v, bool masked) {
    return masked ? S_PARTS{&v, v.planeMask, v.edgeMask, v.cornerMask} : S_PARTS{&v, kAllPlanes, 0xFFF, 0xFF};
}

void FillSides(S_SIDES* sides, const S_PARTS& of, const S_PARTS& against) {
    sides->volume = of.volume;
    for (u32 n = 0; n < 8; ++n) {
        sides->mask[n] = 0;
        for (u32 k = 0; k < 6; ++k) {
            const f32 d = Dot4(of.volume->corners[n], against.volume->planes[k]);
            sides->distance[n][k] = d;
            if (d >= 0 || !(against.planeMask & (1u << k)))
                sides->mask[n] |= 1u << k;
        }
    }
}

bool Append(S_BOX_VOLUME_POINTS* points, const S_VECTOR4& p) {
    if (points->count >= kBoxVolumePointCapacity)
        return false;
    points->points[points->count++] = p;
    return true;
}

// Edge e of P against plane k of Q; true with the point when there is one inside Q's other planes.
bool EdgeAgainstPlane(const S_PARTS& p, const S_SIDES& sides, u32 e, const S_PARTS& q, u32 k,
                      S_VECTOR4* out) {
    const u32 i = kBoxVolumeEdges[e][0], j = kBoxVolumeEdges[e][1];
    const bool realI = (p.cornerMask >> i) & 1, realJ = (p.cornerMask >> j) & 1;
    const bool sideI = (sides.mask[i] >> k) & 1, sideJ = (sides.mask[j] >> k) & 1;
    const S_VECTOR4* corners = p.volume->corners;
    if (realI != realJ) {
        // A ray from the real corner r through the other corner s.
        const u32 r = realI ? i : j, s = realI ? j : i;
        const f32 dr = sides.distance[r][k], ds = sides.distance[s][k];
        const bool sameSide = ((sides.mask[r] >> k) & 1) == ((sides.mask[s] >> k) & 1);
        if (sameSide && std::fabs(ds) > std::fabs(dr))
            return false;
        if (std::fabs(dr - ds) <= kEpsilon)
            return false;
        const f32 t = dr / (dr - ds);
        if (t <= 0)
            return false;
        *out = Lerp(corners[r], corners[s], t);
    } else {
        if (!(p.edgeMask & (1u << e)) || sideI == sideJ)
            return false;
        const f32 di = sides.distance[i][k], dj = sides.distance[j][k];
        const f32 t = di / (di - dj);
        if (!(t > 0 && t <= 1))
            return false;
        *out = Lerp(corners[i], corners[j], t);
    }
    for (u32 m = 0; m < 6; ++m)
        if (m != k && (q.planeMask & (1u << m)) && Dot4(*out, q.volume->planes[m]) < 0)
            return false;
    return true;
}

// The common steps; `first`'s corners and edges come before `second`'s at every step.
void Intersect(S_BOX_VOLUME_POINTS* points, const S_PARTS& first, const S_PARTS& second) {
    points->count = 0;
    S_SIDES firstSides, secondSides;
    FillSides(&firstSides, first, second);
    FillSides(&secondSides, second, first);
    bool firstInside = true, secondInside = true;
    for (u32 n = 0; n < 8; ++n) {
        if (((first.cornerMask >> n) & 1) && firstSides.mask[n] == kAllPlanes)
            Append(points, first.volume->corners[n]);
        else
            firstInside = false;
        if (((second.cornerMask >> n) & 1) && secondSides.mask[n] == kAllPlanes)
            Append(points, second.volume->corners[n]);
        else
            secondInside = false;
    }
    if (firstInside || secondInside)
        return;
    for (u32 e = 0; e < 12; ++e) {
        for (u32 k = 0; k < 6; ++k) {
            S_VECTOR4 p;
            if (EdgeAgainstPlane(first, firstSides, e, second, k, &p) && !Append(points, p))
                return;
            if (EdgeAgainstPlane(second, secondSides, e, first, k, &p) && !Append(points, p))
                return;
        }
    }
}

} // namespace

void BuildBoxVolumeFromAabb(S_BOX_VOLUME* volume, const S_VECTOR4& min, const S_VECTOR4& max) {
    AabbCorners(volume->corners, min, max);
    AabbPlanes(volume->planes, min, max);
}

void BuildBoxVolumeFromAabbMapped(S_BOX_VOLUME* volume, const S_VECTOR4& min, const S_VECTOR4& max,
                                  const S_MATRIX& pointMatrix, const S_MATRIX& planeMatrix) {
    BuildBoxVolumeFromAabb(volume, min, max);
    for (S_VECTOR4& c : volume->corners) {
        c = Transform(c, pointMatrix);
        if (OutsideEpsilon(c.w))
            c = Scale(c, 1 / c.w);
    }
    for (S_VECTOR4& p : volume->planes) {
        p = Transform(p, planeMatrix);
        const f32 squared = Dot3(p, p);
        if (OutsideEpsilon(squared))
            p = Scale(p, 1 / std::sqrt(squared));
    }
}

void GetOrientedBoxCorners(S_VECTOR4 corners[8], const S_MATRIX& box) {
    const S_VECTOR4 c0 = Add(box[3], Scale(Add(Add(box[0], box[1]), box[2]), -1));
    for (u32 n = 0; n < 8; ++n) {
        S_VECTOR4 c = c0;
        if (n & 1)
            c = Add(c, Scale(box[2], 2));
        if (n & 2)
            c = Add(c, Scale(box[1], 2));
        if (n & 4)
            c = Add(c, Scale(box[0], 2));
        c.w = box[3].w;
        corners[n] = c;
    }
}

void BuildBoxVolumeFromOrientedBox(S_BOX_VOLUME* volume, const S_MATRIX& box) {
    GetOrientedBoxCorners(volume->corners, box);
    for (u32 axis = 0; axis < 3; ++axis) {
        const S_VECTOR4 n = Normalize3(box[int(axis)]);
        volume->planes[2 * axis] = PlaneThrough(n, volume->corners[0]);
        volume->planes[2 * axis + 1] = PlaneThrough(Scale(n, -1), volume->corners[7]);
    }
}

void BuildBoxVolumeFromViewFrustum(S_BOX_VOLUME* volume, const S_VECTOR4& eye, const S_VECTOR4& forward,
                                   const S_VECTOR4& up, const S_VECTOR4& right, f32 nearDistance,
                                   f32 farDistance, f32 tanX, f32 tanY) {
    for (u32 n = 0; n < 8; ++n) {
        const f32 t = (n & 1) ? farDistance : nearDistance;
        S_VECTOR4 c = Add(eye, Scale(forward, t));
        c = Add(c, Scale(up, (n & 2) ? t * tanY : -t * tanY));
        c = Add(c, Scale(right, (n & 4) ? t * tanX : -t * tanX));
        c.w = eye.w;
        volume->corners[n] = c;
    }
    volume->planes[0] = PlaneThrough(Normalize3(Add(Scale(forward, tanX), right)), eye);
    volume->planes[1] = PlaneThrough(Normalize3(Add(Scale(forward, tanX), Scale(right, -1))), eye);
    volume->planes[2] = PlaneThrough(Normalize3(Add(Scale(forward, tanY), up)), eye);
    volume->planes[3] = PlaneThrough(Normalize3(Add(Scale(forward, tanY), Scale(up, -1))), eye);
    volume->planes[4] = V(forward.x, forward.y, forward.z, -Dot3(forward, volume->corners[0]));
    volume->planes[5] = V(-forward.x, -forward.y, -forward.z, Dot3(forward, volume->corners[7]));
}

void GetTransformedAabbCorners(S_VECTOR4 corners[8], const S_VECTOR4& min, const S_VECTOR4& max,
                               const S_MATRIX& matrix) {
    const S_VECTOR4 c0 = Transform(V(min.x, min.y, min.z, 1), matrix);
    const S_VECTOR4 steps[3] = {Scale(matrix[2], max.z - min.z), Scale(matrix[1], max.y - min.y),
                                Scale(matrix[0], max.x - min.x)};
    for (u32 n = 0; n < 8; ++n) {
        S_VECTOR4 c = c0;
        for (u32 bit = 0; bit < 3; ++bit)
            if (n & (1u << bit))
                c = Add(c, steps[bit]);
        corners[n] = c;
    }
}

void GetViewFrustumCorners(S_VECTOR4 corners[8], const S_VECTOR4& rect) {
    for (u32 n = 0; n < 8; ++n) {
        const f32 d = (n & 4) ? rect.w : rect.z;
        corners[n] = V((n & 1) ? d * rect.x : -d * rect.x, (n & 2) ? d * rect.y : -d * rect.y, d, 1);
    }
}

void SetBoxVolumePlaneMask(S_BOX_VOLUME* volume, u32 planeMask) {
    volume->planeMask = planeMask;
    u32 corners = 0xFF;
    for (u32 face = 0; face < 6; ++face)
        if (!(planeMask & (1u << face)))
            for (u8 c : kFaceCorners[face])
                corners &= ~(1u << c);
    volume->cornerMask = corners;
    u32 edges = 0;
    for (u32 e = 0; e < 12; ++e)
        if ((planeMask >> kEdgePlanes[e][0] & 1) && (planeMask >> kEdgePlanes[e][1] & 1))
            edges |= 1u << e;
    volume->edgeMask = edges;
}

s32 ClassifyOrientedBoxAgainstPlane(const S_VECTOR4& plane, const S_MATRIX& box) {
    const f32 d = Dot4(plane, box[3]);
    const f32 r =
        std::fabs(Dot3(plane, box[0])) + std::fabs(Dot3(plane, box[1])) + std::fabs(Dot3(plane, box[2]));
    if (r > std::fabs(d))
        return 2;
    return d < 0 ? 1 : 0;
}

bool TestSphereAgainstCone(const S_VECTOR4& sphere, f32 tanHalfAngle, f32 length) {
    const f32 radius = sphere.w;
    const f32 axial = sphere.x * sphere.x + sphere.y * sphere.y;
    if (radius * radius >= axial + sphere.z * sphere.z)
        return true;
    if (sphere.z >= 0 && sphere.z <= length) {
        const f32 reach = sphere.z * tanHalfAngle + radius;
        return axial <= reach * reach;
    }
    if (sphere.z >= length && sphere.z <= length + radius) {
        const f32 reach = length * tanHalfAngle + radius;
        return axial <= reach * reach;
    }
    return false;
}

void IntersectBoxVolumes(S_BOX_VOLUME_POINTS* points, const S_BOX_VOLUME& a, const S_BOX_VOLUME& b) {
    Intersect(points, Parts(a, true), Parts(b, true));
}

void IntersectBoxVolumesUnmasked(S_BOX_VOLUME_POINTS* points, const S_BOX_VOLUME& a, const S_BOX_VOLUME& b) {
    Intersect(points, Parts(b, false), Parts(a, false));
}

void ClipBoxVolumeByPlane(S_BOX_VOLUME_POINTS* points, const S_BOX_VOLUME& volume, const S_VECTOR4& plane) {
    points->count = 0;
    f32 d[8];
    u32 inside = 0;
    for (u32 n = 0; n < 8; ++n) {
        d[n] = Dot4(volume.corners[n], plane);
        if (d[n] >= 0) {
            inside |= 1u << n;
            Append(points, volume.corners[n]);
        }
    }
    if (inside == 0 || inside == 0xFF)
        return;
    for (const auto& edge : kBoxVolumeEdges) {
        const u32 i = edge[0], j = edge[1];
        if (((inside >> i) & 1) == ((inside >> j) & 1))
            continue;
        const f32 t = d[i] / (d[i] - d[j]);
        if (t > 0 && t <= 1)
            Append(points, Lerp(volume.corners[i], volume.corners[j], t));
    }
}

} // namespace qhgl
