// Sorting a draw list by an ordered list of sort keys, the key lists themselves, and the parallel-light
// shadow-map sizes of a view's preset code.
#pragma once

#include <cstdint>

#include "engine/gfx/drawlist/draw_list.h"
#include "engine/gfx/drawlist/sort_pass.h"

namespace wexo::impl_qhgl {

// A key code: above 8191 an active key with its kind in bits 13-15, the position of the next key in bits 8-12
// and its priority in bits 0-7; inactive codes read 0x0F00.
constexpr std::uint16_t kInactiveSortKey = 0x0F00;
constexpr std::uint16_t MakeSortKeyCode(std::uint32_t kind, std::uint32_t next, std::uint32_t priority) {
    return static_cast<std::uint16_t>((kind & 7u) << 13 | (next & 31u) << 8 | (priority & 0xFFu));
}
constexpr bool IsActiveSortKey(std::uint16_t code) {
    return code > 8191;
}

// Empties a key list of n codes.
void ResetSortKeys(std::uint16_t* codes, std::uint32_t n);
// The first key of the chain, or n when the list has no active key.
std::uint32_t FindFirstSortKey(const std::uint16_t* codes, std::uint32_t n);
// Enters key `key` with `priority` and `kind` before the first active key of lower or equal priority, so the
// chain runs from the highest priority down. A key entered again moves to its new place.
void InsertSortKey(std::uint16_t* codes, std::uint32_t n, std::uint32_t key, std::uint32_t priority,
                   std::uint32_t kind);

// Closes the list and runs the sort pass of every active key along the chain (form 1: the list's slots point
// at the records; form 2: at pointers to them). Answers false when nothing was sorted.
bool SortDrawListByKeys(SDrawList* list, const S_SORT_FRAME_CONTEXT* frame, const std::uint16_t* codes,
                        std::uint32_t n, int form);

// The two parallel-light shadow-map sizes of a preset code; codes 0 and above 18 keep the defaults.
void GetParallelShadowSizes(std::uint32_t preset, const std::uint32_t (&defaults)[2],
                            std::uint32_t (&sizes)[2]);

} // namespace wexo::impl_qhgl
