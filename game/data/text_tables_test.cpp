// Texts: system texts read before the file threads, the common text tables by language, lookups at
// their bounds and without tables.
#include "game/data/text_tables.h"

#include <gtest/gtest.h>

#include "game/data/file_threads.h"
#include "game/data/link_archive_format.h"
#include "platform/fs/temp_folder_test_support.h"
#include "testing/gamedata/link_archive_writer.h"
#include "testing/gamedata/text_table_writer.h"

namespace {

using qhgl::test::BuildSystemTextTable;
using qhgl::test::BuildTextTable;
using qhgl::test::S_TEXT_ROW;

class TextTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        qhgl::test::CLinkArchiveWriter archive(kLinkFileCount);
        // Language 1's system texts; language 0 has none.
        archive.AddFile(SystemTextFileIdA(1),
                        BuildSystemTextTable({{0, {"Overwrite the damaged save?"}}, {13, {"Title"}}}), true);
        archive.AddFile(SystemTextFileIdB(1),
                        BuildSystemTextTable({{801, {"No save data."}}, {999, {"last"}}}), false);
        archive.AddFile(CAllTextSentenceFixData::kFileId + 1,
                        BuildTextTable(8, 4, 2, {{0, {"first"}}, {700, {"third section"}}, {1249, {"end"}}}),
                        true);
        archive.AddFile(CAllTextSteamFixData::kFileId + 1, BuildTextTable(8, 4, 2, {{800, {"Quit?"}}}),
                        false);
        std::vector<std::string> columns(13);
        columns[0] = "word";
        columns[1] = "Sword";
        columns[3] = "A sword.";
        columns[4] = "Cuts.";
        columns[5] = "Coat";
        columns[9] = "Ring";
        archive.AddFile(CAllTextWordFixData_NormalSize::kFileId + 1,
                        BuildTextTable(356, 352, 2, {{7, columns}}), true);
        archive.AddFile(CAllTextWordFixData_BigSize::kFileId + 1,
                        BuildTextTable(40, 36, 2, {{1649, {"Potion", "", "Heals.", "Fire", "", "Burns."}}}),
                        true);
        archive.AddFile(
            CAllTextRequestFixData::kFileId + 1,
            BuildTextTable(52, 48, 1, {{99, {"Errand", "t0", "", "", "", "", "", "", "", "", "", "t10"}}}),
            true);
        archive.AddFile(CAllTextGoalFixData::kFileId + 1, BuildTextTable(20, 16, 2, {{5, {"main", "sub"}}}),
                        true);
        m_path = m_temp / "LINKDATA.BIN";
        ASSERT_TRUE(archive.WriteTo(m_path));
    }
    void TearDown() override {
        UnloadCommonTexts();
        UnloadSystemText();
        StopFileThreads();
        SetTextLanguage(0);
    }
    plat::testing_support::CTempFolder m_temp;
    std::string m_path;
};

TEST_F(TextTablesTest, SystemTextsLoadWithoutTheFileThreads) {
    EXPECT_STREQ(GetSystemText(0), "");
    EXPECT_FALSE(LoadSystemTextFrom(m_path)); // language 0 has no system texts
    EXPECT_FALSE(IsSystemTextLoaded());
    SetTextLanguage(1);
    ASSERT_TRUE(LoadSystemTextFrom(m_path));
    EXPECT_STREQ(GetSystemText(0), "Overwrite the damaged save?");
    EXPECT_STREQ(GetSystemText(13), "Title");
    EXPECT_STREQ(GetSystemText(14), "");
    EXPECT_STREQ(GetSystemText(-1), "");
    EXPECT_STREQ(GetRowText(801), "No save data.");
    EXPECT_STREQ(GetRowText(999), "last");
    EXPECT_STREQ(GetRowText(1000), "");
    UnloadSystemText();
    EXPECT_STREQ(GetRowText(801), "");
    EXPECT_FALSE(LoadSystemTextFrom(m_temp / "absent.bin"));
}

TEST_F(TextTablesTest, CommonTextLookupsByLanguage) {
    EXPECT_STREQ(GetTextSentence(0), ""); // nothing loaded
    SetTextLanguage(1);
    ASSERT_TRUE(StartFileThreadsAt(m_path));
    ASSERT_TRUE(LoadCommonTexts());
    EXPECT_TRUE(LoadCommonTexts()); // once
    EXPECT_STREQ(GetTextSentence(0), "first");
    EXPECT_STREQ(GetTextSentence(1249), "end");
    EXPECT_STREQ(GetTextSentence(1250), "");
    EXPECT_STREQ(GetSectionedMessageText(2, 0), "third section");
    EXPECT_STREQ(GetSectionedMessageText(5, 99), "end");
    EXPECT_STREQ(GetSectionedMessageText(5, 100), "");
    EXPECT_STREQ(GetSectionedMessageText(6, 0), "");
    EXPECT_STREQ(GetSystemMessageText(800), "Quit?");
    EXPECT_STREQ(GetSteamText(1000), "");
    EXPECT_STREQ(GetWordText(7), "word");
    EXPECT_STREQ(GetWeaponName(7), "Sword");
    EXPECT_STREQ(GetWeaponDescription(7), "A sword.");
    EXPECT_STREQ(GetWeaponEffectText(7), "Cuts.");
    EXPECT_STREQ(GetArmorName(7), "Coat");
    EXPECT_STREQ(GetAccessoryName(7), "Ring");
    EXPECT_STREQ(GetAccessoryName(180), "");
    EXPECT_STREQ(GetItemName(1649), "Potion");
    EXPECT_STREQ(GetItemDescription(1649), "Heals.");
    EXPECT_STREQ(GetItemName(1650), "");
    EXPECT_STREQ(GetRequestName(99), "Errand");
    EXPECT_STREQ(GetRequestText(0, 99), "t0");
    EXPECT_STREQ(GetRequestText(10, 99), "t10");
    EXPECT_STREQ(GetRequestText(11, 99), "");
    EXPECT_STREQ(GetMainGoalText(5), "main");
    EXPECT_STREQ(GetSubGoalText(5), "sub");
    EXPECT_STREQ(GetConditionMessageText(3), ""); // table absent in this archive
    EXPECT_STREQ(GetCutInHelpPageText(0), "");    // no singleton made
    UnloadCommonTexts();
    EXPECT_STREQ(GetWordText(7), "");
}

} // namespace
