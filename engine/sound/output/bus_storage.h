// How a bus lays out its storage: the bus at the block rounded up to 8, its effect instances behind it each
// on a 16-byte boundary, and the bytes a size query counts for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace qhgl::bus_storage {

inline std::uint8_t* AlignUp(void* p, std::uintptr_t alignment) {
    const auto value = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<std::uint8_t*>((value + alignment - 1) & ~(alignment - 1));
}

// Places objects one after another, each on a 16-byte boundary.
struct Carver {
    std::uint8_t* next;
    template <class T, class... Args> T* Make(Args&&... args) {
        std::uint8_t* at = AlignUp(next, 16);
        next = at + sizeof(T);
        return new (at) T(std::forward<Args>(args)...);
    }
};

// Bytes an effect instance of this size takes, its alignment included.
constexpr std::int32_t Slot(std::size_t size) {
    return static_cast<std::int32_t>(size + 16);
}

} // namespace qhgl::bus_storage
