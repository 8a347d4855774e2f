// Cached sets of device state objects, built on first use from a source list through an index list.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// A built set: `count` state objects.
struct S_STATE_OBJECT_SET {
    std::uint32_t count = 0;
    const void** items = nullptr;
};

// The device's creation of a set of `count` objects with the owner's allocator; null when it cannot.
using CreateStateObjectSetFunction = S_STATE_OBJECT_SET* (*)(std::uint32_t count, void* allocator);

// The source the sets are made from.
struct S_STATE_OBJECT_SOURCE {
    std::uint32_t count = 0;
    const void* const* items = nullptr;
};

// Slot k holds the set of key k (slot 0 is never built). A set takes, for each i below the source's count,
// the source item at the first value of index pair i.
struct S_STATE_OBJECT_SET_CACHE {
    S_STATE_OBJECT_SET** slots = nullptr;
    std::uint32_t slotCount = 0;
    const S_STATE_OBJECT_SOURCE* source = nullptr;
    const std::uint32_t* indexPairs = nullptr; // source->count pairs
    CreateStateObjectSetFunction create = nullptr;
};

// True when key 0, when the slot is filled or there is no source to build from, or when the set was built;
// false when the set cannot be created or the key lies outside the table.
bool GetOrBuildStateObjectSet(S_STATE_OBJECT_SET_CACHE* cache, void* ownerAllocator, std::uint32_t key);

} // namespace wexo::impl_qhgl
