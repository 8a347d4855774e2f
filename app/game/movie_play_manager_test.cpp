// The movie controller over scripted movie services: file and packed-key choice by language and voice,
// the play state machine through a skip, the skip rules, and the music rows' firing and hand-back.
#include "app/game/movie_play_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/application/frame_interval.h"

namespace {

class CScriptedMovies final : public CMovieServices {
public:
    int32_t language = 0;
    int32_t voice = 1;
    bool enabled = true;
    int32_t decoded = 0;
    int64_t positionUs = 0;
    uint32_t pressed = 0;
    bool covering = true;
    std::vector<SMovieMusicRow> music;
    std::vector<int32_t> played;
    std::vector<int32_t> commands;
    int32_t handedBack = -2;
    bool bound = false;

    bool AcquireVideoTexture() override { return true; }
    bool HasVideoSource() override { return true; }
    int32_t DecodedFrameCount() override { return decoded; }
    int64_t VideoPositionUs() override { return positionUs; }
    bool HasMovieRow(int32_t) override { return true; }
    int32_t MusicRowCount() override { return static_cast<int32_t>(music.size()); }
    const SMovieMusicRow* MusicRow(int32_t index) override { return &music[index]; }
    bool IsScreenTransitionCovering() override { return covering; }
    void PlayMusic(int32_t id, float, float) override { played.push_back(id); }
    void SetBattleMovieMusic(int32_t id) override { handedBack = id; }
    bool BindMovieObject() override { return bound = true; }
    bool UnbindMovieObject() override { return !(bound = false); }
    bool SendMovieCommand(int32_t command) override { return commands.push_back(command), true; }
    uint32_t PressedButtons() override { return pressed; }
    int32_t LanguageIndex() override { return language; }
    int32_t VoiceSetting() override { return voice; }
    bool MoviesEnabled() override { return enabled; }
    bool FileReadable(const std::string&) override { return true; }
};

class MoviePlayManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetBaseFrameInterval(1);
        SetMovieServices(&movies);
        CMoviePlayManager::CreateInstance();
    }
    void TearDown() override {
        CMoviePlayManager::DestroyInstance();
        SetPackedMovieTable(nullptr, 0);
        SetMovieServices(nullptr);
    }
    CScriptedMovies movies;
};

TEST(MovieFileChoiceTest, FoldersAndPackedKeys) {
    struct S_FOLDER {
        int32_t movie;
        int32_t language;
        int32_t voice;
        const char* folder;
    };
    const S_FOLDER folders[] = {
        {10, 0, 0, "%s/data/pd_en/videos"}, {10, 0, 1, "%s/data/pd/videos"},
        {60, 0, 0, "%s/data/pd/videos"},    {2, 5, 1, "%s/data/pd_kr/videos"},
        {48, 7, 1, "%s/data/pd_tw/videos"}, {37, 1, 1, "%s/data/pd_en/videos"},
        {2, 4, 0, "%s/data/pd/videos"},     {138, 0, 1, "%s/data/pd/videos"},
    };
    for (const S_FOLDER& f : folders) {
        EXPECT_STREQ(MovieFolderPattern(f.movie, f.language, f.voice), f.folder)
            << f.movie << " " << f.language;
    }
    struct S_KEY {
        int32_t movie;
        int32_t language;
        int32_t voice;
        uint32_t key;
    };
    const S_KEY keys[] = {
        {37, 5, 1, 37u | 255u << 16 | 4u << 24}, // Korean: the Japanese entry with any voice
        {37, 7, 0, 37u | 255u << 16 | 4u << 24},
        {2, 5, 1, 2u | 255u << 16 | 5u << 24}, // own entries for Korean, Traditional Chinese, Japanese
        {2, 7, 1, 2u | 255u << 16 | 7u << 24},
        {2, 4, 1, 2u | 255u << 16 | 4u << 24},
        {10, 0, 0, 10u | 0u << 16 | 255u << 24}, // voiced movie: the voice setting counts
        {60, 0, 0, 60u | 255u << 16 | 255u << 24},
    };
    for (const S_KEY& k : keys) {
        EXPECT_EQ(PackedMovieKey(k.movie, k.language, k.voice), k.key) << k.movie << " " << k.language;
    }
}

TEST_F(MoviePlayManagerTest, PlaysThroughASkipToTheEnd) {
    // Without the movie in the packed table no movie starts.
    EXPECT_FALSE(PlayMovie(60, true, false, true, true, 0, false));
    const SPackedMovie entry{PackedMovieKey(60, 0, 1), 2, 100, 200};
    SetPackedMovieTable(&entry, 1);
    movies.music = {{0.0f, 60, 12, 0, 0, 100}, {-1.0f, 60, 13, 0, 0, 100}, {0.0f, 60, 0, 0, 4, 100}};
    ASSERT_TRUE(PlayMovie(60, true, false, true, true, 0, false));
    std::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    ASSERT_TRUE(GetMoviePackedFile(&path, &offset, &size));
    EXPECT_EQ(path, "./data/pd/movie2.bin");
    EXPECT_EQ(offset, 200u);
    ASSERT_TRUE(GetMovieWmvPath(&path));
    EXPECT_EQ(path, "./data/pd/videos/movie060.wmv");

    CMoviePlayManager* manager = CMoviePlayManager::GetInstance();
    EXPECT_EQ(manager->GetState(), 1);
    EXPECT_TRUE(UpdateMovie()); // still starting: one decoded frame is not enough
    movies.decoded = 2;
    movies.positionUs = 500000; // 30 frames
    EXPECT_TRUE(UpdateMovie());
    EXPECT_EQ(manager->GetState(), 2);
    EXPECT_TRUE(UpdateMovie());
    EXPECT_EQ(GetMovieFrame(), 30);
    // The row of trigger 0 fired once; the negative trigger never fires.
    EXPECT_EQ(movies.played, std::vector<int32_t>({12}));

    movies.pressed = 0x4000; // the decide button skips when no confirmation is asked
    EXPECT_TRUE(UpdateMovie());
    EXPECT_EQ(manager->GetState(), 5);
    movies.pressed = 0;
    EXPECT_TRUE(UpdateMovie()); // covered and decided: playback stops
    EXPECT_EQ(manager->GetState(), 6);
    EXPECT_FALSE(movies.bound);
    EXPECT_TRUE(UpdateMovie()); // the renderer's movie state is back at 0
    EXPECT_EQ(manager->GetState(), 7);
    EXPECT_FALSE(UpdateMovie());
    EXPECT_FALSE(manager->HasPlayObject());
    EXPECT_EQ(manager->GetLastFrame(), 30);
    EXPECT_EQ(movies.handedBack, 12); // end behaviour 4 keeps the movie's music
}

TEST_F(MoviePlayManagerTest, SkipRules) {
    const SPackedMovie entry{PackedMovieKey(60, 0, 1), 0, 1, 0};
    SetPackedMovieTable(&entry, 1);
    movies.decoded = 2;
    // Neither skippable nor confirming: a skip press does nothing.
    ASSERT_TRUE(PlayMovie(60, false, false, false, false, 0, false));
    UpdateMovie();
    movies.pressed = 0x4000 | 8;
    UpdateMovie();
    EXPECT_EQ(CMoviePlayManager::GetInstance()->GetState(), 2);
    EXPECT_FALSE(CMoviePlayManager::GetInstance()->IsPaused());
    // Confirming but not skippable: pauses, and a press resumes.
    movies.pressed = 0;
    ASSERT_TRUE(PlayMovie(60, false, false, false, false, 0, true));
    UpdateMovie();
    movies.pressed = 8;
    UpdateMovie();
    EXPECT_EQ(CMoviePlayManager::GetInstance()->GetState(), 3);
    EXPECT_TRUE(CMoviePlayManager::GetInstance()->IsPaused());
    UpdateMovie();
    EXPECT_EQ(CMoviePlayManager::GetInstance()->GetState(), 2);
    EXPECT_FALSE(CMoviePlayManager::GetInstance()->IsPaused());
    // Movies switched off: only 150 and 151 play.
    movies.enabled = false;
    EXPECT_FALSE(PlayMovie(60, true, false, false, false, 0, false));
}

} // namespace
