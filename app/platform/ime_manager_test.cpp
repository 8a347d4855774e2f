// The text entry: opening and closing it, key latches and characters through the window procedure, the
// window's text input following the entry, and the text fetched from the entry window.
#include "app/platform/ime_manager.h"

#include <gtest/gtest.h>

#include "app/game/main_game.h"
#include "app/game/mode_services.h"
#include "platform/window/display.h"
#include "platform/window/window.h"

namespace {

class CScriptedEntryWindow final : public CGameModeServices {
public:
    bool open = false;
    void OpenTextEntryWindow() override { open = true; }
    bool IsTextEntryWindowOpen() override { return open; }
    const char* GetTextEntryText() override { return "Rowan"; }
};

class ImeManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ForceHeadlessDisplay();
        CMain& main = CMain::GetInstance();
        main.ResetForTest();
        ASSERT_TRUE(main.CreateMainWindow());
        ASSERT_NE(CImeManager::CreateInstance(), nullptr);
        SetGameModeServices(&m_window);
    }
    void TearDown() override {
        SetGameModeServices(nullptr);
        CImeManager::DestroyInstance();
        CMain::GetInstance().DestroyMainWindow();
        CMain::GetInstance().ResetForTest();
    }
    void Pump() {
        plat::S_MESSAGE message;
        while (plat::PeekMessage(&message, true)) {
            plat::DispatchMessage(message);
        }
    }

    CScriptedEntryWindow m_window;
};

TEST_F(ImeManagerTest, EntryOpensReportsItsWindowClosingOnceAndGivesTheText) {
    CImeManager* ime = CImeManager::GetInstance();
    plat::S_WINDOW* window = CMain::GetInstance().GetWindow();
    EXPECT_FALSE(ime->Update()); // no entry: nothing changes
    EXPECT_TRUE(ime->IsIdle());
    ime->SyncImeContext();
    EXPECT_FALSE(plat::IsTextInputEnabled(window)); // detached while idle

    ASSERT_TRUE(ime->Begin());
    EXPECT_TRUE(m_window.open);
    EXPECT_FALSE(ime->IsIdle());
    ime->SyncImeContext();
    EXPECT_TRUE(plat::IsTextInputEnabled(window));
    EXPECT_TRUE(ime->Update());
    m_window.open = false; // the player closes the entry window
    EXPECT_TRUE(ime->Update());
    EXPECT_TRUE(ime->IsIdle());
    EXPECT_FALSE(ime->Update());
    char text[16];
    ASSERT_TRUE(ime->GetText(text, sizeof(text)));
    EXPECT_STREQ(text, "Rowan");
    ime->SyncImeContext();
    EXPECT_FALSE(plat::IsTextInputEnabled(window));
}

TEST_F(ImeManagerTest, KeysAndCharactersLatchThroughTheWindowProcedure) {
    CImeManager* ime = CImeManager::GetInstance();
    CImeTextInput& input = ime->GetTextInput();
    plat::S_WINDOW* window = CMain::GetInstance().GetWindow();
    ime->Begin();
    plat::SimulateKey(window, 0x0D, true);
    plat::SimulateKey(window, 0x0D, true, true); // auto-repeat
    plat::SimulateKey(window, 0x25, true);
    plat::SimulateCharacter(window, 'R');
    Pump();
    EXPECT_TRUE(input.TakeEnterNew());
    EXPECT_FALSE(input.TakeEnterNew()); // the repeat did not count as new
    EXPECT_TRUE(input.TakeEnter());
    EXPECT_EQ(input.enterHeld, 1);
    EXPECT_TRUE(input.TakeLeft());
    EXPECT_FALSE(input.TakeRight());
    EXPECT_EQ(input.TakeChar(), 'R');
    EXPECT_EQ(input.TakeChar(), -1);
    plat::SimulateKey(window, 0x0D, false);
    Pump();
    EXPECT_EQ(input.enterHeld, 0);

    // Nothing latches during a composition.
    input.composing = 1;
    plat::SimulateKey(window, 0x1B, true);
    Pump();
    EXPECT_FALSE(input.TakeEscape());
    input.composing = 0;
    plat::SimulateKey(window, 0x1B, true);
    Pump();
    input.ResetKeys();
    EXPECT_FALSE(input.TakeEscape());
    EXPECT_EQ(input.escapeHeld, 1); // held states stay
}

TEST_F(ImeManagerTest, CompositionsFillTheEntryRecord) {
    CImeManager* ime = CImeManager::GetInstance();
    CImeTextInput& input = ime->GetTextInput();
    plat::S_WINDOW* window = CMain::GetInstance().GetWindow();
    CMain::GetInstance().SetLanguageIndex(0);
    ime->Begin();
    plat::SimulateComposition(window, "caf");
    Pump();
    EXPECT_EQ(input.composing, 1);
    EXPECT_STREQ(input.composition, "caf");
    // Keys do not reach the latch while a composition runs.
    plat::SimulateKey(window, 0x0D, true);
    Pump();
    EXPECT_FALSE(input.TakeEnter());
    // The result arrives in the language's code page (UTF-8 for the western languages) and ends the
    // composition.
    plat::SimulateCommittedText(window, "caf\xC3\xA9");
    Pump();
    EXPECT_EQ(input.composing, 0);
    EXPECT_EQ(input.resultReceived, 1);
    EXPECT_STREQ(input.result, "caf\xC3\xA9");

    // Reads are capped at 16 UTF-16 units.
    plat::SimulateComposition(window, "abcdefghijklmnopqrstuvwxyz");
    Pump();
    EXPECT_STREQ(input.composition, "abcdefghijklmnop");
    // Cancelled by the input method: the composition ends without a result.
    plat::SimulateComposition(window, "");
    Pump();
    EXPECT_EQ(input.composing, 0);
    EXPECT_EQ(input.resultReceived, 0);
    EXPECT_STREQ(input.result, "caf\xC3\xA9");

    // Japanese without a pane text engine: nothing is displayable, so the composition shows asterisks.
    CMain::GetInstance().SetLanguageIndex(4);
    plat::SimulateComposition(window, "\xE3\x81\x82\xE3\x81\x84");
    Pump();
    EXPECT_STREQ(input.composition, "**");
    CMain::GetInstance().SetLanguageIndex(0);

    // Focus lost: the composition string is emptied.
    plat::SimulateComposition(window, "xy");
    Pump();
    plat::SimulateFocus(window, false);
    Pump();
    char16_t units[8];
    EXPECT_EQ(plat::GetCompositionString(window, plat::GCS_COMPSTR, units, sizeof(units)), 0);
    plat::SimulateComposition(window, "");
    Pump();
}

} // namespace
