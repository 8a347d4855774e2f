// The title mode driven through scripted screen, movie and music answers: the logo movies by language and
// entry argument, the title screen loop's idle return to the logos, the menu decisions, and the result.
#include "app/game/title_mode.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/game/main_game.h"
#include "app/game/mode_services.h"

namespace {

class CScriptedTitleServices final : public CGameModeServices {
public:
    bool moviesPlay = true; // a started movie ends after two updates
    bool menuOpen = false;
    bool decided = false;
    int32_t selection = -1;
    int32_t chapter = 0;
    std::vector<int32_t> movies;
    std::vector<int32_t> music;
    int32_t fades = 0;

    bool PlayMovie(int32_t movie, bool, bool) override {
        movies.push_back(movie);
        m_updates = 0;
        return moviesPlay;
    }
    int32_t GetRendererStateValue() override { return 2; }
    bool UpdateMovie() override { return ++m_updates >= 2; }
    bool IsScreenTransitionCovering() override { return true; }
    bool StartScreenFade(float, int32_t, int32_t) override { return ++fades, true; }
    void OpenTitleMenu() override { menuOpen = true; }
    void CloseTitleMenu() override { menuOpen = false; }
    bool IsTitleMenuOpen() override { return menuOpen; }
    bool IsTitleMenuDecided() override { return decided; }
    int32_t GetTitleMenuSelection() override { return selection; }
    int32_t GetLoadedChapter() override { return chapter; }
    void BGMPlay(int32_t id) override { music.push_back(id); }

private:
    int32_t m_updates = 0;
};

class TitleModeTest : public ::testing::Test {
protected:
    void SetUp() override { CMain::GetInstance().ResetForTest(); }
    void TearDown() override {
        SetGameModeServices(nullptr);
        CMain::GetInstance().ResetForTest();
    }
    // Steps the mode until it reaches `step` or ends; the distinct steps seen in order.
    std::vector<int32_t> RunTo(CGMTitle& mode, int32_t step, int32_t limit = 200) {
        std::vector<int32_t> steps;
        for (int32_t i = 0; i < limit && mode.GetStep() != step && mode.GetResult() == kModuleResultNone;
             ++i) {
            if (steps.empty() || steps.back() != mode.GetStep()) {
                steps.push_back(mode.GetStep());
            }
            mode.Update(nullptr);
        }
        if (steps.empty() || steps.back() != mode.GetStep()) {
            steps.push_back(mode.GetStep());
        }
        return steps;
    }
};

TEST_F(TitleModeTest, LogoMoviesFollowTheEntryArgumentAndTheLanguage) {
    struct S_CASE {
        uint64_t argument;
        int32_t language;
        bool moviesPlay;
        std::vector<int32_t> movies;
        std::vector<int32_t> steps;
    };
    const S_CASE cases[] = {
        {1, 0, true, {0, 1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}},
        {1, 4, true, {48, 0, 1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}},
        {1, 7, true, {48, 0, 1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}},
        // Movies that do not start are each skipped.
        {1, 4, false, {48, 0, 1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}},
        // Back from the story: no logos.
        {0, 4, true, {}, {1, 2, 10, 11, 12, 13}},
    };
    for (const S_CASE& entry : cases) {
        CScriptedTitleServices services;
        services.moviesPlay = entry.moviesPlay;
        SetGameModeServices(&services);
        CMain::GetInstance().SetLanguageIndex(entry.language);
        CGMTitle mode;
        mode.Enter(entry.argument);
        EXPECT_EQ(mode.IsOpening(), entry.argument != 0);
        EXPECT_EQ(RunTo(mode, 13), entry.steps) << entry.argument << " " << entry.language;
        EXPECT_EQ(services.movies, entry.movies) << entry.argument << " " << entry.language;
        EXPECT_TRUE(mode.AreLayoutsLoaded());
        EXPECT_TRUE(mode.AreCharactersPlaced());
        EXPECT_TRUE(services.menuOpen);
        EXPECT_FLOAT_EQ(mode.GetIdleCountdown(), CGMTitle::kIdleSeconds);
        mode.Exit();
        EXPECT_EQ(mode.GetStep(), 0);
        EXPECT_FALSE(mode.AreCharactersPlaced());
    }
}

TEST_F(TitleModeTest, TitleLoopPlaysMusicReturnsToTheLogosWhenIdleAndEndsOnADecision) {
    CScriptedTitleServices services;
    SetGameModeServices(&services);
    CMain& main = CMain::GetInstance();
    CGMTitle mode;
    mode.Enter(0);
    RunTo(mode, 13);
    main.SetFrameDeltaForTest(1.0f);
    mode.Update(nullptr);
    EXPECT_EQ(services.music, (std::vector<int32_t>{CGMTitle::kTitleMusic}));
    EXPECT_FLOAT_EQ(mode.GetIdleCountdown(), CGMTitle::kIdleSeconds - 1.0f);

    // 75 s without input: the music stops, a fade starts and the logos play again.
    main.SetFrameDeltaForTest(80.0f);
    const int32_t fades = services.fades;
    mode.Update(nullptr);
    EXPECT_EQ(mode.GetStep(), 14);
    EXPECT_EQ(services.fades, fades + 1);
    mode.Update(nullptr);
    EXPECT_EQ(mode.GetStep(), 4);
    EXPECT_FALSE(services.menuOpen);
    EXPECT_FALSE(mode.AreCharactersPlaced());
    RunTo(mode, 13);

    // A continue with a loaded chapter above 9 does nothing; at 9 or below it ends the mode with 1.
    main.SetFrameDeltaForTest(0.0f);
    struct S_CASE {
        int32_t selection;
        int32_t chapter;
        bool ends;
    };
    const S_CASE cases[] = {{1, 10, false}, {1, 9, true}};
    for (const S_CASE& entry : cases) {
        services.decided = true;
        services.selection = entry.selection;
        services.chapter = entry.chapter;
        mode.Update(nullptr);
        EXPECT_EQ(mode.GetStep(), entry.ends ? 15 : 13) << entry.chapter;
    }
    services.decided = false;
    RunTo(mode, -1);
    EXPECT_EQ(mode.GetResult(), kModuleResultDone);
    mode.Exit();
}

TEST_F(TitleModeTest, NeutralServicesLeaveTheTitleWaitingForItsScreens) {
    CMain::GetInstance().SetLanguageIndex(4);
    CGMTitle mode;
    mode.Enter(1);
    // No movie starts, no screen transition ever covers: the mode waits at step 12, never ending.
    EXPECT_EQ(RunTo(mode, -1, 100), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}));
    EXPECT_EQ(mode.GetResult(), kModuleResultNone);
    mode.Exit();
}

} // namespace
