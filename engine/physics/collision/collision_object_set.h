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

// Why a collision data file was refused: one reason per refusal, logged once and kept per thread until the
// next load on that thread (CCollisionObjectManager::LoadCollisionFile and ReadCollisionFile).
enum class E_COLLISION_FILE_ERROR : u8 {
    kNone,
    kShortHeader, // no image, or fewer bytes than the header
    kBadTag,
    kBadVersion,         // below kCollisionFileMinVersion
    kNoObjects,          // object count 0 or negative
    kSizeBelowHeader,    // total size field smaller than the header
    kShortFile,          // the stream ended before the total size
    kBodyOutside,        // body distance puts the body outside the file
    kBlockHeaderOutside, // mesh or hull block header past the end
    kBlockTooLarge,      // mesh or hull block larger than the rest of the file
    kBadMeshBlock,       // the triangle mesh loader refused the block (GetLastFigureDataError says why)
    kBadHullBlock,       // the convex hull loader refused the block (GetLastFigureDataError says why)
    kTypesOutside,       // the type bytes run past the end
    kRecordOutside,      // a primitive record runs past the end
    kOutOfMemory,
};
const char* GetCollisionFileErrorText(E_COLLISION_FILE_ERROR error);
E_COLLISION_FILE_ERROR GetLastCollisionFileError();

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
