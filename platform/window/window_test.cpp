// Message-model windows on the headless backend: creation and destruction messages, the queue, the
// keyboard hook, timers on a manual clock, cursor counter and scripted message boxes.
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/window/display.h"

namespace plat {
namespace {

std::vector<uint32_t> g_messages;

intptr_t RecordingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    g_messages.push_back(message);
    return DefWindowProc(window, message, wParam, lParam);
}

bool SwallowAltAndF10(uint32_t key, intptr_t) {
    return key == VK_MENU || key == VK_F10;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ForceHeadlessDisplay();
        ResetWindowSystemForTest();
        g_messages.clear();
        ASSERT_TRUE(RegisterWindowClass("TEST_CLASS", &RecordingProcedure));
    }
    void TearDown() override { ResetWindowSystemForTest(); }
    void Pump() {
        S_MESSAGE message;
        while (PeekMessage(&message, true)) {
            DispatchMessage(message);
        }
    }
};

TEST_F(WindowTest, LifeOfAWindowThroughItsMessages) {
    EXPECT_FALSE(RegisterWindowClass("TEST_CLASS", &RecordingProcedure));
    EXPECT_EQ(CreateWindow("NO_CLASS", "x", WS_POPUP, 0, 0, 10, 10), nullptr);
    WindowHandle window = CreateWindow("TEST_CLASS", "Title", WS_POPUP, 0, 0, 640, 360);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_messages, std::vector<uint32_t>{WM_CREATE});
    // The headless desktop activates and focuses the new window.
    Pump();
    EXPECT_EQ(g_messages, (std::vector<uint32_t>{WM_CREATE, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(FindWindowByClass("TEST_CLASS"), window);
    EXPECT_EQ(GetWindowTitle(window), "Title");

    SimulateResize(window, 800, 450);
    SimulateMinimize(window);
    EXPECT_TRUE(IsIconic(window));
    g_messages.clear();
    Pump();
    EXPECT_EQ(g_messages, (std::vector<uint32_t>{WM_ENTERSIZEMOVE, WM_SIZE, WM_EXITSIZEMOVE, WM_ACTIVATE,
                                                 WM_KILLFOCUS, WM_SIZE}));
    S_RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 800);

    // The default handling of a close destroys the window; its queued messages go nowhere.
    g_messages.clear();
    SimulateCloseButton(window);
    SimulateFocus(window, true);
    Pump();
    EXPECT_EQ(g_messages, (std::vector<uint32_t>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(FindWindowByClass("TEST_CLASS"), nullptr);
    PostQuitMessage(3);
    S_MESSAGE quit;
    ASSERT_TRUE(PeekMessage(&quit, true));
    EXPECT_EQ(quit.message, WM_QUIT);
    EXPECT_EQ(quit.wParam, 3u);
}

TEST_F(WindowTest, HookSwallowsKeysAndTimersFollowTheManualClock) {
    WindowHandle window = CreateWindow("TEST_CLASS", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 360);
    Pump();
    ASSERT_TRUE(InstallKeyboardHook(&SwallowAltAndF10));
    SimulateKey(window, VK_MENU, true);
    SimulateKey(window, VK_F10, true);
    SimulateKey(window, VK_RETURN, true);
    g_messages.clear();
    Pump();
    EXPECT_EQ(g_messages, std::vector<uint32_t>{WM_KEYDOWN});

    SetManualTimerClock(true);
    ASSERT_TRUE(SetTimer(window, 2, 30000));
    g_messages.clear();
    AdvanceTimerClock(29999);
    Pump();
    EXPECT_TRUE(g_messages.empty());
    AdvanceTimerClock(1);
    Pump();
    EXPECT_EQ(g_messages, std::vector<uint32_t>{WM_TIMER});
    EXPECT_TRUE(KillTimer(window, 2));
    AdvanceTimerClock(60000);
    g_messages.clear();
    Pump();
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(WindowTest, CursorCounterAndScriptedMessageBoxes) {
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(true), 0);
    S_RECT clip{1, 2, 3, 4};
    ClipCursor(&clip);
    S_RECT seen;
    EXPECT_TRUE(GetCursorClip(&seen));
    EXPECT_EQ(seen.bottom, 4);
    ClipCursor(nullptr);
    EXPECT_FALSE(GetCursorClip(&seen));

    ScriptMessageBoxAnswers({IDNO});
    EXPECT_EQ(MessageBox(nullptr, "Quit?", "Game", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Quit?", "Game", MB_YESNO), IDYES); // nothing scripted: the first button
    EXPECT_EQ(MessageBox(nullptr, "Too old", "Error", MB_OK), IDOK);
    const std::vector<S_MESSAGE_BOX_QUESTION> questions = TakeMessageBoxQuestions();
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[2].text, "Too old");
    EXPECT_EQ(questions[2].caption, "Error");
}

TEST_F(WindowTest, UnattendedRunClosesAfterItsPumpPasses) {
    WindowHandle window = CreateWindow("TEST_CLASS", "", WS_POPUP, 0, 0, 640, 360);
    Pump();
    SetCloseAfterPumpPasses(3);
    g_messages.clear();
    Pump();
    Pump();
    EXPECT_TRUE(g_messages.empty());
    Pump(); // the third empty pass posts the close, which the same pump delivers
    EXPECT_EQ(g_messages, (std::vector<uint32_t>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(window));
}

} // namespace
} // namespace plat
