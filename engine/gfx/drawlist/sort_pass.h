// Draw-list sort passes: one stable radix-sort pass per 64-bit key, each with its scratch buffer. Running
// passes for keys k1, then k2, orders a list by k2 first and by k1 among equal k2.
#pragma once

#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

namespace wexo::impl_qhgl {

// The frame context of a pass: the allocator of its frame memory.
struct S_SORT_FRAME_CONTEXT {
    qhgl::IMemoryAllocator* allocator;
};

// Stable LSD radix sort of n elements by the unsigned 64-bit key at byte offset `keyOffset` of each record:
// form 1, each element points at the record; form 2, at a pointer to it. False (array untouched) without
// a scratch buffer of n pointers.
bool RadixSortByKey(void** array, void** scratch, std::uint32_t n, std::uint32_t keyOffset, int form);

using SortDrawListPass = void (*)(const S_SORT_FRAME_CONTEXT* frame, std::uint32_t n, void** array);
constexpr std::uint32_t kSortKeyPositions = 17;

// The pass of key position k (byte offset 8k) for form 1 and form 2; null for k of 17 or more.
SortDrawListPass GetSortDrawListPass(int form, std::uint32_t k);

// Lists up to this many elements sort with a scratch buffer on the stack.
constexpr std::uint32_t kSortStackElements = 2048;

} // namespace wexo::impl_qhgl
