// Plane, centroid and radius rules of the fracture meshes and the geometric tests the toolkit shares.
#include "engine/physics/rigid/fracture_geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"

namespace qhgl {

namespace {

constexpr float kThird = 0.33333334f;
constexpr float kParallelLow = 0.9999881f;
constexpr float kParallelHigh = 1.0000119f;

bool NearZero(float value) {
    return value >= -kFractureEpsilon && value <= kFractureEpsilon;
}

S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

// The edge as a unit vector, or +z when it has no length.
S_VECTOR4 UnitEdge(const S_VECTOR4& from, const S_VECTOR4& to) {
    const S_VECTOR4 edge = Sub(to, from);
    const float length = Vector3Length(edge);
    if (NearZero(length)) {
        return S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
    }
    return S_VECTOR4{edge.x / length, edge.y / length, edge.z / length, 0.0f};
}

// The unit cross product of the unit edges from `apex` to `p` and `q`; false when it has no length.
bool UnitNormal(const S_VECTOR4& apex, const S_VECTOR4& p, const S_VECTOR4& q, S_VECTOR4* out) {
    const S_VECTOR4 n = Vector3Cross(UnitEdge(apex, p), UnitEdge(apex, q));
    const float length = Vector3Length(n);
    if (NearZero(length)) {
        return false;
    }
    *out = S_VECTOR4{n.x / length, n.y / length, n.z / length, 0.0f};
    return true;
}

// Distance step of TriangleTriangleDistance: every vertex of `points` against the face or corners of `face`.
float VerticesToTriangle(const S_VECTOR4* points, const S_VECTOR4* face) {
    float result = FLT_MAX;
    const S_VECTOR4 u = Vector3Normalize(Vector3Cross(Sub(face[1], face[0]), Sub(face[2], face[0])));
    for (int v = 0; v < 3; ++v) {
        const S_VECTOR4& p = points[v];
        const float h = Vector3Dot(u, Sub(face[0], p));
        const S_VECTOR4 projected{p.x + h * u.x, p.y + h * u.y, p.z + h * u.z, 0.0f};
        bool inside = true;
        for (int j = 0; j < 3 && inside; ++j) {
            const int k = (j + 2) % 3;
            inside = Vector3Dot(Vector3Cross(Sub(projected, face[j]), Sub(face[k], face[j])), u) >= 0.0f;
        }
        if (inside) {
            result = std::min(result, std::fabs(h));
        } else {
            const float nearest =
                std::min({Vector3LengthSquared(Sub(p, face[2])), Vector3LengthSquared(Sub(p, face[1])),
                          Vector3LengthSquared(Sub(p, face[0])), result * result});
            result = std::sqrt(nearest);
        }
    }
    return result;
}

float WidenHalf(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    std::uint32_t bits = static_cast<std::uint32_t>(half & 0x7FFFu) << 13;
    if ((half & 0x7C00u) != 0) {
        bits += 112u << 23;
    }
    bits |= sign;
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

} // namespace

float MakePlaneFromTriangle(S_FRACTURE_PLANE* out, const S_VECTOR4& a, const S_VECTOR4& b,
                            const S_VECTOR4& c) {
    const S_VECTOR4 centroid{(a.x + b.x + c.x) * kThird, (a.y + b.y + c.y) * kThird,
                             (a.z + b.z + c.z) * kThird, 1.0f};
    out->point = centroid;
    if (UnitNormal(a, b, c, &out->normal) || UnitNormal(b, c, a, &out->normal)) {
        return 0.0f;
    }
    const float length = Vector3Length(centroid);
    if (NearZero(length)) {
        out->normal = S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
    } else {
        out->normal = S_VECTOR4{centroid.x / length, centroid.y / length, centroid.z / length, 1.0f};
    }
    return 1.0f;
}

void TransformPlane(S_FRACTURE_PLANE* plane, const S_MATRIX& matrix) {
    S_VECTOR4 point = plane->point;
    point.w = 1.0f;
    plane->point = Vector4Transform(point, &matrix);
    S_MATRIX inverse = MatrixIdentity();
    InvertAffineMatrix(&inverse, &matrix);
    S_MATRIX inverseTranspose{};
    MatrixTranspose4x4(&inverseTranspose, &inverse);
    const float w = plane->normal.w;
    S_VECTOR4 normal = Vector4Transform(S_VECTOR4{plane->normal.x, plane->normal.y, plane->normal.z, 0.0f},
                                        &inverseTranspose);
    normal = Vector3Normalize(normal);
    normal.w = w;
    plane->normal = normal;
}

void ComputeCentroid(S_VECTOR4* out, const S_VECTOR4* points, std::uint32_t count) {
    S_VECTOR4 sum{0.0f, 0.0f, 0.0f, 0.0f};
    for (std::uint32_t i = 0; i < count; ++i) {
        sum.x += points[i].x;
        sum.y += points[i].y;
        sum.z += points[i].z;
    }
    const float inverse = 1.0f / static_cast<float>(count);
    *out = S_VECTOR4{sum.x * inverse, sum.y * inverse, sum.z * inverse, 1.0f};
}

float ComputeFractureMeshRadius(S_FRACTURE_MESH* mesh) {
    float largest = 0.0f;
    for (std::uint32_t i = 0; i < mesh->vertexCount && mesh->positions != nullptr; ++i) {
        largest = std::max(largest, Vector3LengthSquared(mesh->positions[i]));
    }
    mesh->radius = std::sqrt(largest);
    mesh->flags |= FRACTURE_MESH_RADIUS_VALID;
    return mesh->radius;
}

bool IsTriangleNonDegenerate(const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c) {
    const float s = Vector3LengthSquared(Vector3Cross(Sub(b, a), Sub(c, a)));
    if (std::fabs(s) < kDegenerateCrossSquared) {
        return false;
    }
    const float root = std::sqrt(s);
    return !std::isnan(root) && !std::isnan(1.0f / root);
}

bool IntersectSegmentPlane(const S_VECTOR4& planePoint, const S_VECTOR4& normal, const S_VECTOR4& a,
                           const S_VECTOR4& b, S_VECTOR4* point, float* t) {
    const S_VECTOR4 ab = Sub(b, a);
    const float d = Vector3Dot(normal, ab);
    if (NearZero(d)) {
        return false;
    }
    const float along = Vector3Dot(normal, Sub(planePoint, a)) / d;
    if (!(along > 0.0f && along < 1.0f)) {
        return false;
    }
    point->x = a.x + along * ab.x;
    point->y = a.y + along * ab.y;
    point->z = a.z + along * ab.z;
    *t = along;
    return true;
}

bool IsPointInsideConvexMesh(const S_FRACTURE_MESH& mesh, const S_VECTOR4& x) {
    if (mesh.indices == nullptr || mesh.positions == nullptr) {
        return false;
    }
    for (std::uint32_t i = 0; i + 2 < mesh.indexCount; i += 3) {
        S_FRACTURE_PLANE plane{};
        MakePlaneFromTriangle(&plane, mesh.positions[mesh.indices[i]], mesh.positions[mesh.indices[i + 1]],
                              mesh.positions[mesh.indices[i + 2]]);
        if (!(Vector3Dot(plane.normal, x) - Vector3Dot(plane.normal, plane.point) > 0.0f)) {
            return false;
        }
    }
    return true;
}

float OrientPointToTriangle(const S_VECTOR4& r, const S_VECTOR4& q, const S_VECTOR4& p, const S_VECTOR4& x) {
    return Vector3Dot(Vector3Cross(Sub(q, r), Sub(p, r)), Sub(x, r));
}

float CircumsphereMargin(const S_VECTOR4& centre, float radiusSquared, const S_VECTOR4& x) {
    return radiusSquared - Vector3LengthSquared(Sub(x, centre));
}

float TriangleTriangleDistance(const S_VECTOR4* t1, const S_VECTOR4* t2) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (NearZero(Vector3LengthSquared(Sub(t1[i], t2[j])))) {
                return 0.0f;
            }
        }
    }
    const float first = VerticesToTriangle(t1, t2);
    if (NearZero(first)) {
        return 0.0f;
    }
    // Both passes bound the distance from above; the smaller bound is kept, so that a small triangle close
    // over a large one is not reported as far away because the large one's corners are.
    return std::min(first, VerticesToTriangle(t2, t1));
}

void AssignCoplanarFaceIds(S_FRACTURE_MESH* mesh) {
    if (mesh->ids == nullptr || mesh->indices == nullptr || mesh->positions == nullptr) {
        return;
    }
    std::int32_t id = -1;
    S_VECTOR4 reference{0.0f, 0.0f, 0.0f, 0.0f};
    for (std::uint32_t i = 0; i + 2 < mesh->indexCount; i += 3) {
        S_FRACTURE_PLANE plane{};
        MakePlaneFromTriangle(&plane, mesh->positions[mesh->indices[i]],
                              mesh->positions[mesh->indices[i + 1]], mesh->positions[mesh->indices[i + 2]]);
        const float dot = Vector3Dot(plane.normal, reference);
        if (dot < kParallelLow || dot > kParallelHigh) {
            ++id;
            reference = plane.normal;
        }
        mesh->ids[i / 3] = id;
    }
}

void DecodeVertexElement(const void* bytes, std::uint32_t format, S_VECTOR4* out) {
    const auto* raw = static_cast<const std::uint8_t*>(bytes);
    float f[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    switch (format) {
    case 0:
    case 1:
    case 2:
    case 3:
        std::memcpy(f, raw, (format + 1) * 4);
        break;
    case 10:
    case 11:
        for (std::uint32_t i = 0; i < (format == 10 ? 2u : 4u); ++i) {
            std::uint16_t half = 0;
            std::memcpy(&half, raw + 2 * i, 2);
            f[i] = WidenHalf(half);
        }
        break;
    case 13:
        for (int i = 0; i < 4; ++i) {
            f[i] = static_cast<float>(raw[i]) * 0.003921569f;
        }
        break;
    default:
        return;
    }
    *out = S_VECTOR4{f[0], f[1], f[2], f[3]};
}

} // namespace qhgl
