// Collision object sets and the collision data file parser: header checks, primitive records, mesh and
// hull blocks; every read is bounded by the image.
#include "engine/physics/collision/collision_object_set.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/debug_log.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/internal/collision_math.h"
#include "engine/physics/figure/mesh_data.h"

namespace qhgl {

using namespace coll;

namespace {

const AllocationTag kSetTag(kCollisionObjectTag);

struct S_FILE_HEADER {
    u32 magic;
    u32 version;
    u8 unused;
    s8 bodyDistance;
    s8 objectCount;
    u8 content;
    s32 totalSize;
};
static_assert(sizeof(S_FILE_HEADER) == 16);

using Error = E_COLLISION_FILE_ERROR;

thread_local Error t_lastError = Error::kNone;

void Refuse(Error reason) {
    t_lastError = reason;
    DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "collision", "collision file refused: %s",
             GetCollisionFileErrorText(reason));
}

bool CheckHeader(const S_FILE_HEADER& h) {
    if (h.magic != kCollisionFileMagic) {
        Refuse(Error::kBadTag);
        return false;
    }
    if (h.version < kCollisionFileMinVersion) {
        Refuse(Error::kBadVersion);
        return false;
    }
    if (h.objectCount <= 0) {
        Refuse(Error::kNoObjects);
        return false;
    }
    if (h.totalSize < static_cast<s32>(kCollisionFileHeaderSize)) {
        Refuse(Error::kSizeBelowHeader);
        return false;
    }
    return true;
}

float ReadFloat(const u8* at) {
    float f;
    std::memcpy(&f, at, sizeof f);
    return f;
}

S_VECTOR4 ReadVector(const u8* at) {
    return V4(ReadFloat(at), ReadFloat(at + 4), ReadFloat(at + 8), ReadFloat(at + 12));
}

} // namespace

const char* GetCollisionFileErrorText(E_COLLISION_FILE_ERROR error) {
    switch (error) {
    case Error::kNone:
        return "no error";
    case Error::kShortHeader:
        return "shorter than the header";
    case Error::kBadTag:
        return "bad tag";
    case Error::kBadVersion:
        return "version below 50";
    case Error::kNoObjects:
        return "no objects";
    case Error::kSizeBelowHeader:
        return "total size below the header";
    case Error::kShortFile:
        return "file shorter than its size field";
    case Error::kBodyOutside:
        return "body outside the file";
    case Error::kBlockHeaderOutside:
        return "data block header outside the file";
    case Error::kBlockTooLarge:
        return "data block larger than the file";
    case Error::kBadMeshBlock:
        return "bad triangle mesh block";
    case Error::kBadHullBlock:
        return "bad convex hull block";
    case Error::kTypesOutside:
        return "type bytes outside the file";
    case Error::kRecordOutside:
        return "record outside the file";
    case Error::kOutOfMemory:
        return "out of memory";
    }
    return "";
}

E_COLLISION_FILE_ERROR GetLastCollisionFileError() {
    return t_lastError;
}

CCollisionObjectSet* CCollisionObjectSet::Create(IMemoryAllocator* allocator, u64 capacity) {
    void* memory = allocator->AllocateAligned(sizeof(CCollisionObjectSet), 16, &kSetTag);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* set = new (memory) CCollisionObjectSet();
    set->m_allocator = allocator;
    set->m_referenceCount = 1;
    if (capacity != 0) {
        set->m_objects = static_cast<CCollisionObject**>(
            allocator->AllocateAligned(capacity * sizeof(CCollisionObject*), 16, &kSetTag));
        if (set->m_objects == nullptr) {
            set->DeleteThis();
            return nullptr;
        }
        set->m_capacity = capacity;
    }
    return set;
}

CCollisionObjectSet::~CCollisionObjectSet() {
    for (u64 i = 0; i < m_count; ++i) {
        if (m_objects[i] != nullptr) {
            m_objects[i]->Release();
            m_objects[i] = nullptr;
        }
    }
    if (m_objects != nullptr) {
        m_allocator->Free(m_objects);
    }
    if (m_meshData != nullptr) {
        m_meshData->Release();
    }
    if (m_hullData != nullptr) {
        m_hullData->Release();
    }
}

void CCollisionObjectSet::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CCollisionObjectSet();
    allocator->Free(this);
}

void CCollisionObjectSet::AppendObject(CCollisionObject* object) {
    if (m_count < m_capacity) {
        m_objects[m_count++] = object;
    } else if (object != nullptr) {
        object->Release();
    }
}

CCollisionObjectSet* CCollisionObjectManager::LoadCollisionFile(const void* image, u64 size) {
    t_lastError = Error::kNone;
    if (image == nullptr || size < kCollisionFileHeaderSize) {
        Refuse(Error::kShortHeader);
        return nullptr;
    }
    const auto* bytes = static_cast<const u8*>(image);
    S_FILE_HEADER h;
    std::memcpy(&h, bytes, sizeof h);
    if (!CheckHeader(h)) {
        return nullptr;
    }
    // The image may be longer than the file; never read past either.
    const u64 end = static_cast<u64>(h.totalSize) < size ? static_cast<u64>(h.totalSize) : size;
    const s64 body = static_cast<s64>(kCollisionFileHeaderSize) + h.bodyDistance;
    if (body < static_cast<s64>(kCollisionFileHeaderSize) || static_cast<u64>(body) > end) {
        Refuse(Error::kBodyOutside);
        return nullptr;
    }
    u64 at = static_cast<u64>(body);
    const u64 count = static_cast<u64>(h.objectCount);
    const bool single = h.content == kCollisionFileContentMesh || h.content == kCollisionFileContentHull;
    CCollisionObjectSet* set = CCollisionObjectSet::Create(m_allocator, single ? 1 : count);
    if (set == nullptr) {
        Refuse(Error::kOutOfMemory);
        return nullptr;
    }
    auto fail = [&](Error reason) -> CCollisionObjectSet* {
        Refuse(reason);
        set->Release();
        return nullptr;
    };
    if (single) {
        if (end - at < 16) {
            return fail(Error::kBlockHeaderOutside);
        }
        u32 blockSize = 0;
        std::memcpy(&blockSize, bytes + at + 12, sizeof blockSize);
        if (blockSize > end - at) {
            return fail(Error::kBlockTooLarge);
        }
        if (h.content == kCollisionFileContentMesh) {
            CCollisionMeshData* data = LoadTriangleMeshData(bytes + at, blockSize);
            if (data == nullptr) {
                return fail(Error::kBadMeshBlock);
            }
            set->SetMeshData(data);
            set->AppendObject(CreateTriangleMeshFromData(data));
        } else {
            CCollisionHullData* data = LoadConvexHullData(bytes + at, blockSize);
            if (data == nullptr) {
                return fail(Error::kBadHullBlock);
            }
            set->SetHullData(data);
            set->AppendObject(CreateConvexHullFromData(data));
        }
        return set;
    }
    if (end - at < count) {
        return fail(Error::kTypesOutside);
    }
    const u8* types = bytes + at;
    at += count;
    for (u64 i = 0; i < count; ++i) {
        const u8 type = types[i];
        if (type > 3) {
            continue; // unknown records create nothing and take no bytes
        }
        static constexpr u64 kRecordSizes[4] = {80, 20, 40, 40};
        if (end - at < kRecordSizes[type]) {
            return fail(Error::kRecordOutside);
        }
        const u8* r = bytes + at;
        CCollisionObject* object = nullptr;
        if (type == 0) {
            S_BOX_DESC desc;
            desc.centre = ReadVector(r);
            for (int k = 0; k < 3; ++k) {
                desc.axis[k] = WithW(ReadVector(r + 16 + 16 * k), 0.0f);
            }
            desc.halfExtents = ReadVector(r + 64);
            object = CreateBox(&desc);
        } else if (type == 1) {
            S_SPHERE_DESC desc;
            desc.centre = ReadVector(r);
            desc.radius = V4(ReadFloat(r + 16), 0.0f, 0.0f, 0.0f);
            object = CreateSphere(&desc);
        } else {
            S_AXIS_SHAPE_DESC desc;
            desc.centre = ReadVector(r);
            desc.axis = ReadVector(r + 16);
            desc.size = V4(ReadFloat(r + 32), ReadFloat(r + 36), 0.0f, 0.0f);
            object = type == 2 ? CreateCylinder(&desc) : CreateCapsule(&desc);
        }
        set->AppendObject(object);
        at += kRecordSizes[type];
    }
    return set;
}

CCollisionObjectSet* CCollisionObjectManager::ReadCollisionFile(IInputStream* stream) {
    t_lastError = Error::kNone;
    S_FILE_HEADER h;
    if (stream == nullptr || ReadInputStream(stream, &h, 0, sizeof h) != sizeof h) {
        Refuse(Error::kShortHeader);
        return nullptr;
    }
    if (!CheckHeader(h)) {
        return nullptr;
    }
    // Read before anything the size of the file is allocated: a size field is only a promise.
    std::vector<u8> file;
    if (!ReadFigureImage(stream, &h, sizeof h, static_cast<u64>(h.totalSize), &file)) {
        Refuse(Error::kShortFile);
        return nullptr;
    }
    return LoadCollisionFile(file.data(), file.size());
}

} // namespace qhgl
