// The movie controller: file choice, the play object's state machine and its music and rumble channels.
#include "app/game/movie_play_manager.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/application/engine_helpers.h"
#include "app/application/frame_interval.h"
#include "app/game/main_game.h"
#include "app/platform/config_setting.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_helpers.h"
#include "game/screens/screen_manager.h"
#include "platform/fs/file.h"

namespace {

CMovieServices g_neutralMovies;
CMovieServices* g_movies = &g_neutralMovies;
std::unique_ptr<CMoviePlayManager> g_manager;
std::vector<SPackedMovie> g_packed;
int32_t g_handBackOff = 0;

enum E_LANGUAGE : int32_t {
    kEnglish = 0,
    kFrench = 1,
    kGerman = 2,
    kItalian = 3,
    kJapanese = 4,
    kKorean = 5,
    kSpanish = 6,
    kTraditionalChinese = 7,
};

constexpr int32_t kAnyCode = 255;
constexpr int32_t kSpecialA = 150;
constexpr int32_t kSpecialB = 151;
constexpr int32_t kMaxRestartMusic = 160;
constexpr int32_t kShortCounterFrames = 8;
constexpr int32_t kDefaultSkipMask = 8;
constexpr int32_t kSeenFlagWord = 30;
constexpr const char* kBase = ".";

// Movie states.
constexpr int32_t kStarting = 1;
constexpr int32_t kPlaying = 2;
constexpr int32_t kPausedNoSkip = 3;
constexpr int32_t kConfirming = 4;
constexpr int32_t kEnding = 5;
constexpr int32_t kStopping = 6;
constexpr int32_t kEnded = 7;

// Movie commands of the application's movie object.
constexpr int32_t kCommandStop = -2;
constexpr int32_t kCommandPause = -3;
constexpr int32_t kCommandResume = -4;
constexpr int32_t kCommandStartNow = -1;

const int32_t kRanges[2][2][3] = {{{165, 1105, -1}, {1187, 2077, 1105}}, {{0, 900, -1}, {990, 1740, 900}}};

bool IsWestern(int32_t language) {
    return language == kEnglish || language == kFrench || language == kGerman || language == kItalian ||
           language == kSpanish;
}

// Ids with their own voiced versions.
bool IsVoicedMovie(int32_t movie) {
    return (movie >= 4 && movie <= 36) || (movie >= 38 && movie <= 47) || movie == 49;
}

// Ids 137 to 140 share the file of 136.
int32_t FileMovie(int32_t movie) {
    return movie >= 137 && movie <= 140 ? 136 : movie;
}

std::string Format(const char* pattern, const char* text) {
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), pattern, text);
    return buffer;
}

std::string MovieBaseName(int32_t movie) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "movie%03d", movie);
    return buffer;
}

bool FindPacked(int32_t movie, SPackedMovie* out) {
    CMovieServices& services = GetMovieServices();
    const uint32_t key = PackedMovieKey(FileMovie(movie), services.LanguageIndex(), services.VoiceSetting());
    for (const SPackedMovie& entry : g_packed) {
        if (entry.key == key) {
            *out = entry;
            return true;
        }
    }
    return false;
}

std::string PackedPath(uint32_t file) {
    char buffer[300];
    std::snprintf(buffer, sizeof(buffer), "%s/data/pd/movie%u.bin", kBase, file);
    return buffer;
}

} // namespace

bool CMovieServices::IsWipeActive(int32_t type) {
    return ::IsWipeActive(type);
}

bool CMovieServices::IsScreenTransitionCovering() {
    return ::IsScreenTransitionCovering();
}

int32_t CMovieServices::LanguageIndex() {
    return CMain::GetInstance().GetLanguageIndex();
}

int32_t CMovieServices::VoiceSetting() {
    return GetVoiceLanguageSetting();
}

bool CMovieServices::IsRendererOk() {
    return !IsRendererStateValue6();
}

int32_t CMovieServices::RendererStateValue() {
    return GetRendererStateValue();
}

bool CMovieServices::MoviesEnabled() {
    return CConfigSetting::IsMovieEnabled();
}

bool CMovieServices::FileReadable(const std::string& path) {
    plat::CFile file;
    return file.Open(path, plat::E_FILE_ACCESS::READ, plat::E_FILE_CREATE::OPEN_EXISTING) ==
           plat::E_FS_ERROR::OK;
}

void CMovieServices::MarkMovieSeen(int32_t movie) {
    if (uint32_t* bits = CSaveDataManager::GetFlagBits(0);
        bits != nullptr && movie >= 0 && movie < kMovieCount) {
        bits[kSeenFlagWord + movie / 32] |= 1u << (movie % 32);
    }
    if (movie == 37) {
        if (CSaveDataManager* manager = CSaveDataManager::GetInstance(); manager != nullptr) {
            if (SaveDataRecord* save = manager->GetSaveData(); save != nullptr) {
                SaveProgressRecord(save).MarkMovieStarted(movie);
            }
        }
    }
}

CMovieServices& GetMovieServices() {
    return *g_movies;
}

void SetMovieServices(CMovieServices* services) {
    g_movies = services != nullptr ? services : &g_neutralMovies;
}

void SetPackedMovieTable(const SPackedMovie* entries, int32_t count) {
    g_packed.clear();
    if (entries != nullptr && count > 0) {
        g_packed.assign(entries, entries + count);
    }
}

uint32_t PackedMovieKey(int32_t movie, int32_t languageIndex, int32_t voice) {
    int32_t language = kAnyCode;
    bool anyVoice = false;
    if (languageIndex == kJapanese) {
        language = movie == 2 || movie == 37 || movie == 48 ? kJapanese : kAnyCode;
    } else if (languageIndex == kKorean || languageIndex == kTraditionalChinese) {
        const bool own = languageIndex == kKorean ? movie == 2 : movie == 2 || movie == 48;
        if (own) {
            language = languageIndex;
        } else if (movie == 37) {
            language = kJapanese;
            anyVoice = true;
        }
    } else if (IsWestern(languageIndex)) {
        language = movie == 2 || movie == 37 ? kEnglish : kAnyCode;
    }
    int32_t voiceCode = voice;
    if (anyVoice || movie >= 50 || !IsVoicedMovie(movie)) {
        voiceCode = kAnyCode;
    }
    return static_cast<uint32_t>(movie & 0xFFFF) | static_cast<uint32_t>(voiceCode & 0xFF) << 16 |
           static_cast<uint32_t>(language & 0xFF) << 24;
}

const char* MovieFolderPattern(int32_t movie, int32_t languageIndex, int32_t voice) {
    movie = FileMovie(movie);
    if (IsWestern(languageIndex) && (movie == 2 || movie == 37)) {
        return "%s/data/pd_en/videos";
    }
    if (languageIndex == kKorean && movie == 2) {
        return "%s/data/pd_kr/videos";
    }
    if (languageIndex == kTraditionalChinese && (movie == 2 || movie == 48)) {
        return "%s/data/pd_tw/videos";
    }
    if (IsVoicedMovie(movie) && voice == 0) {
        return "%s/data/pd_en/videos";
    }
    return "%s/data/pd/videos";
}

// ---- manager ----

CMoviePlayManager* CMoviePlayManager::GetInstance() {
    return g_manager.get();
}

CMoviePlayManager* CMoviePlayManager::CreateInstance() {
    if (g_manager == nullptr) {
        g_manager = std::make_unique<CMoviePlayManager>();
    }
    return g_manager.get();
}

void CMoviePlayManager::DestroyInstance() {
    if (g_manager != nullptr) {
        g_manager->Stop();
        g_manager.reset();
    }
}

bool CMoviePlayManager::Play(int32_t movie, bool skippable, bool startCommand, bool hideLayouts,
                             bool captions, uint32_t skipMask, bool confirmSkip) {
    CMovieServices& services = GetMovieServices();
    m_movie = -1;
    if (movie < 0 || movie >= kMovieCount) {
        return false;
    }
    m_movie = movie;
    m_lastFrame = 0;
    m_cueState = 0;
    m_cueRequest = false;
    m_cueTaken = false;
    if (!services.AcquireVideoTexture()) {
        Stop();
        return false;
    }
    m_open = true;
    m_skippable = skippable;
    m_captions = captions;
    m_confirmSkip = confirmSkip;
    m_hideLayouts = hideLayouts;
    m_startCommand = startCommand;
    m_skipMask = skipMask;
    m_state = 0;
    m_paused = m_playing = m_skipDecided = false;
    m_frame = m_previousFrame = 0;
    m_counters[0] = m_counters[1] = 0;
    m_startDelay = 0.0f;
    m_resumeHold = 0;
    m_total = 0;

    const bool special = movie == kSpecialA || movie == kSpecialB;
    if ((!services.MoviesEnabled() && !special) || (captions && !services.LoadCaptions(movie))) {
        Stop();
        return false;
    }
    if (hideLayouts) {
        services.HideLayouts();
    }
    if (movie == 47) {
        services.PrepareExtraScreen();
    }
    // Rumble and music controllers take the rows of this movie.
    m_rumbleRowCount = 0;
    m_rumbleTime = 0;
    m_rumbleDuration[0] = m_rumbleDuration[1] = 0;
    for (int32_t i = 0; i < services.RumbleRowCount() && m_rumbleRowCount < kMovieRumbleRows; ++i) {
        const SMovieRumbleRow* row = services.RumbleRow(i);
        if (row != nullptr && row->movie == movie && row->kind >= 0 && row->kind <= 2) {
            m_rumbleFired[m_rumbleRowCount] = false;
            m_rumbleRows[m_rumbleRowCount++] = i;
        }
    }
    m_musicRowCount = 0;
    for (int32_t i = 0; i < services.MusicRowCount() && m_musicRowCount < kMovieMusicRows; ++i) {
        const SMovieMusicRow* row = services.MusicRow(i);
        if (row != nullptr && row->movie == movie) {
            m_musicFired[m_musicRowCount] = false;
            m_musicRows[m_musicRowCount++] = i;
        }
    }
    m_musicBefore = services.CurrentMusic();
    m_notedMusic = -1;
    m_notedVolume = 1.0f;
    m_notedStart = 0.0f;
    if (services.MovieRowFlag0(movie)) {
        if (services.IsWipeActive(6)) {
            services.SetEnvMovieByte();
        } else {
            services.SetAppMovieStateBits(special);
        }
    }
    if (!services.BindMovieObject()) {
        Stop();
        return false;
    }
    if (!m_playing) {
        m_state = kStarting;
        services.SetMovieStartCommand(startCommand ? kCommandStartNow : kCommandResume);
    }
    return true;
}

uint32_t CMoviePlayManager::SkipMask() const {
    uint32_t mask = m_skipMask != 0 ? m_skipMask : kDefaultSkipMask;
    if (!m_confirmSkip) {
        mask |= GetMovieServices().DecideButton();
    }
    return mask;
}

bool CMoviePlayManager::StepState() {
    CMovieServices& services = GetMovieServices();
    if (!services.HasMovieRow(m_movie)) {
        return false;
    }
    const uint32_t pressed = services.PressedButtons();
    const bool rendererOk = services.IsRendererOk();
    switch (m_state) {
    case kStarting:
        if (!services.HasVideoSource()) {
            return false;
        }
        if (services.DecodedFrameCount() > 1) {
            if (m_hideLayouts) {
                services.HideLayouts();
            }
            m_state = kPlaying;
            m_playing = true;
            services.MarkMovieSeen(m_movie);
            services.RunOpeningEffect(m_movie);
            m_startDelay = m_movie == 48 ? 60.0f : 0.0f;
        }
        break;
    case kPlaying:
        if (services.IsMoviePastEnd(m_movie, m_frame) || !rendererOk) {
            services.RunClosingEffect(m_movie);
            m_skipDecided = false;
            m_state = kEnding;
        } else if (services.IsScreenTransitionCovering()) {
            if (m_startDelay > 0.0f) {
                m_startDelay -= static_cast<float>(GetFrameInterval());
            } else if ((pressed & SkipMask()) != 0 && !services.IsMusicLoading() &&
                       (m_confirmSkip || m_skippable)) {
                if (m_confirmSkip) {
                    Pause();
                    m_total = 0;
                    if (m_skippable) {
                        m_state = kConfirming;
                        services.OpenSkipConfirmation();
                    } else {
                        m_state = kPausedNoSkip;
                    }
                } else {
                    services.CommitSound();
                    services.RunClosingEffect(m_movie);
                    m_skipDecided = true;
                    m_state = kEnding;
                }
            } else if (services.IsMainPaused()) {
                services.PauseHandOver();
                Pause();
            } else if (m_paused) {
                ResumeAfterHold();
            }
        }
        break;
    case kPausedNoSkip:
        if ((pressed & (SkipMask() | services.ConfirmButtons())) != 0) {
            Resume();
            m_state = kPlaying;
        }
        break;
    case kConfirming:
        if (m_skipDecided) {
            services.CommitSound();
            services.RunClosingEffect(m_movie);
            m_state = kEnding;
        } else if (const int32_t answer = services.SkipConfirmationAnswer(); answer >= 0) {
            if (answer == 1) {
                m_skipDecided = true;
            } else {
                Resume();
                m_state = kPlaying;
            }
        }
        break;
    case kEnding:
        if (services.IsScreenTransitionCovering() && (m_skipDecided || !rendererOk)) {
            StopPlayback();
            m_skipDecided = false;
            m_state = kStopping;
        }
        break;
    case kStopping:
        if (services.RendererStateValue() == 0) {
            m_state = kEnded;
        }
        break;
    case kEnded:
        return false;
    default:
        break;
    }
    return true;
}

void CMoviePlayManager::AfterStep() {
    CMovieServices& services = GetMovieServices();
    const int32_t delta = m_frame > m_previousFrame ? m_frame - m_previousFrame : 0;
    services.UpdateCaptions(m_frame, delta);
    UpdateMusic(m_frame);
    UpdateRumble(m_frame);
    m_previousFrame = m_frame;
    if (m_playing && !m_paused && services.IsRendererOk()) {
        const auto position = static_cast<int32_t>(services.VideoPositionUs() * 60 / 1000000);
        m_frame = std::max(m_previousFrame, position);
    }
    const auto interval = static_cast<int32_t>(GetFrameInterval());
    for (int32_t& counter : m_counters) {
        counter = std::max(0, counter - interval);
    }
    m_total += interval;
}

bool CMoviePlayManager::Update() {
    if (!m_open) {
        return false;
    }
    if (!StepState()) {
        m_lastFrame = m_frame;
        Stop();
        return false;
    }
    AfterStep();
    if (m_cueRequest) {
        m_cueRequest = false;
        m_cueTaken = true;
        m_cueState = 1;
    }
    return true;
}

bool CMoviePlayManager::TakeCue() {
    const bool taken = m_cueTaken;
    m_cueTaken = false;
    return taken;
}

void CMoviePlayManager::Pause() {
    if (m_paused) {
        return;
    }
    CMovieServices& services = GetMovieServices();
    services.SendMovieCommand(kCommandPause);
    m_paused = true;
    services.PauseMusic(true);
    services.StopRumble(0);
    services.StopRumble(1);
    m_counters[1] = kShortCounterFrames;
    services.CommitSound();
}

void CMoviePlayManager::Resume() {
    if (!m_paused) {
        return;
    }
    CMovieServices& services = GetMovieServices();
    services.SendMovieCommand(kCommandResume);
    services.PauseMusic(false);
    RestartRumble();
    m_paused = false;
    services.CommitSound();
}

void CMoviePlayManager::ResumeAfterHold() {
    CMovieServices& services = GetMovieServices();
    if (m_paused && !services.IsMainMenuOpen() && m_resumeHold <= 0) {
        Resume();
    }
    if (!services.IsMainMenuOpen()) {
        --m_resumeHold;
    }
}

void CMoviePlayManager::PauseExternally() {
    if (m_open) {
        Pause();
        m_resumeHold = 2;
    }
}

void CMoviePlayManager::StopPlayback() {
    CMovieServices& services = GetMovieServices();
    Resume();
    if (m_playing) {
        if (services.SendMovieCommand(kCommandStop)) {
            services.UnbindMovieObject();
        }
        m_playing = false;
        m_counters[0] = kShortCounterFrames;
    }
    services.ShowLayouts();
}

void CMoviePlayManager::Stop() {
    if (!m_open) {
        return;
    }
    CMovieServices& services = GetMovieServices();
    StopPlayback();
    HandBackMusic();
    CloseRumble();
    services.ClearCaptions();
    services.ReleaseVideoTexture();
    m_open = false;
}

void CMoviePlayManager::UpdateMusic(int32_t frame) {
    CMovieServices& services = GetMovieServices();
    for (int32_t i = 0; i < m_musicRowCount; ++i) {
        const SMovieMusicRow* row = services.MusicRow(m_musicRows[i]);
        if (row == nullptr || m_musicFired[i] || row->trigger < 0.0f ||
            row->trigger > static_cast<float>(frame)) {
            continue;
        }
        const float volume = static_cast<float>(row->volumePercent) / 100.0f;
        switch (row->kind) {
        case 0:
            services.PlayMusic(row->music, volume, 0.0f);
            m_notedMusic = row->music;
            m_notedVolume = volume;
            m_notedStart = row->trigger / 60.0f;
            break;
        case 1:
            services.SetMusicVolume(m_notedMusic, volume, static_cast<float>(row->fadeFrames) / 60.0f);
            m_notedVolume = volume;
            break;
        case 2:
            services.StopMusic(static_cast<float>(row->fadeFrames) / 60.0f);
            m_notedMusic = -1;
            m_notedVolume = 1.0f;
            break;
        default:
            break;
        }
        m_musicFired[i] = true;
    }
    if (m_notedMusic >= 0 && m_notedMusic <= kMaxRestartMusic && services.SoundOutputReturned()) {
        const float from = std::max(0.0f, static_cast<float>(frame) / 60.0f - m_notedStart);
        services.PlayMusic(m_notedMusic, m_notedVolume, from);
    }
}

void CMoviePlayManager::HandBackMusic() {
    CMovieServices& services = GetMovieServices();
    int32_t music = -1;
    float volume = 1.0f;
    int32_t behaviour = -1;
    for (int32_t i = 0; i < m_musicRowCount; ++i) {
        const SMovieMusicRow* row = services.MusicRow(m_musicRows[i]);
        if (row == nullptr) {
            continue;
        }
        if (row->kind == 0 && row->trigger >= 0.0f) {
            music = row->music;
            volume = static_cast<float>(row->volumePercent) / 100.0f;
        } else if (row->kind == 1) {
            volume = static_cast<float>(row->volumePercent) / 100.0f;
        } else if (row->kind == 2) {
            music = -1;
        } else if (row->kind >= 3 && row->kind <= 5) {
            behaviour = row->kind;
        }
    }
    if (behaviour == 5) {
        music = m_musicBefore;
    } else if (behaviour != 4) {
        music = -1;
    }
    if (g_handBackOff != 0) {
        music = -1;
    } else if (music > kMaxRestartMusic) {
        services.StopMusic(0.5f);
    } else if (music >= 0) {
        if (services.CurrentMusic() != music) {
            services.StopMusic(0.0f);
        }
        services.PlayMusic(music, volume, 0.0f);
    }
    services.SetBattleMovieMusic(music);
}

void CMoviePlayManager::UpdateRumble(int32_t frame) {
    CMovieServices& services = GetMovieServices();
    m_rumbleTime = frame;
    for (int32_t i = 0; i < m_rumbleRowCount; ++i) {
        const SMovieRumbleRow* row = services.RumbleRow(m_rumbleRows[i]);
        if (row == nullptr || m_rumbleFired[i] || row->trigger < 0 || row->trigger > frame) {
            continue;
        }
        if (row->kind == 0) {
            const int32_t durations[2] = {row->duration0, row->duration1};
            const int32_t strengths[2] = {row->strength0, row->strength1};
            for (int32_t channel = 0; channel < 2; ++channel) {
                if (durations[channel] > 0 && strengths[channel] > 0) {
                    services.StartRumble(0, channel, durations[channel], strengths[channel]);
                    m_rumbleDuration[channel] = durations[channel];
                    m_rumbleStrength[channel] = strengths[channel];
                }
            }
            m_rumbleStart = frame;
        } else if (row->kind == 1) {
            services.StopRumble(0);
            services.StopRumble(1);
        }
        m_rumbleFired[i] = true;
    }
}

void CMoviePlayManager::RestartRumble() {
    CMovieServices& services = GetMovieServices();
    for (int32_t channel = 0; channel < 2; ++channel) {
        const int32_t remaining = m_rumbleDuration[channel] + m_rumbleStart - m_rumbleTime;
        if (remaining > 0 && m_rumbleStrength[channel] > 0) {
            services.StartRumble(0, channel, remaining, m_rumbleStrength[channel]);
        }
    }
}

void CMoviePlayManager::CloseRumble() {
    CMovieServices& services = GetMovieServices();
    for (int32_t i = 0; i < m_rumbleRowCount; ++i) {
        const SMovieRumbleRow* row = services.RumbleRow(m_rumbleRows[i]);
        if (row != nullptr && row->kind == 2) {
            return;
        }
    }
    services.StopRumble(0);
    services.StopRumble(1);
}

// ---- free functions ----

bool PlayMovie(int32_t movie, bool skippable, bool startCommand, bool hideLayouts, bool captions,
               uint32_t skipMask, bool confirmSkip) {
    CMoviePlayManager* manager = CMoviePlayManager::GetInstance();
    if (manager == nullptr || movie < 0 || movie >= kMovieCount) {
        return false;
    }
    SPackedMovie entry;
    if (!FindPacked(movie, &entry) || !GetMovieServices().FileReadable(PackedPath(entry.file))) {
        return false;
    }
    if (!GetMovieServices().CaptionsSetting()) {
        captions = false;
    }
    return manager->Play(movie, skippable, startCommand, hideLayouts, captions, skipMask, confirmSkip);
}

bool UpdateMovie() {
    CMoviePlayManager* manager = CMoviePlayManager::GetInstance();
    return manager != nullptr && manager->Update();
}

bool EndMovie() {
    return true;
}

int32_t GetMovieFrame() {
    const CMoviePlayManager* manager = CMoviePlayManager::GetInstance();
    return manager != nullptr && manager->HasPlayObject() ? manager->GetFrame() : 0;
}

void PauseMovieExternally() {
    if (CMoviePlayManager* manager = CMoviePlayManager::GetInstance(); manager != nullptr) {
        manager->PauseExternally();
    }
}

bool GetMoviePackedFile(std::string* path, uint64_t* offset, uint64_t* size) {
    const CMoviePlayManager* manager = CMoviePlayManager::GetInstance();
    SPackedMovie entry;
    if (manager == nullptr || manager->GetCurrentMovie() < 0 ||
        !FindPacked(manager->GetCurrentMovie(), &entry)) {
        return false;
    }
    *path = PackedPath(entry.file);
    *offset = entry.offset;
    *size = entry.size;
    return true;
}

bool GetMovieWmvPath(std::string* path) {
    const CMoviePlayManager* manager = CMoviePlayManager::GetInstance();
    if (manager == nullptr || manager->GetCurrentMovie() < 0) {
        return false;
    }
    CMovieServices& services = GetMovieServices();
    const int32_t movie = FileMovie(manager->GetCurrentMovie());
    const std::string folder =
        Format(MovieFolderPattern(movie, services.LanguageIndex(), services.VoiceSetting()), kBase);
    char buffer[600];
    std::snprintf(buffer, sizeof(buffer), "%s/%s.wmv", folder.c_str(), MovieBaseName(movie).c_str());
    *path = buffer;
    return true;
}

bool IsSpecialMovie() {
    const CMoviePlayManager* manager = CMoviePlayManager::GetInstance();
    return manager != nullptr &&
           (manager->GetCurrentMovie() == kSpecialA || manager->GetCurrentMovie() == kSpecialB);
}

bool GetMovieRange(int32_t out[3]) {
    const CMoviePlayManager* manager = CMoviePlayManager::GetInstance();
    if (!IsSpecialMovie() || manager->GetCueState() < 0 || manager->GetCueState() > 1) {
        return false;
    }
    const int32_t* range = kRanges[manager->GetCurrentMovie() - kSpecialA][manager->GetCueState()];
    std::copy(range, range + 3, out);
    return true;
}

bool IsMoviePastRange(int32_t range) {
    const CMoviePlayManager* manager = CMoviePlayManager::GetInstance();
    if (!IsSpecialMovie() || range < 0 || range > 1) {
        return false;
    }
    return manager->GetFrame() >= kRanges[manager->GetCurrentMovie() - kSpecialA][range][0];
}

void RequestMovieCue() {
    if (CMoviePlayManager* manager = CMoviePlayManager::GetInstance(); manager != nullptr) {
        manager->RequestCue();
    }
}

bool TakeMovieCue() {
    CMoviePlayManager* manager = CMoviePlayManager::GetInstance();
    return manager != nullptr && manager->TakeCue();
}

bool IsMovieCueTaken() {
    const CMoviePlayManager* manager = CMoviePlayManager::GetInstance();
    return manager != nullptr && manager->GetCueState() == 1;
}

void SetMovieMusicHandBackOff(int32_t value) {
    g_handBackOff = value;
}

int32_t GetMovieMusicHandBackOff() {
    return g_handBackOff;
}

bool IsMovieStateFour() {
    return GetRendererStateValue() == 4;
}

bool IsMovieStateSix() {
    return GetRendererStateValue() == 6;
}

bool IsRunStateTwo() {
    return GetRendererStateValue() == 2;
}
