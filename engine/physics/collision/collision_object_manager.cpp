// Collision-object manager: creation and destruction, the fixed-item object pool, the creators of the
// shape kinds, the world list, pair-callback ids and the data loaders.
#include "engine/physics/collision/collision_object_manager.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/global_lock.h"
#include "engine/core/spin_lock.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/collision/heightfield_builder.h"
#include "engine/physics/collision/hull_builder.h"
#include "engine/physics/collision/internal/collision_math.h"
#include "engine/physics/collision/kinematic_mover.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/hull_mesh_figure.h"

namespace qhgl {

using namespace coll;

namespace {

// The one global manager; published and cleared inside the engine's system lock.
std::atomic<CCollisionObjectManager*> g_manager{nullptr};

const AllocationTag kObjectTag(kCollisionObjectTag);

} // namespace

// Block header followed by the items on the first 16-byte boundary.
struct CCollisionObjectManager::S_POOL_BLOCK {
    S_POOL_BLOCK* previous;
    S_POOL_BLOCK* next;
    u64 unused;
    u8* firstItem;
    u32 capacity;
    u32 freeHead;
    u32 freeCount;
    u32 itemSize;
};

CCollisionObjectManager* GetCollisionObjectManager() {
    return g_manager.load(std::memory_order_acquire);
}

bool HasCollisionObjectManager() {
    return GetCollisionObjectManager() != nullptr;
}

u64 GetMemoryUsage() {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager == nullptr || manager->GetAllocator() == nullptr) {
        return 0;
    }
    return manager->GetAllocator()->GetUsedSize(kCollisionObjectTag) +
           manager->GetAllocator()->GetUsedSize(kCollisionDataTag);
}

CCollisionObjectManager* CreateCollisionObjectManager(IMemoryAllocator* allocator, u64 worldCapacity,
                                                      const S_COLLISION_MANAGER_OPTIONS* options,
                                                      u64 itemsPerBlock, bool parallel,
                                                      IMemoryAllocator* secondAllocator) {
    IMemoryAllocator* systemAllocator =
        options != nullptr && options->allocator != nullptr ? options->allocator : allocator;
    CSystem* system =
        AcquireSystem(systemAllocator, options != nullptr ? options->systemParameters : nullptr);
    if (system == nullptr) {
        return nullptr;
    }
    plat::CCriticalSectionGuard guard(EngineSystemLock());
    if (options != nullptr && options->manager != nullptr) {
        g_manager.store(options->manager, std::memory_order_release);
        options->manager->AddReference();
        system->Release();
        return options->manager;
    }
    if (g_manager.load(std::memory_order_acquire) != nullptr) {
        system->Release();
        return nullptr;
    }
    IMemoryAllocator* main = allocator != nullptr ? allocator : system->GetDefaultAllocator();
    if (main == nullptr || !main->IsAvailable() ||
        (secondAllocator != nullptr && !secondAllocator->IsAvailable())) {
        system->Release();
        return nullptr;
    }
    void* memory = main->AllocateAligned(sizeof(CCollisionObjectManager), 16, &kObjectTag);
    if (memory == nullptr) {
        system->Release();
        return nullptr;
    }
    auto* manager = new (memory) CCollisionObjectManager();
    manager->m_referenceCount = 1;
    manager->m_allocator = main;
    manager->m_secondAllocator = secondAllocator != nullptr ? secondAllocator : main;
    manager->m_system = system;
    manager->m_itemsPerBlock = itemsPerBlock != 0 ? itemsPerBlock : 512;
    g_manager.store(manager, std::memory_order_release);
    bool ok = manager->AddPoolBlock();
    if (ok && worldCapacity > manager->m_worlds.capacity) {
        ok = manager->GrowArray(reinterpret_cast<void**>(&manager->m_worlds.items), worldCapacity,
                                sizeof(CCollisionWorld*));
        if (ok) {
            manager->m_worlds.capacity = worldCapacity;
        }
    }
    if (!ok) {
        manager->~CCollisionObjectManager();
        main->Free(memory);
        g_manager.store(nullptr, std::memory_order_release);
        system->Release();
        return nullptr;
    }
    manager->m_parallel = parallel ? 1 : 0;
    return manager;
}

CCollisionObjectManager::~CCollisionObjectManager() {
    m_threadTeam.Stop();
    S_POOL_BLOCK* block = m_blocks;
    while (block != nullptr) {
        S_POOL_BLOCK* next = block->next;
        m_allocator->Free(block);
        block = next;
    }
    m_blocks = nullptr;
    if (m_worlds.items != nullptr) {
        m_allocator->Free(m_worlds.items);
        m_worlds.items = nullptr;
    }
}

void CCollisionObjectManager::DeleteThis() {
    CSystem* system = m_system;
    {
        plat::CCriticalSectionGuard guard(EngineSystemLock());
        if (g_manager.load(std::memory_order_acquire) != nullptr && m_worlds.count != 0) {
            // Worlds take themselves off the list while they end, so walk a copy.
            const u64 count = m_worlds.count;
            auto** copy = static_cast<CCollisionWorld**>(
                m_allocator->AllocateAligned(count * sizeof(CCollisionWorld*), 16, &kObjectTag));
            if (copy != nullptr) {
                std::memcpy(copy, m_worlds.items, count * sizeof(CCollisionWorld*));
                for (u64 i = 0; i < count; ++i) {
                    copy[i]->DeleteThis();
                }
                m_allocator->Free(copy);
            } else {
                while (m_worlds.count != 0) {
                    m_worlds.items[m_worlds.count - 1]->DeleteThis();
                }
            }
        }
        IMemoryAllocator* allocator = m_allocator;
        if (g_manager.load(std::memory_order_acquire) == this) {
            g_manager.store(nullptr, std::memory_order_release);
        }
        this->~CCollisionObjectManager();
        allocator->Free(this);
    }
    if (system != nullptr) {
        system->Release();
    }
}

void CCollisionObjectManager::LockPool() {
    if (m_poolLocking != 0) {
        SpinLockAcquireBits(&m_lock, 1);
    }
}

void CCollisionObjectManager::UnlockPool() {
    if (m_poolLocking != 0) {
        SpinLockReleaseBits(&m_lock, 1);
    }
}

bool CCollisionObjectManager::AddPoolBlock() {
    const u64 headerSize = sizeof(S_POOL_BLOCK);
    const u64 size = m_itemsPerBlock * m_itemSize + 16 + headerSize;
    void* memory = m_allocator->AllocateAligned(size, 16, &kObjectTag);
    if (memory == nullptr) {
        return false;
    }
    auto* block = static_cast<S_POOL_BLOCK*>(memory);
    const auto base = reinterpret_cast<std::uintptr_t>(memory) + headerSize;
    block->firstItem = reinterpret_cast<u8*>((base + 15) & ~static_cast<std::uintptr_t>(15));
    block->capacity = static_cast<u32>(m_itemsPerBlock);
    block->freeHead = 0;
    block->freeCount = block->capacity;
    block->itemSize = m_itemSize;
    block->unused = 0;
    for (u32 i = 0; i < block->capacity; ++i) {
        const u32 next = i + 1;
        std::memcpy(block->firstItem + static_cast<u64>(i) * m_itemSize, &next, sizeof next);
    }
    block->previous = nullptr;
    block->next = m_blocks;
    if (m_blocks != nullptr) {
        m_blocks->previous = block;
    }
    m_blocks = block;
    return true;
}

void* CCollisionObjectManager::AllocateItem() {
    LockPool();
    S_POOL_BLOCK* block = m_blocks;
    while (block != nullptr && block->freeCount == 0) {
        block = block->next;
    }
    if (block != nullptr && block != m_blocks) {
        // Move the block with room to the head so that the next allocation finds it at once.
        block->previous->next = block->next;
        if (block->next != nullptr) {
            block->next->previous = block->previous;
        }
        block->previous = nullptr;
        block->next = m_blocks;
        m_blocks->previous = block;
        m_blocks = block;
    }
    if (block == nullptr) {
        if (!AddPoolBlock()) {
            UnlockPool();
            return nullptr;
        }
        block = m_blocks;
    }
    u8* item = block->firstItem + static_cast<u64>(block->freeHead) * block->itemSize;
    u32 next = 0;
    std::memcpy(&next, item, sizeof next);
    block->freeHead = next;
    --block->freeCount;
    UnlockPool();
    return item;
}

void CCollisionObjectManager::FreeItem(CCollisionObject* object) {
    if (object == nullptr) {
        return;
    }
    object->~CCollisionObject();
    auto* item = reinterpret_cast<u8*>(object);
    LockPool();
    for (S_POOL_BLOCK* block = m_blocks; block != nullptr; block = block->next) {
        const u8* first = block->firstItem;
        const u8* end = first + static_cast<u64>(block->capacity) * block->itemSize;
        if (item >= first && item < end && (item - first) % block->itemSize == 0) {
            const u32 index = static_cast<u32>((item - first) / block->itemSize);
            std::memcpy(item, &block->freeHead, sizeof(u32));
            block->freeHead = index;
            ++block->freeCount;
            break;
        }
    }
    UnlockPool();
}

u64 CCollisionObjectManager::GetPoolBlockCount() const {
    u64 n = 0;
    for (S_POOL_BLOCK* block = m_blocks; block != nullptr; block = block->next) {
        ++n;
    }
    return n;
}

bool CCollisionObjectManager::GrowArray(void** items, u64 count, u64 elementSize) {
    void* grown = m_allocator->ReallocateAligned(*items, count * elementSize, 16, &kObjectTag);
    if (grown == nullptr) {
        return false;
    }
    *items = grown;
    return true;
}

void* CCollisionObjectManager::ReallocateBlock(void* block, u64 size) {
    return m_allocator->ReallocateAligned(block, size, 16, &kObjectTag);
}

void CCollisionObjectManager::FreeBlock(void* block) {
    if (block != nullptr) {
        m_allocator->Free(block);
    }
}

static_assert(sizeof(CCollisionObject) <= kCollisionPoolItemSize, "an object must fit one pool item");

CCollisionObject* CCollisionObjectManager::NewObject(CollisionShapeKind kind, const void* shape, u32 bytes) {
    void* item = AllocateItem();
    if (item == nullptr) {
        return nullptr;
    }
    auto* object = new (item) CCollisionObject(kind);
    std::memset(&object->Shape(), 0, sizeof(U_COLLISION_SHAPE));
    std::memcpy(&object->Shape(), shape, bytes);
    return object;
}

CCollisionObject* CCollisionObjectManager::CreateBox(const S_BOX_DESC* desc) {
    CCollisionObject* object = NewObject(kShapeBox, desc, sizeof(S_BOX_DESC));
    if (object != nullptr) {
        S_ORIENTED_BOX& box = object->Shape().box;
        for (S_VECTOR4& a : box.axis) {
            a.w = 0.0f;
        }
        S_QUATERNION q;
        CalcOrientedBoxOrientation(&box, &q);
        object->SetOrientation(&q);
    }
    return object;
}

CCollisionObject* CCollisionObjectManager::CreateSphere(const S_SPHERE_DESC* desc) {
    S_SPHERE sphere{};
    sphere.centre = desc->centre;
    sphere.radius = desc->radius.x;
    CCollisionObject* object = NewObject(kShapeSphere, &sphere, sizeof sphere);
    if (object != nullptr) {
        const S_QUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
        object->SetOrientation(&q);
    }
    return object;
}

CCollisionObject* CCollisionObjectManager::CreateCylinder(const S_AXIS_SHAPE_DESC* desc) {
    S_CYLINDER cylinder{};
    cylinder.centre = desc->centre;
    cylinder.axis = desc->axis;
    cylinder.halfLength = desc->size.x;
    cylinder.radius = desc->size.y;
    CCollisionObject* object = NewObject(kShapeCylinder, &cylinder, sizeof cylinder);
    if (object != nullptr) {
        S_QUATERNION q;
        CalcAxisFigureOrientation(&object->Shape().cylinder, &q);
        object->SetOrientation(&q);
    }
    return object;
}

CCollisionObject* CCollisionObjectManager::CreateCapsule(const S_AXIS_SHAPE_DESC* desc) {
    S_CAPSULE capsule{};
    capsule.centre = desc->centre;
    capsule.axis = desc->axis;
    capsule.halfLength = desc->size.x;
    capsule.radius = desc->size.y;
    CCollisionObject* object = NewObject(kShapeCapsule, &capsule, sizeof capsule);
    if (object != nullptr) {
        S_QUATERNION q;
        CalcCapsuleOrientation(&object->Shape().capsule, &q);
        object->SetOrientation(&q);
    }
    return object;
}

CCollisionObject* CCollisionObjectManager::CreateTriangle(const S_TRIANGLE_DESC* desc) {
    CCollisionObject* object = NewObject(kShapeTriangle, desc, sizeof(S_TRIANGLE_DESC));
    if (object != nullptr) {
        S_QUATERNION q;
        CalcTriangleOrientation(&object->Shape().triangle, &q);
        object->SetOrientation(&q);
    }
    return object;
}

CCollisionObject* CCollisionObjectManager::CreateConvexHull(const S_CONVEX_HULL* desc) {
    if (desc->data != nullptr) {
        desc->data->AddReference();
    }
    CCollisionObject* object = NewObject(kShapeConvexHull, desc, sizeof(S_CONVEX_HULL));
    if (object == nullptr) {
        if (desc->data != nullptr) {
            desc->data->Release();
        }
        return nullptr;
    }
    S_QUATERNION q;
    GetHullFigureRotation(&object->Shape().hull, &q);
    object->SetOrientation(&q);
    return object;
}

CCollisionObject* CCollisionObjectManager::CreateConvexHullFromData(CCollisionHullData* data) {
    if (data == nullptr) {
        return nullptr;
    }
    S_CONVEX_HULL hull{};
    hull.placement.r[0] = V4(1, 0, 0, 0);
    hull.placement.r[1] = V4(0, 1, 0, 0);
    hull.placement.r[2] = V4(0, 0, 1, 0);
    hull.placement.r[3] = V4(0, 0, 0, 1);
    ComputeHullBounds(data, &hull.localBounds);
    hull.scale = 1.0f;
    hull.data = data;
    return CreateConvexHull(&hull);
}

CCollisionObject* CCollisionObjectManager::CreateTriangleMesh(const S_TRIANGLE_MESH* desc) {
    if (desc->data != nullptr) {
        desc->data->AddReference();
    }
    CCollisionObject* object = NewObject(kShapeTriangleMesh, desc, sizeof(S_TRIANGLE_MESH));
    if (object == nullptr) {
        if (desc->data != nullptr) {
            desc->data->Release();
        }
        return nullptr;
    }
    S_QUATERNION q;
    GetMeshFigureRotation(&object->Shape().mesh, &q);
    object->SetOrientation(&q);
    return object;
}

CCollisionObject* CCollisionObjectManager::CreateTriangleMeshFromData(CCollisionMeshData* data) {
    if (data == nullptr) {
        return nullptr;
    }
    S_TRIANGLE_MESH mesh{};
    mesh.placement.r[0] = V4(1, 0, 0, 0);
    mesh.placement.r[1] = V4(0, 1, 0, 0);
    mesh.placement.r[2] = V4(0, 0, 1, 0);
    mesh.placement.r[3] = V4(0, 0, 0, 1);
    mesh.bounds.max = data->Root()->max;
    mesh.bounds.min = data->Root()->min;
    mesh.scale = 1.0f;
    mesh.flip = 0;
    mesh.data = data;
    return CreateTriangleMesh(&mesh);
}

CCollisionObject* CCollisionObjectManager::CreateHeightfield(const S_HEIGHTFIELD* desc) {
    if (desc->data != nullptr) {
        desc->data->AddReference();
    }
    CCollisionObject* object = NewObject(kShapeHeightfield, desc, sizeof(S_HEIGHTFIELD));
    if (object == nullptr) {
        if (desc->data != nullptr) {
            desc->data->Release();
        }
        return nullptr;
    }
    const S_QUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
    object->SetOrientation(&q);
    return object;
}

CCollisionObject* CCollisionObjectManager::CreateHeightfieldFromData(CCollisionHeightfieldData* data) {
    if (data == nullptr) {
        return nullptr;
    }
    S_HEIGHTFIELD hf{};
    hf.data = data;
    RefreshHeightfieldFigure(&hf);
    return CreateHeightfield(&hf);
}

CCollisionObject* CCollisionObjectManager::CreateCylinderHull(u32 segments, float radius, float halfHeight,
                                                              bool buildLists) {
    CCollisionHullData* data = BuildCylinderHullData(segments, radius, halfHeight, buildLists);
    if (data == nullptr) {
        return nullptr;
    }
    CCollisionObject* object = CreateConvexHullFromData(data);
    data->Release();
    return object;
}

CCollisionObject* CCollisionObjectManager::Clone(const CCollisionObject* source) {
    if (source == nullptr) {
        return nullptr;
    }
    CCollisionObject* object =
        NewObject(source->GetShapeKind(), &source->Shape(), source->GetShapeDataSize());
    if (object == nullptr) {
        return nullptr;
    }
    object->m_orientation = source->m_orientation;
    object->m_groupBits = source->m_groupBits;
    object->m_ignoreMask = source->m_ignoreMask;
    switch (object->GetShapeKind()) {
    case kShapeConvexHull:
        if (object->Shape().hull.data != nullptr) {
            object->Shape().hull.data->AddReference();
        }
        break;
    case kShapeTriangleMesh:
        if (object->Shape().mesh.data != nullptr) {
            object->Shape().mesh.data->AddReference();
        }
        break;
    case kShapeHeightfield:
        if (object->Shape().heightfield.data != nullptr) {
            object->Shape().heightfield.data->AddReference();
        }
        break;
    default:
        break;
    }
    return object;
}

CCollisionWorld* CCollisionObjectManager::CreateWorld(u64 minimumCapacity,
                                                      const S_COLLISION_WORLD_DESC* desc) {
    CCollisionWorld* world = CCollisionWorld::Create(minimumCapacity, desc);
    if (world == nullptr) {
        return nullptr;
    }
    SpinLockAcquireBits(&m_lock, 1);
    bool ok = true;
    if (m_worlds.count == m_worlds.capacity) {
        const u64 capacity = m_worlds.count == 0 ? 1 : m_worlds.count * 2;
        ok = GrowArray(reinterpret_cast<void**>(&m_worlds.items), capacity, sizeof(CCollisionWorld*));
        if (ok) {
            m_worlds.capacity = capacity;
        }
    }
    if (ok) {
        m_worlds.items[m_worlds.count++] = world;
        world->AddReference();
    }
    SpinLockReleaseBits(&m_lock, 1);
    if (!ok) {
        world->Release();
        return nullptr;
    }
    return world;
}

bool CCollisionObjectManager::UnregisterWorld(CCollisionWorld* world) {
    SpinLockAcquireBits(&m_lock, 1);
    for (u64 i = 0; i < m_worlds.count; ++i) {
        if (m_worlds.items[i] == world) {
            std::memmove(&m_worlds.items[i], &m_worlds.items[i + 1],
                         (m_worlds.count - i - 1) * sizeof(CCollisionWorld*));
            --m_worlds.count;
            break;
        }
    }
    SpinLockReleaseBits(&m_lock, 1);
    return true;
}

u16 CCollisionObjectManager::AllocateCallbackId() {
    SpinLockAcquireBits(&m_lock, 1);
    u16 id = 0xFFFF;
    if (m_nextCallbackId < 15) {
        id = static_cast<u16>(++m_nextCallbackId);
    }
    SpinLockReleaseBits(&m_lock, 1);
    return id;
}

CKinematicMover* CCollisionObjectManager::CreateKinematicMover(const S_AXIS_SHAPE_DESC* capsule) {
    CKinematicMover* mover = NewKinematicMover(capsule);
    if (mover != nullptr) {
        mover->AddReference();
    }
    return mover;
}

// ---- data loaders ----

CCollisionMeshData* CCollisionObjectManager::LoadTriangleMeshData(const void* image, u64 size) {
    return CreateTriangleMeshData(image, size, m_allocator, m_meshPlanes != 0);
}

CCollisionMeshData* CCollisionObjectManager::ReadTriangleMeshData(IInputStream* stream) {
    return qhgl::LoadTriangleMeshData(stream, m_allocator);
}

bool CCollisionObjectManager::BuildTrianglePlanes(CCollisionMeshData* data) {
    if (data == nullptr || data->Header().planeOffset == 0) {
        return false;
    }
    for (u32 t = 0; t < data->Header().triangleCount; ++t) {
        S_TRIANGLE triangle;
        ExtractMeshTriangle(data, data->Triangle(t), &triangle, false);
        UpdateTrianglePlane(&triangle);
        // The plane array belongs to the data; the figure accessors only hand it out read-only.
        *const_cast<S_PLANE*>(data->Plane(t)) = triangle.plane;
    }
    return true;
}

CCollisionHullData* CCollisionObjectManager::LoadConvexHullData(const void* image, u64 size) {
    return CreateConvexHullData(image, size, m_allocator);
}

CCollisionHullData* CCollisionObjectManager::ReadConvexHullData(IInputStream* stream) {
    return qhgl::LoadConvexHullData(stream, m_allocator);
}

CCollisionHeightfieldData* CCollisionObjectManager::LoadHeightfieldData(const void* image, u64 size) {
    return CreateHeightfieldData(image, size, m_allocator);
}

CCollisionHeightfieldData* CCollisionObjectManager::ReadHeightfieldData(IInputStream* stream) {
    return qhgl::LoadHeightfieldData(stream, m_allocator);
}

CCollisionHeightfieldData*
CCollisionObjectManager::BuildHeightfieldData(const S_HEIGHTFIELD_DESCRIPTION* desc) {
    return qhgl::BuildHeightfieldData(desc, m_allocator);
}

CCollisionHullData* CCollisionObjectManager::BuildCylinderHullData(u32 segments, float radius,
                                                                   float halfHeight, bool buildLists) {
    return qhgl::BuildCylinderHullData(segments, radius, halfHeight, m_allocator, buildLists);
}

} // namespace qhgl
