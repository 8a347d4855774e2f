// Tests of the draw-list radix sort against a stable comparison sort.
#include "engine/gfx/view/draw_list_radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

struct S_Record {
    std::uint64_t words[17];
    std::uint32_t order;
};

TEST(DrawListRadixSort, MatchesAStableSortOnSeededLists) {
    std::mt19937_64 random(12393);
    for (std::uint32_t count : {0u, 1u, 2048u, 2049u}) {
        std::vector<S_Record> records(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Few distinct keys, spread over the high and low bytes, so that ties are common.
            records[i].words[16] = (random() % 7) << 56 | (random() % 5);
            records[i].order = i;
        }
        std::vector<void*> list;
        for (S_Record& record : records) {
            list.push_back(&record);
        }
        std::vector<void*> expected = list;
        std::stable_sort(expected.begin(), expected.end(), [](void* a, void* b) {
            return static_cast<S_Record*>(a)->words[16] < static_cast<S_Record*>(b)->words[16];
        });
        std::vector<void*> scratch(count + 1); // never null, also for an empty list
        EXPECT_TRUE(RadixSortByKey<128>(list.data(), scratch.data(), count));
        EXPECT_EQ(list, expected) << count;

        // Double indirection at key offset 0.
        std::vector<void*> holders;
        for (S_Record& record : records) {
            record.words[0] = record.words[16];
            holders.push_back(&record);
        }
        std::vector<void*> indirect;
        for (void*& holder : holders) {
            indirect.push_back(&holder);
        }
        EXPECT_TRUE((RadixSortByKey<0, true>(indirect.data(), scratch.data(), count)));
        for (std::uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(*static_cast<void**>(indirect[i]), expected[i]);
        }
    }
}

TEST(DrawListRadixSort, NullScratchLeavesTheList) {
    S_Record a{};
    S_Record b{};
    a.words[1] = 2;
    b.words[1] = 1;
    void* list[2] = {&a, &b};
    EXPECT_FALSE(RadixSortByKey<8>(list, nullptr, 2));
    EXPECT_EQ(list[0], &a);
}

} // namespace
} // namespace wexo::impl_qhgl
