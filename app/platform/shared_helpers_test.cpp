// Radix sort, clamping, bit words and the atomic bit replacement.
#include "app/platform/shared_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

TEST(SharedHelpers, RadixSortOrdersKeysBackIntoTheFirstArray) {
    uint32_t keys[3] = {3, 1, 2};
    uint32_t scratch[3] = {};
    ASSERT_TRUE(RadixSort32(keys, scratch, 3));
    EXPECT_EQ(std::vector<uint32_t>(keys, keys + 3), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_FALSE(RadixSort32(keys, nullptr, 3));

    std::mt19937 random(7);
    std::vector<uint32_t> many(1000);
    for (uint32_t& key : many) {
        key = random();
    }
    std::vector<uint32_t> expected = many;
    std::sort(expected.begin(), expected.end());
    std::vector<uint32_t> work(many.size());
    ASSERT_TRUE(RadixSort32(many.data(), work.data(), static_cast<uint32_t>(many.size())));
    EXPECT_EQ(many, expected);

    uint32_t untouched[2] = {9, 8};
    uint32_t spare[2] = {5, 5};
    ASSERT_TRUE(RadixSort32(untouched, spare, 0));
    EXPECT_EQ(untouched[0], 9u);
    EXPECT_EQ(spare[0], 5u);
}

TEST(SharedHelpers, ClampBitsAndAtomicReplace) {
    EXPECT_EQ(ClampInt(5, 3, 10), 5);
    EXPECT_EQ(ClampInt(5, 12, 10), 10);
    EXPECT_EQ(ClampInt(5, 7, 10), 7);
    uint32_t words[2] = {};
    EXPECT_EQ(SetBitInArray(words, 33), 2u);
    EXPECT_EQ(words[0], 0u);
    std::atomic<uint32_t> word{0xF0F0};
    EXPECT_EQ(AtomicReplaceBits(word, 0xFF, 0x0A), 0xF0u);
    EXPECT_EQ(word.load(), 0xF00Au);
    int32_t values[3];
    FillInts(values, 3, -2);
    EXPECT_EQ(values[2], -2);
    EXPECT_EQ(RegisterSystemEventHandler(nullptr, nullptr), 0);
    EXPECT_EQ(UnregisterSystemEventHandler(), nullptr);
}

} // namespace
