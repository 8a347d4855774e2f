// Helpers of the light registration of a view: the ordered sort-key lists and the shadow-map size of a
// camera's resolution mode.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// N 16-bit words, one per key slot: bits 0-7 priority, 8-12 next slot (N ends the list), bit 13 enabled; a
// word above 8191 is a member. Members stay in descending priority, equal priorities newest first.
template <std::uint32_t N> struct SortKeyOrder {
    static_assert(N == 2 || N == 15);
    std::uint16_t words[N];

    // Every slot empty.
    void Clear() {
        for (std::uint16_t& w : words) {
            w = static_cast<std::uint16_t>(N << 8);
        }
    }
    void Set(std::uint32_t slot, bool enabled, std::uint32_t priority);
    // The member that no member points to, or N.
    std::uint32_t Head() const;

private:
    static bool IsMember(std::uint16_t word) { return word > 8191; }
    static std::uint32_t Next(std::uint16_t word) { return (word >> 8) & 0x1Fu; }
};

// The shadow-map size of a camera's resolution mode; other modes take the View's sizes.
void GetShadowMapSizeForMode(std::int32_t mode, std::int32_t viewWidth, std::int32_t viewHeight,
                             std::int32_t* width, std::int32_t* height);

template <std::uint32_t N> std::uint32_t SortKeyOrder<N>::Head() const {
    std::uint32_t pointed = 0;
    std::uint32_t members = 0;
    for (std::uint32_t i = 0; i < N; ++i) {
        if (IsMember(words[i])) {
            members |= 1u << i;
            pointed |= 1u << Next(words[i]);
        }
    }
    for (std::uint32_t i = 0; i < N; ++i) {
        if (((members & ~pointed) >> i) & 1u) {
            return i;
        }
    }
    return N;
}

template <std::uint32_t N>
void SortKeyOrder<N>::Set(std::uint32_t slot, bool enabled, std::uint32_t priority) {
    if (slot >= N || (!IsMember(words[slot]) && !enabled)) {
        return;
    }
    if (IsMember(words[slot])) {
        // Unlink: the predecessor takes the slot's next.
        for (std::uint32_t i = 0; i < N; ++i) {
            if (i != slot && IsMember(words[i]) && Next(words[i]) == slot) {
                words[i] = static_cast<std::uint16_t>((words[i] & ~0x1F00u) | (Next(words[slot]) << 8));
                break;
            }
        }
        words[slot] = static_cast<std::uint16_t>(N << 8 | (words[slot] & 0xFFu));
        if (!enabled) {
            return;
        }
    }
    // Before the first member whose priority is not greater than the new one.
    std::uint32_t previous = N;
    std::uint32_t current = Head();
    while (current < N && (words[current] & 0xFFu) > (priority & 0xFFu)) {
        previous = current;
        current = Next(words[current]);
    }
    words[slot] = static_cast<std::uint16_t>(0x2000u | (current << 8) | (priority & 0xFFu));
    if (previous < N) {
        words[previous] = static_cast<std::uint16_t>((words[previous] & ~0x1F00u) | (slot << 8));
    }
}

} // namespace wexo::impl_qhgl
