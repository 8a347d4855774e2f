// The story-movie mode over scripted services: an id of 200 ends at once with nothing faded; the wait
// for a quiet world, test by test; the environment-set job; the movie played to its end; the display wait.
#include "app/game/movie_mode.h"

#include <gtest/gtest.h>

#include "app/application/frame_interval.h"
#include "app/game/main_game.h"
#include "app/game/mode_services.h"

namespace {

class CScriptedMovieServices final : public CGameModeServices {
public:
    bool covering = true;
    bool voiceChanging = false;
    bool fieldOpen = false;
    bool displayTimer0 = false;
    int32_t environmentSet = 1;
    int32_t updatesToEnd = 3;
    int32_t fades = 0;
    int32_t voicesStopped = 0;
    int32_t played = -1;
    float categoryVolume = 1.0f;
    int32_t endedMovie = -1;

    bool IsScreenTransitionCovering() override { return covering; }
    bool StartScreenFade(float, int32_t, int32_t) override { return ++fades, true; }
    bool IsVoiceChanging() override { return voiceChanging; }
    void StopVoiceChannels(float) override { ++voicesStopped; }
    bool IsFieldScreenOpen() override { return fieldOpen; }
    void FieldScreensOff() override { fieldOpen = false; }
    bool IsDisplayTimerRunning(int32_t timer) override { return timer == 0 && displayTimer0; }
    int32_t GetGameParameterInt(int32_t table, int32_t entry) override {
        return table == 3 && entry == 165 ? 4 : 0;
    }
    int32_t GetCurrentEnvironmentSet() override { return environmentSet; }
    void SetCategoryVolume(int32_t category, float volume, float) override {
        if (category == 7) {
            categoryVolume = volume;
        }
    }
    bool HasMoviePlayManager() override { return true; }
    bool PlayMovie(int32_t movie, bool, bool) override { return played = movie, true; }
    bool UpdateMovie() override { return --updatesToEnd <= 0; }
    void ScenarioMovieEnded(int32_t movie) override { endedMovie = movie; }
};

class MovieModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CMain::GetInstance().ResetForTest();
        SetBaseFrameInterval(1);
        SetGameModeServices(&m_services);
    }
    void TearDown() override {
        SetGameModeServices(nullptr);
        CMain::GetInstance().ResetForTest();
    }
    int32_t FramesToEnd(CGMMovie& mode, int32_t limit = 50) {
        int32_t frames = 0;
        while (!mode.HasEnded() && frames < limit) {
            mode.Update(nullptr);
            ++frames;
        }
        return frames;
    }

    CScriptedMovieServices m_services;
};

TEST_F(MovieModeTest, NoMovieEndsInTheFirstUpdateWithNothingFaded) {
    CGMMovie mode;
    mode.Enter(CGMMovie::kNoMovie);
    EXPECT_EQ(FramesToEnd(mode), 1);
    EXPECT_EQ(m_services.fades, 0);
    EXPECT_FLOAT_EQ(m_services.categoryVolume, 1.0f);
    EXPECT_EQ(m_services.played, -1);
}

TEST_F(MovieModeTest, WaitsForAQuietCoveredScreenThenPlaysToTheEnd) {
    CGMMovie mode;
    m_services.voiceChanging = true;
    m_services.covering = false;
    m_services.fieldOpen = true;
    m_services.displayTimer0 = true; // a display wait of 4 frames
    mode.Enter(12);
    EXPECT_EQ(m_services.fades, 1);
    EXPECT_FLOAT_EQ(m_services.categoryVolume, 0.0f);
    EXPECT_FLOAT_EQ(mode.GetWaitCounter(), 4.0f);

    mode.Update(nullptr);
    EXPECT_FALSE(mode.AreVoicesStopped()); // a voice is changing
    m_services.voiceChanging = false;
    mode.Update(nullptr);
    EXPECT_TRUE(mode.AreVoicesStopped()); // stopped once, then waits for the cover
    EXPECT_EQ(mode.GetStep(), 1);
    m_services.covering = true;
    mode.Update(nullptr); // the field screen goes off first
    EXPECT_FALSE(m_services.fieldOpen);
    for (int i = 0; i < 4; ++i) {
        mode.Update(nullptr);
        EXPECT_EQ(mode.GetStep(), 1);
    }
    mode.Update(nullptr); // a set is held: the movie starts at once
    EXPECT_EQ(mode.GetStep(), 3);
    EXPECT_EQ(m_services.played, 12);
    EXPECT_EQ(m_services.voicesStopped, 1);
    EXPECT_EQ(FramesToEnd(mode), 3);
    mode.Exit();
    EXPECT_FLOAT_EQ(m_services.categoryVolume, 1.0f);
    EXPECT_EQ(m_services.endedMovie, 12);
}

TEST_F(MovieModeTest, WithoutASetTheJobLoadsOneOrItsAbsenceEndsWithFour) {
    // No background reader runs in this test, so the job is never registered: the mode ends with 4.
    m_services.environmentSet = 0;
    CGMMovie mode;
    mode.Enter(3);
    mode.Update(nullptr);
    EXPECT_EQ(mode.GetStep(), 2);
    mode.Update(nullptr);
    EXPECT_TRUE(mode.HasEnded());
    EXPECT_EQ(mode.GetResult(), 4);
    EXPECT_EQ(m_services.played, -1);
    mode.Exit();
}

} // namespace
