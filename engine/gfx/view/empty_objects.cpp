// Construction and destruction of the Empty-based utility kinds.
#include "engine/gfx/view/empty_objects.h"

#include <cstring>
#include <new>

namespace wexo::impl_qhgl {

namespace {

void StoreTransform(CEmptyObject* object, const float position[3], const qhgl::S_QUATERNION& rotation,
                    const float scale[3]) {
    std::memcpy(object->m_position, position, sizeof(object->m_position));
    object->m_rotation = rotation;
    std::memcpy(object->m_scale, scale, sizeof(object->m_scale));
    object->m_word = 0;
}

constexpr qhgl::S_QUATERNION kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

} // namespace

CEmptyObject* ConstructEmptyObject(void* memory, const float position[3], const qhgl::S_QUATERNION& rotation,
                                   const float scale[3]) {
    auto* object = new (memory) CEmptyObject();
    StoreTransform(object, position, rotation, scale);
    return object;
}

CColorSphereObject* ConstructColorSphereObject(void* memory, const float position[3], float radius,
                                               std::uint32_t colour) {
    auto* object = new (memory) CColorSphereObject();
    const float scale[3] = {radius, radius, radius};
    StoreTransform(object, position, kIdentity, scale);
    object->m_colour = colour;
    return object;
}

COctreeObject* ConstructOctreeObject(void* memory, std::uint32_t capacity, const float position[3],
                                     const float size[3], std::uint32_t value, float parameter, bool flag) {
    auto* object = new (memory) COctreeObject();
    StoreTransform(object, position, kIdentity, size);
    S_OCTREE_HEADER& h = object->m_header;
    h = S_OCTREE_HEADER{};
    h.capacity = capacity;
    h.value = value & 0x7FFFFFFFu;
    h.parameter = parameter;
    h.flag = flag ? 1 : 0;
    for (float& one : h.ones) {
        one = 1.0f;
    }
    return object;
}

void DestroyEmptyObject(CEmptyObject* object) {
    if (object != nullptr) {
        object->~CEmptyObject();
    }
}

bool ResolveOctreeCreation(S_OCTREE_CREATION& creation) {
    if (creation.capacity == 0) {
        return false;
    }
    for (float component : creation.size) {
        if (!(component >= 1.0f)) {
            return false;
        }
    }
    if (creation.capacity > kOctreeMaxCapacity) {
        creation.capacity = kOctreeMaxCapacity;
    }
    return true;
}

std::uint64_t GetOctreeObjectBytes(std::uint32_t capacity) {
    return sizeof(COctreeObject) + static_cast<std::uint64_t>(capacity) * kOctreeEntryBytes;
}

} // namespace wexo::impl_qhgl
