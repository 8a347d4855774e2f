// Collision collections ("XC1G"), model collections ("XM1G") and the physics data set that holds one of
// each with its "_P1G" data. Counts are checked against the bytes left before anything is allocated; a
// refused file names its reason.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/physics/rigid/physics_data_file.h"

namespace qhgl {

class IInputStream;
class CCollisionObject;
class CGraphicsDevice;
class CModelData;
class CSharedBufferModelDataCallBack;

inline constexpr std::uint32_t kG1COXFileTag = 0x47314358u;  // "XC1G"
inline constexpr std::uint32_t kG1MXFileTag = 0x47314D58u;   // "XM1G"
inline constexpr std::uint32_t kG1MXSharedTag = 0x474D5846u; // "FXMG"
inline constexpr std::uint32_t kG1MXModelsTag = 0x474D584Du; // "MXMG"
inline constexpr std::int32_t kG1COXMaxKind = 5;

enum class E_PHYSICS_COLLECTION_LOAD : std::uint8_t {
    OK,
    TRUNCATED,       // the file ends inside a header or an entry
    BAD_FILE_TAG,    // not "XC1G" / "XM1G"
    BAD_SECTION_TAG, // "FXMG" or "MXMG" missing
    BAD_COUNT,       // a count that the bytes left cannot hold
    NO_MANAGER,      // no collision-object manager to read the chunks
    BAD_KIND,        // an entry's collision kind outside 0 to 5
    BAD_CHUNK,       // the manager refused an entry's collision chunk, or it held no object
    BAD_MODEL,       // the model reader refused a model
    SHARED_BUFFERS,  // the shared buffers could not be mapped or finished
    OUT_OF_MEMORY,
};
const char* DescribePhysicsCollectionLoad(E_PHYSICS_COLLECTION_LOAD reason);

// The collision objects of one collection with the position and orientation of each entry.
class CG1COXData final : public CResource {
public:
    explicit CG1COXData(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    // Releases every referenced collision object and the array block.
    ~CG1COXData() override;
    void DeleteThis() override;

    std::uint32_t m_entryCount = 0;
    IMemoryAllocator* m_allocator;
    CCollisionObject** m_objects = nullptr; // one block: positions, orientations, references
    S_VECTOR4* m_positions = nullptr;
    S_QUATERNION* m_orientations = nullptr;
    bool m_flag = false;
};

// The models of one collection, one reference each.
class CG1MXData final : public CResource {
public:
    explicit CG1MXData(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CG1MXData() override;
    void DeleteThis() override;

    std::uint32_t m_modelCount = 0;
    IMemoryAllocator* m_allocator;
    CModelData** m_models = nullptr;
};

// One destructible object's physics data, collision collection and model collection.
class CPhysicsDataSet final : public CResource {
public:
    explicit CPhysicsDataSet(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    // Releases the model collection, then the physics data, then the collision collection.
    ~CPhysicsDataSet() override;
    void DeleteThis() override;

    IMemoryAllocator* m_allocator;
    CG1PData* m_physics = nullptr;
    CG1COXData* m_collision = nullptr;
    CG1MXData* m_models = nullptr;
};

// Each loader reads a file of `byteCount` bytes from the stream (null allocator: the engine heap) and
// answers an object with one reference, or null with the reason.
CG1COXData* LoadG1COXData(IInputStream* stream, std::uint64_t byteCount, IMemoryAllocator* allocator,
                          E_PHYSICS_COLLECTION_LOAD* reason = nullptr);
// Null device: the global one. Null callback: a shared-buffer callback made for this call.
CG1MXData* LoadG1MXData(IInputStream* stream, std::uint64_t byteCount, IMemoryAllocator* allocator,
                        CGraphicsDevice* device, CSharedBufferModelDataCallBack* callback,
                        E_PHYSICS_COLLECTION_LOAD* reason = nullptr);

// A stream with the size of the file it reads.
struct S_SIZED_STREAM {
    IInputStream* stream = nullptr;
    std::uint64_t byteCount = 0;
};
// Loads all three (each even when an earlier one failed); null unless all three loaded.
CPhysicsDataSet* LoadPhysicsDataSet(const S_SIZED_STREAM& collision, const S_SIZED_STREAM& physics,
                                    const S_SIZED_STREAM& models, IMemoryAllocator* allocator,
                                    CSharedBufferModelDataCallBack* callback);
CPhysicsDataSet* CreateEmptyPhysicsDataSet(IMemoryAllocator* allocator);

} // namespace qhgl
