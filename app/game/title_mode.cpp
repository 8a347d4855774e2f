// Step machine of the title mode and its movie player steps.
#include "app/game/title_mode.h"

#include "app/game/main_game.h"
#include "app/game/mode_services.h"
#include "app/platform/config_setting.h"
#include "app/platform/pad_manager.h"
#include "game/data/back_read.h"
#include "game/data/options.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_helpers.h"

namespace {

constexpr uint32_t kJobPriority = 32;
constexpr int32_t kJobFinished = 3;
constexpr int32_t kLayoutSet = 3;
constexpr int32_t kLanguageJapanese = 4;
constexpr int32_t kLanguageTraditionalChinese = 7;
constexpr int32_t kSaveFlagTitleMovie = 37;
constexpr int32_t kMovieTitleLogo = 0;
constexpr int32_t kMovieRegionLogo = 48;
constexpr int32_t kMovieRequestLimit = 200;

// A job that is no longer registered counts as finished, so the mode never waits for a job that the
// background reader refused; a finished job is removed.
bool JobDone(BackReadFunction job) {
    if (!BackReadHasRequest(job)) {
        return true;
    }
    if (BackReadGetRequestState(job) == kJobFinished) {
        BackReadCancelRequest(job);
        return true;
    }
    return false;
}

bool SaveFlag37() {
    const uint32_t* bits = CSaveDataManager::GetFlagBits(0);
    return bits != nullptr && (bits[kSaveFlagTitleMovie / 32] & (1u << (kSaveFlagTitleMovie % 32))) != 0;
}

bool Pad0HasInput() {
    const CPadManager* pads = CPadManager::GetInstance();
    return pads != nullptr && (pads->GetHeldButtons(0) != 0 || pads->GetTriggerButtons(0) != 0 ||
                               pads->GetRepeatButtons(0) != 0);
}

} // namespace

uint32_t TitleEnvironmentSetJob(int32_t event, uint32_t) {
    if (event == 0) {
        GetGameModeServices().LoadEnvironmentSet();
    }
    return 0;
}

uint32_t TitleLayoutJob(int32_t event, uint32_t) {
    if (event == 0) {
        CGameModeServices& services = GetGameModeServices();
        services.LoadLayoutSet(kLayoutSet);
        services.PrepareTitleWindow();
    }
    return 0;
}

void CGMTitle::Enter(uint64_t argument) {
    CGameModeServices& services = GetGameModeServices();
    services.SetEnvironmentFlag(9, false);
    services.SetEnvironmentFlag(57, true);
    m_opening = argument != 0;
    m_musicDelay = 0.0f;
    m_layoutsRequested = false;
    m_layoutsLoaded = false;
    m_decided = false;
    m_cursorValue = 0;
    m_idleCountdown = 0.0f;
    m_charactersPlaced = false;
    m_step = 1;
    m_movieStep = -1;
    services.PrepareTitleActors();
    for (int32_t unit : kTitleUnits) {
        services.RequestUnitRscEntry(unit, kTitleUnitKind, 100);
    }
    services.StartActorLoad();
    services.BGMStop(0.5f);
    m_focusPaused = false;
    m_movieRequestArmed = false;
    services.ClearTextInputBuffer();
    services.OpenScreenFilterBlack(255, 0, -1, 1);
}

void CGMTitle::Exit() {
    CGameModeServices& services = GetGameModeServices();
    if (services.IsLayoutShown()) {
        services.CloseTitleSubLayout();
    }
    services.RemoveTitleCharacters();
    services.ResetMainFlow();
    services.GameViewManagerStop();
    services.GameViewManagerDestroy();
    services.ActorPerUnitRelease();
    services.ResetActorUnitState();
    services.ActRscRelease();
    services.ActorManagerDestroy();
    m_charactersPlaced = false;
    services.ReleaseTitleWindow();
    services.ClearTitleGroupBit();
    services.UnloadLayoutSet(kLayoutSet);
    // Jobs still registered are dropped with the mode.
    BackReadCancelRequest(&TitleEnvironmentSetJob);
    BackReadCancelRequest(&TitleLayoutJob);
    if (m_opening) {
        services.ReleaseEnvironmentSet();
    }
    m_step = 0;
    m_layoutsRequested = false;
    m_layoutsLoaded = false;
    m_opening = false;
    m_cursorValue = 0;
    services.BGMStop(2.0f);
    services.SetEnvironmentFlag(57, false);
}

void CGMTitle::IdleWork() {
    CGameModeServices& services = GetGameModeServices();
    if (!m_layoutsRequested && services.IsActorLoaderIdle()) {
        m_layoutsRequested = true;
        m_layoutsLoaded = false;
        BackReadAddRequest(&TitleLayoutJob, &TitleLayoutJob, kJobPriority, 0);
    } else if (m_layoutsRequested && !m_layoutsLoaded && BackReadHasRequest(&TitleLayoutJob) &&
               BackReadGetRequestState(&TitleLayoutJob) == kJobFinished) {
        BackReadCancelRequest(&TitleLayoutJob);
        m_layoutsLoaded = true;
    } else if (m_layoutsRequested && !m_layoutsLoaded && !BackReadHasRequest(&TitleLayoutJob)) {
        // The background reader did not take the job: nothing is loading, so nothing is left to wait for.
        m_layoutsLoaded = true;
    }
    services.ActorLoaderStep();
    services.ActorPreStep();
}

void CGMTitle::StartDecidedFade() {
    GetGameModeServices().StartScreenFade(0.25f, 0, 750);
    m_decided = false;
    m_step = 15;
}

void CGMTitle::Update(void* frameContext) {
    CGameModeServices& services = GetGameModeServices();
    CMain& main = CMain::GetInstance();
    if (UpdateModeFocusPause(&m_focusPaused)) {
        if (m_step >= 13 && m_step <= 15) {
            services.ActorFrameUpdate(frameContext);
            services.ActorDraw();
        }
        return;
    }

    switch (m_step) {
    case 1:
        BackReadAddRequest(&TitleEnvironmentSetJob, &TitleEnvironmentSetJob, kJobPriority, 0);
        m_step = 2;
        break;
    case 2:
        if (JobDone(&TitleEnvironmentSetJob)) {
            m_step = m_opening ? 3 : 10;
        }
        break;
    case 3: {
        const int32_t language = main.GetLanguageIndex();
        if ((language != kLanguageJapanese && language != kLanguageTraditionalChinese) ||
            !PlayTitleMovie(kMovieRegionLogo, true, false)) {
            m_step = 4;
        }
        break;
    }
    case 4:
        if (!PlayTitleMovie(kMovieTitleLogo, true, true)) {
            m_step = 5;
        }
        break;
    case 5:
    case 6:
    case 7:
        if (!PlayTitleMovie(m_step - 4, true, false)) {
            if (m_step == 7 && (CConfigSetting::IsMovieEnabled() || !services.IsWipeOrBlackScreenActive())) {
                services.StartScreenFade(0.0f, 0, 750);
            }
            ++m_step;
        }
        break;
    case 8:
        if (!SaveFlag37() || !PlayTitleMovie(kSaveFlagTitleMovie, true, false)) {
            m_step = 10;
        }
        break;
    case 9:
        if (!PlayTitleMovie(services.GetTitleMovieRequest(), true, false)) {
            services.ClearTitleMovieRequest();
            services.EndScreenTransition(0.25f);
            services.SetTitleScreensInput(true);
            m_movieRequestArmed = true;
            m_step = 13;
        }
        break;
    case 10:
        if (m_layoutsRequested && m_layoutsLoaded) {
            if (services.IsFieldScreenOpen()) {
                services.FieldScreensOff();
            }
            m_step = 11;
        } else if (!services.IsFieldScreenOpen()) {
            services.FieldScreensOn();
        }
        break;
    case 11:
        services.PlaceTitleCharacters();
        services.SetTitleDecisionByte(0);
        services.OpenTitleMenu();
        services.SetLayerMaskBit(0, true);
        services.EndScreenTransition(0.25f);
        m_musicDelay = 0.0f;
        m_charactersPlaced = true;
        if (CSaveDataManager* saves = CSaveDataManager::GetInstance()) {
            ResetGameOptions(saves->GetOptionBlock(), main.GetLanguageIndex());
        }
        m_step = 12;
        break;
    case 12:
        if (services.IsScreenTransitionCovering()) {
            services.SetLayerMaskBit(0, false);
            m_cursorValue = 0;
            m_idleCountdown = kIdleSeconds;
            m_step = 13;
        }
        break;
    case 13:
        UpdateTitleLoop(frameContext);
        break;
    case 14:
        services.ActorFrameUpdate(frameContext);
        services.ActorDraw();
        if (services.IsScreenTransitionCovering()) {
            services.CloseTitleMenu();
            services.OpenScreenFilterBlack(255, 0, -1, 1);
            services.RemoveTitleCharacters();
            m_charactersPlaced = false;
            m_step = 4;
        }
        break;
    case 15:
        services.ActorFrameUpdate(frameContext);
        services.ActorDraw();
        if (services.IsScreenTransitionCovering()) {
            services.CloseTitleMenu();
            services.CloseScreenFilter(1);
            m_step = 17;
        }
        break;
    case 16:
        services.ActorFrameUpdate(frameContext);
        services.ActorDraw();
        if (services.IsScreenTransitionCovering()) {
            m_step = 9;
            services.SetTitleScreensInput(false);
            services.OpenScreenFilterBlack(255, 0, -1, 1);
        }
        break;
    case 17:
        services.SetTitleDecisionByte(0);
        SetResult(m_decided ? 2 : kModuleResultDone);
        break;
    default:
        break;
    }
    IdleWork();
}

void CGMTitle::UpdateTitleLoop(void* frameContext) {
    CGameModeServices& services = GetGameModeServices();
    CMain& main = CMain::GetInstance();
    const float delta = main.IsFocusPaused() ? 0.0f : main.GetFrameDeltaSeconds();
    services.ActorFrameUpdate(frameContext);
    const int32_t selection = services.GetTitleMenuSelection();

    const bool menuOpen = services.IsTitleMenuOpen();
    if (menuOpen) {
        const uint8_t shown = services.IsTitleWindowShown() ? 1 : 0;
        if (shown != m_cursorValue) {
            m_cursorValue = shown;
            m_idleCountdown = kIdleSeconds;
        }
        if (services.IsLayoutShown() || services.IsPressStartShown() || services.IsTitleScreenShown() ||
            Pad0HasInput()) {
            m_idleCountdown = kIdleSeconds;
        } else if (m_idleCountdown > 0.0f) {
            m_idleCountdown -= delta;
            if (m_idleCountdown <= 0.0f) {
                services.BGMStop(0.5f);
                services.StartScreenFade(0.25f, 0, 750);
                m_step = 14;
            }
        }
        m_musicDelay -= delta;
    }
    if (!services.IsMusicPlaying() &&
        (services.GetTitleDecisionByte() || (menuOpen && m_musicDelay <= 0.0f)) &&
        !services.IsMusicLoadPending()) {
        services.BGMPlay(kTitleMusic);
    }

    if (services.IsTitleMenuDecided()) {
        if (selection == 0) {
            CSaveDataManager* saves = CSaveDataManager::GetInstance();
            InitNewSaveData(saves);
            StartNewPlayRecord(saves, -1, true);
            services.ResetUnitList();
            StartDecidedFade();
        } else if (services.GetLoadedChapter() <= 9) {
            StartDecidedFade();
        }
    }

    if (menuOpen && services.IsScreenTransitionCovering()) {
        if (m_movieRequestArmed) {
            services.SetTitleMovieRequestBit(true);
            m_movieRequestArmed = false;
        }
        const int32_t request = services.GetTitleMovieRequest();
        if (request >= 0 && request < kMovieRequestLimit) {
            services.StartScreenFade(0.25f, 0, 750);
            services.SetTitleMovieRequestBit(false);
            m_step = 16;
        }
    }
    services.ActorDraw();
}

bool CGMTitle::PlayTitleMovie(int32_t movie, bool skippable, bool endTransition) {
    CGameModeServices& services = GetGameModeServices();
    switch (m_movieStep) {
    case -1:
        m_movieStep = 0;
        return true;
    case 0:
        if (movie == kSaveFlagTitleMovie) {
            skippable = skippable && SaveFlag37();
        }
        if (!services.PlayMovie(movie, skippable, false)) {
            services.EndMovie();
            m_movieStep = -1;
            return false;
        }
        m_movieStep = 1;
        return true;
    case 1:
        if (services.GetRendererStateValue() == 2) {
            m_movieStep = 2;
        }
        return true;
    case 2:
        if (services.UpdateMovie()) {
            services.EndMovie();
            m_movieStep = -1;
            return false;
        }
        if (endTransition && services.GetMovieFrame() > 0 && services.IsWipeOrBlackScreenActive()) {
            services.EndScreenTransition(0.0f);
        }
        return true;
    default:
        return true;
    }
}
