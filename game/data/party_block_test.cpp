// Party block: presets, the selected line-up and its override, adding and removing members.
#include "game/data/party_block.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/data/addin_tables.h"
#include "game/data/save_record.h"
#include "testing/gamedata/addin_table_writer.h"

namespace {

class PartyBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_record = std::make_unique<SaveDataRecord>();
        InitSaveDataRecord(m_record.get());
        qhgl::test::CAddInTableWriter writer(PlayableCharacterData::kSize + 6);
        for (int16_t id = 0; id < 6; ++id) {
            const uint32_t row = writer.AddRow();
            writer.Set<int16_t>(row, 0, id);
            writer.Set<uint8_t>(row, 4, id == 5 ? 0 : 2); // character 5 may not join
        }
        m_file = writer.Build();
        CAllPlayableCharacterFixData::CreateInstance()->Bind(m_file.data(),
                                                             static_cast<uint32_t>(m_file.size()));
    }
    void TearDown() override {
        CAllPlayableCharacterFixData::DestroyInstance();
        SetPartyOverrideQuery(nullptr);
        SetGameParameterQuery(nullptr);
    }
    uint8_t* Block() { return m_record->At(save_offset::kPartyBlock); }
    std::unique_ptr<SaveDataRecord> m_record;
    std::vector<uint8_t> m_file;
};

TEST_F(PartyBlockTest, MembersJoinLeaveAndAreFound) {
    uint8_t* block = Block();
    EXPECT_EQ(CountPresetMembers(block, 2), 0);
    for (int32_t c : {1, 2, 3, 4}) {
        EXPECT_TRUE(AddToPreset(block, c, 2));
    }
    EXPECT_FALSE(AddToPreset(block, 0, 2)); // full
    EXPECT_TRUE(AddToPreset(block, 1, 3));
    EXPECT_FALSE(AddToPreset(block, 1, 3)); // already in
    EXPECT_FALSE(AddToPreset(block, 5, 4)); // may not join
    EXPECT_TRUE(IsPresetFull(block, 2));

    block[party_offset::kCurrentPreset] = 2;
    EXPECT_EQ(GetSelectedRowByte(block, 3), 4);
    EXPECT_EQ(GetSelectedRowByte(block, 4), -1);
    EXPECT_EQ(FindPartySlot(block, 3, 9), 2);
    EXPECT_TRUE(IsInCurrentParty(block, 4));
    SwapPartySlots(block, 3);
    EXPECT_EQ(GetSelectedRowByte(block, 0), 4);

    EXPECT_TRUE(RemoveFromLineup(block, 1, 2));
    EXPECT_EQ(GetSelectedRowByte(block, 1), 3);
    EXPECT_EQ(GetSelectedRowByte(block, 3), -1);
    EXPECT_FALSE(RemoveFromLineup(block, 3, 2)); // empty position
    EXPECT_FALSE(RemoveFromLineup(block, 0, 6));

    // While the environment's override holds, line-up 0 is the selected one.
    SetPartyOverrideQuery([] { return true; });
    EXPECT_EQ(GetRecordValueUnlessEnvOverride(block), 0);
    EXPECT_FALSE(IsInCurrentParty(block, 4));
    SetPartyOverrideQuery(nullptr);
    EXPECT_TRUE(ResetLineup(block, 2));
    EXPECT_EQ(CountPresetMembers(block, 2), 0);

    EXPECT_EQ(GetPartyOrder(block, 1), -1);
    SetPartyOrder(block, 1, 2);
    EXPECT_EQ(GetPartyOrder(block, 1), 2);
    SetGameParameterQuery([](int32_t table, int32_t entry) { return table * 1000 + entry; });
    SetPartySectionByte(block, true);
    EXPECT_EQ(block[party_offset::kSectionByte], static_cast<uint8_t>(5073));
    block[party_offset::kSectionFlags] = 9;
    ClearPartySectionFlags(block);
    EXPECT_EQ(block[party_offset::kSectionFlags], 0);
}

} // namespace
