// Step machine of the story-movie mode.
#include "app/game/movie_mode.h"

#include "app/application/frame_interval.h"
#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/game/mode_services.h"
#include "app/platform/pad_manager.h"
#include "game/data/back_read.h"

namespace {

constexpr int32_t kFieldSoundCategory = 7;
constexpr int32_t kJobFinished = 3;
constexpr uint32_t kJobPriority = 32;
constexpr float kLongDisplayWait = 180.0f;

} // namespace

uint32_t MovieEnvironmentSetJob(int32_t event, uint32_t) {
    if (event == 0) {
        GetGameModeServices().LoadDefaultEnvironmentSet();
    }
    return 0;
}

void CGMMovie::Enter(uint64_t argument) {
    m_movie = static_cast<int32_t>(argument);
    m_ended = false;
    if (argument >= static_cast<uint64_t>(kNoMovie)) {
        m_movie = kNoMovie;
        m_step = 0;
        return; // ends in its first update
    }
    CGameModeServices& services = GetGameModeServices();
    m_step = 1;
    m_started = false;
    m_voicesStopped = false;
    m_environmentLoaded = false;
    if (CPadManager* pads = CPadManager::GetInstance()) {
        pads->SetStickAsDpad(true);
        pads->StopRumble(2);
    }
    if (services.HasActorSystem()) {
        services.SetActorMovieHold(true);
    }
    services.SetCategoryVolume(kFieldSoundCategory, 0.0f, 1.0f);
    if (!services.IsWipeOrBlackScreenActive()) {
        services.StartScreenFade(0.0f, 0, 750);
    }
    if (services.HasGameEnvironment()) {
        services.SetEnvironmentFlag(22, true);
    }
    if (services.IsScenarioEventRunning()) {
        services.HideFieldLayoutGroups();
    }
    m_wait = 0.0f;
    if (services.IsDisplayTimerRunning(0)) {
        m_wait = static_cast<float>(services.GetGameParameterInt(3, 165));
    }
    if (services.IsDisplayTimerRunning(1)) {
        services.CloseDisplayKind(6);
        m_wait = kLongDisplayWait;
    }
}

void CGMMovie::Exit() {
    CGameModeServices& services = GetGameModeServices();
    if (services.HasGameEnvironment()) {
        services.SetEnvironmentFlag(22, false);
    }
    if (services.HasActorSystem()) {
        services.SetActorModeValue(6);
        services.SetActorMovieHold(false);
    }
    CZevraApplication::GetInstance().SetRenderingHold(false);
    services.SetCategoryVolume(kFieldSoundCategory, services.GetVolumeForCategory(kFieldSoundCategory), 1.0f);
    if (m_environmentLoaded) {
        services.ReleaseEnvironmentSet();
    }
    BackReadCancelRequest(&MovieEnvironmentSetJob);
    services.ScenarioMovieEnded(m_movie);
    m_wait = 0.0f;
}

void CGMMovie::StartMovie() {
    m_started = GetGameModeServices().PlayMovie(m_movie, true, true);
}

void CGMMovie::WaitStep() {
    CGameModeServices& services = GetGameModeServices();
    if (services.HasActorSystem() && (!services.HasGameEnvironment() || !services.GetEnvironmentFlag(0))) {
        services.ActorLoaderStep();
        if (!services.IsActorLoaderIdle()) {
            return;
        }
    }
    if (services.IsVoiceChanging()) {
        return;
    }
    if (!m_voicesStopped) {
        services.StopVoiceChannels(0.0f);
        m_voicesStopped = true;
    }
    if (services.IsVoiceActive() && !services.IsVoicePlaying()) {
        return;
    }
    if (IsBackReadBusy()) {
        return;
    }
    if (services.IsCurrentWipeType(2) && !services.IsWipeLayoutShown()) {
        return;
    }
    if (!services.IsScreenTransitionCovering()) {
        return;
    }
    if (services.IsFieldScreenOpen()) {
        services.FieldScreensOff();
        return;
    }
    if (services.IsBlockingLayoutShown()) {
        return;
    }
    if (m_wait > 0.0f) {
        m_wait -= static_cast<float>(GetFrameInterval());
        return;
    }
    if (services.GetCurrentEnvironmentSet() != 0) {
        StartMovie();
        m_step = 3;
        return;
    }
    BackReadAddRequest(&MovieEnvironmentSetJob, &MovieEnvironmentSetJob, kJobPriority, 0);
    m_step = 2;
}

void CGMMovie::Update(void* frameContext) {
    CGameModeServices& services = GetGameModeServices();
    switch (m_step) {
    case 1:
        WaitStep();
        break;
    case 2: {
        const bool registered = BackReadHasRequest(&MovieEnvironmentSetJob);
        const bool finished = registered && BackReadGetRequestState(&MovieEnvironmentSetJob) == kJobFinished;
        if (CMain::GetInstance().IsQuitRequested()) {
            if (finished) {
                BackReadCancelRequest(&MovieEnvironmentSetJob);
                Finish(4);
                m_ended = true;
            }
            break;
        }
        if (!registered) {
            Finish(4);
            m_ended = true;
        } else if (finished) {
            BackReadCancelRequest(&MovieEnvironmentSetJob);
            StartMovie();
            m_environmentLoaded = true;
            m_step = 3;
        }
        break;
    }
    case 3: {
        if (services.IsFieldScreenOpen()) {
            services.FieldScreensOff();
        }
        // The movie play manager's update answers true once the movie has ended and been stopped.
        const bool playing = m_started && services.HasMoviePlayManager() && !services.UpdateMovie();
        if (!playing) {
            RequestEnd();
        }
        break;
    }
    default:
        RequestEnd();
        break;
    }
    if (services.IsWipeActive(6)) {
        services.RunActorLightSteps(frameContext);
    }
}

void CGMMovie::RequestEnd() {
    m_ended = true;
    if (CGameModuleStack* stack = GetStack()) {
        stack->RequestPop();
    }
}

void CGMMovie::Render() {
    GetGameModeServices().ActorRender();
}
