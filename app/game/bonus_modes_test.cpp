// The bonus grant over a privilege table written by the test: item runs and their limits, counters kept
// in range, the mode handing out every pending privilege; the voice-language question's answers; and the
// formatting of data sentences.
#include "app/game/bonus_modes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/game/main_game.h"
#include "app/game/mode_services.h"
#include "app/platform/app_test_support.h"
#include "app/platform/config_setting.h"
#include "game/data/addin_tables.h"
#include "game/data/privileges.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_fields.h"
#include "testing/gamedata/addin_table_writer.h"

namespace {

class CScriptedWindows final : public CGameModeServices {
public:
    std::vector<std::string> tempTexts;
    int32_t systemOpens = 0;
    std::vector<int32_t> sounds;
    int32_t choice = -1;
    bool systemOpen = false;
    void* context = nullptr;
    SystemWinCallback callback = nullptr;

    void SystemWinOpenText(const char*, int32_t) override {
        ++systemOpens;
        systemOpen = true;
    }
    void SystemWinOpen(const char*, const char*, const char*) override {
        ++systemOpens;
        systemOpen = true;
    }
    void SystemWinSetHandler(void* c, SystemWinCallback f) override {
        context = c;
        callback = f;
    }
    bool SystemWinIsOpen() override { return systemOpen; }
    int32_t SystemWinResult() override { return choice; }
    void SystemWinClose(int32_t) override { systemOpen = false; }
    void OpenTempWin(const char* text) override { tempTexts.emplace_back(text); }
    void PlaySE(int32_t id) override { sounds.push_back(id); }
    void Answer(int32_t answer) {
        choice = answer;
        callback(context);
    }
};

int32_t FirstCounter() {
    int32_t value = 0;
    std::memcpy(&value,
                CSaveDataManager::GetInstance()->GetProgressSubBlock() + wallet_offset::kUmbranePoints,
                sizeof(value));
    return value;
}

class PrivilegeGiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        CMain::GetInstance().ResetForTest();
        // Privilege 0 (always available): ten first-counter items of 100, then two item-stock items.
        qhgl::test::CAddInTableWriter writer(privilegedata::kSize);
        const uint32_t row = writer.AddRow();
        writer.Set<int8_t>(row, 50, 0);
        for (uint32_t item = 0; item < 12; ++item) {
            writer.Set<uint8_t>(row, 52 + item, item < 10 ? 2 : 1);
            writer.Set<int16_t>(row, 2 + 4 * item, item < 10 ? 100 : 7);
            writer.Set<int16_t>(row, 4 + 4 * item, 2);
        }
        m_table = writer.Build();
        CAllPrivilegeFixData::CreateInstance()->Bind(m_table.data(), static_cast<uint32_t>(m_table.size()));
        CSaveDataManager::CreateInstance();
        CPrivilegeManager::CreateInstance();
        UpdatePrivilegeAvailability();
        SetGameModeServices(&m_windows);
    }
    void TearDown() override {
        SetGameModeServices(nullptr);
        DestroyPrivilegeManager();
        CSaveDataManager::DestroyInstance();
        CAllPrivilegeFixData::DestroyInstance();
        CMain::GetInstance().GetModuleStack().Teardown();
        CMain::GetInstance().ResetForTest();
    }

    std::vector<uint8_t> m_table;
    CScriptedWindows m_windows;
};

TEST_F(PrivilegeGiveTest, ItemsAreGrantedInRunsOfOneKindWithTheFirstRunHalved) {
    ASSERT_TRUE(IsPrivilegePending(0));
    int32_t item = 0;
    // Twelve items of kinds 0..6: the first run is limited to half of them.
    EXPECT_EQ(GivePrivilegeItems(0, &item), 6);
    EXPECT_EQ(item, 6);
    EXPECT_EQ(GivePrivilegeItems(0, &item), 4); // the run ends where the kind changes
    EXPECT_EQ(item, 10);
    EXPECT_EQ(GivePrivilegeItems(0, &item), 2);
    EXPECT_EQ(item, 12);
    EXPECT_EQ(GivePrivilegeItems(0, &item), 0);
    EXPECT_EQ(FirstCounter(), 1000);
    EXPECT_EQ(m_windows.tempTexts.size(), 3u);

    // The first counter stays within its bound.
    const int32_t nearMax = 99999950;
    std::memcpy(CSaveDataManager::GetInstance()->GetProgressSubBlock() + wallet_offset::kUmbranePoints,
                &nearMax, sizeof(nearMax));
    item = 6;
    GivePrivilegeItems(0, &item);
    EXPECT_EQ(FirstCounter(), 99999999);
}

TEST_F(PrivilegeGiveTest, ModeHandsOutEveryPendingPrivilegeOnce) {
    CGMPrivilegeGive mode;
    mode.Enter(0);
    for (int frame = 0; frame < 50 && mode.GetResult() == kModuleResultNone; ++frame) {
        m_windows.systemOpen = false; // the player closes each notice at once
        mode.Update(nullptr);
    }
    EXPECT_EQ(mode.GetResult(), kModuleResultDone);
    EXPECT_EQ(m_windows.systemOpens, 1); // one notice for privilege 0
    EXPECT_EQ(m_windows.tempTexts.size(), 3u);
    EXPECT_FALSE(IsPrivilegePending(0));
    EXPECT_EQ(FirstCounter(), 1000);
}

TEST_F(PrivilegeGiveTest, VoiceQuestionKeepsAskingUntilAValidChoiceThenStoresIt) {
    app_testing::CTempRoamingFolder roaming;
    DestroyPrivilegeManager(); // nothing pending: the mode ends after the answer
    SetVoiceLanguageSetting(0);
    CGMVoiceLangChange mode;
    mode.Enter(0);
    mode.Update(nullptr);
    ASSERT_NE(m_windows.callback, nullptr);
    EXPECT_EQ(mode.GetStep(), 1);
    m_windows.Answer(1); // the notice is closed: the question follows
    EXPECT_EQ(mode.GetStep(), 2);
    for (int32_t invalid : {0, 3, -1}) {
        m_windows.Answer(invalid);
        EXPECT_EQ(mode.GetStep(), 2) << invalid;
    }
    m_windows.Answer(2);
    EXPECT_EQ(mode.GetStep(), 3);
    EXPECT_EQ(GetVoiceLanguageSetting(), 1);
    EXPECT_FALSE(m_windows.systemOpen);
    EXPECT_EQ(m_windows.sounds, (std::vector<int32_t>{7174, 7171}));
    mode.Update(nullptr);
    EXPECT_EQ(mode.GetResult(), kModuleResultDone);
    SetVoiceLanguageSetting(0);
}

TEST(FormatSentenceTest, ArgumentsFillConversionsInTurnAndNothingElseIsInterpreted) {
    struct S_CASE {
        const char* sentence;
        const char* first;
        const char* second;
        const char* expected;
    };
    const S_CASE cases[] = {
        {"Got %s x%d", "Potion", "3", "Got Potion x3"},
        {"100%% %s", "sure", nullptr, "100% sure"},
        {"%n%x%p %s %s %s", "a", "b", "%n%x%p a b "},
        {"", "a", nullptr, ""},
        {nullptr, "a", nullptr, ""},
    };
    for (const S_CASE& entry : cases) {
        char out[64];
        FormatSentence(out, sizeof(out), entry.sentence, entry.first, entry.second);
        EXPECT_STREQ(out, entry.expected) << (entry.sentence != nullptr ? entry.sentence : "null");
    }
    char small[5];
    EXPECT_EQ(FormatSentence(small, sizeof(small), "%s!", "abcdef"), 4);
    EXPECT_STREQ(small, "abcd");
}

} // namespace
