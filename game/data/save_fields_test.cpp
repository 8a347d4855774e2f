// The smaller fields' placements do not overlap, and the achievement tracker's counters and bit sets
// hold at their bounds.
#include "game/data/save_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "game/data/band_ops.h"

namespace {

TEST(SaveFieldsTest, PlacementsDoNotOverlap) {
    // {offset, size} of every field placed after the selection record, and of the records before it.
    std::vector<std::pair<uint32_t, uint32_t>> fields = {
        {save_offset::kBondRecord, sizeof(S_BOND_RECORD)},
        {save_offset::kNameRecord, 68},
        {save_offset::kSystemBlock, 52},
        {save_offset::kEventPairs, 24},
        {save_offset::kTimedEffectCount, 1},
        {save_offset::kTimedEffect, 1},
        {save_offset::kBattlePrepared, 1},
        {save_offset::kAllPanels, 1},
        {save_offset::kFeatureFlagsA, 8},
        {save_offset::kAreaWords, 200},
        {save_offset::kBattleCountdowns, 1000},
        {save_offset::kSelectionRecord, 16},
        {save_field::kUnlockWords, 128},
        {save_field::kAchievementCounters, 12},
        {save_field::kKindCounters, 700},
        {save_field::kBits500, 64},
        {save_field::kStoryProgressValue, 4},
        {save_field::kStorySeenBits, 64},
        {save_field::kEventGate, 1},
        {save_field::kStoryRestart, 1},
        {save_field::kStoryCounter, 1},
        {save_field::kStoryMasks, 4},
        {save_offset::kIdTriples, 120},
    };
    std::sort(fields.begin(), fields.end());
    for (size_t i = 1; i < fields.size(); ++i) {
        EXPECT_LE(fields[i - 1].first + fields[i - 1].second, fields[i].first) << fields[i].first;
    }
    EXPECT_LE(save_field::kStoryMasks + 4, save_field::kPlacedFieldsEnd);
}

TEST(SaveFieldsTest, CountersAndBitSetsAtTheirBounds) {
    auto save = std::make_unique<SaveDataRecord>();
    InitSaveDataRecord(save.get());
    save->Set<uint16_t>(save_field::kAchievementCounters + 10, 9998);
    EXPECT_TRUE(IncrementAchievementCounter(save.get(), 5));
    EXPECT_FALSE(IncrementAchievementCounter(save.get(), 5));
    EXPECT_EQ(GetAchievementCounter(save.get(), 5), 9999);
    EXPECT_FALSE(IncrementAchievementCounter(save.get(), 6));
    EXPECT_EQ(GetAchievementCounter(save.get(), -1), 0);

    save->Set<uint16_t>(save_field::kKindCounters + 2 * 349, 65534);
    IncrementUnitKindCounter(save.get(), 349);
    IncrementUnitKindCounter(save.get(), 349);
    IncrementUnitKindCounter(save.get(), 350);
    EXPECT_EQ(GetUnitKindCounter(save.get(), 349), 65535);
    EXPECT_EQ(GetUnitKindCounter(save.get(), 350), 0);

    SetRequestCompleted(save.get(), 99, true);
    SetRequestCompleted(save.get(), 100, true);
    EXPECT_TRUE(IsRequestCompleted(save.get(), 99));
    EXPECT_FALSE(IsRequestCompleted(save.get(), 100));
    EXPECT_EQ(save->Get<uint32_t>(save_field::kCompletedRequests + 12), 1u << 3);
    SetCollectionFlag(save.get(), 149, true);
    EXPECT_TRUE(IsCollectionFlagSet(save.get(), 149));
    SetCollectionFlag(save.get(), 149, false);
    EXPECT_FALSE(IsCollectionFlagSet(save.get(), 149));
    EXPECT_FALSE(IsCollectionFlagSet(nullptr, 0));

    SetMoney(save.get(), 12345678);
    EXPECT_EQ(GetMoney(save.get()), 9999999);
    SetMoney(save.get(), -5);
    EXPECT_EQ(GetMoney(save.get()), 0);
}

} // namespace
