// Query records of the collision world (overlap, nearest ray hit, ray hits, sphere cast), the visitor
// that narrows them, and the common filter.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/physics/collision/collision_object.h"

namespace qhgl {

class ICollisionObjectVisitor {
public:
    virtual ~ICollisionObjectVisitor() = default;
    // Non-zero accepts the object.
    virtual u64 Visit(CCollisionObject* object) = 0;
};

// Pair word of both broad phases: high 16 bits the smaller world index, low 16 bits the larger.
using CollisionPairId = u32;
inline CollisionPairId MakeCollisionPairId(u64 indexA, u64 indexB) {
    const u64 lo = indexA < indexB ? indexA : indexB;
    const u64 hi = indexA < indexB ? indexB : indexA;
    return static_cast<u32>(((lo & 0xFFFF) << 16) | (hi & 0xFFFF));
}

struct S_COLLISION_OVERLAP_QUERY {
    CCollisionObject* object = nullptr;
    u64 capacity = 0;
    CCollisionObject** results = nullptr;
    ICollisionObjectVisitor* visitor = nullptr;
    u64 mask = 0;
    u8 maskMode = 0;
    void* scratchBits = nullptr;
};

struct S_COLLISION_RAY_QUERY {
    S_VECTOR4 hitPoint{};
    S_VECTOR4 hitNormal{};
    S_VECTOR4 origin{};
    S_VECTOR4 direction{};
    u8 option = 0;
    CCollisionObject* hitObject = nullptr;
    ICollisionObjectVisitor* visitor = nullptr;
    u64 mask = 0;
    float maxDistance = 0.0f;
    u8 maskMode = 0;
    void* scratchBits = nullptr;
};

struct S_COLLISION_RAY_HITS_QUERY {
    S_VECTOR4 origin{};
    S_VECTOR4 direction{};
    u8 option = 0;
    s32 capacity = 0;
    CCollisionObject** objects = nullptr;
    s32 count = 0;
    S_VECTOR4* points = nullptr;
    S_VECTOR4* normals = nullptr;
    ICollisionObjectVisitor* visitor = nullptr;
    u64 mask = 0;
    float maxDistance = 0.0f;
    u8 maskMode = 0;
    void* scratchBits = nullptr;
};

struct S_COLLISION_SPHERE_CAST_QUERY {
    S_VECTOR4 centre{};
    S_VECTOR4 direction{};
    float maxDistance = 0.0f;
    float radius = 0.0f;
    s32 capacity = 0;
    CCollisionObject** objects = nullptr;
    s32 count = 0;
    S_VECTOR4* points = nullptr;
    S_VECTOR4* normals = nullptr;
    ICollisionObjectVisitor* visitor = nullptr;
    u64 mask = 0;
    u8 maskMode = 0;
    void* scratchBits = nullptr;
    u8 multiHitHeightfield = 0;
};

// Strictly between min - 0.0011920929 and max + 0.0011920929 on x, y and z.
inline bool IsPointInBoxWithTolerance(const S_AABB* box, const S_VECTOR4* p) {
    const float t = 0.0011920929f;
    return p->x > box->min.x - t && p->x < box->max.x + t && p->y > box->min.y - t && p->y < box->max.y + t &&
           p->z > box->min.z - t && p->z < box->max.z + t;
}

// Mask 0 passes; mode 0 passes objects without a mask bit, a non-zero mode those with one; then the visitor.
inline bool PassesCollisionFilter(CCollisionObject* object, u64 mask, u8 maskMode,
                                  ICollisionObjectVisitor* visitor) {
    if (mask != 0) {
        const bool meets = (object->m_groupBits & mask) != 0;
        if (maskMode == 0 ? meets : !meets) {
            return false;
        }
    }
    return visitor == nullptr || visitor->Visit(object) != 0;
}

} // namespace qhgl
