// One collision shape placed in space: the shared object header, the shape data of the eight kinds and
// the per-kind operation table through which every shape operation is dispatched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"
#include "engine/physics/figure/figure_records.h"
#include "engine/physics/figure/heightfield_data.h"
#include "engine/physics/figure/mesh_data.h"

namespace qhgl {

class CCollisionWorld;
class CCollisionObjectManager;

// The shape-kind byte: 0 oriented box, 1 sphere, 2 cylinder, 3 capsule, 4 triangle, 5 convex hull,
// 6 triangle mesh, 7 heightfield.
using CollisionShapeKind = u8;
inline constexpr CollisionShapeKind kShapeBox = 0;
inline constexpr CollisionShapeKind kShapeSphere = 1;
inline constexpr CollisionShapeKind kShapeCylinder = 2;
inline constexpr CollisionShapeKind kShapeCapsule = 3;
inline constexpr CollisionShapeKind kShapeTriangle = 4;
inline constexpr CollisionShapeKind kShapeConvexHull = 5;
inline constexpr CollisionShapeKind kShapeTriangleMesh = 6;
inline constexpr CollisionShapeKind kShapeHeightfield = 7;
inline constexpr u32 kShapeKindCount = 8;

// The counted shape data that hull, mesh and heightfield objects share.
using CCollisionHullData = CConvexHullData;
using CCollisionMeshData = CTriangleMeshData;
using CCollisionHeightfieldData = CHeightfieldData;
// Mesh and hull data are both counted resources that free themselves through their own allocator.
using CCollisionDataBase = CResource;

// Geometric tolerance: distances below it count as touching.
inline constexpr float kCollisionTolerance = 0.0011920929f;
// Vector lengths below it count as zero.
inline constexpr float kCollisionZeroLength = 1.1920929e-05f;
inline constexpr float kCollisionFltMax = 3.4028235e38f;

// Shape data of every kind, in the layouts of the figure records.
union U_COLLISION_SHAPE {
    S_ORIENTED_BOX box;
    S_SPHERE sphere;
    S_CYLINDER cylinder;
    S_CAPSULE capsule;
    S_TRIANGLE triangle;
    S_CONVEX_HULL hull;
    S_TRIANGLE_MESH mesh;
    S_HEIGHTFIELD heightfield;
};

// A ray as the shape operations take it: origin (w 1 or 0) and direction (w 0).
struct S_COLLISION_RAY {
    S_VECTOR4 origin;
    S_VECTOR4 direction;
};

// Shape object header (fields refCount, groupBits, ignoreMask, groupListBits, groupListFlagBits,
// groupListAuxBits, groupListExclusive, orientation, lock, ownerBody, userData, callbackBits, shapeKind,
// changed, world, worldIndex) followed by the shape data. Objects live in pool items of the manager.
class CCollisionObject final : public CResource {
public:
    // Only the manager constructs objects, inside one of its pool items.
    explicit CCollisionObject(CollisionShapeKind kind);
    ~CCollisionObject() override;

    // Runs the destructor and gives the item back to the manager's pool.
    void DeleteThis() override;

    S_QUATERNION* GetOrientation() { return &m_orientation; }
    S_VECTOR4* GetCenter(S_VECTOR4* out) const;
    bool SetPosition(const S_VECTOR4* position);
    S_VECTOR4* GetLocalHalfExtents(S_VECTOR4* out) const;
    bool SetSize(const S_VECTOR4* size);
    S_AABB* CalcLocalAabb(S_AABB* out) const;
    S_ORIENTED_BOX* CalcOrientedBox(S_ORIENTED_BOX* out) const;
    bool Scale(float factor);
    bool SetOrientation(const S_QUATERNION* q);
    bool ContainsPoint(const S_VECTOR4* point) const;
    S_AABB* CalcAabb(S_AABB* out) const;
    bool Raycast(S_VECTOR4* hitPoint, S_VECTOR4* hitNormal, const S_COLLISION_RAY* ray,
                 const u8* option = nullptr) const;
    S_MATRIX* GetWorldMatrix(S_MATRIX* out) const;
    u32 GetShapeDataSize() const;
    static u32 GetShapeDataSize(CollisionShapeKind kind);
    // Non-zero flag on a 0 -> 1 edge tells the world once; stores the flag in every case.
    void SetChanged(u8 flag);

    // Spin lock serialising writers of the object.
    void Lock();
    void Unlock();

    CollisionShapeKind GetShapeKind() const { return m_shapeKind; }
    U_COLLISION_SHAPE& Shape() { return m_shape; }
    const U_COLLISION_SHAPE& Shape() const { return m_shape; }

    u64 m_groupBits = 0;
    u64 m_ignoreMask = 0;
    u32 m_groupListBits = 0;
    u32 m_groupListFlagBits = 0;
    u32 m_groupListAuxBits = 0;
    u32 m_groupListExclusive = 0;
    S_QUATERNION m_orientation{0.0f, 0.0f, 0.0f, 1.0f};
    u32 m_lock = 0; // engine spin lock word (bit 0); the core lock takes plain words, atomic inside
    void* m_ownerBody = nullptr;
    u64 m_userData = 0;
    u16 m_callbackBits = 1;
    CollisionShapeKind m_shapeKind;
    u8 m_changed = 1;
    CCollisionWorld* m_world = nullptr;
    s64 m_worldIndex = -1;

private:
    // Locked setter frame: lock, row, world notification on the 0 -> 1 edge, changed = 1, unlock.
    void NoteChangedLocked();

    alignas(16) U_COLLISION_SHAPE m_shape;
};

// Group number of a set of group bits: index of the lowest set bit, -1 when none.
int CollisionGroupNumber(u64 groupBits);

// Operation rows of the shape table, one entry per kind.
struct S_COLLISION_SHAPE_OPS {
    S_VECTOR4* (*getCenter)(const U_COLLISION_SHAPE*, S_VECTOR4*);
    void (*setPosition)(U_COLLISION_SHAPE*, const S_VECTOR4*);
    void (*getLocalHalfExtents)(const U_COLLISION_SHAPE*, S_VECTOR4*);
    void (*setSize)(U_COLLISION_SHAPE*, const S_VECTOR4*);
    void (*calcLocalAabb)(const U_COLLISION_SHAPE*, S_AABB*);
    void (*calcOrientedBox)(const U_COLLISION_SHAPE*, S_ORIENTED_BOX*);
    void (*scale)(U_COLLISION_SHAPE*, const S_VECTOR4*);
    void (*setOrientation)(U_COLLISION_SHAPE*, const S_QUATERNION*);
    bool (*containsPoint)(const U_COLLISION_SHAPE*, const S_VECTOR4*);
    void (*calcAabb)(const U_COLLISION_SHAPE*, S_AABB*);
    bool (*raycast)(const U_COLLISION_SHAPE*, S_VECTOR4*, S_VECTOR4*, const S_RAY*, const u8*);
};
// Eleven rows of eight kinds (CollisionShapeOpTable).
extern const S_COLLISION_SHAPE_OPS CollisionShapeOpTable[kShapeKindCount];

// Triangle centroid move: every corner moves by (point - centroid), then the plane is recomputed.
void MoveTriangleCentroid(S_TRIANGLE* triangle, const S_VECTOR4* point);

} // namespace qhgl
