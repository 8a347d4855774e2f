// The lists the tables' bind hooks build: request terms per request, speech flows per set, speech sets
// per group (read from the set table) and speech categories per group; rebinding and clearing reset
// them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/data/addin_tables.h"
#include "game/data/request_entries.h"
#include "testing/gamedata/addin_table_writer.h"

namespace {

using qhgl::test::CAddInTableWriter;

class TableHooksTest : public ::testing::Test {
protected:
    void TearDown() override { DestroyAddInTables(); }
    template <typename Table, typename Fill> Table* Make(uint32_t stride, int rows, Fill fill) {
        CAddInTableWriter writer(stride);
        for (int i = 0; i < rows; ++i) {
            fill(writer, writer.AddRow());
        }
        m_files.push_back(writer.Build());
        Table* table = Table::GetInstance() != nullptr ? Table::GetInstance() : Table::CreateInstance();
        table->Bind(m_files.back().data(), static_cast<uint32_t>(m_files.back().size()));
        return table;
    }
    std::vector<std::vector<uint8_t>> m_files;
};

TEST_F(TableHooksTest, RequestTermsPerRequest) {
    // Terms 20..26 in file order: six belong to request 3, the last to request 99.
    auto* table =
        Make<CAllRequestTermsFixData>(P0100_request02::kSize, 7, [](CAddInTableWriter& w, uint32_t row) {
            w.Set<int16_t>(row, 0, static_cast<int16_t>(26 - row));
            w.Set<int8_t>(row, 18, static_cast<int8_t>(row == 6 ? 99 : 3));
        });
    EXPECT_EQ(table->GetRequestTermCount(3), 6);
    EXPECT_EQ(table->GetRequestTerm(3, 0), 26);
    EXPECT_EQ(table->GetRequestTerm(3, 4), 22);
    EXPECT_EQ(table->GetRequestTerm(3, 5), -1); // only five kept
    EXPECT_EQ(table->GetRequestTermCount(99), 1);
    EXPECT_EQ(table->GetRequestTermCount(100), 0);
    int32_t terms[5] = {};
    EXPECT_EQ(GetRequestTermList(99, terms), 1);
    EXPECT_EQ(terms[0], 20);
    EXPECT_EQ(GetRequestTermList(3, terms), 6); // more than five: callers refuse the request

    Make<CAllRequestTermsFixData>(P0100_request02::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 0, 5);
        w.Set<int8_t>(row, 18, 0);
    });
    EXPECT_EQ(table->GetRequestTermCount(3), 0); // rebuilt
    EXPECT_EQ(table->GetRequestTerm(0, 0), 5);
    table->Clear();
    EXPECT_EQ(table->GetRequestTermCount(0), 0);
}

TEST_F(TableHooksTest, SpeechFlowsSetsAndCategories) {
    auto* flows = Make<CAllGeneralSpeechSetFlowFixData>(
        P0360_general_speech02::kSize, 3, [](CAddInTableWriter& w, uint32_t row) {
            w.Set<int16_t>(row, 0, static_cast<int16_t>(row));
            w.Set<int16_t>(row, 2, static_cast<int16_t>(row == 2 ? 3000 : 2999)); // 3000: no set
        });
    EXPECT_EQ(flows->GetSetFlowCount(2999), 2);
    EXPECT_EQ(flows->GetSetFlow(2999, 1), 1);
    EXPECT_EQ(flows->GetSetFlow(2999, 2), -1);
    EXPECT_EQ(flows->GetSetFlowCount(3000), 0);

    // The group hook reads the set table: bound without it, the lists are empty.
    auto* groups = Make<CAllGeneralSpeechSetGroupFixData>(
        P0360_general_speech03::kSize, 1,
        [](CAddInTableWriter& w, uint32_t row) { w.Set<int16_t>(row, 0, 7); });
    EXPECT_EQ(groups->GetGroupSetCount(7), 0);
    Make<CAllGeneralSpeechSetFixData>(P0360_general_speech01::kSize, 101,
                                      [](CAddInTableWriter& w, uint32_t row) {
                                          w.Set<int16_t>(row, 0, static_cast<int16_t>(row));
                                          w.Set<int16_t>(row, 2, 7);
                                      });
    groups = Make<CAllGeneralSpeechSetGroupFixData>(
        P0360_general_speech03::kSize, 1,
        [](CAddInTableWriter& w, uint32_t row) { w.Set<int16_t>(row, 0, 7); });
    EXPECT_EQ(groups->GetGroupSetCount(7), 101);
    EXPECT_EQ(groups->GetGroupSet(7, 99), 99);
    EXPECT_EQ(groups->GetGroupSet(7, 100), -1); // a hundred kept

    // Categories 0..4 all list group 199 (and category 0 also group 200, which is no group).
    auto* categories = Make<CAllGeneralSpeechCategoryFixData>(
        P0360_general_speech04::kSize, 5, [](CAddInTableWriter& w, uint32_t row) {
            w.Set<int16_t>(row, 0, static_cast<int16_t>(row));
            for (uint32_t g = 0; g < 10; ++g) {
                w.Set<int16_t>(row, 2 + 2 * g, -1);
            }
            w.Set<int16_t>(row, 20, 199);
            if (row == 0) {
                w.Set<int16_t>(row, 2, 200);
            }
        });
    EXPECT_EQ(categories->GetGroupCategoryCount(199), 5);
    EXPECT_EQ(categories->GetGroupCategory(199, 3), 3);
    EXPECT_EQ(categories->GetGroupCategory(199, 4), -1); // four kept
    EXPECT_EQ(categories->GetGroupCategoryCount(200), 0);
    categories->Clear();
    EXPECT_EQ(categories->GetGroupCategoryCount(199), 0);
}

} // namespace

namespace {

TEST_F(TableHooksTest, SafeRoomsPerStageTreasuresByPairUmbraneRanksAndFormations) {
    auto* rooms = CAllSafeRoomFixData::CreateInstance();
    EXPECT_EQ(rooms->GetStageExtraSafeRoom(0), 255); // nothing bound
    // Rooms 0..10 on stage 199 (room 3 unusable), room 11 on stage 200 (no stage).
    Make<CAllSafeRoomFixData>(P0520_saferoom01::kSize, 12, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 12, static_cast<int16_t>(row));
        w.Set<int16_t>(row, 14, static_cast<int16_t>(row == 3 ? -1 : 0));
        w.Set<int16_t>(row, 16, static_cast<int16_t>(row == 11 ? 200 : 199));
    });
    EXPECT_EQ(rooms->GetStageSafeRoomCount(199), 8);
    EXPECT_EQ(rooms->GetStageSafeRoom(199, 3), 4);
    EXPECT_EQ(rooms->GetStageSafeRoom(199, 7), 8);
    EXPECT_EQ(rooms->GetStageSafeRoom(199, 8), 255);
    EXPECT_EQ(rooms->GetStageExtraSafeRoom(199), 9); // the ninth; room 10 has no place
    EXPECT_EQ(rooms->GetStageSafeRoomCount(200), 0);
    EXPECT_EQ(rooms->GetStageExtraSafeRoom(0), 255);

    // Treasures: (9, 29) twice (the first wins), (10, 0) no set.
    auto* treasures =
        Make<CAllTreasurelFixData>(P0232_treasure::kSize, 3, [](CAddInTableWriter& w, uint32_t row) {
            w.Set<int16_t>(row, 0, static_cast<int16_t>(100 + row));
            w.Set<uint8_t>(row, 2, static_cast<uint8_t>(row == 2 ? 10 : 9));
            w.Set<uint8_t>(row, 3, 29);
        });
    ASSERT_NE(treasures->GetTreasureRow(9, 29), nullptr);
    EXPECT_EQ(treasures->GetTreasureRow(9, 29)->GetId(), E_TREASURE_ID{100});
    EXPECT_EQ(treasures->fix_get_member(9, 29), treasures->GetTreasureRow(9, 29));
    EXPECT_EQ(treasures->GetTreasureRow(9, 30), nullptr);
    EXPECT_EQ(treasures->GetTreasureRow(10, 29), nullptr);
    EXPECT_EQ(treasures->GetTreasureRow(0, 0), nullptr);
    EXPECT_TRUE(treasures->Remove(E_TREASURE_ID{100})); // the second row of the pair takes its place
    ASSERT_NE(treasures->GetTreasureRow(9, 29), nullptr);
    EXPECT_EQ(treasures->GetTreasureRow(9, 29)->GetId(), E_TREASURE_ID{101});

    // Umbranes 0..3 with base levels 5, 1, 5, 1: ranks 1, 3, 0, 2.
    auto* umbranes = Make<CAllUmbraneFixData>(UmbraneData::kSize, 4, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 0, static_cast<int16_t>(row));
        w.Set<int16_t>(row, 10, static_cast<int16_t>(row % 2 == 0 ? 5 : 1));
    });
    ASSERT_EQ(umbranes->GetLevelRankCount(), 4);
    const int32_t expected[] = {1, 3, 0, 2};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(umbranes->GetLevelRank(i), expected[i]);
    }
    EXPECT_EQ(umbranes->GetLevelRank(4), -1);
    umbranes->Clear();
    EXPECT_EQ(umbranes->GetLevelRankCount(), 0);

    auto* patterns = Make<CAllNPCPositionPatternData>(P0240_NPCPositionPattern01::kSize, 1,
                                                      [](CAddInTableWriter& w, uint32_t row) {
                                                          w.Set<int16_t>(row, 0, 15);
                                                          w.Set<uint8_t>(row, 2, 1);
                                                          w.Set<int16_t>(row, 16, -30); // slot 2 x
                                                          w.Set<int16_t>(row, 20, 90);  // slot 2 yaw
                                                      });
    const CNPCPositionPatternData* pattern = patterns->FindById(E_NPC_POSITION_PATTERN{15});
    ASSERT_NE(pattern, nullptr);
    EXPECT_TRUE(pattern->IsEnabled());
    int32_t x = 0, z = 0, yaw = 0;
    ASSERT_TRUE(pattern->GetFollowerOffset(2, &x, &z, &yaw));
    EXPECT_EQ(x, -30);
    EXPECT_EQ(z, 0);
    EXPECT_EQ(yaw, 90);
    EXPECT_FALSE(pattern->GetFollowerOffset(3, &x, &z, &yaw));
}

} // namespace

namespace {

TEST_F(TableHooksTest, BattlePlacesPerStage) {
    // Places 0..4 on stages 7, 3, 7, 250 (no stage), 3.
    const int16_t stages[] = {7, 3, 7, 250, 3};
    auto* places = Make<CAllBattleCommonPlaceFixData>(P0204_battle_common_place::kSize, 5,
                                                      [&](CAddInTableWriter& w, uint32_t row) {
                                                          w.Set<int16_t>(row, 0, static_cast<int16_t>(row));
                                                          w.Set<int16_t>(row, 2, stages[row]);
                                                      });
    EXPECT_EQ(places->GetStagePlaceCount(3), 2);
    EXPECT_EQ(places->GetStagePlaceCount(7), 2);
    EXPECT_EQ(places->GetStagePlaceCount(250), 0);
    const int32_t first3 = places->GetStagePlaceFirst(3);
    EXPECT_EQ(places->GetOrderedPlace(first3), 1);
    EXPECT_EQ(places->GetOrderedPlace(first3 + 1), 4);
    EXPECT_EQ(places->GetOrderedPlace(places->GetStagePlaceFirst(7) + 1), 2);
    EXPECT_EQ(places->GetOrderedPlace(4), -1); // four places listed
    places->Clear();
    EXPECT_EQ(places->GetStagePlaceCount(3), 0);
}

} // namespace

namespace {

// Binds `file` mutated at random into the table; the accessors then run over their whole ranges.
template <typename Table, typename Query> void BindMutated(std::vector<uint8_t> base, Query query) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> file = base;
        for (int e = 1 + static_cast<int>(random() % 6); e > 0; --e) {
            file[random() % file.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        if (random() % 4 == 0) {
            file.resize(random() % (file.size() + 1));
        }
        Table* table = Table::GetInstance() != nullptr ? Table::GetInstance() : Table::CreateInstance();
        table->Bind(file.data(), static_cast<uint32_t>(file.size()));
        query(table);
        table->Clear();
    }
}

std::vector<uint8_t> RowsFile(uint32_t stride, int rows) {
    CAddInTableWriter writer(stride);
    std::mt19937 random(3);
    for (int i = 0; i < rows; ++i) {
        const uint32_t row = writer.AddRow();
        for (uint32_t b = 0; b < stride; ++b) {
            writer.Set<uint8_t>(row, b, static_cast<uint8_t>(random() % 4 == 0 ? 0xFF : random() % 12));
        }
    }
    return writer.Build();
}

TEST_F(TableHooksTest, MutatedFilesNeverBreakTheHooks) {
    BindMutated<CAllSafeRoomFixData>(RowsFile(P0520_saferoom01::kSize, 20), [](CAllSafeRoomFixData* t) {
        for (int32_t s = -1; s <= 200; ++s) {
            for (int32_t i = -1; i <= 8; ++i) {
                ASSERT_LE(t->GetStageSafeRoom(s, i), 255);
            }
            ASSERT_LE(t->GetStageSafeRoomCount(s), 8);
        }
    });
    BindMutated<CAllTreasurelFixData>(RowsFile(P0232_treasure::kSize, 20), [](CAllTreasurelFixData* t) {
        for (int32_t s = -1; s <= 10; ++s) {
            for (int32_t i = -1; i <= 30; ++i) {
                if (const CTreasureFixData* row = t->GetTreasureRow(s, i)) {
                    ASSERT_EQ(ReadRowField<uint8_t>(row->GetBytes(), 2), s);
                }
            }
        }
    });
    BindMutated<CAllUmbraneFixData>(RowsFile(UmbraneData::kSize, 20), [](CAllUmbraneFixData* t) {
        ASSERT_LE(t->GetLevelRankCount(), t->GetCount());
        for (int32_t i = 0; i < t->GetLevelRankCount(); ++i) {
            ASSERT_NE(t->FindById(static_cast<E_UMBRANE_ID>(t->GetLevelRank(i))), nullptr);
        }
    });
    BindMutated<CAllBattleCommonPlaceFixData>(RowsFile(P0204_battle_common_place::kSize, 20),
                                              [](CAllBattleCommonPlaceFixData* t) {
                                                  for (int32_t s = 0; s < 200; ++s) {
                                                      const int32_t first = t->GetStagePlaceFirst(s);
                                                      for (int32_t i = 0; i < t->GetStagePlaceCount(s); ++i) {
                                                          ASSERT_GE(t->GetOrderedPlace(first + i), 0);
                                                      }
                                                  }
                                              });
    BindMutated<CAllRequestTermsFixData>(RowsFile(P0100_request02::kSize, 20),
                                         [](CAllRequestTermsFixData* t) {
                                             for (int32_t r = -1; r <= 100; ++r) {
                                                 for (int32_t i = 0; i < 6; ++i) {
                                                     ASSERT_LT(t->GetRequestTerm(r, i), 200);
                                                 }
                                             }
                                         });
    BindMutated<CAllGeneralSpeechCategoryFixData>(RowsFile(P0360_general_speech04::kSize, 20),
                                                  [](CAllGeneralSpeechCategoryFixData* t) {
                                                      for (int32_t g = -1; g <= 200; ++g) {
                                                          ASSERT_LT(t->GetGroupCategory(g, 0), 100);
                                                      }
                                                  });
}

} // namespace
