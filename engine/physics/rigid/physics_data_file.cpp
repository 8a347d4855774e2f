// The "_P1G" physics data reader.
#include "engine/physics/rigid/physics_data_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/engine_heap.h"
#include "engine/core/io/input_stream.h"

namespace qhgl {

namespace {

constexpr AllocationTag kPhysicsDataTag{42};
constexpr std::uint64_t kEntityBlockBytes = sizeof(S_G1P_ENTITY_BODY) + sizeof(S_G1P_ENTITY_DESCRIPTOR) + 4;

// The stream with the bytes it still has; every read is all or nothing.
class CReader {
public:
    CReader(IInputStream* stream, std::uint64_t available) : m_stream(stream), m_left(available) {}
    bool Read(void* out, std::uint64_t count) {
        if (count > m_left || m_stream->Read(out, 0, count) != count) {
            return false;
        }
        m_left -= count;
        return true;
    }
    bool Skip(std::uint64_t count) {
        if (count > m_left || m_stream->Skip(count) != count) {
            return false;
        }
        m_left -= count;
        return true;
    }
    std::uint64_t Left() const { return m_left; }

private:
    IInputStream* m_stream;
    std::uint64_t m_left;
};

struct S_SECTION_HEADER {
    std::uint32_t tag;
    std::uint32_t version;
    std::uint32_t size;
    std::uint32_t count;
};
static_assert(sizeof(S_SECTION_HEADER) == 16);

std::uint32_t Word(const std::uint8_t* at) {
    std::uint32_t w;
    std::memcpy(&w, at, 4);
    return w;
}

float Float(const std::uint8_t* at) {
    float f;
    std::memcpy(&f, at, 4);
    return f;
}

bool IsOldLayout(std::uint32_t version) {
    return version == kG1PVersion0000 || version == kG1PVersion1000;
}

E_PHYSICS_DATA_LOAD ReadSection(CReader& in, std::uint32_t tag, S_SECTION_HEADER* out) {
    if (!in.Read(out, sizeof(*out))) {
        return E_PHYSICS_DATA_LOAD::TRUNCATED;
    }
    return out->tag == tag ? E_PHYSICS_DATA_LOAD::OK : E_PHYSICS_DATA_LOAD::BAD_SECTION_TAG;
}

E_PHYSICS_DATA_LOAD ReadScene(CReader& in, S_G1P_SCENE_PARAMETERS* p) {
    S_SECTION_HEADER h{};
    if (const E_PHYSICS_DATA_LOAD r = ReadSection(in, kG1PSceneTag, &h); r != E_PHYSICS_DATA_LOAD::OK) {
        return r;
    }
    if (IsOldLayout(h.version)) {
        // The body is the front of the parameter block; anything past the block is skipped by the size.
        const std::uint64_t body = h.size >= 16 ? h.size - 16u : 0;
        const std::uint64_t copied = std::min<std::uint64_t>(body, sizeof(*p));
        std::uint8_t bytes[sizeof(S_G1P_SCENE_PARAMETERS)];
        if (!in.Read(bytes, copied) || !in.Skip(body - copied)) {
            return E_PHYSICS_DATA_LOAD::TRUNCATED;
        }
        std::memcpy(p, bytes, copied);
        return E_PHYSICS_DATA_LOAD::OK;
    }
    std::uint8_t b[44];
    if (!in.Read(b, sizeof(b))) {
        return E_PHYSICS_DATA_LOAD::TRUNCATED;
    }
    p->gravity = Float(b);
    p->unitLength = Float(b + 4);
    // The stored time step is not applied: the scene keeps its own.
    p->parameter12 = Float(b + 12);
    p->parameter16 = Float(b + 16);
    p->iterations = static_cast<std::int32_t>(Word(b + 20));
    p->switch24 = Word(b + 24) == 1 ? 1 : 0;
    p->switch25 = Word(b + 28) == 1 ? 1 : 0;
    p->switch26 = Word(b + 32) == 1 ? 1 : 0;
    p->parameter28 = Float(b + 36);
    p->parameter32 = Float(b + 40);
    return E_PHYSICS_DATA_LOAD::OK;
}

E_PHYSICS_DATA_LOAD ReadEntities(CReader& in, CG1PData* data) {
    S_SECTION_HEADER h{};
    if (const E_PHYSICS_DATA_LOAD r = ReadSection(in, kG1PEntityTag, &h); r != E_PHYSICS_DATA_LOAD::OK) {
        return r;
    }
    if (h.count == 0) {
        return E_PHYSICS_DATA_LOAD::NO_ENTITIES;
    }
    const bool old = IsOldLayout(h.version);
    const std::uint64_t bodyBytes = old ? 144u : 136u;
    if (h.count > in.Left() / (64u + bodyBytes)) {
        return E_PHYSICS_DATA_LOAD::BAD_COUNT;
    }
    const std::uint64_t n = h.count;
    auto* block = static_cast<std::uint8_t*>(
        data->m_allocator->AllocateAlignedCleared(n * kEntityBlockBytes, 16, &kPhysicsDataTag));
    if (block == nullptr) {
        return E_PHYSICS_DATA_LOAD::OUT_OF_MEMORY;
    }
    data->m_entityBodies = reinterpret_cast<S_G1P_ENTITY_BODY*>(block);
    data->m_entityDescriptors =
        reinterpret_cast<S_G1P_ENTITY_DESCRIPTOR*>(block + n * sizeof(S_G1P_ENTITY_BODY));
    data->m_entityIds = reinterpret_cast<std::uint32_t*>(block + n * (sizeof(S_G1P_ENTITY_BODY) + 64u));
    data->m_entityCount = h.count;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint8_t header[64];
        if (!in.Read(header, sizeof(header))) {
            return E_PHYSICS_DATA_LOAD::TRUNCATED;
        }
        S_G1P_ENTITY_DESCRIPTOR& d = data->m_entityDescriptors[i];
        std::memcpy(&d.vector, header + 32, 16);
        d.flags = (Word(header + 8) != 0 ? G1P_ENTITY_FLAG_WORD8 : 0u) |
                  (Word(header) == 1 ? G1P_ENTITY_FLAG_WORD0 : 0u) |
                  (Word(header + 56) == 1 ? G1P_ENTITY_FLAG_WORD56 : 0u);
        d.loadWord = 0;
        d.entityWord = Word(header + 12);
        d.range1Start = Float(header + 16);
        d.range1Length = Float(header + 20) - Float(header + 16);
        d.range2Start = Float(header + 24);
        d.range2Length = Float(header + 28) - Float(header + 24);
        d.valueWord = Word(header + 52);
        data->m_entityIds[i] = Word(header + 48);
        S_G1P_ENTITY_BODY& body = data->m_entityBodies[i];
        if (old) {
            if (!in.Read(&body, sizeof(body))) {
                return E_PHYSICS_DATA_LOAD::TRUNCATED;
            }
            continue;
        }
        std::uint8_t b[136];
        if (!in.Read(b, sizeof(b))) {
            return E_PHYSICS_DATA_LOAD::TRUNCATED;
        }
        std::memcpy(&body, b, 128);
        body.shape = static_cast<std::int32_t>(Word(b + 128));
        body.massFrameIsLocal = Word(b + 132) == 1 ? 1 : 0;
        body.massIsGiven = 0;
    }
    return E_PHYSICS_DATA_LOAD::OK;
}

E_PHYSICS_DATA_LOAD ReadJoints(CReader& in, CG1PData* data) {
    S_SECTION_HEADER h{};
    if (const E_PHYSICS_DATA_LOAD r = ReadSection(in, kG1PJointTag, &h); r != E_PHYSICS_DATA_LOAD::OK) {
        return r;
    }
    if (h.count == 0) {
        return E_PHYSICS_DATA_LOAD::OK;
    }
    if (h.count > in.Left() / 8u) {
        return E_PHYSICS_DATA_LOAD::BAD_COUNT;
    }
    data->m_joints = static_cast<S_G1P_JOINT*>(data->m_allocator->AllocateAlignedCleared(
        std::uint64_t{h.count} * sizeof(S_G1P_JOINT), 16, &kPhysicsDataTag));
    if (data->m_joints == nullptr) {
        return E_PHYSICS_DATA_LOAD::OUT_OF_MEMORY;
    }
    data->m_jointCount = h.count;
    for (std::uint32_t i = 0; i < h.count; ++i) {
        std::uint32_t header[2];
        if (!in.Read(header, sizeof(header))) {
            return E_PHYSICS_DATA_LOAD::TRUNCATED;
        }
        S_G1P_JOINT& joint = data->m_joints[i];
        joint.type = header[0];
        std::uint8_t b[48];
        switch (header[0]) {
        case 0: {
            const std::uint64_t size =
                h.version == kG1PVersion0000 ? 48 : (h.version == kG1PVersion1000 ? 28 : 32);
            if (!in.Read(b, size)) {
                return E_PHYSICS_DATA_LOAD::TRUNCATED;
            }
            if (h.version == kG1PVersion0000) {
                joint.first = static_cast<std::int32_t>(Word(b));
                joint.second = static_cast<std::int32_t>(Word(b + 8));
                joint.switch0 = b[16];
                std::memcpy(&joint.vector, b + 32, 16);
            } else {
                joint.first = static_cast<std::int32_t>(Word(b));
                joint.second = static_cast<std::int32_t>(Word(b + 4));
                joint.switch0 = Word(b + 8) == 1 ? 1 : 0;
                if (h.version == kG1PVersion1000) {
                    std::memcpy(&joint.vector, b + 12, 16);
                } else {
                    joint.switch1 = b[12];
                    std::memcpy(&joint.vector, b + 16, 16);
                }
            }
            break;
        }
        case 1:
        case 2:
        case 3: {
            const std::uint64_t size = header[0] == 1 ? 144 : (header[0] == 2 ? 96 : 48);
            if (!in.Skip(size)) {
                return E_PHYSICS_DATA_LOAD::TRUNCATED;
            }
            break;
        }
        default:
            // A type this reader does not know: its body is passed over by the size its header gives.
            if (!in.Skip(header[1])) {
                return E_PHYSICS_DATA_LOAD::TRUNCATED;
            }
            break;
        }
    }
    return E_PHYSICS_DATA_LOAD::OK;
}

E_PHYSICS_DATA_LOAD ReadGroups(CReader& in, CG1PData* data) {
    S_SECTION_HEADER h{};
    if (const E_PHYSICS_DATA_LOAD r = ReadSection(in, kG1PGroupTag, &h); r != E_PHYSICS_DATA_LOAD::OK) {
        return r;
    }
    if (h.count == 0) {
        return E_PHYSICS_DATA_LOAD::NO_GROUPS;
    }
    if (h.count > in.Left() / 16u) {
        return E_PHYSICS_DATA_LOAD::BAD_COUNT;
    }
    data->m_groups = static_cast<S_G1P_GROUP*>(
        data->m_allocator->AllocateCleared(std::uint64_t{h.count} * sizeof(S_G1P_GROUP), &kPhysicsDataTag));
    if (data->m_groups == nullptr) {
        return E_PHYSICS_DATA_LOAD::OUT_OF_MEMORY;
    }
    data->m_groupCount = h.count;
    for (std::uint32_t i = 0; i < h.count; ++i) {
        std::uint8_t header[16];
        if (!in.Read(header, sizeof(header))) {
            return E_PHYSICS_DATA_LOAD::TRUNCATED;
        }
        const auto members = static_cast<std::int32_t>(Word(header + 12));
        if (members < 0 || members == 0x7FFFFFFF) {
            return E_PHYSICS_DATA_LOAD::BAD_COUNT;
        }
        if (!in.Skip(4u * static_cast<std::uint64_t>(members))) {
            return E_PHYSICS_DATA_LOAD::TRUNCATED;
        }
        data->m_groups[i] = S_G1P_GROUP{Word(header + 8), members + 1};
    }
    return E_PHYSICS_DATA_LOAD::OK;
}

} // namespace

const char* DescribePhysicsDataLoad(E_PHYSICS_DATA_LOAD reason) {
    switch (reason) {
    case E_PHYSICS_DATA_LOAD::OK:
        return "loaded";
    case E_PHYSICS_DATA_LOAD::TRUNCATED:
        return "the file ends inside a record";
    case E_PHYSICS_DATA_LOAD::BAD_FILE_TAG:
        return "not a physics data file";
    case E_PHYSICS_DATA_LOAD::BAD_SECTION_TAG:
        return "a section is missing or out of order";
    case E_PHYSICS_DATA_LOAD::NO_ENTITIES:
        return "no entity";
    case E_PHYSICS_DATA_LOAD::NO_GROUPS:
        return "no group";
    case E_PHYSICS_DATA_LOAD::BAD_COUNT:
        return "a count the file cannot hold";
    case E_PHYSICS_DATA_LOAD::OUT_OF_MEMORY:
        return "out of memory";
    }
    return "unknown";
}

void CG1PData::Clear() {
    if (m_allocator != nullptr) {
        m_allocator->Free(m_entityBodies);
        m_allocator->Free(m_joints);
        m_allocator->Free(m_groups);
    }
    m_entityBodies = nullptr;
    m_entityDescriptors = nullptr;
    m_entityIds = nullptr;
    m_joints = nullptr;
    m_groups = nullptr;
    m_entityCount = m_jointCount = m_groupCount = 0;
    m_parameters = S_G1P_SCENE_PARAMETERS{};
}

void CG1PData::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CG1PData();
    allocator->Free(this);
}

CG1PData* LoadG1PData(IInputStream* stream, std::uint64_t byteCount, IMemoryAllocator* allocator,
                      E_PHYSICS_DATA_LOAD* reason) {
    E_PHYSICS_DATA_LOAD local = E_PHYSICS_DATA_LOAD::OK;
    E_PHYSICS_DATA_LOAD& result = reason != nullptr ? *reason : local;
    if (stream == nullptr) {
        result = E_PHYSICS_DATA_LOAD::TRUNCATED;
        return nullptr;
    }
    CReader in(stream, byteCount);
    std::uint8_t header[32];
    if (!in.Read(header, sizeof(header))) {
        result = E_PHYSICS_DATA_LOAD::TRUNCATED;
        return nullptr;
    }
    if (Word(header) != kG1PFileTag) {
        result = E_PHYSICS_DATA_LOAD::BAD_FILE_TAG;
        return nullptr;
    }
    IMemoryAllocator* owner = allocator != nullptr ? allocator : &CEngineHeap::Get();
    void* memory = owner->AllocateAligned(sizeof(CG1PData), alignof(CG1PData), &kPhysicsDataTag);
    if (memory == nullptr) {
        result = E_PHYSICS_DATA_LOAD::OUT_OF_MEMORY;
        return nullptr;
    }
    auto* data = new (memory) CG1PData(owner);
    data->SetReferenceCount(1);
    result = ReadScene(in, &data->m_parameters);
    if (result == E_PHYSICS_DATA_LOAD::OK) {
        result = ReadEntities(in, data);
    }
    if (result == E_PHYSICS_DATA_LOAD::OK) {
        result = ReadJoints(in, data);
    }
    if (result == E_PHYSICS_DATA_LOAD::OK) {
        result = ReadGroups(in, data);
    }
    if (result != E_PHYSICS_DATA_LOAD::OK) {
        data->Release();
        return nullptr;
    }
    return data;
}

} // namespace qhgl
