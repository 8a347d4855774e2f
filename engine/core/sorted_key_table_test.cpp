// Sorted-key table look-up on both sides of the linear/halving switch.
#include "engine/core/sorted_key_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace qhgl {
namespace {

TEST(SortedKeyTableTest, FindsEveryKeyAndOnlyThoseForEachSearchForm) {
    // Sizes on both sides of the linear/halving switch at 5 keys.
    for (u32 count : {0u, 1u, 4u, 5u, 6u, 17u, 64u}) {
        std::vector<u32> keys(count);
        std::vector<u64> values(count);
        for (u32 i = 0; i < count; ++i) {
            keys[i] = 10 + i * 3 + (i > 2 ? 0x80000000u : 0u); // includes keys above 2^31: unsigned order
            values[i] = 1000 + i;
        }
        const S_SORTED_KEY_TABLE table{values.data(), keys.data(), count};
        for (u32 i = 0; i < count; ++i) {
            const auto* slot = static_cast<u64*>(FindInSortedKeyTable(&table, keys[i]));
            ASSERT_NE(slot, nullptr) << count << " " << i;
            EXPECT_EQ(*slot, 1000u + i);
            EXPECT_EQ(FindInSortedKeyTable(values.data(), keys.data(), count, keys[i]), &values[i]);
        }
        for (u32 missing : {0u, 11u, 9u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            EXPECT_EQ(FindInSortedKeyTable(&table, missing), nullptr) << count << " " << missing;
        }
    }
    EXPECT_EQ(FindInSortedKeyTable(nullptr, 1), nullptr);
    const S_SORTED_KEY_TABLE noArrays{nullptr, nullptr, 3};
    EXPECT_EQ(FindInSortedKeyTable(&noArrays, 1), nullptr);
}

TEST(SortedKeyTableTest, ScansBelowFiveKeysAndHalvesFromFive) {
    // A key out of order shows which search ran: a scan still finds it, halving passes it by.
    u64 values[5] = {1, 2, 3, 4, 5};
    u32 fourKeys[4] = {50, 10, 20, 30};
    u32 fiveKeys[5] = {50, 10, 20, 30, 40};
    EXPECT_EQ(FindInSortedKeyTable(values, fourKeys, 4, 50), &values[0]);
    EXPECT_EQ(FindInSortedKeyTable(values, fiveKeys, 5, 50), nullptr);
    EXPECT_EQ(FindInSortedKeyTable(values, fiveKeys, 5, 30), &values[3]);
}

} // namespace
} // namespace qhgl
