// The key map of the camera's model group registries: groups of members stored by value under 32-bit keys,
// kept sorted (unsigned) in parallel arrays and found by a short scan or a binary search.
#pragma once

#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

namespace wexo {
class CObject;
}

namespace wexo::impl_qhgl {

struct ModelGroup {
    std::uint32_t memberCount;
    std::uint32_t memberCapacity; // 16, 32, ...
    CObject** members;            // in registration order
};
static_assert(sizeof(ModelGroup) == 16);

struct CSortedKeyTable {
    ModelGroup* values = nullptr;
    std::uint32_t* keys = nullptr; // strictly ascending, unsigned
    std::uint32_t count = 0;

    // The group of `key`, or null: a scan below 5 keys, else halving around the middle key.
    ModelGroup* FindGroup(std::uint32_t key) const;
};

class CGroupKeyMap {
public:
    // Adds a key that FindGroup did not find; false (map unchanged) when an allocation fails.
    bool Insert(qhgl::IMemoryAllocator& allocator, std::uint32_t key, const ModelGroup& group);
    // Takes the key out (later keys move down); the arrays and the capacity stay.
    void Remove(qhgl::IMemoryAllocator& allocator, std::uint32_t key);
    // Frees both arrays; capacity 0.
    void Reset(qhgl::IMemoryAllocator& allocator);

    std::uint32_t m_capacity = 0; // 0, then 4, 8, ...
    CSortedKeyTable m_table;

private:
    void Rebuild(qhgl::IMemoryAllocator& allocator, std::uint32_t n);
};

} // namespace wexo::impl_qhgl
