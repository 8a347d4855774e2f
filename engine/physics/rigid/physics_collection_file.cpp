// Readers of collision collections, model collections and physics data sets.
#include "engine/physics/rigid/physics_collection_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/engine_heap.h"
#include "engine/core/io/input_stream.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_object_set.h"
#include "engine/physics/rigid/model_data_callback.h"

namespace qhgl {

namespace {

constexpr AllocationTag kCollectionTag{42};
constexpr std::uint32_t kVersion0000 = 0x30303030u;
// Models of a collection go into one pair of buffers whenever the file gives the totals.
constexpr bool kShareModelCollectionBuffers = true;

// Gives a nested reader (the collision chunk reader, the model reader) at most the bytes the file has
// left, and counts what it took.
class CBoundedStream final : public IInputStream {
public:
    CBoundedStream(IInputStream* stream, std::uint64_t left) : m_stream(stream), m_left(left) {}
    std::uint64_t Skip(std::uint64_t count) override { return Take(m_stream->Skip(std::min(count, m_left))); }
    std::uint64_t ReadByte(std::uint8_t* out) override {
        return m_left == 0 ? 0 : Take(m_stream->ReadByte(out));
    }
    std::uint64_t Read(void* buffer, std::uint64_t offset, std::uint64_t count) override {
        return Take(m_stream->Read(buffer, offset, std::min(count, m_left)));
    }
    bool ReadAll(void* out, std::uint64_t count) { return count <= m_left && Read(out, 0, count) == count; }
    bool SkipAll(std::uint64_t count) { return count <= m_left && Skip(count) == count; }
    std::uint64_t Left() const { return m_left; }

private:
    std::uint64_t Take(std::uint64_t got) {
        got = std::min(got, m_left);
        m_left -= got;
        return got;
    }
    IInputStream* m_stream;
    std::uint64_t m_left;
};

std::uint32_t Word(const std::uint8_t* at) {
    std::uint32_t w;
    std::memcpy(&w, at, 4);
    return w;
}

template <typename T, typename... Args> T* Construct(IMemoryAllocator* owner, Args... args) {
    void* memory = owner->AllocateAligned(sizeof(T), alignof(T), &kCollectionTag);
    if (memory == nullptr) {
        return nullptr;
    }
    T* object = new (memory) T(args...);
    object->SetReferenceCount(1);
    return object;
}

template <typename T> void Destroy(T* object) {
    IMemoryAllocator* allocator = object->m_allocator;
    object->~T();
    allocator->Free(object);
}

template <typename T> T* Refuse(T* object, E_PHYSICS_COLLECTION_LOAD why, E_PHYSICS_COLLECTION_LOAD& result) {
    if (object != nullptr) {
        Destroy(object);
    }
    result = why;
    return nullptr;
}

// Reads one entry's collision chunk and keeps its first object with one reference of the collection.
E_PHYSICS_COLLECTION_LOAD ReadEntry(CBoundedStream& in, CCollisionObjectManager* manager, CG1COXData* data,
                                    std::uint32_t index) {
    std::uint8_t header[16];
    if (!in.ReadAll(header, sizeof(header)) || !in.ReadAll(&data->m_positions[index], 16) ||
        !in.ReadAll(&data->m_orientations[index], 16)) {
        return E_PHYSICS_COLLECTION_LOAD::TRUNCATED;
    }
    const auto kind = static_cast<std::int32_t>(Word(header));
    CCollisionObjectSet* set = manager->ReadCollisionFile(&in);
    if (set == nullptr) {
        return E_PHYSICS_COLLECTION_LOAD::BAD_CHUNK;
    }
    E_PHYSICS_COLLECTION_LOAD result = E_PHYSICS_COLLECTION_LOAD::OK;
    if (kind < 0 || kind > kG1COXMaxKind) {
        result = E_PHYSICS_COLLECTION_LOAD::BAD_KIND;
    } else if (CCollisionObject* object = set->GetObject(0)) {
        object->AddReference();
        data->m_objects[index] = object;
    } else {
        result = E_PHYSICS_COLLECTION_LOAD::BAD_CHUNK;
    }
    set->Release();
    return result;
}

} // namespace

const char* DescribePhysicsCollectionLoad(E_PHYSICS_COLLECTION_LOAD reason) {
    switch (reason) {
    case E_PHYSICS_COLLECTION_LOAD::OK:
        return "loaded";
    case E_PHYSICS_COLLECTION_LOAD::TRUNCATED:
        return "the file ends inside a header or an entry";
    case E_PHYSICS_COLLECTION_LOAD::BAD_FILE_TAG:
        return "wrong file tag";
    case E_PHYSICS_COLLECTION_LOAD::BAD_SECTION_TAG:
        return "wrong sub-header tag";
    case E_PHYSICS_COLLECTION_LOAD::BAD_COUNT:
        return "a count larger than the file can hold";
    case E_PHYSICS_COLLECTION_LOAD::NO_MANAGER:
        return "no collision-object manager";
    case E_PHYSICS_COLLECTION_LOAD::BAD_KIND:
        return "collision kind outside 0 to 5";
    case E_PHYSICS_COLLECTION_LOAD::BAD_CHUNK:
        return "unreadable collision chunk";
    case E_PHYSICS_COLLECTION_LOAD::BAD_MODEL:
        return "unreadable model";
    case E_PHYSICS_COLLECTION_LOAD::SHARED_BUFFERS:
        return "shared model buffers could not be filled";
    case E_PHYSICS_COLLECTION_LOAD::OUT_OF_MEMORY:
        return "out of memory";
    }
    return "unknown";
}

// ---------------------------------------------------------------- collision collection

CG1COXData::~CG1COXData() {
    for (std::uint32_t i = 0; m_objects != nullptr && i < m_entryCount; ++i) {
        if (m_objects[i] != nullptr) {
            m_objects[i]->Release();
        }
    }
    m_allocator->Free(m_positions);
}

void CG1COXData::DeleteThis() {
    Destroy(this);
}

CG1COXData* LoadG1COXData(IInputStream* stream, std::uint64_t byteCount, IMemoryAllocator* allocator,
                          E_PHYSICS_COLLECTION_LOAD* reason) {
    E_PHYSICS_COLLECTION_LOAD local = E_PHYSICS_COLLECTION_LOAD::OK;
    E_PHYSICS_COLLECTION_LOAD& result = reason != nullptr ? *reason : local;
    result = E_PHYSICS_COLLECTION_LOAD::OK;
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager == nullptr) {
        result = E_PHYSICS_COLLECTION_LOAD::NO_MANAGER;
        return nullptr;
    }
    if (stream == nullptr) {
        result = E_PHYSICS_COLLECTION_LOAD::TRUNCATED;
        return nullptr;
    }
    CBoundedStream in(stream, byteCount);
    std::uint8_t header[24];
    if (!in.ReadAll(header, sizeof(header))) {
        result = E_PHYSICS_COLLECTION_LOAD::TRUNCATED;
        return nullptr;
    }
    if (Word(header) != kG1COXFileTag) {
        result = E_PHYSICS_COLLECTION_LOAD::BAD_FILE_TAG;
        return nullptr;
    }
    const std::uint32_t count = Word(header + 16);
    // Each entry takes its skipped word, its 48 bytes and a chunk header at least.
    if (std::uint64_t{count} * (4 + 48 + kCollisionFileHeaderSize) > in.Left()) {
        result = E_PHYSICS_COLLECTION_LOAD::BAD_COUNT;
        return nullptr;
    }
    IMemoryAllocator* owner = allocator != nullptr ? allocator : &CEngineHeap::Get();
    CG1COXData* data = Construct<CG1COXData>(owner, owner);
    if (data == nullptr) {
        result = E_PHYSICS_COLLECTION_LOAD::OUT_OF_MEMORY;
        return nullptr;
    }
    data->m_flag = Word(header + 20) == 1;
    if (count != 0) {
        auto* block = static_cast<std::uint8_t*>(
            owner->AllocateAlignedCleared(std::uint64_t{count} * 40, 16, &kCollectionTag));
        if (block == nullptr) {
            return Refuse(data, E_PHYSICS_COLLECTION_LOAD::OUT_OF_MEMORY, result);
        }
        data->m_positions = reinterpret_cast<S_VECTOR4*>(block);
        data->m_orientations = reinterpret_cast<S_QUATERNION*>(block + std::uint64_t{count} * 16);
        data->m_objects = reinterpret_cast<CCollisionObject**>(block + std::uint64_t{count} * 32);
        data->m_entryCount = count;
    }
    if (!in.SkipAll(std::uint64_t{count} * 4)) {
        return Refuse(data, E_PHYSICS_COLLECTION_LOAD::TRUNCATED, result);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (const E_PHYSICS_COLLECTION_LOAD r = ReadEntry(in, manager, data, i);
            r != E_PHYSICS_COLLECTION_LOAD::OK) {
            return Refuse(data, r, result);
        }
    }
    return data;
}

// ---------------------------------------------------------------- model collection

CG1MXData::~CG1MXData() {
    for (std::uint32_t i = 0; m_models != nullptr && i < m_modelCount; ++i) {
        ReleaseModelData(m_models[i]);
    }
    m_allocator->Free(m_models);
}

void CG1MXData::DeleteThis() {
    Destroy(this);
}

CG1MXData* LoadG1MXData(IInputStream* stream, std::uint64_t byteCount, IMemoryAllocator* allocator,
                        CGraphicsDevice* device, CSharedBufferModelDataCallBack* callback,
                        E_PHYSICS_COLLECTION_LOAD* reason) {
    E_PHYSICS_COLLECTION_LOAD local = E_PHYSICS_COLLECTION_LOAD::OK;
    E_PHYSICS_COLLECTION_LOAD& result = reason != nullptr ? *reason : local;
    result = E_PHYSICS_COLLECTION_LOAD::OK;
    if (device == nullptr) {
        device = GetGraphicsDevice();
    }
    IMemoryAllocator* owner = allocator != nullptr ? allocator : &CEngineHeap::Get();
    if (stream == nullptr) {
        result = E_PHYSICS_COLLECTION_LOAD::TRUNCATED;
        return nullptr;
    }
    CBoundedStream in(stream, byteCount);
    std::uint8_t header[16];
    if (!in.ReadAll(header, sizeof(header))) {
        result = E_PHYSICS_COLLECTION_LOAD::TRUNCATED;
        return nullptr;
    }
    if (Word(header) != kG1MXFileTag) {
        result = E_PHYSICS_COLLECTION_LOAD::BAD_FILE_TAG;
        return nullptr;
    }
    CSharedBufferModelDataCallBack ownCallback;
    CSharedBufferModelDataCallBack* use = callback != nullptr ? callback : &ownCallback;
    std::uint32_t count = 0;
    bool sharing = false;
    if (Word(header + 4) == kVersion0000) {
        if (!in.ReadAll(&count, 4)) {
            result = E_PHYSICS_COLLECTION_LOAD::TRUNCATED;
            return nullptr;
        }
    } else {
        std::uint8_t shared[20];
        std::uint8_t models[16];
        if (!in.ReadAll(shared, sizeof(shared))) {
            result = E_PHYSICS_COLLECTION_LOAD::TRUNCATED;
            return nullptr;
        }
        if (Word(shared) != kG1MXSharedTag) {
            result = E_PHYSICS_COLLECTION_LOAD::BAD_SECTION_TAG;
            return nullptr;
        }
        if (!in.ReadAll(models, sizeof(models))) {
            result = E_PHYSICS_COLLECTION_LOAD::TRUNCATED;
            return nullptr;
        }
        if (Word(models) != kG1MXModelsTag) {
            result = E_PHYSICS_COLLECTION_LOAD::BAD_SECTION_TAG;
            return nullptr;
        }
        count = Word(models + 12);
        // The totals are only promises; the buffers are made for them but every write is bounded by the
        // bytes the models really have, and a model can hold no more than the file has left.
        const std::uint32_t vertexBytes = Word(shared + 12);
        const std::uint32_t indexBytes = Word(shared + 16);
        if (kShareModelCollectionBuffers && std::uint64_t{vertexBytes} + indexBytes <= in.Left()) {
            use->m_vertexUsage = 0;
            use->m_indexUsage = 0;
            if (use->BeginSharedBuffers(vertexBytes, indexBytes, device)) {
                sharing = true;
                if (!use->LockSharedBuffers()) {
                    use->ReleaseSharedBuffers();
                    result = E_PHYSICS_COLLECTION_LOAD::SHARED_BUFFERS;
                    return nullptr;
                }
            }
        }
    }
    // Each model needs its skipped word and at least one byte of model.
    CG1MXData* data = nullptr;
    const auto finish = [&](E_PHYSICS_COLLECTION_LOAD why) -> CG1MXData* {
        if (sharing) {
            if (!use->EndSharedBuffers() && why == E_PHYSICS_COLLECTION_LOAD::OK) {
                why = E_PHYSICS_COLLECTION_LOAD::SHARED_BUFFERS;
            }
            if (why == E_PHYSICS_COLLECTION_LOAD::OK) {
                for (std::uint32_t i = 0; i < data->m_modelCount; ++i) {
                    use->AttachSharedBuffers(data->m_models[i], i);
                }
            }
            use->ReleaseSharedBuffers();
        }
        if (why != E_PHYSICS_COLLECTION_LOAD::OK) {
            return Refuse(data, why, result);
        }
        return data;
    };
    if (std::uint64_t{count} * 5 > in.Left()) {
        return finish(E_PHYSICS_COLLECTION_LOAD::BAD_COUNT);
    }
    data = Construct<CG1MXData>(owner, owner);
    if (data == nullptr) {
        return finish(E_PHYSICS_COLLECTION_LOAD::OUT_OF_MEMORY);
    }
    if (count != 0) {
        data->m_models = static_cast<CModelData**>(
            owner->AllocateCleared(std::uint64_t{count} * sizeof(CModelData*), &kCollectionTag));
        if (data->m_models == nullptr) {
            return finish(E_PHYSICS_COLLECTION_LOAD::OUT_OF_MEMORY);
        }
        data->m_modelCount = count;
    }
    if (!in.SkipAll(std::uint64_t{count} * 4)) {
        return finish(E_PHYSICS_COLLECTION_LOAD::TRUNCATED);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        data->m_models[i] = CreateG1MModelData(&in, device, owner, sharing ? use : nullptr);
        if (data->m_models[i] == nullptr) {
            return finish(E_PHYSICS_COLLECTION_LOAD::BAD_MODEL);
        }
    }
    return finish(E_PHYSICS_COLLECTION_LOAD::OK);
}

// ---------------------------------------------------------------- physics data set

CPhysicsDataSet::~CPhysicsDataSet() {
    if (m_models != nullptr) {
        m_models->Release();
    }
    if (m_physics != nullptr) {
        m_physics->Release();
    }
    if (m_collision != nullptr) {
        m_collision->Release();
    }
}

void CPhysicsDataSet::DeleteThis() {
    Destroy(this);
}

CPhysicsDataSet* CreateEmptyPhysicsDataSet(IMemoryAllocator* allocator) {
    IMemoryAllocator* owner = allocator != nullptr ? allocator : &CEngineHeap::Get();
    return Construct<CPhysicsDataSet>(owner, owner);
}

CPhysicsDataSet* LoadPhysicsDataSet(const S_SIZED_STREAM& collision, const S_SIZED_STREAM& physics,
                                    const S_SIZED_STREAM& models, IMemoryAllocator* allocator,
                                    CSharedBufferModelDataCallBack* callback) {
    CPhysicsDataSet* set = CreateEmptyPhysicsDataSet(allocator);
    if (set == nullptr) {
        return nullptr;
    }
    set->m_collision = LoadG1COXData(collision.stream, collision.byteCount, allocator);
    set->m_physics = LoadG1PData(physics.stream, physics.byteCount, allocator);
    set->m_models = LoadG1MXData(models.stream, models.byteCount, allocator, nullptr, callback);
    if (set->m_collision == nullptr || set->m_physics == nullptr || set->m_models == nullptr) {
        set->Release();
        return nullptr;
    }
    return set;
}

} // namespace qhgl
