// Sphere sweeps by conservative advancement, triangle hit lists and the heightfield cell walk.
#include "engine/physics/collision/sphere_sweep.h"

#include <cmath>

#include "engine/physics/collision/internal/collision_math.h"
#include "engine/physics/figure/heightfield_data.h"
#include "engine/physics/figure/heightfield_query.h"
#include "engine/physics/figure/segment_pair_queries.h"
#include "engine/physics/figure/sphere_pair_queries.h"

namespace qhgl {

using namespace coll;

namespace {

template <typename TClosest, typename TContact>
bool Advance(S_VECTOR4* spherePoint, S_VECTOR4* shapePoint, float* outT, S_SPHERE* sphere,
             const S_VECTOR4* motion, S_VECTOR4* normal, TClosest closest, TContact contact) {
    const S_VECTOR4 c0 = sphere->centre;
    const float motionLength = Vector3Length(*motion);
    float t = 0.0f;
    int steps = 0;
    bool hit = false;
    bool contactFound = false;
    S_VECTOR4 pA{};
    S_VECTOR4 pB{};
    for (;;) {
        if (!closest(&pA, &pB, sphere)) {
            contactFound = contact(&pA, &pB, sphere);
            hit = true;
            break;
        }
        const S_VECTOR4 g = Vector4Subtract(pB, pA);
        const float d = Vector3Length(g);
        if (d < kCollisionTolerance) {
            hit = true;
            break;
        }
        const float s = Vector3Dot(g, *motion) / d;
        if (!(s >= motionLength * kSweepApproachFactor + kCollisionTolerance)) {
            break;
        }
        t += d / s;
        sphere->centre = Vector4Add(c0, Vector4Scale(*motion, t));
        if (++steps >= kSweepMaxSteps) {
            break;
        }
    }
    if (hit) {
        *outT = t;
        *spherePoint = Vector4Add(pA, Vector4Scale(*motion, 1.0f - t));
        *shapePoint = pB;
        if (normal != nullptr) {
            S_VECTOR4 n = contactFound ? Vector4Subtract(pB, pA) : Vector4Subtract(pA, pB);
            const float tol = kCollisionTolerance;
            if (n.x > -tol && n.x < tol && n.y > -tol && n.y < tol && n.z > -tol && n.z < tol) {
                n = Vector4Subtract(WithW(sphere->centre, 1.0f), pB);
            }
            const float len = Vector3Length(n);
            if (len > 0.0f) {
                n.x /= len;
                n.y /= len;
                n.z /= len;
            }
            *normal = n;
        }
    }
    sphere->centre = c0;
    return hit;
}

} // namespace

#define QH_SWEEP_MEMBER(TYPE, NAME)                                                                          \
    bool SweepSphere(S_VECTOR4* spherePoint, S_VECTOR4* shapePoint, float* t, S_SPHERE* sphere,              \
                     const TYPE* shape, const S_VECTOR4* motion, S_VECTOR4* normal) {                        \
        return Advance(                                                                                      \
            spherePoint, shapePoint, t, sphere, motion, normal,                                              \
            [shape](S_VECTOR4* a, S_VECTOR4* b, const S_SPHERE* s) {                                         \
                return FindClosestPoints##NAME(a, b, s, shape);                                              \
            },                                                                                               \
            [shape](S_VECTOR4* a, S_VECTOR4* b, const S_SPHERE* s) {                                         \
                return FindPenetration##NAME(a, b, s, shape, nullptr);                                       \
            });                                                                                              \
    }

QH_SWEEP_MEMBER(S_ORIENTED_BOX, SphereBox)
QH_SWEEP_MEMBER(S_SPHERE, SphereSphere)
QH_SWEEP_MEMBER(S_CYLINDER, SphereCylinder)
QH_SWEEP_MEMBER(S_CAPSULE, SphereCapsule)
QH_SWEEP_MEMBER(S_TRIANGLE, SphereTriangle)
QH_SWEEP_MEMBER(S_CONVEX_HULL, SphereHull)

#undef QH_SWEEP_MEMBER

bool SweepSphereAgainstObject(const S_VECTOR4* centre, float radius, float maxT, S_VECTOR4* spherePoint,
                              S_VECTOR4* shapePoint, float* t, const CCollisionObject* object,
                              const S_VECTOR4* motion, S_VECTOR4* normal) {
    S_SPHERE sphere{};
    sphere.centre = WithW(*centre, 0.0f);
    sphere.radius = radius;
    const U_COLLISION_SHAPE& s = object->Shape();
    bool hit = false;
    switch (object->GetShapeKind()) {
    case kShapeBox:
        hit = SweepSphere(spherePoint, shapePoint, t, &sphere, &s.box, motion, normal);
        break;
    case kShapeSphere:
        hit = SweepSphere(spherePoint, shapePoint, t, &sphere, &s.sphere, motion, normal);
        break;
    case kShapeCylinder:
        hit = SweepSphere(spherePoint, shapePoint, t, &sphere, &s.cylinder, motion, normal);
        break;
    case kShapeCapsule:
        hit = SweepSphere(spherePoint, shapePoint, t, &sphere, &s.capsule, motion, normal);
        break;
    case kShapeTriangle:
        hit = SweepSphere(spherePoint, shapePoint, t, &sphere, &s.triangle, motion, normal);
        break;
    case kShapeConvexHull:
        hit = SweepSphere(spherePoint, shapePoint, t, &sphere, &s.hull, motion, normal);
        break;
    default:
        return false; // meshes and heightfields are not swept here
    }
    return hit && !(*t > maxT);
}

bool SweepSphereAgainstTriangleHits(S_VECTOR4* spherePoints, S_VECTOR4* shapePoints, S_SPHERE* sphere,
                                    const S_TRIANGLE* triangle, const S_VECTOR4* motion, S_VECTOR4* normals,
                                    s32 maxHits, float* bestT, s32* hitCount) {
    S_VECTOR4 pA{};
    S_VECTOR4 pB{};
    S_VECTOR4 n{};
    float t = 0.0f;
    if (!SweepSphere(&pA, &pB, &t, sphere, triangle, motion, &n)) {
        return false;
    }
    auto store = [&](s32 slot) {
        if (spherePoints != nullptr) {
            spherePoints[slot] = WithW(pA, 1.0f);
        }
        if (shapePoints != nullptr) {
            shapePoints[slot] = WithW(pB, 1.0f);
        }
        if (normals != nullptr) {
            normals[slot] = n;
        }
    };
    if (maxHits == 1) {
        if (t >= *bestT) {
            return false;
        }
        *bestT = t;
        store(0);
        *hitCount = 1;
        return true;
    }
    const bool inBand = t > *bestT - kCollisionTolerance && t < *bestT + kCollisionTolerance;
    if (!inBand) {
        if (t >= *bestT) {
            return false;
        }
        *hitCount = 0;
        *bestT = t;
        store(0);
        *hitCount = 1;
        return true;
    }
    if (*hitCount >= maxHits) {
        return false;
    }
    store(*hitCount);
    ++*hitCount;
    return true;
}

bool IsCellTouchedByFootprint(float x0, float z0, float x1, float z1, const S_CAPSULE* footprint) {
    const S_VECTOR4 corners[4] = {V4(x0, 0, z0), V4(x1, 0, z0), V4(x1, 0, z1), V4(x0, 0, z1)};
    for (int i = 0; i < 4; ++i) {
        S_SEGMENT edge;
        edge.start = corners[i];
        edge.end = corners[(i + 1) % 4];
        if (OverlapSegmentCapsule(&edge, footprint)) {
            return true;
        }
    }
    const S_VECTOR4& c = footprint->centre;
    return c.x >= x0 && c.x <= x1 && c.z >= z0 && c.z <= z1;
}

s32 SweepSphereAgainstHeightfield(const S_VECTOR4* centre, float radius, float maxDistance,
                                  S_VECTOR4* spherePoints, S_VECTOR4* shapePoints, float* t,
                                  const S_HEIGHTFIELD* heightfield, const S_VECTOR4* motion,
                                  S_VECTOR4* normals, s32 maxHits) {
    const CHeightfieldData* data = heightfield->data;
    if (data == nullptr || maxHits <= 0) {
        return 0;
    }
    const float half = maxDistance * 0.5f;
    const S_VECTOR4 middle = Vector4Add(WithW(*centre, 0.0f), Vector4Scale(*motion, half));
    const S_VECTOR4 e0 = Vector4Subtract(middle, Vector4Scale(*motion, half));
    const S_VECTOR4 e1 = Vector4Add(middle, Vector4Scale(*motion, half));
    const float minX = std::fmin(e0.x, e1.x);
    const float maxX = std::fmax(e0.x, e1.x);
    const float minZ = std::fmin(e0.z, e1.z);
    const float maxZ = std::fmax(e0.z, e1.z);
    // Cells are addressed in the grid's own frame: world position plus the heightfield's offsets.
    const float ox = data->m_originX;
    const float oz = data->m_originZ;
    s32 c0 = 0;
    s32 r0 = 0;
    s32 c1 = 0;
    s32 r1 = 0;
    data->FindCell(&c0, &r0, minX - radius + ox, minZ - radius + oz);
    data->FindCell(&c1, &r1, maxX + radius + ox, maxZ + radius + oz);

    S_CAPSULE footprint{};
    footprint.centre = V4((minX + maxX) * 0.5f, 0.0f, (minZ + maxZ) * 0.5f);
    const float horizontal = std::sqrt(motion->x * motion->x + motion->z * motion->z);
    if (horizontal > kCollisionZeroLength) {
        footprint.axis = V4(motion->x / horizontal, 0.0f, motion->z / horizontal);
        const float dx = maxX - minX;
        const float dz = maxZ - minZ;
        footprint.halfLength = std::sqrt(dx * dx + dz * dz) * 0.5f;
    } else {
        // A vertical sweep covers a disc of the sphere's radius.
        footprint.axis = V4(1.0f, 0.0f, 0.0f);
        footprint.halfLength = 0.0f;
    }
    footprint.radius = radius;

    S_SPHERE sphere{};
    sphere.centre = WithW(*centre, 0.0f);
    sphere.radius = radius;
    float best = maxDistance;
    s32 count = 0;
    const float cs = data->CellSize();
    const float k = kSweepCellInset * cs;
    for (s32 r = r0; r <= r1; ++r) {
        for (s32 c = c0; c <= c1; ++c) {
            const u8 split = data->GetSplitFlag(c, r);
            if (split == 2) {
                continue;
            }
            const float x0 = static_cast<float>(c) * cs - ox;
            const float z0 = static_cast<float>(r) * cs - oz;
            const float x1 = x0 + cs;
            const float z1 = z0 + cs;
            if (!IsCellTouchedByFootprint(x0, z0, x1, z1, &footprint)) {
                continue;
            }
            float sx[2];
            float sz[2];
            if (split == 0) {
                sx[0] = x0 + k;
                sz[0] = z0 + k;
                sx[1] = x1 - k;
                sz[1] = z1 - k;
            } else {
                sx[0] = x0 + k;
                sz[0] = z1 - k;
                sx[1] = x1 - k;
                sz[1] = z0 + k;
            }
            for (int i = 0; i < 2; ++i) {
                S_TRIANGLE triangle;
                GetHeightfieldTriangle(data, &triangle, sx[i], sz[i]);
                SweepSphereAgainstTriangleHits(spherePoints, shapePoints, &sphere, &triangle, motion, normals,
                                               maxHits, &best, &count);
            }
        }
    }
    if (count > 0) {
        *t = best;
    }
    return count;
}

} // namespace qhgl
