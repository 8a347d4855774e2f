// Umbrane learning against a hand-written skill table, level-ups with and without notices, fusion
// bonuses within the stat room, roster copies, and the umbrane stock list.
#include "game/data/umbrane_ops.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/data/chara_save_data.h"
#include "game/data/party_block.h"
#include "game/data/save_data_manager.h"
#include "testing/gamedata/container_writer.h"

namespace {

using qhgl::test::CRecordStream;

std::vector<int32_t> g_noticed;
void Notice(int32_t umbrane, int32_t skill) {
    g_noticed.push_back(umbrane * 1000 + skill);
}
int32_t g_nextRandom = 0;
int32_t FixedRandom(int32_t range) {
    return g_nextRandom % range;
}
int32_t Parameter(int32_t table, int32_t entry) {
    if (table == 3 && entry == 124) {
        return 50;
    }
    return table == 0 && entry == 122 ? 80 : 0;
}

class UmbraneOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDataTables();
        // Umbrane 7 learns skill 100 at level 1, 101 at 5, 102 at 5, skill 700 (invalid) at 1, and 103
        // not by level; steps 6..30 absent.
        struct S_STEP {
            int16_t skill;
            int8_t level;
        };
        const S_STEP steps[] = {{100, 1}, {101, 5}, {700, 1}, {103, -1}, {102, 5}};
        CRecordStream stream;
        for (int s = 0; s < 5; ++s) {
            for (int id = 0; id <= 100; ++id) {
                stream.Put<int16_t>(id == 7 ? steps[s].skill : int16_t{-1});
            }
            for (int id = 0; id <= 100; ++id) {
                stream.Put<int8_t>(id == 7 ? steps[s].level : int8_t{1});
            }
            stream.Put<uint8_t>(static_cast<uint8_t>(s + 1));
        }
        ASSERT_TRUE(CAllGrowSkillFixData::GetInstance()->LoadFromMemory(
            stream.Bytes().data(), static_cast<uint32_t>(stream.Size())));
        SetGameParameterQuery(Parameter);
        SetUmbraneRandomFunction(FixedRandom);
        g_noticed.clear();
    }
    void TearDown() override {
        DestroyDataTables();
        CSaveDataManager::DestroyInstance();
        SetGameParameterQuery(nullptr);
        SetUmbraneRandomFunction(nullptr);
        SetUmbraneSkillNotice(nullptr);
    }
    static CUmbraneSaveData Fresh(int16_t id, uint16_t level) {
        CUmbraneSaveData record{};
        record.m_umbraneId = id;
        record.m_level = level;
        for (int16_t& skill : record.m_skills) {
            skill = -1;
        }
        return record;
    }
};

TEST_F(UmbraneOpsTest, LearnedSkillsByLevel) {
    struct S_CASE {
        int32_t level;
        int32_t id;
        std::vector<int16_t> expected; // empty: out untouched
    };
    const S_CASE cases[] = {
        {1, 7, {100}},
        {4, 7, {100}},
        {5, 7, {100, 101, 102}},
        {99, 7, {100, 101, 102}},
        {5, 6, {}},
        {0, 7, {}},
        {100, 7, {}},
        {5, 101, {}},
        {5, -1, {}},
    };
    for (const S_CASE& c : cases) {
        int16_t out[30];
        for (int16_t& v : out) {
            v = 77;
        }
        GetBeingLearnedSkills(c.level, c.id, out);
        const bool untouched = (c.id < 0 || c.id > 100 || c.level < 1 || c.level > 99);
        for (int i = 0; i < 30; ++i) {
            const int16_t want = untouched                                 ? int16_t{77}
                                 : i < static_cast<int>(c.expected.size()) ? c.expected[i]
                                                                           : int16_t{-1};
            ASSERT_EQ(out[i], want) << c.level << " " << c.id << " " << i;
        }
    }
}

TEST_F(UmbraneOpsTest, LevelUpLearnsIntoFreeSlotsWithNotices) {
    CUmbraneSaveData record = Fresh(7, 5);
    record.m_skills[0] = 101; // known already
    record.m_skills[1] = 55;
    SetUmbraneSkillNotice(Notice);
    EXPECT_EQ(ProcessUmbraneLevelUpQuiet(&record, 7), 2);
    EXPECT_TRUE(g_noticed.empty());
    EXPECT_EQ(record.m_skills[2], 100);
    EXPECT_EQ(record.m_skills[3], 102);
    EXPECT_EQ(ProcessUmbraneLevelUp(&record, 7), 0); // nothing new

    CUmbraneSaveData other = Fresh(7, 1);
    EXPECT_EQ(ProcessUmbraneLevelUp(&other, 7), 1);
    EXPECT_EQ(g_noticed, std::vector<int32_t>{7100});
    EXPECT_EQ(ProcessUmbraneLevelUp(&other, 101), 0);
    EXPECT_EQ(ProcessUmbraneLevelUp(nullptr, 7), 0);

    CUmbraneSaveData full = Fresh(7, 5);
    for (int i = 0; i < 8; ++i) {
        full.m_skills[i] = static_cast<int16_t>(200 + i);
    }
    EXPECT_EQ(full.LearnSkillsUpToLevel(99), 0); // no free slot
}

TEST_F(UmbraneOpsTest, ExperienceLevelsAndCap) {
    CUmbraneSaveData record = Fresh(7, 1);
    EXPECT_FALSE(AddUmbraneExperience(&record, 10)); // no experience table: level stays 1
    EXPECT_EQ(record.m_experience, 10);
    EXPECT_FALSE(AddUmbraneExperience(&record, 200000000));
    EXPECT_EQ(record.m_experience, 99999999);
    EXPECT_FALSE(AddUmbraneExperience(nullptr, 1));
}

TEST_F(UmbraneOpsTest, FusionBonusStaysWithinTheRoom) {
    CUmbraneSaveData record = Fresh(7, 1);
    record.m_bonuses[0] = 97; // room 2 (no growth table)
    record.m_bonuses[1] = 99;
    record.m_bonuses[2] = 99;
    record.m_bonuses[3] = 99;
    record.m_bonuses[4] = 99;
    record.AddFusionBonus(10);
    EXPECT_EQ(record.m_bonuses[0], 99);
    EXPECT_EQ(record.m_strengthenTotal, 5); // 10 x 50 %
    record.AddFusionBonus(-3);
    EXPECT_EQ(record.m_strengthenTotal, 5);

    CUmbraneSaveData spread = Fresh(7, 1);
    g_nextRandom = 3;
    spread.AddFusionBonus(2);
    EXPECT_EQ(spread.m_bonuses[3], 2);
}

TEST_F(UmbraneOpsTest, RosterCopyCompareAndRetrieve) {
    CSaveDataManager* manager = CSaveDataManager::CreateInstance();
    manager->InitSaveDataInMemory();
    CUmbraneSaveData* held = CSaveDataManager::GetUmbraneRecord(7);
    auto* roster = reinterpret_cast<CUmbraneSaveData*>(manager->GetProgressEntry(7));
    *held = Fresh(7, 9);
    held->m_bonuses[2] = 4;
    held->m_points[1] = 3;
    held->m_experience = 1234;
    held->m_skills[0] = 100;
    held->m_strengthenTotal = 40;
    held->m_copied = 6;
    *roster = Fresh(7, 1);
    roster->m_strengthenTotal = 60;
    roster->m_reserved = 1;
    EXPECT_FALSE(held->EqualsRoster(roster));
    roster->CopyFrom(held, true);
    EXPECT_TRUE(held->EqualsRoster(roster));
    EXPECT_EQ(roster->m_strengthenTotal, 60); // the larger kept
    EXPECT_EQ(roster->m_copied, 6);
    EXPECT_EQ(roster->m_registered, 1);
    EXPECT_EQ(roster->m_reserved, 0);
    roster->CopyFrom(held, false);
    EXPECT_EQ(roster->m_strengthenTotal, 40);
    held->m_strengthenTotal = 41;
    EXPECT_FALSE(held->EqualsRoster(roster)); // roster total below
    CUmbraneSaveData stranger = Fresh(8, 1);
    roster->CopyFrom(&stranger, false); // ids differ: nothing
    EXPECT_EQ(roster->m_umbraneId, 7);

    roster->m_strengthenTotal = 50;
    roster->m_reserved = 1;
    held->m_experience = 0;
    held->RetrieveFromRoster();
    EXPECT_EQ(held->m_experience, 1234);
    EXPECT_EQ(held->m_level, 9);
    EXPECT_EQ(held->m_bonuses[2], 4);
    EXPECT_EQ(held->m_strengthenTotal, 40); // 50 x 80 %
    EXPECT_EQ(held->m_registered, 1);
    EXPECT_EQ(roster->m_registered, 1);
    EXPECT_EQ(roster->m_reserved, 0);
}

TEST_F(UmbraneOpsTest, StockListFindCountAndRemove) {
    CSaveDataManager* manager = CSaveDataManager::CreateInstance();
    manager->InitSaveDataInMemory();
    SaveDataRecord* save = manager->GetSaveData();
    uint8_t* block = save->At(save_offset::kPartyBlock);
    const int16_t ids[10] = {5, -1, 9, 101, 7, -1, -1, -1, -1, 100};
    std::memcpy(block + 24, ids, sizeof ids);
    block[46] = 4; // current: umbrane 7
    block[47] = 5; // capacity
    EXPECT_EQ(FindIndexInByteList(block, 9), 2);
    EXPECT_EQ(FindIndexInByteList(block, 100), -1); // beyond the capacity
    EXPECT_EQ(FindIndexInByteList(block, 42), -1);
    EXPECT_EQ(CountEntriesBelow101(block), 4);

    CUmbraneSaveData* record9 = CSaveDataManager::GetUmbraneRecord(9);
    record9->m_experience = 77;
    record9->m_registered = 1;
    RemoveStockEntry(block, save, 2);
    const int16_t packed[10] = {5, 7, 100, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(std::memcmp(block + 24, packed, sizeof packed), 0);
    EXPECT_EQ(block[46], 1); // follows umbrane 7
    EXPECT_EQ(record9->m_experience, 0);
    EXPECT_EQ(record9->m_registered, 1);

    block[46] = 5; // current entry holds none
    RemoveStockEntry(block, save, 0);
    EXPECT_EQ(block[46], 0);
    RemoveStockEntry(block, save, 10); // outside: nothing
    EXPECT_EQ(CountEntriesBelow101(block), 2);
}

} // namespace
