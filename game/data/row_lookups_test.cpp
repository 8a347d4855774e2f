// Lookups by id at their bounds (first id, last id, past the end, negative, absent table) and the row
// readers of gimmick types, scenario files, speech rows, recipes, voice patterns, stage sections, help
// pages, story steps and personal part entries.
#include "game/data/row_lookups.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/data/app_data.h"
#include "game/data/band_ops.h"
#include "game/data/chara_save_data.h"
#include "game/data/data_tables.h"
#include "game/data/file_threads.h"
#include "game/data/options.h"
#include "game/data/personal_data.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_fields.h"
#include "game/data/save_record.h"
#include "platform/fs/temp_folder_test_support.h"
#include "testing/gamedata/addin_table_writer.h"
#include "testing/gamedata/container_writer.h"
#include "testing/gamedata/link_archive_writer.h"

namespace {

using qhgl::test::CAddInTableWriter;
using RowFill = std::function<void(CAddInTableWriter&, uint32_t)>;

// Wide enough for every record read here.
constexpr uint32_t kStride = 128;

class RowLookupsTest : public ::testing::Test {
protected:
    void TearDown() override { DestroyAddInTables(); }

    // A table whose rows carry the given ids (s16 at idOffset), filled further by `fill`.
    template <typename Table>
    Table* Make(uint32_t idOffset, const std::vector<int16_t>& ids, const RowFill& fill = nullptr) {
        CAddInTableWriter writer(kStride);
        for (const int16_t id : ids) {
            const uint32_t row = writer.AddRow();
            writer.Set<int16_t>(row, idOffset, id);
            if (fill) {
                fill(writer, row);
            }
        }
        m_files.push_back(writer.Build());
        Table* table = Table::CreateInstance();
        table->Bind(m_files.back().data(), static_cast<uint32_t>(m_files.back().size()));
        return table;
    }
    std::vector<std::vector<uint8_t>> m_files;
};

TEST_F(RowLookupsTest, LookupsByIdAtTheirBounds) {
    struct S_GROUP {
        const char* name;
        int32_t last;
        std::function<void()> make;
        std::function<const void*(int32_t)> find;
        std::function<void()> destroy;
    };
    auto group = [this](const char* name, int32_t last, uint32_t idOffset, auto* tag, auto find) {
        using Table = std::remove_pointer_t<decltype(tag)>;
        return S_GROUP{name, last,
                       [this, last, idOffset] {
                           Make<Table>(idOffset, {0, static_cast<int16_t>(last)});
                       },
                       [find](int32_t id) -> const void* { return find(id); },
                       [] { Table::DestroyInstance(); }};
    };
    const S_GROUP groups[] = {
        group("condition", 499, 0, static_cast<CAllConditionData*>(nullptr), GetConditionRow),
        group("item record", 2199, 20, static_cast<CAllRewardFixData*>(nullptr), GetItemRecord),
        group("weapon", 499, 8, static_cast<CAllWeaponFixData*>(nullptr), LookupIdTable500),
        group("skill", 699, 4, static_cast<CAllSkillFixData*>(nullptr), LookupIdTable700),
        group("armour", 199, 8, static_cast<CAllArmorFixData*>(nullptr), GetArmorFixData),
        group("unit parameter", 799, 4, static_cast<CAllUnitParamFixData*>(nullptr), GetUnitParamFixData),
        group("gimmick type", 199, 0, static_cast<CAllGimmickTypeFixData*>(nullptr), GetGimmickTypeRowById),
        group("stage", 199, 4, static_cast<CAllStageFixData*>(nullptr), GetStageFixRow),
        group("stage connect", 599, 0, static_cast<CAllStageConnectFixData*>(nullptr),
              FindStageConnectRowById),
        group("safe room", 199, 12, static_cast<CAllSafeRoomFixData*>(nullptr), LookupTableEntryById),
        group("master art", 255, 4, static_cast<CAllPlayingRewardFixData*>(nullptr), GetMasterArtsEntry),
        group("shake", 63, 26, static_cast<CAllShakeFixData*>(nullptr), FindRowById<CAllShakeFixData>),
        group("sound cue", 500, 4, static_cast<CAllBodyModelResourceData*>(nullptr),
              [](int32_t key) -> const void* {
                  // Non-null stands for a key with a cue (0 here) rather than -1.
                  static int32_t s_cue = 0;
                  return CUnitTypeSeCueTable::GetCue(key) >= 0 ? &s_cue : nullptr;
              }),
    };
    for (const S_GROUP& g : groups) {
        EXPECT_EQ(g.find(0), nullptr) << g.name << ": absent table";
        g.make();
        EXPECT_NE(g.find(0), nullptr) << g.name;
        EXPECT_NE(g.find(g.last), nullptr) << g.name;
        EXPECT_EQ(g.find(g.last + 1), nullptr) << g.name;
        EXPECT_EQ(g.find(1), nullptr) << g.name << ": id without a row";
        EXPECT_EQ(g.find(-1), nullptr) << g.name;
        g.destroy();
        EXPECT_EQ(g.find(g.last), nullptr) << g.name << ": destroyed";
    }
}

TEST_F(RowLookupsTest, StageFieldAndStoryStepRows) {
    Make<CAllStageFixData>(4, {0, 199}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int8_t>(row, 38, static_cast<int8_t>(row == 0 ? 9 : -3));
    });
    EXPECT_EQ(GetStageRowField38(0), 9);
    EXPECT_EQ(GetStageRowField38(199), -3);
    EXPECT_EQ(GetStageRowField38(200), -1);
    Make<CAllItemModelResourceTable>(0, {0, 169}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<uint8_t>(row, 6, static_cast<uint8_t>(row == 0 ? 10 : 255));
    });
    EXPECT_EQ(GetItemModelScale(0), 10);
    EXPECT_EQ(GetItemModelScale(169), 255);
    EXPECT_EQ(GetItemModelScale(170), -1);
    EXPECT_EQ(GetItemModelScale(1), -1);

    std::vector<int16_t> ids;
    for (int16_t id = 0; id < 70; ++id) {
        ids.push_back(static_cast<int16_t>(699 - id));
    }
    CAllStoryFixData* story = Make<CAllStoryFixData>(0, ids);
    ASSERT_NE(GetProgressTableEntry(story, 0), nullptr);
    EXPECT_EQ(GetProgressTableEntry(story, 0)->GetId(), E_STORY_DATA_ID{699});
    ASSERT_NE(GetProgressTableEntry(story, 63), nullptr);
    EXPECT_EQ(GetProgressTableEntry(story, 63)->GetId(), E_STORY_DATA_ID{636});
    EXPECT_EQ(GetProgressTableEntry(story, 64), nullptr); // rows exist, but only 64 steps are kept
    EXPECT_EQ(GetProgressTableEntry(story, -1), nullptr);
    EXPECT_EQ(GetProgressTableEntry(nullptr, 0), nullptr);
}

TEST_F(RowLookupsTest, GimmickTypeChains) {
    // Type 0: root (flags 0x23, kind 4, save kind 3). Type 1: child of 0 (flags 0x800, kind 99, save
    // kind 7). Type 2: child of 1 (flag 0x1 only, kind 99, save kind 9). Type 3: parent 199 (no row).
    // Types 4 and 5 are each other's parents (a loop).
    struct S_TYPE {
        int16_t id;
        uint16_t parent;
        uint32_t flags;
        int16_t kind, saveKind;
    };
    const S_TYPE types[] = {
        {0, 0xFFFF, 0x23, 4, 3}, {1, 0, 0x800, 99, 7}, {2, 1, 0x1, 99, 9},
        {3, 199, 0x2, 99, 8},    {4, 5, 0x0, 99, 6},   {5, 4, 0x0, 99, 6},
    };
    CAddInTableWriter writer(kStride);
    for (const S_TYPE& t : types) {
        const uint32_t row = writer.AddRow();
        writer.Set<int16_t>(row, 0, t.id);
        writer.Set<uint16_t>(row, 2, t.parent);
        writer.Set<int16_t>(row, 12, t.kind);
        writer.Set<int16_t>(row, 14, t.saveKind);
        writer.Set<uint32_t>(row, 72, t.flags);
    }
    m_files.push_back(writer.Build());
    CAllGimmickTypeFixData::CreateInstance()->Bind(m_files.back().data(),
                                                   static_cast<uint32_t>(m_files.back().size()));
    const CGimmickTypeFixData* child = GetGimmickTypeRowById(2);
    ASSERT_NE(child, nullptr);
    // Inherited flags come from the root even though the child sets flag 0 itself.
    EXPECT_TRUE(GimmickTypeHasFlag(child, 0));
    EXPECT_TRUE(GimmickTypeHasFlag(child, 1));
    EXPECT_TRUE(GimmickTypeHasFlag(child, 5));
    EXPECT_FALSE(GimmickTypeHasFlag(child, 11)); // own flags only, and the child lacks it
    EXPECT_TRUE(GimmickTypeHasFlag(GetGimmickTypeRowById(1), 11));
    EXPECT_FALSE(GimmickTypeHasFlag(child, 32));
    EXPECT_FALSE(GimmickKindHasFlag(nullptr, 0));
    EXPECT_EQ(GetGimmickKind(child), 4);
    EXPECT_EQ(GimmickTypeSaveKind(child), 3);
    EXPECT_EQ(GimmickTypeSaveKind(GetGimmickTypeRowById(3)), -1); // no ancestor has one
    EXPECT_EQ(GetGimmickKind(GetGimmickTypeRowById(3)), 99);      // the chain ends at a missing row
    EXPECT_TRUE(GimmickTypeHasFlag(GetGimmickTypeRowById(3), 1)); // the last existing ancestor is itself
    EXPECT_EQ(GetGimmickKind(GetGimmickTypeRowById(4)), 99);      // a loop ends
    EXPECT_EQ(GimmickTypeSaveKind(GetGimmickTypeRowById(4)), -1);
    EXPECT_EQ(GetGimmickKind(nullptr), -1);
}

TEST_F(RowLookupsTest, ScenarioFilesMoviesAndChapterStages) {
    auto* battles = Make<CAllBtlFixData>(16, {0, 799}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 36, static_cast<int16_t>(row == 0 ? 0 : -1));
    });
    EXPECT_EQ(GetBattleScenarioFileId(battles->FindById(0)), 13003);
    EXPECT_EQ(GetBattleScenarioFileId(battles->FindById(799)), -1);
    EXPECT_EQ(GetBattleScenarioFileId(nullptr), -1);
    auto* chapters = Make<CAllBtlSnFixData>(0, {0}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 38, 499);
        w.Set<int16_t>(row, 4 + 2 * 15, 123);
        w.Set<int8_t>(row, 42, 15);
    });
    EXPECT_EQ(GetChapterScenarioFileId(chapters->FindById(E_GAME_CHAPTER_ID{0})), 13002);
    EXPECT_EQ(GetBtlSnStage(chapters->FindById(E_GAME_CHAPTER_ID{0}), -1), 123);
    EXPECT_EQ(GetBtlSnStage(chapters->FindById(E_GAME_CHAPTER_ID{0}), 16), -1);
    auto* movies = Make<CAllMovieFixData>(0, {0, 199}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<uint8_t>(row, 2, static_cast<uint8_t>(row == 0 ? 1 : 3));
    });
    EXPECT_TRUE(IsMovieFlagged(movies->FindById(E_MOVIE_ID{0})));
    EXPECT_FALSE(IsMovieFlagged(movies->FindById(E_MOVIE_ID{199}))); // bit 0 set, but not equal to 1
    EXPECT_FALSE(IsMovieFlagged(nullptr));
}

TEST_F(RowLookupsTest, SpeechRowFieldsByType) {
    const RowFill talk = [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 2, static_cast<int16_t>(10 + row));
        w.Set<int16_t>(row, 6, static_cast<int16_t>(20 + row));
        w.Set<int16_t>(row, 8, static_cast<int16_t>(30 + row));
    };
    Make<CAllSpeechTalkFixData>(0, {0, 5999}, talk);
    Make<CAllRealSpeechTalkFixData>(0, {0, 5999}, talk);
    Make<CAllSystemTalkFixData>(0, {0, 699}, talk);
    Make<CAllGeneralSpeechFixData>(0, {0, 2999}, talk);
    struct S_CASE {
        int32_t type, id, speaker, variant, voice;
    };
    const S_CASE cases[] = {
        {0, 0, 10, 20, 30},   {0, 5999, 11, 21, 31}, {0, 6000, -1, -1, -1}, {2, 5999, 11, 21, 31},
        {6, 699, 11, 21, 31}, {6, 700, -1, -1, -1},  {1, 2999, 11, -1, 21}, {1, 3000, -1, -1, -1},
        {3, 0, -1, -1, -1},   {4, 0, -1, -1, -1},    {-1, 0, -1, -1, -1},
    };
    for (const S_CASE& c : cases) {
        EXPECT_EQ(GetSpeechSpeaker(c.type, c.id), c.speaker) << c.type << ", " << c.id;
        EXPECT_EQ(GetSpeechVariant(c.type, c.id), c.variant) << c.type << ", " << c.id;
        EXPECT_EQ(GetSpeechVoice(c.type, c.id), c.voice) << c.type << ", " << c.id;
    }
    DestroyAddInTables();
    EXPECT_EQ(GetSpeechSpeaker(0, 0), -1);
}

TEST_F(RowLookupsTest, RecipesAndVoicePatterns) {
    auto* recipes = Make<CAllRecipeFixData>(4, {149}, [](CAddInTableWriter& w, uint32_t row) {
        const int16_t items[5] = {0, 1649, 1650, -1, 7};
        for (uint32_t k = 0; k < 5; ++k) {
            w.Set<int16_t>(row, 14 + 2 * k, items[k]);
            w.Set<uint8_t>(row, 24 + k, static_cast<uint8_t>(k + 1));
        }
    });
    const CRecipeFixData* recipe = recipes->FindById(E_RECIPE_ID{149});
    ASSERT_NE(recipe, nullptr);
    const int32_t ingredients[] = {0, 1649, -1, -1, 7};
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(GetRecipeIngredient(recipe, k), ingredients[k]) << k;
        EXPECT_EQ(GetRecipeRequiredCount(recipe, k), k + 1) << k;
    }
    EXPECT_EQ(GetRecipeIngredient(recipe, 5), -1);
    EXPECT_EQ(GetRecipeRequiredCount(recipe, -1), 0);

    auto* voices = Make<CAllVoicePatternPlayableFixData>(0, {15}, [](CAddInTableWriter& w, uint32_t row) {
        for (uint32_t i = 0; i < 14; ++i) {
            w.Set<int16_t>(row, 2 + 2 * i, static_cast<int16_t>(100 + i));
        }
    });
    const CVoicePatternPlayableFixData* pattern = voices->FindById(E_PLAYABLE_CHARACTER_ID{15});
    EXPECT_EQ(GetGreetingVoice(pattern, 0), 100);
    EXPECT_EQ(GetGreetingVoice(pattern, 2), 102);
    EXPECT_EQ(GetQuantityVoice(pattern, 0), 103);
    EXPECT_EQ(GetAfterCookVoice(pattern, 2), 108);
    EXPECT_EQ(GetAfterCookVoice(pattern, 3), -1);
    EXPECT_EQ(GetGreetingVoice(nullptr, 0), -1);
}

TEST_F(RowLookupsTest, StageSectionsAndHelpPages) {
    // Sections 5, 6 and 5 again (the first kept); keys (stage, area).
    auto* sections = Make<CAllStageSectionFixData>(12, {5, 6, 7}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 14, static_cast<int16_t>(row == 2 ? 40 : 30));
        w.Set<int16_t>(row, 16, static_cast<int16_t>(row == 1 ? 1 : 0));
    });
    ASSERT_NE(sections->FindByPair(30, 0), nullptr);
    EXPECT_EQ(sections->FindByPair(30, 0)->GetId(), E_STAGE_SECTION_ID{5});
    EXPECT_EQ(sections->FindByPair(30, 1)->GetId(), E_STAGE_SECTION_ID{6});
    EXPECT_EQ(sections->FindByPair(40, 1), nullptr);
    ASSERT_NE(sections->FindBySectionId(7), nullptr);
    EXPECT_EQ(sections->FindBySectionId(7)->GetId(), E_STAGE_SECTION_ID{7});
    EXPECT_EQ(sections->FindBySectionId(8), nullptr);

    // A row with an id above 255 (not a page: the table keeps no row for it), then 25 pages of tutorial
    // 199 with one of tutorial 3 at table position 1.
    CAddInTableWriter writer(kStride);
    for (int32_t i = 0; i < 27; ++i) {
        const uint32_t row = writer.AddRow();
        writer.Set<uint16_t>(row, 4, static_cast<uint16_t>(i == 0 ? 300 : i));
        writer.Set<int16_t>(row, 6, static_cast<int16_t>(i == 2 ? 3 : 199));
    }
    m_files.push_back(writer.Build());
    CAllCutInHelpTextFixData* help = CAllCutInHelpTextFixData::CreateInstance();
    help->Bind(m_files.back().data(), static_cast<uint32_t>(m_files.back().size()));
    CAllCutInHelpTextFixData::S_PAGE_LIST list{};
    ASSERT_TRUE(help->CollectHelpPages(&list, 199));
    ASSERT_EQ(list.count, 20);
    EXPECT_EQ(list.pages[0], 0);
    EXPECT_EQ(list.pages[1], 2);
    EXPECT_EQ(list.pages[19], 20);
    ASSERT_TRUE(help->CollectHelpPages(&list, 3));
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.pages[0], 1);
    ASSERT_TRUE(help->CollectHelpPages(&list, 4));
    EXPECT_EQ(list.count, 0);
    EXPECT_FALSE(help->CollectHelpPages(&list, 200));
}

TEST_F(RowLookupsTest, RecordReadersAndPartEntries) {
    COrbitalManeuverData manoeuvre;
    for (int16_t i = 0; i < 24; ++i) {
        manoeuvre.m_values[i] = static_cast<int16_t>(i * 10);
    }
    float waypoint[7] = {};
    ASSERT_TRUE(manoeuvre.GetWaypoint(2, waypoint));
    EXPECT_FLOAT_EQ(waypoint[0], 150.0f);
    EXPECT_FLOAT_EQ(waypoint[3], 1.8f);
    EXPECT_FLOAT_EQ(waypoint[4], 1.9f);
    EXPECT_FLOAT_EQ(waypoint[6], 210.0f);
    waypoint[0] = -7.0f;
    EXPECT_FALSE(manoeuvre.GetWaypoint(3, waypoint));
    EXPECT_FALSE(manoeuvre.GetWaypoint(-1, waypoint));
    EXPECT_FLOAT_EQ(waypoint[0], -7.0f);

    CPartsParamData part;
    part.m_words[1] = 50;
    part.m_copyOfWord8 = 50;
    const int32_t steps[][2] = {{-20, 30}, {-40, 0}, {70, 50}, {-2147483647, 0}, {2147483647, 50}};
    for (const auto& step : steps) {
        ChangePartDurability(&part, step[0]);
        EXPECT_EQ(part.m_copyOfWord8, step[1]) << step[0];
    }
    ChangePartDurability(nullptr, 1);

    CAttachData point;
    point.m_values[0] = -3;
    point.m_values[2] = 12;
    float offset[3] = {1.0f, 1.0f, 1.0f};
    GetPartEntryOffset(&point, offset);
    EXPECT_FLOAT_EQ(offset[0], -3.0f);
    EXPECT_FLOAT_EQ(offset[1], 0.0f);
    EXPECT_FLOAT_EQ(offset[2], 12.0f);

    int32_t first = 5;
    int32_t second = 5;
    GetConditionHitEffectId(nullptr, &first, &second);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    GetConditionHitEffectId(nullptr, nullptr, nullptr);

    S_BOND_RECORD bond{};
    bond.points = 77;
    EXPECT_EQ(GetBondPoints(&bond), 77);
    EXPECT_EQ(GetBondPoints(nullptr), 0);
    uint16_t level = 9;
    EXPECT_EQ(*CopyLevelField(nullptr, &level), 0);
}

TEST_F(RowLookupsTest, DifficultyScaling) {
    // Difficulties 0 and 3; 1 and 2 have no row.
    Make<CAllDifficultyFixData>(0, {0, 3}, [](CAddInTableWriter& w, uint32_t row) {
        const int16_t values[8] = {10, 150, 120, 80, 100, 200, 1000, 300};
        for (uint32_t i = 0; i < 8; ++i) {
            w.Set<int16_t>(row, 2 + 2 * i,
                           static_cast<int16_t>(row == 0 ? (i % 2 == 0 ? 0 : 100) : values[i]));
        }
    });
    EXPECT_EQ(ScaleByDifficulty(E_DIFFICULTY_SCALE::STAT, 50), 50); // no save data
    CAppData::CreateInstance();
    uint8_t* options = CSaveDataManager::GetInstance()->GetOptionBlock();
    struct S_CASE {
        int8_t difficulty;
        E_DIFFICULTY_SCALE kind;
        bool boss;
        int32_t value, scaled;
    };
    const S_CASE cases[] = {
        {0, E_DIFFICULTY_SCALE::HP, true, 500, 500},
        {3, E_DIFFICULTY_SCALE::STAT, false, 50, 90},
        {3, E_DIFFICULTY_SCALE::ATTACK, false, 50, 60},
        {3, E_DIFFICULTY_SCALE::DEFENSE, false, 50, 40},
        {3, E_DIFFICULTY_SCALE::HP, false, 500, 1200},
        {3, E_DIFFICULTY_SCALE::HP, true, 500, 4500},
        {3, E_DIFFICULTY_SCALE::HP, true, 2147483647, 2147483647},
        {1, E_DIFFICULTY_SCALE::STAT, false, 50, 50},
        {-1, E_DIFFICULTY_SCALE::STAT, false, 50, 50},
    };
    for (const S_CASE& c : cases) {
        options[option_offset::kDifficulty] = static_cast<uint8_t>(c.difficulty);
        EXPECT_EQ(ScaleByDifficulty(c.kind, c.value, c.boss), c.scaled)
            << int(c.difficulty) << ", " << static_cast<int>(c.kind) << ", " << c.value;
    }
    CAppData::DestroyInstance();
}

TEST_F(RowLookupsTest, ConditionSpreadAndMusicUnlocks) {
    auto* conditions = Make<CAllConditionData>(0, {0}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<uint16_t>(row, 10, 10);    // Q1: 10 %
        w.Set<uint16_t>(row, 14, 65535); // Q3: wider than any range
    });
    const CConditionData* row = conditions->FindById(E_CONDITION_ID{0});
    static int32_t s_lastRange = 0;
    static int32_t s_draw = 0;
    SetConditionRandomFunction([](int32_t stream, int32_t range, int32_t salt) {
        EXPECT_EQ(stream, 6);
        EXPECT_EQ(salt, 0);
        s_lastRange = range;
        return s_draw;
    });
    struct S_CASE {
        int32_t amount, draw, range, result;
    };
    const S_CASE cases[] = {
        {100, 0, 21, 90}, {100, 20, 21, 110}, {100, 99, 21, 110}, // a draw past the range is cut to it
        {5, 0, 1, 5},     {1, 0, 1, 1},       {-100, 0, 21, -110},
    };
    for (const S_CASE& c : cases) {
        s_draw = c.draw;
        EXPECT_EQ(RandomSpread(row, c.amount, nullptr), c.result) << c.amount << ", " << c.draw;
        EXPECT_EQ(s_lastRange, c.range) << c.amount;
    }
    s_draw = 0;
    EXPECT_EQ(RandomSpreadPeriodic(row, 2, nullptr), 1); // 2 - 1310 becomes 1 for a positive amount
    EXPECT_EQ(RandomSpread(nullptr, 7, nullptr), 7);
    SetConditionRandomFunction(nullptr);
    EXPECT_EQ(RandomSpread(row, 100, nullptr), 100);

    EXPECT_FALSE(IsBattleMusicUnlocked(0));
    CAppData::CreateInstance();
    GetAppDataWork()->Set<uint32_t>(save_field::kBattleMusicUnlocks, 0x80000001u);
    EXPECT_TRUE(IsBattleMusicUnlocked(0));
    EXPECT_FALSE(IsBattleMusicUnlocked(1));
    EXPECT_TRUE(IsBattleMusicUnlocked(31));
    EXPECT_FALSE(IsBattleMusicUnlocked(32));
    EXPECT_FALSE(IsBattleMusicUnlocked(-1));
    CAppData::DestroyInstance();
}

TEST_F(RowLookupsTest, PhoneMessagesOfAGroupInRowOrder) {
    struct S_QUEUE : IPhoneMessageQueue {
        void QueueMessage(int32_t message) override { messages.push_back(message); }
        void SetQueuedGroup(int32_t value) override { group = value; }
        std::vector<int32_t> messages;
        int32_t group = -1;
    } queue;
    // Messages 999, 3, 0 of group 7, message 5 of group 8.
    auto* table = Make<CAllSnsMesFixData>(4, {999, 3, 5, 0}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 6, static_cast<int16_t>(row == 2 ? 8 : 7));
    });
    table->QueueGroup(7); // no queue registered: nothing to do
    SetPhoneMessageQueue(&queue);
    table->QueueGroup(7);
    EXPECT_EQ(queue.messages, (std::vector<int32_t>{999, 3, 0}));
    EXPECT_EQ(queue.group, 7);
    queue.messages.clear();
    table->QueueGroup(9);
    EXPECT_TRUE(queue.messages.empty());
    EXPECT_EQ(queue.group, 9);
    SetPhoneMessageQueue(nullptr);

    static std::vector<int32_t> s_shown;
    EXPECT_FALSE(ShowSnsMessage(table, 3)); // no viewer
    SetPhoneMessageViewer([](int32_t message) { s_shown.push_back(message); });
    EXPECT_TRUE(ShowSnsMessage(table, 999));
    EXPECT_TRUE(ShowSnsMessage(table, 0));
    for (const int32_t id : {1, 1000, -1}) {
        EXPECT_FALSE(ShowSnsMessage(table, id)) << id;
    }
    EXPECT_FALSE(ShowSnsMessage(nullptr, 3));
    EXPECT_EQ(s_shown, (std::vector<int32_t>{999, 0}));
    SetPhoneMessageViewer(nullptr);
}

TEST_F(RowLookupsTest, CharacterProfileUsersThroughUnitTypeAndBodyModel) {
    plat::testing_support::CTempFolder temp;
    const std::vector<uint8_t> empty;
    qhgl::test::CLinkArchiveWriter archive(14468);
    archive.AddFile(kPersonalFileBase + 3, qhgl::test::BuildContainer({empty, empty, empty, empty, empty}),
                    false);
    archive.AddFile(kSecondPersonalFileBase + 4,
                    qhgl::test::BuildContainer({empty, empty, empty, empty, empty}), false);
    ASSERT_TRUE(archive.WriteTo(temp / "LINKDATA.BIN"));
    ASSERT_TRUE(StartFileThreadsAt(temp / "LINKDATA.BIN"));

    // Unit type 7 (character 20, variant 0) has body model 2 -> personal ids (3, 4); unit type 8 has body
    // model 5 -> (6, 4), whose first file is missing; unit type 9 names body model 499 (no row).
    Make<CAllUnitTypeFixData>(4, {7, 8, 9}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 6, static_cast<int16_t>(20 + row));
        w.Set<int16_t>(row, 12, static_cast<int16_t>(row == 0 ? 2 : row == 1 ? 5 : 499));
    });
    Make<CAllBodyModelResourceData>(4, {2, 5}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 0, static_cast<int16_t>(row == 0 ? 3 : 6));
        w.Set<int16_t>(row, 6, 4);
    });
    const S_UNIT_KEY byType{0, 0, 7};
    const S_UNIT_KEY byPair{20, 0, -1};
    EXPECT_FALSE(CharaProfileTable::AddUser(byType)); // no personal table yet
    CAllPersonalData* personal = CAllPersonalData::CreateInstance();
    EXPECT_TRUE(CharaProfileTable::AddUser(byType));
    EXPECT_TRUE(CharaProfileTable::AddUser(byPair));
    EXPECT_EQ(personal->GetReferenceCount(3), 2);

    // Actors name their units' keys through the actor system's query: actor 0 holds unit type 7, actor
    // 109 the pair (20, 0), actor 5 unit type 9 (no body-model row), actor 6 nothing.
    EXPECT_EQ(GetActorUnitRecord(0), nullptr); // no query
    SetActorUnitKeyQuery([](ActorIndex actor, S_UNIT_KEY* key) {
        const S_UNIT_KEY keys[] = {{0, 0, 7}, {20, 0, -1}, {0, 0, 9}};
        const int32_t which = actor == 0 ? 0 : actor == 109 || actor == 110 ? 1 : actor == 5 ? 2 : -1;
        if (which >= 0) {
            *key = keys[which];
        }
        return which >= 0;
    });
    EXPECT_EQ(GetActorUnitRecord(0), personal->FindById(E_PERSONAL_ID{3}));
    EXPECT_NE(GetActorUnitRecord(109), nullptr);
    for (const ActorIndex actor : {110, -1, 5, 6}) {
        EXPECT_EQ(GetActorUnitRecord(actor), nullptr) << actor;
    }
    SetActorUnitKeyQuery(nullptr);
    EXPECT_FALSE(CharaProfileTable::AddUser(S_UNIT_KEY{0, 0, 8}));   // a file is missing
    EXPECT_FALSE(CharaProfileTable::AddUser(S_UNIT_KEY{0, 0, 9}));   // no body-model row
    EXPECT_FALSE(CharaProfileTable::AddUser(S_UNIT_KEY{99, 0, -1})); // no unit type
    EXPECT_TRUE(CharaProfileTable::RemoveUser(byPair));
    EXPECT_TRUE(CharaProfileTable::RemoveUser(byType));
    EXPECT_EQ(personal->FindById(E_PERSONAL_ID{3}), nullptr);
    EXPECT_FALSE(CharaProfileTable::RemoveUser(byType));
    CAllPersonalData::DestroyInstance();
    StopFileThreads();
}

// Units stand for their unit-type ids here.
const CUnit* Unit(const int32_t& unitType) {
    return reinterpret_cast<const CUnit*>(&unitType);
}

TEST_F(RowLookupsTest, StanceColumnsAndConditionResistances) {
    // Unit types: 0 mode 2; 1 category 4; 2 category 2 (resistance row 19); 3 category 1 (row 5, absent).
    Make<CAllUnitTypeFixData>(4, {0, 1, 2, 3}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<uint8_t>(row, 20, static_cast<uint8_t>(row == 0 ? 2 : 0));
        const int16_t categories[] = {4, 4, 2, 1};
        w.Set<int16_t>(row, 10, categories[row]);
        w.Set<int16_t>(row, 22, static_cast<int16_t>(row == 3 ? 5 : 19));
    });
    // Resistance row 19: index i resists 10 x i (index 19: 190, above 100); index 10: 100.
    Make<CAllResistFixData>(0, {19}, [](CAddInTableWriter& w, uint32_t row) {
        for (uint32_t i = 0; i < 20; ++i) {
            w.Set<int16_t>(row, 2 + 2 * i, static_cast<int16_t>(10 * i));
        }
    });
    // Condition types (use, index): 0 (chance, 3), 1 (duration, 5), 2 (chance, 19: 190, above 100),
    // 3 (chance, 10: 100), 4 (chance, 20).
    Make<CAllConditionTypeData>(0, {0, 1, 2, 3, 4}, [](CAddInTableWriter& w, uint32_t row) {
        const int8_t index[] = {3, 5, 19, 10, 20};
        w.Set<int8_t>(row, 8, index[row]);
        w.Set<int8_t>(row, 9, static_cast<int8_t>(row == 1 ? 1 : 0));
    });
    // Conditions 0..4 of the types 0..4; 5 of type 0 and 6 of type 3, both with flags C 0x20.
    auto* conditions =
        Make<CAllConditionData>(0, {0, 1, 2, 3, 4, 5, 6}, [](CAddInTableWriter& w, uint32_t row) {
            w.Set<int16_t>(row, 2, static_cast<int16_t>(row == 5 ? 0 : row == 6 ? 3 : row));
            w.Set<uint8_t>(row, 33, static_cast<uint8_t>(row >= 5 ? 0x20 : 0));
        });
    const int32_t types[] = {0, 1, 2, 3, 99};
    EXPECT_EQ(SelectStanceColumn(Unit(types[0]), false), -1); // no query: no unit type
    SetUnitTypeOfUnitQuery([](const CUnit* unit) { return *reinterpret_cast<const int32_t*>(unit); });
    EXPECT_EQ(SelectStanceColumn(Unit(types[0]), false), 2);
    EXPECT_EQ(SelectStanceColumn(Unit(types[1]), true), 1);
    EXPECT_EQ(SelectStanceColumn(Unit(types[1]), false), 0);
    EXPECT_EQ(SelectStanceColumn(Unit(types[2]), true), -1);
    EXPECT_EQ(SelectStanceColumn(Unit(types[3]), true), 1);
    EXPECT_EQ(SelectStanceColumn(Unit(types[4]), true), -1);
    EXPECT_EQ(SelectStanceColumn(nullptr, true), -1);

    auto condition = [conditions](int32_t id) {
        return conditions->FindById(static_cast<E_CONDITION_ID>(id));
    };
    struct S_CASE {
        int32_t condition, type, chance, duration;
    };
    const S_CASE cases[] = {
        {0, 2, 30, 0},  {1, 2, 0, 50}, {2, 2, 0, 0},
        {3, 2, 100, 0}, {4, 2, 0, 0},  {5, 2, 0, 0}, // flags C 0x20: 30 is not a full resistance
        {6, 2, 100, 0}, {0, 3, 0, 0},                // resistance row missing
        {0, 4, 0, 0},                                // no unit type
    };
    for (const S_CASE& c : cases) {
        EXPECT_EQ(GetUnitConditionRate(condition(c.condition), Unit(types[c.type])), c.chance) << c.condition;
        EXPECT_EQ(GetUnitConditionRate2(condition(c.condition), Unit(types[c.type])), c.duration)
            << c.condition;
    }
    EXPECT_EQ(GetUnitConditionRate(condition(0), nullptr), 0);
    EXPECT_EQ(GetUnitConditionRate(nullptr, Unit(types[2])), 0);
    SetUnitTypeOfUnitQuery(nullptr);
}

} // namespace
