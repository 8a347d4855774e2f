// Text lookups over the decided word-table columns, texture-pack rows and speech tables, at their
// bounds and without tables.
#include "game/data/text_lookups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/addin_tables.h"
#include "game/data/file_threads.h"
#include "game/data/link_archive_format.h"
#include "game/data/text_tables.h"
#include "platform/fs/temp_folder_test_support.h"
#include "testing/gamedata/addin_table_writer.h"
#include "testing/gamedata/link_archive_writer.h"
#include "testing/gamedata/text_table_writer.h"

namespace {

using qhgl::test::BuildTextTable;

class TextLookupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qhgl::test::CLinkArchiveWriter archive(kLinkFileCount);
        std::vector<std::string> columns(88);
        for (int c = 13; c <= 42; ++c) {
            columns[c] = "n" + std::to_string(c);
        }
        // Rows 0 and 499 (the last id of the table); row 45 / 46 bound the legend kinds.
        archive.AddFile(
            CAllTextWordFixData_NormalSize::kFileId,
            BuildTextTable(356, 352, 2, {{0, columns}, {3, columns}, {499, columns}, {46, columns}}), true);
        std::vector<std::string> big(9);
        big[6] = "entry";
        big[7] = "about";
        big[8] = "gate";
        big[0] = "Potion";
        archive.AddFile(CAllTextWordFixData_BigSize::kFileId,
                        BuildTextTable(40, 36, 2, {{599, big}, {600, big}, {1699, big}}), true);
        archive.AddFile(CAllTexturePackFixData::kFileId,
                        BuildTextTable(8, 4, 2,
                                       {{4366, {"pkg0"}},
                                        {4368, {"pkg2"}},
                                        {4834, {"pic249"}},
                                        {5071, {"clerk0"}},
                                        {5083, {"clerk12"}}}),
                        true);
        archive.AddFile(CAllSpeechTalkTextData::kFileId, BuildTextTable(8, 4, 2, {{5999, {"talk"}}}), true);
        archive.AddFile(CAllSystemTalkTextData::kFileId, BuildTextTable(8, 4, 2, {{699, {"system"}}}), true);
        archive.AddFile(CAllTextSteamFixData::kFileId, BuildTextTable(8, 4, 2, {{999, {"message"}}}), true);
        const std::string path = m_temp / "LINKDATA.BIN";
        ASSERT_TRUE(archive.WriteTo(path));
        ASSERT_TRUE(StartFileThreadsAt(path));
        ASSERT_TRUE(LoadCommonTexts());
    }
    void TearDown() override {
        UnloadCommonTexts();
        StopFileThreads();
        SetTalkLineTextQuery(nullptr);
        DestroyAddInTables();
    }
    plat::testing_support::CTempFolder m_temp;
};

TEST_F(TextLookupsTest, WordColumnsAtTheirBounds) {
    using Lookup = const char* (*)(int32_t);
    struct S_CASE {
        Lookup lookup;
        int32_t last; // last id in range (one past it gives "")
        int32_t column;
    };
    const S_CASE cases[] = {
        {GetTextRow, 499, 13},
        {GetParameterNameText, 15, 14},
        {GetPerformanceText, 99, 15},
        {GetRosterNameText, 15, 16},
        {GetBattleMusicName, 31, 17},
        {GetMapIconLegendIconText, 45, 18},
        {GetMapIconLegendNameText, 45, 19},
        {GetShopName, 255, 20},
        {GetRecipeName, 149, 21},
        {GetRecipeDescription, 149, 22},
        {GetItemCategoryName, 9, 23},
        {GetSaveAreaText, 9, 24},
        {GetSaveDistrictText, 9, 25},
        {GetTutorialTitle, 199, 26},
        {GetUmbraneName, 100, 27},
        {GetPlayingRewardName, 255, 28},
        {GetPlayingRewardText, 255, 29},
        {GetBandNameText, 499, 30},
        {GetBandHelpText, 499, 31},
        {GetBandEffectText, 499, 32},
        {GetBandConditionText, 499, 33},
        {GetBandPanelImageName, 49, 34},
        {GetSafeRoomText, 199, 35},
        {GetShortcutText, 199, 36},
        {GetSectionText, 199, 37},
        {GetCommonText, 499, 38},
        {GetDifficultyName, 3, 39},
        {GetPrivilegeName, 63, 40},
        {GetPrivilegeValueName, 31, 41},
        {GetPromptTextOfRow, 99, 42},
    };
    for (const S_CASE& c : cases) {
        const std::string expected = "n" + std::to_string(c.column);
        EXPECT_EQ(c.lookup(3), expected) << c.column;
        EXPECT_STREQ(c.lookup(c.last + 1), "") << c.column;
        EXPECT_STREQ(c.lookup(-1), "") << c.column;
        EXPECT_STREQ(c.lookup(1), "") << c.column; // no row
    }
    EXPECT_STREQ(GetCommonText(499), "n38");
    EXPECT_STREQ(GetMapIconLegendIconText(46), ""); // a row, but past the legend kinds
    EXPECT_STREQ(GetShopEntryName(1699), "entry");
    EXPECT_STREQ(GetShopEntryDescription(1699), "about");
    EXPECT_STREQ(GetShopEntryName(32766), "");
    EXPECT_STREQ(GetStageConnectDstName(599), "gate");
    EXPECT_STREQ(GetStageConnectDstName(600), "");
    EXPECT_STREQ(GetKindItemName(3, 1699), "");
    EXPECT_STREQ(GetKindItemName(4, 0), "");
}

TEST_F(TextLookupsTest, TexturePackRowsAndUmbraneExplanations) {
    EXPECT_STREQ(GetPortraitPackageName(0), "pkg0");
    EXPECT_STREQ(GetPortraitPackageName(2), "pkg2");
    EXPECT_STREQ(GetPortraitPackageName(3), "");
    EXPECT_STREQ(GetTutorialPictureName(249), "pic249");
    EXPECT_STREQ(GetTutorialPictureName(250), "");
    EXPECT_STREQ(GetClerkPortraitName(12), "clerk12");
    EXPECT_STREQ(GetClerkPortraitName(13), "");

    EXPECT_STREQ(GetUmbraneExplainText(0), ""); // no table
    qhgl::test::CAddInTableWriter writer(UmbraneData::kSize);
    const int32_t text = writer.AddText("A shadow.");
    for (int16_t id : {0, 100}) {
        const uint32_t row = writer.AddRow();
        writer.Set<int16_t>(row, 0, id);
        writer.Set<int32_t>(row, 20, id == 0 ? text : 1000); // 1000: outside the string area
    }
    std::vector<uint8_t> file = writer.Build();
    CAllUmbraneFixData::CreateInstance()->Bind(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_STREQ(GetUmbraneExplainText(0), "A shadow.");
    EXPECT_STREQ(GetUmbraneExplainText(100), "");
    EXPECT_STREQ(GetUmbraneExplainText(101), "");
}

TEST_F(TextLookupsTest, SpeechKinds) {
    EXPECT_STREQ(GetSpeechText({0, 5999}), "talk");
    EXPECT_STREQ(GetSpeechText({0, 6000}), "");
    EXPECT_STREQ(GetSpeechText({2, 699}), "system");
    EXPECT_STREQ(GetSpeechText({6, 999}), "message");
    EXPECT_STREQ(GetSpeechText({1, 0}), "");
    EXPECT_EQ(GetSpeechText({3, 0}), nullptr);
    EXPECT_EQ(GetSpeechText({7, 0}), nullptr);

    EXPECT_STREQ(GetSpeechSourceText(0, 5999), "talk");
    EXPECT_STREQ(GetSpeechSourceText(3, 4), ""); // no talk runtime
    SetTalkLineTextQuery([](int32_t id) -> const char* { return id == 4 ? "line four" : nullptr; });
    EXPECT_STREQ(GetSpeechSourceText(3, 4), "line four");
    EXPECT_STREQ(GetSpeechSourceText(3, 5), "");
    EXPECT_EQ(GetSpeechSourceText(7, 0), nullptr);
    EXPECT_EQ(GetSpeechSourceText(-1, 0), nullptr);
}

} // namespace
