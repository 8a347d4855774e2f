// Active request entries and expedition places over small tables and a save record.
#include "game/data/request_entries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/data/addin_tables.h"
#include "game/data/expedition.h"
#include "game/data/party_block.h"
#include "game/data/save_record.h"
#include "game/data/save_record_ops.h"
#include "testing/gamedata/addin_table_writer.h"

namespace {

class RequestEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Request 7: terms 10 (type 1, amount 2) and 11 (type 8, item 1600, amount 3); request 8: six terms.
        qhgl::test::CAddInTableWriter writer(P0100_request02::kSize);
        auto add = [&](int16_t id, int8_t request, int8_t type, int16_t item, int16_t at4, int16_t at6) {
            const uint32_t row = writer.AddRow();
            writer.Set<int16_t>(row, 0, id);
            writer.Set<int16_t>(row, 2, item);
            writer.Set<int16_t>(row, 4, at4);
            writer.Set<int16_t>(row, 6, at6);
            writer.Set<int8_t>(row, 18, request);
            writer.Set<int8_t>(row, 19, type);
        };
        add(10, 7, 1, 0, 0, 2);
        add(11, 7, 8, 1600, 3, 0);
        for (int16_t id = 20; id < 26; ++id) {
            add(id, 8, 0, 0, 0, 0);
        }
        m_file = writer.Build();
        CAllRequestTermsFixData::CreateInstance()->Bind(m_file.data(), static_cast<uint32_t>(m_file.size()));
        m_record = std::make_unique<SaveDataRecord>();
        InitSaveDataRecord(m_record.get());
    }
    void TearDown() override {
        CAllRequestTermsFixData::DestroyInstance();
        SetGameParameterQuery(nullptr);
    }
    std::vector<uint8_t> m_file;
    std::unique_ptr<SaveDataRecord> m_record;
};

TEST_F(RequestEntriesTest, FillMeetAndConsumeTerms) {
    int32_t terms[5] = {};
    EXPECT_EQ(GetRequestTermList(7, terms), 2);
    EXPECT_EQ(terms[1], 11);
    uint8_t* entry = m_record->At(save_offset::kActiveRequests);
    EXPECT_FALSE(IsActiveRequestValid(entry));
    EXPECT_FALSE(FillActiveRequestEntry(entry, 8)); // six terms
    EXPECT_FALSE(FillActiveRequestEntry(entry, 9)); // none
    ASSERT_TRUE(FillActiveRequestEntry(entry, 7));
    EXPECT_TRUE(IsActiveRequestValid(entry));
    EXPECT_FALSE(AreRequestTermsMet(entry));

    m_record->Set<int16_t>(save_offset::kActiveRequests + 2, 2);     // term 10 progress 2 of 2
    m_record->Set<int16_t>(save_offset::kActiveRequests + 8 + 2, 3); // term 11 progress 3 of 3
    EXPECT_TRUE(AreRequestTermsMet(entry));

    uint8_t* stock = m_record->At(save_offset::kItemStock);
    AddItemStock(stock, E_STOCK_KIND_ITEM, 1600, 5);
    EXPECT_TRUE(ConsumeTerms(entry, stock));
    EXPECT_EQ(GetItemStock(stock, E_STOCK_KIND_ITEM, 1600, false, nullptr), 2);
    m_record->Set<int16_t>(save_offset::kActiveRequests + 2, 1);
    EXPECT_FALSE(ConsumeTerm(entry, stock)); // not met

    ClearActiveRequestEntry(entry);
    EXPECT_EQ(m_record->Get<int16_t>(save_offset::kActiveRequests + 40), -1);
    EXPECT_EQ(m_record->Get<int16_t>(save_offset::kActiveRequests + 2), 0);
}

TEST_F(RequestEntriesTest, ExpeditionPlacesWaitAndCount) {
    SetGameParameterQuery(
        [](int32_t table, int32_t entry) { return table == 14 ? (entry == 9 ? 60 : 2) : 0; });
    uint8_t* block = m_record->At(save_offset::kExpedition);
    const int32_t place = 42;
    std::memcpy(block + 12 * 3, &place, 4);
    EXPECT_EQ(FindPlaceSlot(block, 42), 3);
    EXPECT_EQ(FindPlaceSlot(block, 43), 200);
    UpdatePlaceRecords(block);
    EXPECT_FALSE(IsPlaceSlotWaiting(block, 3)); // count 1 of 2
    UpdatePlaceRecords(block);
    UpdatePlaceRecords(block); // stays at the limit
    int32_t count = 0;
    std::memcpy(&count, block + 12 * 3 + 8, 4);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(IsPlaceSlotWaiting(block, 3));
    EXPECT_FALSE(AdvancePlaceRespawnWaits(block, 30.0f));
    EXPECT_TRUE(AdvancePlaceRespawnWaits(block, 45.0f));
    EXPECT_TRUE(HasPlaceSlotWaitEnded(block, 3));
    ClearPlaceSlotWait(block, 3);
    EXPECT_FALSE(HasPlaceSlotWaitEnded(block, 3));
    EXPECT_FALSE(IsPlaceSlotWaiting(block, 200));
}

} // namespace
