// The draw lists' sort: a stable least-significant-digit radix sort of record pointers by the 64-bit key at
// a fixed byte offset of each record, through one or two indirections.
#pragma once

#include <cstdint>
#include <cstring>

namespace wexo::impl_qhgl {

namespace detail {

template <std::uint32_t Offset, bool Double> inline std::uint64_t LoadSortKey(void* element) {
    const void* record = Double ? *static_cast<void* const*>(element) : element;
    std::uint64_t key;
    std::memcpy(&key, static_cast<const std::uint8_t*>(record) + Offset, sizeof(key));
    return key;
}

} // namespace detail

// Sorts `list` by ascending key, equal keys in input order, with `scratch` as large as the list. False
// without touching the list when the scratch array is null.
template <std::uint32_t Offset, bool Double = false>
bool RadixSortByKey(void** list, void** scratch, std::uint64_t count) {
    static_assert(Offset % 8 == 0 && Offset <= 128, "keys lie at multiples of 8 up to 128");
    if (scratch == nullptr) {
        return false;
    }
    void** source = list;
    void** destination = scratch;
    for (std::uint32_t shift = 0; shift < 64; shift += 8) {
        std::uint32_t counts[256] = {};
        std::uint32_t offsets[256] = {};
        for (std::uint64_t i = 0; i < count; ++i) {
            ++counts[(detail::LoadSortKey<Offset, Double>(source[i]) >> shift) & 0xFFu];
        }
        for (std::uint32_t d = 1; d < 256; ++d) {
            offsets[d] = offsets[d - 1] + counts[d - 1];
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint32_t digit = (detail::LoadSortKey<Offset, Double>(source[i]) >> shift) & 0xFFu;
            destination[offsets[digit]++] = source[i];
        }
        void** swap = source;
        source = destination;
        destination = swap;
    }
    // Eight passes: the sorted pointers are back in the list.
    return true;
}

} // namespace wexo::impl_qhgl
