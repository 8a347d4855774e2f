// The scene utility kinds that share the "Empty" construction: a placeable transform (position, rotation,
// scale and a word), the ColorSphere's colour and the Octree's tree header with its entry storage behind
// the object.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace wexo::impl_qhgl {

class CEmptyObject {
public:
    virtual ~CEmptyObject() = default;
    // The kind's name ("Empty", "ColorSphere", "Octree"): the operation table installed last.
    virtual const char* GetKindName() const { return "Empty"; }

    float m_position[3] = {};
    qhgl::S_QUATERNION m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_scale[3] = {};
    std::uint32_t m_word = 0;
};

class CColorSphereObject : public CEmptyObject {
public:
    const char* GetKindName() const override { return "ColorSphere"; }
    std::uint32_t m_colour = 0;
};

struct S_OCTREE_HEADER {
    std::uint32_t capacity;
    std::uint32_t value; // 31 bits
    float parameter;
    std::uint8_t flag;
    float ones[6];
    std::uint32_t counters[4];
};

class COctreeObject : public CEmptyObject {
public:
    const char* GetKindName() const override { return "Octree"; }
    S_OCTREE_HEADER m_header{};
    // The entries' storage: 24 bytes per entry of the capacity, right behind the object.
    std::uint8_t* Entries() { return reinterpret_cast<std::uint8_t*>(this + 1); }
};

inline constexpr std::uint32_t kOctreeEntryBytes = 24;
inline constexpr std::uint32_t kOctreeMaxCapacity = 65533;

// Each builds the object in `memory` (big enough for the kind; for an octree its entry storage too).
CEmptyObject* ConstructEmptyObject(void* memory, const float position[3], const qhgl::S_QUATERNION& rotation,
                                   const float scale[3]);
CColorSphereObject* ConstructColorSphereObject(void* memory, const float position[3], float radius,
                                               std::uint32_t colour);
COctreeObject* ConstructOctreeObject(void* memory, std::uint32_t capacity, const float position[3],
                                     const float size[3], std::uint32_t value, float parameter, bool flag);
// Runs the destruction of any of the three kinds back to the placeable base (the memory stays the caller's).
void DestroyEmptyObject(CEmptyObject* object);

// Creation parameters of the two kinds, with the defaults and limits of their creation steps.
struct S_COLOR_SPHERE_CREATION {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float radius = 100.0f;
    std::uint32_t colour = 0xFFFFFFFFu;
};
struct S_OCTREE_CREATION {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float size[3] = {1.0f, 1.0f, 1.0f};
    std::uint32_t capacity = 1024;
    std::uint32_t value = 0xFFFFFFFFu;
    float parameter = 1.0f;
    bool flag = false;
};
// Refuses a capacity of 0 and a size component below 1; caps the capacity at kOctreeMaxCapacity.
bool ResolveOctreeCreation(S_OCTREE_CREATION& creation);
// Bytes an octree object needs with its entry storage.
std::uint64_t GetOctreeObjectBytes(std::uint32_t capacity);

} // namespace wexo::impl_qhgl
