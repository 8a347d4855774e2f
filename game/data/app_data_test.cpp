// Start-up over the sample data: system texts before the threads, the loading order of the
// application data, the quit checks of the unit-type step, options, auto-save and downloadable content.
#include "game/data/app_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "game/data/auto_save.h"
#include "game/data/chara_save_data.h"
#include "game/data/dlc.h"
#include "game/data/file_threads.h"
#include "game/data/game_param_blocks.h"
#include "game/data/options.h"
#include "game/data/row_accessors.h"
#include "game/data/save_data_manager.h"
#include "game/data/text_tables.h"
#include "platform/fs/temp_folder_test_support.h"
#include "testing/gamedata/sample_data.h"

namespace {

bool g_quit = false;
int g_factoryCalls = 0;

class AppDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qhgl::test::WriteSampleGameData(m_temp.Path()));
        m_archive = m_temp / "data/pd_ww/LINKDATA.BIN";
        g_quit = false;
        g_factoryCalls = 0;
        SetQuitRequestedQuery([] { return g_quit; });
        SetUnitTypeManagerFactory([] {
            ++g_factoryCalls;
            return true;
        });
    }
    void TearDown() override {
        CAppData::DestroyInstance();
        DestroyGameParamBlocks();
        StopFileThreads();
        UnloadSystemText();
        SetQuitRequestedQuery(nullptr);
        SetUnitTypeManagerFactory(nullptr);
    }
    plat::testing_support::CTempFolder m_temp;
    std::string m_archive;
};

TEST_F(AppDataTest, StartUpLoadsTextsTablesAndSaveData) {
    ASSERT_TRUE(LoadSystemTextFrom(m_archive));
    EXPECT_STREQ(GetSystemText(13), "QH");
    EXPECT_STREQ(GetRowText(802), "Create save data?");
    ASSERT_TRUE(StartFileThreadsAt(m_archive));

    CAppData* appData = CAppData::CreateInstance();
    ASSERT_NE(appData, nullptr);
    EXPECT_NE(GetAppDataWork(), nullptr);
    CreateUnitTypeManager(appData);
    EXPECT_EQ(g_factoryCalls, 1);
    int16_t level = 0;
    EXPECT_EQ(*CalcCharacterLevelFromExp(&level, 0, 300), 3);
    ASSERT_NE(FindPlayableCharacterByIndex(0), nullptr);
    EXPECT_EQ(FindPlayableCharacterByIndex(4), nullptr);
    const CPlayableCharaSaveData* chara = GetCharaRecord(GetAppDataWork(), 0);
    EXPECT_EQ(chara->CalcBaseMaxHP(), 109); // level 1 growth 100 + 9, no bonus
    EXPECT_NE(appData->GetSideColor(31), nullptr);
    EXPECT_EQ(appData->GetSideColor(32), nullptr);
    EXPECT_EQ(appData->GetSideColor(31), &appData->GetSideColorTable().entries[31]);
    EXPECT_EQ(appData->GetGlobalStateObject(), nullptr);
    ApplicationDataFrameHook(appData);
    NotifyResourceCacher(0);

    // The parameter blocks follow the application data at start-up.
    CreateGameParamBlocks();
    EXPECT_EQ(GetStickDeadZoneRadius(), qhgl::test::kSampleDeadZoneRadius);
    EXPECT_EQ(GetGameParam(14, 82), 0);
}

TEST_F(AppDataTest, QuitRequestsStopTheUnitTypeStep) {
    ASSERT_TRUE(StartFileThreadsAt(m_archive));
    CAppData* appData = CAppData::CreateInstance();
    g_quit = true;
    CreateUnitTypeManager(appData);
    EXPECT_EQ(g_factoryCalls, 0);
    EXPECT_EQ(CAllGrowExpFixData::GetInstance()->GetCount(), 0); // nothing loaded
    g_quit = false;
    CreateUnitTypeManager(appData);
    EXPECT_EQ(g_factoryCalls, 1);
    EXPECT_EQ(CAllGrowExpFixData::GetInstance()->GetCount(), 99);
}

TEST(OptionsTest, ReadersClampAndDefaultsApply) {
    uint8_t options[96] = {};
    options[option_offset::kStoredLayout] = 3;
    EXPECT_TRUE(ResetGameOptions(options, 1));
    EXPECT_FALSE(ResetGameOptions(options, 0));
    EXPECT_EQ(GetVibrationOption(options), 1);
    EXPECT_EQ(GetActionTable(options)[15], 15);
    options[option_offset::kInvertVertical + 2] = 7;
    EXPECT_EQ(GetInvertVerticalSpecialOption(options), 1);
    options[option_offset::kInvertHorizontal + 1] = 0xFF;
    EXPECT_EQ(GetInvertHorizontalAimOption(options), 0);
    options[option_offset::kRecentrePitch] = 2;
    EXPECT_EQ(GetRecentrePitchOption(options), -1);
    options[option_offset::kAimingCameraSpeed] = 4;
    EXPECT_EQ(GetAimingCameraSpeedOption(options), 4);
    options[option_offset::kAimingCameraSpeed] = 5;
    EXPECT_EQ(GetAimingCameraSpeedOption(options), -1);
    options[option_offset::kSeLevel] = 0xF0;
    EXPECT_EQ(GetSavedSeLevel(options), 0);
    options[option_offset::kMusicLevel] = 40;
    EXPECT_EQ(GetSavedMusicLevel(options), 10);
    EXPECT_EQ(GetMusicRandomFlag(options, 32), -1);

    static int s_changes = 0;
    SetDifficultyChangedHook([](int32_t) { ++s_changes; });
    SetDifficulty(options, 2);
    EXPECT_EQ(s_changes, 0);
    SetDifficulty(options, 3);
    SetDifficulty(options, 4); // ignored
    EXPECT_EQ(GetRecordSignedByte(options + option_offset::kDifficulty), 3);
    SetDifficulty(options, 1);
    EXPECT_EQ(s_changes, 2);
    SetDifficultyChangedHook(nullptr);
    EXPECT_EQ(GetVibrationOption(nullptr), 0);
}

TEST(AutoSaveTest, RequestStartsThroughTheRequestFunctions) {
    EXPECT_FALSE(IsAutoSaveBusy());
    CAutoSaveManager* manager = CAutoSaveManager::CreateInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->Request(2));
    EXPECT_TRUE(manager->Request(1));
    EXPECT_TRUE(IsAutoSaveBusy());
    UpdateAutoSave(); // no request functions: waits
    EXPECT_TRUE(IsAutoSaveBusy());

    static int s_kind = -1;
    static bool s_running = false;
    SetAutoSaveRequestFunctions({[](int32_t kind, bool indicator, void* buffer) {
                                     s_kind = kind;
                                     s_running = indicator && buffer != nullptr;
                                 },
                                 [] { return s_running; }});
    UpdateAutoSave();
    EXPECT_EQ(s_kind, 1);
    EXPECT_TRUE(IsAutoSaveBusy());
    s_running = false;
    UpdateAutoSave();
    EXPECT_FALSE(IsAutoSaveBusy());
    DestroyAutoSaveManager();
    SetAutoSaveRequestFunctions({nullptr, nullptr});
    EXPECT_FALSE(IsAutoSaveBusy());
}

TEST(DlcTest, RegistrationFindsInstalledPacksOnItsThread) {
    plat::testing_support::CTempFolder temp;
    std::filesystem::create_directories(temp / "dlc1");
    DlcMgr manager;
    manager.SetRoot(temp.Path());
    EXPECT_FALSE(StartDlcRegistration(&manager, 0)); // no content object
    ASSERT_TRUE(CreateDlcContent(&manager));
    EXPECT_FALSE(CreateDlcContent(&manager));
    ASSERT_TRUE(StartDlcRegistration(&manager, 0));
    while (manager.GetState() == DlcChecker::kStateRegistering) {
        std::this_thread::yield();
    }
    manager.Poll();
    EXPECT_EQ(manager.GetState(), DlcChecker::kStateDone);
    EXPECT_EQ(manager.GetRegisteredPacks(), std::vector<std::string>{kDlcItemPackName});
    DestroyDlcContent(&manager);
    EXPECT_EQ(manager.GetState(), DlcChecker::kStateIdle);
    EXPECT_EQ(GetDlcChecker(), GetDlcMgr());
}

} // namespace
