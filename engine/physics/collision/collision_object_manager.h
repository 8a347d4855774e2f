// The process-wide factory of collision objects: the object pool, the creators of the eight kinds, the
// list of worlds, the pair-callback ids, the data loaders and the switches of the collision subsystem.
#pragma once

#include <cstddef>

#include "engine/core/allocator.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/resource.h"
#include "engine/core/system.h"
#include "engine/core/types.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_thread_team.h"

namespace qhgl {

class CCollisionWorld;
class CCollisionObjectSet;
class CKinematicMover;
struct S_COLLISION_WORLD_DESC;
struct S_HULL_BUILD_DESC;

inline constexpr u32 kCollisionObjectTag = 17;
inline constexpr u32 kCollisionDataTag = 28;
// Object header plus the largest shape data.
inline constexpr u32 kCollisionPoolItemSize = 224;

// Descriptors of the creators, in the shape data layouts.
struct S_BOX_DESC {
    S_VECTOR4 centre;
    S_VECTOR4 axis[3];
    S_VECTOR4 halfExtents;
};
struct S_SPHERE_DESC {
    S_VECTOR4 centre;
    S_VECTOR4 radius; // first lane
};
// Cylinder and capsule: centre, unit axis, (half-length, radius).
struct S_AXIS_SHAPE_DESC {
    S_VECTOR4 centre;
    S_VECTOR4 axis;
    S_VECTOR4 size; // x half-length, y radius
};
struct S_TRIANGLE_DESC {
    S_VECTOR4 p[3];
    S_VECTOR4 plane;
};

// Options of CreateCollisionObjectManager: an allocator, the system settings, or a manager to adopt.
struct S_COLLISION_MANAGER_OPTIONS {
    IMemoryAllocator* allocator = nullptr;
    const S_SYSTEM_PARAMETERS* systemParameters = nullptr;
    CCollisionObjectManager* manager = nullptr;
};

// Growable array record {count, capacity, items} used across the subsystem.
template <typename T> struct S_COLLISION_ARRAY {
    u64 count = 0;
    u64 capacity = 0;
    T* items = nullptr;
};

class CCollisionObjectManager final : public CResource {
public:
    // Final release: ends every listed world, frees the pool and the manager.
    void DeleteThis() override;

    // ---- creators; each answers an object with count 1, or null ----
    CCollisionObject* CreateBox(const S_BOX_DESC* desc);
    CCollisionObject* CreateSphere(const S_SPHERE_DESC* desc);
    CCollisionObject* CreateCylinder(const S_AXIS_SHAPE_DESC* desc);
    CCollisionObject* CreateCapsule(const S_AXIS_SHAPE_DESC* desc);
    CCollisionObject* CreateTriangle(const S_TRIANGLE_DESC* desc);
    // The descriptor's data gains one reference.
    CCollisionObject* CreateConvexHull(const S_CONVEX_HULL* desc);
    CCollisionObject* CreateConvexHullFromData(CCollisionHullData* data);
    CCollisionObject* CreateTriangleMesh(const S_TRIANGLE_MESH* desc);
    CCollisionObject* CreateTriangleMeshFromData(CCollisionMeshData* data);
    CCollisionObject* CreateHeightfield(const S_HEIGHTFIELD* desc);
    CCollisionObject* CreateHeightfieldFromData(CCollisionHeightfieldData* data);
    CCollisionObject* CreateCylinderHull(u32 segments, float radius, float halfHeight, bool buildLists);
    CCollisionObject* Clone(const CCollisionObject* source);

    // ---- worlds ----
    CCollisionWorld* CreateWorld(u64 minimumCapacity, const S_COLLISION_WORLD_DESC* desc);
    bool UnregisterWorld(CCollisionWorld* world);
    u64 GetWorldCount() const { return m_worlds.count; }
    u16 AllocateCallbackId();
    CKinematicMover* CreateKinematicMover(const S_AXIS_SHAPE_DESC* capsule);

    IMemoryAllocator* GetAllocator() const { return m_allocator; }
    IMemoryAllocator* GetSecondAllocator() const { return m_secondAllocator; }
    bool IsParallel() const { return m_parallel != 0; }
    void SetParallel(bool parallel) { m_parallel = parallel ? 1 : 0; }
    void SetPoolLocking(bool flag) { m_poolLocking = flag ? 1 : 0; }
    void SetBuildMeshPlanes(bool flag) { m_meshPlanes = flag ? 1 : 0; }
    bool GetBuildMeshPlanes() const { return m_meshPlanes != 0; }
    // Worker threads of the parallel loops (broad phase, pair-test queue); joined when the manager goes.
    CCollisionThreadTeam& GetThreadTeam() { return m_threadTeam; }

    // ---- pool ----
    void* AllocateItem();
    void FreeItem(CCollisionObject* object);
    u64 GetPoolBlockCount() const;

    // ---- array helpers (tag 17, alignment 16) ----
    // Grows *items to hold `count` elements of `elementSize`; false (array unchanged) on failure.
    bool GrowArray(void** items, u64 count, u64 elementSize);
    void* ReallocateBlock(void* block, u64 size);
    void FreeBlock(void* block);

    // ---- data loaders ----
    CCollisionMeshData* LoadTriangleMeshData(const void* image, u64 size);
    CCollisionMeshData* ReadTriangleMeshData(IInputStream* stream);
    // Recomputes the plane of every triangle (corners in index order) into the data's plane array; false
    // when the data was loaded without one.
    static bool BuildTrianglePlanes(CCollisionMeshData* data);
    CCollisionHullData* LoadConvexHullData(const void* image, u64 size);
    CCollisionHullData* ReadConvexHullData(IInputStream* stream);
    CCollisionHeightfieldData* LoadHeightfieldData(const void* image, u64 size);
    CCollisionHeightfieldData* ReadHeightfieldData(IInputStream* stream);
    CCollisionHeightfieldData* BuildHeightfieldData(const S_HEIGHTFIELD_DESCRIPTION* desc);
    CCollisionHullData* BuildCylinderHullData(u32 segments, float radius, float halfHeight, bool buildLists);

    // ---- collision data files ----
    CCollisionObjectSet* LoadCollisionFile(const void* image, u64 size);
    CCollisionObjectSet* ReadCollisionFile(IInputStream* stream);

private:
    friend CCollisionObjectManager* CreateCollisionObjectManager(IMemoryAllocator*, u64,
                                                                 const S_COLLISION_MANAGER_OPTIONS*, u64,
                                                                 bool, IMemoryAllocator*);
    struct S_POOL_BLOCK;

    CCollisionObjectManager() = default;
    ~CCollisionObjectManager() override;

    CCollisionObject* NewObject(CollisionShapeKind kind, const void* shape, u32 bytes);
    bool AddPoolBlock();
    void LockPool();
    void UnlockPool();

    S_COLLISION_ARRAY<CCollisionWorld*> m_worlds;
    u64 m_itemsPerBlock = 0;
    u32 m_itemSize = kCollisionPoolItemSize;
    S_POOL_BLOCK* m_blocks = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    IMemoryAllocator* m_secondAllocator = nullptr;
    u32 m_lock = 0; // engine spin lock word (bit 0); the core lock takes plain words, atomic inside
    u64 m_nextCallbackId = 3;
    u8 m_parallel = 0;
    u8 m_poolLocking = 0;
    u8 m_meshPlanes = 0;
    CSystem* m_system = nullptr;
    CCollisionThreadTeam m_threadTeam;
};

// Creates the global manager (null when one exists or on failure).
CCollisionObjectManager* CreateCollisionObjectManager(IMemoryAllocator* allocator, u64 worldCapacity,
                                                      const S_COLLISION_MANAGER_OPTIONS* options,
                                                      u64 itemsPerBlock, bool parallel,
                                                      IMemoryAllocator* secondAllocator);
CCollisionObjectManager* GetCollisionObjectManager();
bool HasCollisionObjectManager();
// Bytes in use for tags 17 and 28 through the manager's allocator; 0 without a manager.
u64 GetMemoryUsage();

} // namespace qhgl
