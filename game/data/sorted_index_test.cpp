// Sorted index: splits at the root, duplicates, the three key orders, re-initialising, and the
// sequence tables built on it.
#include "game/data/sorted_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

#include "game/data/addin_tables.h"
#include "testing/gamedata/addin_table_writer.h"

namespace {

S_SORTED_ENTRY Single(uint32_t key) {
    S_SORTED_ENTRY entry{};
    entry.single.key = key;
    return entry;
}

TEST(SortedIndexTest, NineteenthKeySplitsTheRoot) {
    CSortedIndex index(E_SORTED_KEY::UNSIGNED32);
    ASSERT_TRUE(index.Init(nullptr, 100));
    EXPECT_EQ(index.Find(Single(1)), nullptr);
    for (uint32_t key = 1; key <= 18; ++key) {
        ASSERT_TRUE(index.Add(Single(key)));
    }
    EXPECT_EQ(index.GetRoot()->count, 18);
    ASSERT_TRUE(index.Add(Single(19)));
    const S_SORTED_NODE* root = index.GetRoot();
    ASSERT_EQ(root->count, 1);
    EXPECT_EQ(root->entries[0].single.key, 10u);
    ASSERT_NE(root->children[0], nullptr);
    ASSERT_NE(root->children[1], nullptr);
    EXPECT_EQ(root->children[0]->count, 9);
    EXPECT_EQ(root->children[0]->entries[0].single.key, 1u);
    EXPECT_EQ(root->children[1]->entries[8].single.key, 19u);

    S_SORTED_ENTRY* found = nullptr;
    EXPECT_FALSE(index.Add(Single(7), &found));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->single.key, 7u);
    EXPECT_EQ(index.GetEntryCount(), 19);
}

TEST(SortedIndexTest, KeyOrdersAndFullCapacity) {
    CSortedIndex unsignedIndex(E_SORTED_KEY::UNSIGNED32);
    CSortedIndex signedIndex(E_SORTED_KEY::SIGNED32);
    ASSERT_TRUE(unsignedIndex.Init(nullptr, 4));
    ASSERT_TRUE(signedIndex.Init(nullptr, 4));
    for (uint32_t key : {0x80000000u, 1u}) {
        unsignedIndex.Add(Single(key));
        signedIndex.Add(Single(key));
    }
    EXPECT_EQ(unsignedIndex.GetRoot()->entries[0].single.key, 1u);
    EXPECT_EQ(signedIndex.GetRoot()->entries[0].single.key, 0x80000000u);

    CSortedIndex triples(E_SORTED_KEY::TRIPLE);
    ASSERT_TRUE(triples.Init(nullptr, 4));
    S_SORTED_ENTRY a{};
    a.triple = {{1, 2, 3}, 30};
    S_SORTED_ENTRY b{};
    b.triple = {{1, 2, 4}, 40};
    EXPECT_TRUE(triples.Add(a));
    EXPECT_TRUE(triples.Add(b));
    S_SORTED_ENTRY probe{};
    probe.triple = {{1, 2, 4}, 0};
    EXPECT_TRUE(triples.FindCopy(&probe));
    EXPECT_EQ(probe.triple.value, 40);

    // Capacity 512 in random order, twice through Clear and Init.
    CSortedIndex big(E_SORTED_KEY::SIGNED32);
    std::mt19937 random(1);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(big.Init(nullptr, 512));
        std::set<int32_t> keys;
        while (keys.size() < 512) {
            keys.insert(static_cast<int32_t>(random()));
        }
        std::vector<int32_t> order(keys.begin(), keys.end());
        std::shuffle(order.begin(), order.end(), random);
        for (int32_t key : order) {
            ASSERT_TRUE(big.Add(Single(static_cast<uint32_t>(key))));
        }
        EXPECT_EQ(big.GetEntryCount(), 512);
        for (int32_t key : order) {
            ASSERT_NE(big.Find(Single(static_cast<uint32_t>(key))), nullptr);
        }
        big.Clear();
        EXPECT_EQ(big.Find(Single(1)), nullptr);
    }
}

TEST(SequenceTablesTest, RowsAreFoundByTheirKeysFirstRowWinning) {
    qhgl::test::CAddInTableWriter characters(P0410_sequencecharacterinfo_n01::kSize);
    const uint32_t keys[] = {0, 0x80000000u, 5, 5};
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t row = characters.AddRow();
        characters.Set<uint32_t>(row, 0, keys[i]);
        characters.Set<int16_t>(row, 84, static_cast<int16_t>(10 + i));
    }
    const std::vector<uint8_t> file = characters.Build();
    auto table = std::make_unique<CAllSequenceCharacterFixData>();
    table->Bind(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(table->FindByKey(0), nullptr); // key 0 is not indexed
    ASSERT_NE(table->FindByKey(5), nullptr);
    EXPECT_EQ(table->FindByKey(5)->GetId(), 12);
    EXPECT_EQ(table->FindByKey(0x80000000u)->GetId(), 11);
    table->Bind(file.data(), static_cast<uint32_t>(file.size())); // rebuilt from scratch
    EXPECT_EQ(table->FindByKey(5)->GetId(), 12);

    qhgl::test::CAddInTableWriter bends(P0410_sequencecharacterinfo_n02::kSize);
    const int32_t hashes[] = {77, 88, CAllSequenceSpecialNeckBendFixData::kReservedKey};
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t row = bends.AddRow();
        bends.Set<int32_t>(row, 0, hashes[i]);
        bends.Set<int16_t>(row, 20, static_cast<int16_t>(i));
        bends.Set<uint8_t>(row, 26, i == 1 ? 0 : 1);
    }
    const std::vector<uint8_t> bendFile = bends.Build();
    auto bendTable = std::make_unique<CAllSequenceSpecialNeckBendFixData>();
    bendTable->Bind(bendFile.data(), static_cast<uint32_t>(bendFile.size()));
    S_SORTED_ENTRY probe = Single(77);
    EXPECT_TRUE(bendTable->FindByKey(&probe));
    probe = Single(88);
    EXPECT_FALSE(bendTable->FindByKey(&probe)); // flag bit clear
    probe = Single(0);
    EXPECT_FALSE(bendTable->FindByKey(&probe)); // reserved key
}

} // namespace
