// A counted set of the collision objects made from one collision data file, with the mesh or hull data
// they share. The file layout is documented in docs/formats/collision_file.md.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"
#include "engine/physics/collision/collision_object.h"

namespace qhgl {

inline constexpr u32 kCollisionFileMagic = 0x4731434Fu; // "OC1G"
inline constexpr u32 kCollisionFileMinVersion = 50;
inline constexpr u32 kCollisionFileHeaderSize = 16;
inline constexpr u8 kCollisionFileContentMesh = 1;
inline constexpr u8 kCollisionFileContentHull = 2;

class CCollisionObjectSet final : public CResource {
public:
    static CCollisionObjectSet* Create(IMemoryAllocator* allocator, u64 capacity);
    void DeleteThis() override;

    u64 GetObjectCount() const { return m_count; }
    CCollisionObject* GetObject(u64 index) const { return index < m_count ? m_objects[index] : nullptr; }
    CCollisionMeshData* GetMeshData() const { return m_meshData; }
    CCollisionHullData* GetHullData() const { return m_hullData; }

    // The set takes over the caller's reference.
    void AppendObject(CCollisionObject* object);
    void SetMeshData(CCollisionMeshData* data) { m_meshData = data; }
    void SetHullData(CCollisionHullData* data) { m_hullData = data; }

private:
    CCollisionObjectSet() = default;
    ~CCollisionObjectSet() override;

    IMemoryAllocator* m_allocator = nullptr;
    u64 m_unused = 0;
    CCollisionObject** m_objects = nullptr;
    u64 m_count = 0;
    u64 m_capacity = 0;
    CCollisionMeshData* m_meshData = nullptr;
    CCollisionHullData* m_hullData = nullptr;
};

} // namespace qhgl
