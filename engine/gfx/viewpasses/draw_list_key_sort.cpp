// Draw-list sorting by key lists and the parallel-light shadow-map size presets.
#include "engine/gfx/viewpasses/draw_list_key_sort.h"

namespace wexo::impl_qhgl {

namespace {
std::uint32_t NextKey(std::uint16_t code) {
    return (code >> 8) & 31u;
}
std::uint32_t Priority(std::uint16_t code) {
    return code & 0xFFu;
}
} // namespace

void ResetSortKeys(std::uint16_t* codes, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        codes[i] = kInactiveSortKey;
    }
}

std::uint32_t FindFirstSortKey(const std::uint16_t* codes, std::uint32_t n) {
    // The head is the one active key that no other key names as its next.
    std::uint32_t nexts = 1u << n;
    std::uint32_t keys = 1u << n;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (IsActiveSortKey(codes[i])) {
            nexts |= 1u << NextKey(codes[i]);
            keys |= 1u << i;
        }
    }
    const std::uint32_t differ = nexts ^ keys;
    for (std::uint32_t i = 0; i < n; ++i) {
        if ((differ >> i & 1u) != 0 && (keys >> i & 1u) != 0) {
            return i;
        }
    }
    return n;
}

void InsertSortKey(std::uint16_t* codes, std::uint32_t n, std::uint32_t key, std::uint32_t priority,
                   std::uint32_t kind) {
    if (key >= n) {
        return;
    }
    std::uint32_t head = FindFirstSortKey(codes, n);
    if (IsActiveSortKey(codes[key])) {
        // Unlink it first so that it moves to the place of its new priority.
        if (head == key) {
            head = NextKey(codes[key]) < n ? NextKey(codes[key]) : n;
        } else {
            for (std::uint32_t at = head; at < n; at = NextKey(codes[at])) {
                if (NextKey(codes[at]) == key) {
                    codes[at] = MakeSortKeyCode(codes[at] >> 13, NextKey(codes[key]), Priority(codes[at]));
                    break;
                }
            }
        }
        codes[key] = kInactiveSortKey;
    }
    std::uint32_t previous = n;
    std::uint32_t at = head;
    while (at < n && Priority(codes[at]) > priority) {
        previous = at;
        at = NextKey(codes[at]);
    }
    codes[key] = MakeSortKeyCode(kind, at < n ? at : n, priority);
    if (previous < n) {
        codes[previous] = MakeSortKeyCode(codes[previous] >> 13, key, Priority(codes[previous]));
    }
}

bool SortDrawListByKeys(SDrawList* list, const S_SORT_FRAME_CONTEXT* frame, const std::uint16_t* codes,
                        std::uint32_t n, int form) {
    const std::uint32_t count = list->Close();
    std::uint32_t active = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        active += IsActiveSortKey(codes[i]) ? 1u : 0u;
    }
    std::uint32_t key = FindFirstSortKey(codes, n);
    if (key >= n) {
        return false;
    }
    bool sorted = false;
    // As many steps as there are active keys: a chain that loops cannot run for ever.
    for (std::uint32_t step = 0; step < active && key < n; ++step) {
        if (SortDrawListPass pass = GetSortDrawListPass(form, key)) {
            pass(frame, count, list->slots);
            sorted = true;
        }
        key = NextKey(codes[key]);
    }
    return sorted;
}

void GetParallelShadowSizes(std::uint32_t preset, const std::uint32_t (&defaults)[2],
                            std::uint32_t (&sizes)[2]) {
    static constexpr std::uint32_t kSizes[18][2] = {
        {1024, 1024}, {2048, 2048}, {4096, 4096}, {1024, 2048}, {2048, 4096}, {1024, 1024},
        {2048, 2048}, {4096, 4096}, {1024, 2048}, {2048, 4096}, {256, 256},   {512, 512},
        {256, 512},   {512, 1024},  {256, 256},   {512, 512},   {256, 512},   {512, 1024},
    };
    if (preset == 0 || preset > 18) {
        sizes[0] = defaults[0];
        sizes[1] = defaults[1];
        return;
    }
    sizes[0] = kSizes[preset - 1][0];
    sizes[1] = kSizes[preset - 1][1];
}

} // namespace wexo::impl_qhgl
