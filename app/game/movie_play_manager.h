// The game-side movie controller: chooses the movie file for the language and voice setting, starts the
// movie through the application's movie object, runs each movie's state machine (start, play, pause, skip
// with or without confirmation, end) and drives captions, music and pad rumble from the movie tables.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t kMovieCount = 200;
inline constexpr int32_t kMovieMusicRows = 16;
inline constexpr int32_t kMovieRumbleRows = 20;

// A row of the movie-music table.
struct SMovieMusicRow {
    float trigger = -1.0f; // frame; negative: never
    int32_t movie = -1;
    int32_t music = -1;
    int32_t fadeFrames = 0;
    int32_t kind = 0; // 0 play, 1 set volume, 2 stop, 3 to 5 end behaviour
    int32_t volumePercent = 100;
};

// A row of the movie-rumble table.
struct SMovieRumbleRow {
    int32_t movie = -1;
    int32_t trigger = -1;
    int32_t strength0 = 0;
    int32_t duration0 = 0;
    int32_t strength1 = 0;
    int32_t duration1 = 0;
    int32_t kind = 0; // 0 start, 1 stop, 2 keep rumbling after the movie
};

// An entry of the packed movie table.
struct SPackedMovie {
    uint32_t key = 0; // id | voice << 16 | language << 24
    uint32_t file = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
};

// What the movie controller asks of the movie player, the screens, the sound managers and the tables. Each
// answer is an absent object's (no video texture, no table rows, nothing plays) until the owning subsystem
// exists; tests install a scripted replacement.
class CMovieServices {
public:
    virtual ~CMovieServices() = default;
    // The "VideoTex" object and its source.
    virtual bool AcquireVideoTexture() { return false; }
    virtual void ReleaseVideoTexture() {}
    virtual bool HasVideoSource() { return false; }
    virtual int32_t DecodedFrameCount() { return 0; }
    virtual int64_t VideoPositionUs() { return 0; }
    // The movie-data row: present, flag bit 0, past the end at a frame, opening and closing effects.
    virtual bool HasMovieRow(int32_t movie) { return (void)movie, false; }
    virtual bool MovieRowFlag0(int32_t movie) { return (void)movie, false; }
    virtual bool IsMoviePastEnd(int32_t movie, int32_t frame) { return (void)movie, (void)frame, false; }
    virtual void RunOpeningEffect(int32_t movie) { (void)movie; }
    virtual void RunClosingEffect(int32_t movie) { (void)movie; }
    // Table rows (null when there is no table).
    virtual int32_t MusicRowCount() { return 0; }
    virtual const SMovieMusicRow* MusicRow(int32_t index) { return (void)index, nullptr; }
    virtual int32_t RumbleRowCount() { return 0; }
    virtual const SMovieRumbleRow* RumbleRow(int32_t index) { return (void)index, nullptr; }
    // Screens.
    virtual bool LoadCaptions(int32_t movie) { return (void)movie, false; }
    virtual void UpdateCaptions(int32_t frame, int32_t delta) { (void)frame, (void)delta; }
    virtual void ClearCaptions() {}
    virtual void HideLayouts() {}
    virtual void ShowLayouts() {}
    virtual void PrepareExtraScreen() {}
    // The game's screen manager answers these.
    virtual bool IsWipeActive(int32_t type);
    virtual bool IsScreenTransitionCovering();
    virtual void PauseHandOver() {}
    virtual void OpenSkipConfirmation() {}
    // The skip confirmation's answer: 1 skip, 0 no, -1 none yet.
    virtual int32_t SkipConfirmationAnswer() { return -1; }
    virtual void SetEnvMovieByte() {}
    virtual bool CaptionsSetting() { return false; }
    // Sound.
    virtual int32_t CurrentMusic() { return -1; }
    virtual bool IsMusicLoading() { return false; }
    virtual void PlayMusic(int32_t music, float volume, float startSeconds) {
        (void)music, (void)volume, (void)startSeconds;
    }
    virtual void SetMusicVolume(int32_t music, float volume, float seconds) {
        (void)music, (void)volume, (void)seconds;
    }
    virtual void StopMusic(float seconds) { (void)seconds; }
    virtual void PauseMusic(bool paused) { (void)paused; }
    virtual bool SoundOutputReturned() { return false; }
    virtual void CommitSound() {}
    virtual void SetBattleMovieMusic(int32_t music) { (void)music; }
    // The application's movie object and state bits.
    virtual bool BindMovieObject() { return false; }
    virtual bool UnbindMovieObject() { return false; }
    virtual bool SendMovieCommand(int32_t command) { return (void)command, false; }
    virtual void SetMovieStartCommand(int32_t value) { (void)value; }
    virtual void SetAppMovieStateBits(bool special) { (void)special; }
    // The renderer's movie state (the defaults read the application's renderer state): ok while not 6.
    virtual bool IsRendererOk();
    virtual int32_t RendererStateValue();
    virtual bool IsMainPaused() { return false; }
    virtual bool IsMainMenuOpen() { return false; }
    virtual uint32_t PressedButtons() { return 0; }
    virtual uint32_t DecideButton() { return 0x4000; }
    virtual uint32_t ConfirmButtons() { return 0x4000 | 0x2000; }
    // The movie's seen bit in the save data's flag bits (and movie 37's progress byte).
    virtual void MarkMovieSeen(int32_t movie);
    virtual void StartRumble(int32_t pad, int32_t channel, int32_t frames, int32_t strength) {
        (void)pad, (void)channel, (void)frames, (void)strength;
    }
    virtual void StopRumble(int32_t pad) { (void)pad; }
    virtual int32_t LanguageIndex();
    virtual int32_t VoiceSetting();
    virtual bool MoviesEnabled();
    virtual bool FileReadable(const std::string& path);
};

CMovieServices& GetMovieServices();
void SetMovieServices(CMovieServices* services);

// The packed movie table; its entries come with the game's data and are installed here (none by default,
// so no movie is found).
void SetPackedMovieTable(const SPackedMovie* entries, int32_t count);

// Language and voice codes of the packed key; -1 language skips the voice step (voice 255).
uint32_t PackedMovieKey(int32_t movie, int32_t languageIndex, int32_t voice);
// The loose file's folder pattern for a movie, language index and voice setting.
const char* MovieFolderPattern(int32_t movie, int32_t languageIndex, int32_t voice);

class CMoviePlayManager {
public:
    static CMoviePlayManager* GetInstance();
    static CMoviePlayManager* CreateInstance();
    static void DestroyInstance();

    bool Play(int32_t movie, bool skippable, bool startCommand, bool hideLayouts, bool captions,
              uint32_t skipMask, bool confirmSkip);
    // False once the movie has ended (the manager has stopped it).
    bool Update();
    void Stop();
    void PauseExternally();

    int32_t GetCurrentMovie() const { return m_movie; }
    int32_t GetLastFrame() const { return m_lastFrame; }
    int32_t GetState() const { return m_state; }
    int32_t GetFrame() const { return m_frame; }
    bool IsPlaying() const { return m_playing; }
    bool IsPaused() const { return m_paused; }
    bool HasPlayObject() const { return m_open; }
    int32_t GetCueState() const { return m_cueState; }
    void RequestCue() { m_cueRequest = true; }
    bool TakeCue();
    int32_t GetNotedMusic() const { return m_notedMusic; }

private:
    bool Open();
    bool StepState();
    void AfterStep();
    void Pause();
    void Resume();
    void ResumeAfterHold();
    void StopPlayback();
    void UpdateMusic(int32_t frame);
    void HandBackMusic();
    void UpdateRumble(int32_t frame);
    void RestartRumble();
    void CloseRumble();
    uint32_t SkipMask() const;

    int32_t m_movie = -1;
    int32_t m_lastFrame = 0;
    int32_t m_cueState = 0;
    bool m_cueRequest = false;
    bool m_cueTaken = false;

    // Play object.
    bool m_open = false;
    bool m_skippable = false;
    bool m_captions = false;
    bool m_confirmSkip = false;
    bool m_hideLayouts = false;
    bool m_startCommand = false;
    uint32_t m_skipMask = 0;
    int32_t m_state = 0;
    bool m_paused = false;
    bool m_playing = false;
    bool m_skipDecided = false;
    int32_t m_frame = 0;
    int32_t m_previousFrame = 0;
    int32_t m_counters[2] = {};
    float m_startDelay = 0.0f;
    int32_t m_resumeHold = 0;
    int32_t m_total = 0;

    // Music controller.
    int32_t m_musicRows[kMovieMusicRows] = {};
    bool m_musicFired[kMovieMusicRows] = {};
    int32_t m_musicRowCount = 0;
    int32_t m_musicBefore = -1;
    int32_t m_notedMusic = -1;
    float m_notedVolume = 1.0f;
    float m_notedStart = 0.0f;

    // Rumble controller.
    int32_t m_rumbleRows[kMovieRumbleRows] = {};
    bool m_rumbleFired[kMovieRumbleRows] = {};
    int32_t m_rumbleRowCount = 0;
    int32_t m_rumbleTime = 0;
    int32_t m_rumbleDuration[2] = {};
    int32_t m_rumbleStrength[2] = {};
    int32_t m_rumbleStart = 0;
};

// Free functions over the one manager (false or nothing without it).
bool PlayMovie(int32_t movie, bool skippable, bool startCommand, bool hideLayouts, bool captions,
               uint32_t skipMask, bool confirmSkip);
bool UpdateMovie();
bool EndMovie();
int32_t GetMovieFrame();
void PauseMovieExternally();
bool GetMoviePackedFile(std::string* path, uint64_t* offset, uint64_t* size);
bool GetMovieWmvPath(std::string* path);
bool IsSpecialMovie();
// Range i (0 or 1) of movies 150 and 151: {start, end, previous end}.
bool GetMovieRange(int32_t out[3]);
bool IsMoviePastRange(int32_t range);
void RequestMovieCue();
bool TakeMovieCue();
bool IsMovieCueTaken();
void SetMovieMusicHandBackOff(int32_t value);
// The renderer's movie state values 4 and 6 and the run state 2.
bool IsMovieStateFour();
bool IsMovieStateSix();
bool IsRunStateTwo();
int32_t GetMovieMusicHandBackOff();
