// The lists the tables' bind hooks build: request terms per request, speech flows per set, speech sets
// per group (read from the set table) and speech categories per group; rebinding and clearing reset
// them.
#include <gtest/gtest.h>

#include <vector>

#include "game/data/addin_tables.h"
#include "game/data/request_entries.h"
#include "testing/gamedata/addin_table_writer.h"

namespace {

using qh_testing::CAddInTableWriter;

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
