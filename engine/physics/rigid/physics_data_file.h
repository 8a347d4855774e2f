// Physics data files ("_P1G"): scene parameters, rigid entities, joints and groups, read into a counted
// object. Every count is checked against the bytes the file has left before anything is allocated, and a
// refused file names its reason.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"

namespace qhgl {

class IInputStream;

inline constexpr std::uint32_t kG1PFileTag = 0x4731505Fu;   // "_P1G"
inline constexpr std::uint32_t kG1PSceneTag = 0x47315053u;  // "SP1G"
inline constexpr std::uint32_t kG1PEntityTag = 0x47315045u; // "EP1G"
inline constexpr std::uint32_t kG1PJointTag = 0x4731504Au;  // "JP1G"
inline constexpr std::uint32_t kG1PGroupTag = 0x47315047u;  // "GP1G"
inline constexpr std::uint32_t kG1PVersion0000 = 0x30303030u;
inline constexpr std::uint32_t kG1PVersion1000 = 0x30303031u;
inline constexpr std::uint32_t kG1PVersion2000 = 0x30303032u;

enum class E_PHYSICS_DATA_LOAD : std::uint8_t {
    OK,
    TRUNCATED,       // the file ends inside a header, record or body
    BAD_FILE_TAG,    // not "_P1G"
    BAD_SECTION_TAG, // a section header is not the one expected next
    NO_ENTITIES,     // "EP1G" with no record
    NO_GROUPS,       // "GP1G" with no record
    BAD_COUNT,       // a record count or size that the bytes left cannot hold, or a negative member count
    OUT_OF_MEMORY,
};
const char* DescribePhysicsDataLoad(E_PHYSICS_DATA_LOAD reason);

// The scene parameter block (36 bytes) with its defaults.
struct S_G1P_SCENE_PARAMETERS {
    float gravity = -9.8f;
    float unitLength = 1.0f;
    float timeStep = 1.0f / 60.0f;
    float parameter12 = 0.8f;
    float parameter16 = 0.005f; // the scene's default sleep energy threshold
    std::int32_t iterations = 10;
    std::uint8_t switch24 = 1;
    std::uint8_t switch25 = 1;
    std::uint8_t switch26 = 1;
    std::uint8_t reserved27 = 0;
    float parameter28 = 4.0f;
    float parameter32 = 0.0011920929f; // the scene's default impulse threshold
};
static_assert(sizeof(S_G1P_SCENE_PARAMETERS) == 36);

// An entity's creation values in the file's memory layout (144 bytes). `shape` holds the index of the
// entity's entry in the set's collision collection until its users resolve it.
struct alignas(16) S_G1P_ENTITY_BODY {
    S_VECTOR4 position;
    S_QUATERNION orientation;
    S_VECTOR4 massPosition;
    S_QUATERNION massOrientation;
    S_VECTOR4 linearVelocity;
    S_VECTOR4 angularVelocity;
    S_VECTOR4 inertia; // x, y, z used
    float mass;
    float friction;
    float restitution;
    std::int32_t kind;
    std::int64_t shape;
    std::uint8_t massFrameIsLocal;
    std::uint8_t massIsGiven;
    std::uint8_t zero[6];
};
static_assert(sizeof(S_G1P_ENTITY_BODY) == 144);

enum E_G1P_ENTITY_FLAG : std::uint32_t {
    G1P_ENTITY_FLAG_WORD8 = 1u << 0,
    G1P_ENTITY_FLAG_WORD0 = 1u << 1,
    G1P_ENTITY_FLAG_WORD56 = 1u << 2,
};

struct alignas(16) S_G1P_ENTITY_DESCRIPTOR {
    S_VECTOR4 vector;
    std::uint32_t flags;
    std::uint32_t loadWord; // 0 at load
    std::uint32_t entityWord;
    float range1Start;
    float range1Length;
    float range2Start;
    float range2Length;
    std::uint32_t reserved[3];
    std::uint32_t valueWord;
    std::uint32_t reserved2;
};
static_assert(sizeof(S_G1P_ENTITY_DESCRIPTOR) == 64);

struct alignas(16) S_G1P_JOINT {
    std::uint32_t type;
    std::uint8_t switch0;
    std::uint8_t switch1;
    std::uint8_t zero[2];
    std::int32_t first;
    std::int32_t second;
    S_VECTOR4 vector;
};
static_assert(sizeof(S_G1P_JOINT) == 32);

struct S_G1P_GROUP {
    std::uint32_t value;
    std::int32_t memberCountPlusOne;
};

class CG1PData final : public CResource {
public:
    explicit CG1PData(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CG1PData() override { Clear(); }
    // Frees the arrays and restores every default.
    void Clear();
    void DeleteThis() override;

    std::uint32_t m_entityCount = 0;
    std::uint32_t m_jointCount = 0;
    std::uint32_t m_groupCount = 0;
    S_G1P_SCENE_PARAMETERS m_parameters;
    IMemoryAllocator* m_allocator;
    std::uint32_t* m_entityIds = nullptr;
    S_G1P_ENTITY_BODY* m_entityBodies = nullptr; // one block: bodies, descriptors, ids
    S_G1P_ENTITY_DESCRIPTOR* m_entityDescriptors = nullptr;
    S_G1P_JOINT* m_joints = nullptr;
    S_G1P_GROUP* m_groups = nullptr;
};

// Reads a "_P1G" file of `byteCount` bytes from the stream (null allocator: the engine heap). The object
// comes with one reference; null with the reason on refusal.
CG1PData* LoadG1PData(IInputStream* stream, std::uint64_t byteCount, IMemoryAllocator* allocator,
                      E_PHYSICS_DATA_LOAD* reason = nullptr);

} // namespace qhgl
