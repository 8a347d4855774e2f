// The main game module's per-phase post-update: the full hand-over of the frame's view data to rendering,
// the cover hand-over while a covering wipe hides the picture, and the event frame window's watch.
#include "app/game/main_game_module.h"

namespace {

CMainModuleServices& Services() {
    return GetMainModuleServices();
}

enum class E_POST : uint8_t { kNone, kCover, kFull };

// The hand-over a phase runs every frame when it does not decide per frame.
E_POST FixedPostUpdate(int32_t phase) {
    switch (phase) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 12:
    case 13:
    case 20:
    case 23:
    case 24:
    case 26:
    case 30:
    case 31:
    case 34:
    case 35:
    case 36:
    case 37:
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
    case 45:
    case 46:
    case 47:
        return E_POST::kCover;
    case 7:
    case 8:
    case 14:
    case 21:
    case 28:
    case 32:
    case 38:
    case 48:
    case 49:
    case 50:
        return E_POST::kFull;
    default:
        return E_POST::kNone;
    }
}

} // namespace

int32_t CMainGameModuleBase::ActiveViewCount() const {
    CMainModuleServices& services = Services();
    return services.IsSecondViewEnabled() || services.CameraSplitView() ? 2 : 1;
}

void CMainGameModuleBase::FullHandOver(void* frameContext) {
    CMainModuleServices& services = Services();
    const int32_t slot = services.ExchangeSlot();
    const int32_t views = ActiveViewCount();
    services.EffectsFrameUpdate(frameContext);
    services.ResetActorDrawCounter(slot);
    for (int32_t view = 0; view < views; ++view) {
        services.LightingViewStep(view);
        services.ActorViewPass(view);
        services.EffectsViewPass(view);
    }
    services.EndEffectsViewPasses();
    bool anyWanted = false;
    for (int32_t view = 0; view < views; ++view) {
        anyWanted = anyWanted || services.IsViewRecordWanted(view);
    }
    for (int32_t view = 0; view < views; ++view) {
        if (!anyWanted || services.IsViewRecordWanted(view)) {
            services.CopyCameraToExchange(view, slot);
        }
    }
    if (const SGameEnvWords* words = services.GetGameEnvWords(); words != nullptr) {
        services.StoreStateInExchange(slot, words->state);
    }
    if (!TestState(44) && !TestState(55)) {
        services.EngagementWaitWorker();
    }
    services.ActorListUpdate();
    services.ActorLoaderStep();
}

void CMainGameModuleBase::CoverHandOver() {
    if (!m_wipeCovering) {
        return;
    }
    CMainModuleServices& services = Services();
    services.WaitCommonWorkerQueue();
    if (services.IsPartyListEmpty()) {
        return;
    }
    const int32_t slot = services.ExchangeSlot();
    services.ResetActorDrawCounter(slot);
    for (int32_t view = 0; view < ActiveViewCount(); ++view) {
        services.ActorViewPass(view);
    }
    if (const SGameEnvWords* words = services.GetGameEnvWords(); words != nullptr) {
        services.StoreStateInExchange(slot, words->state);
    }
}

void CMainGameModuleBase::PostUpdate(void* frameContext) {
    CMainModuleServices& services = Services();
    const int32_t phase = m_curPhase;
    E_POST post = FixedPostUpdate(phase);
    switch (phase) {
    case 29:
        FullHandOver(frameContext);
        services.ActorListUpdate();
        services.ActorLoaderStep();
        return;
    case 9:
        if (TestState(42)) {
            FullHandOver(frameContext);
        } else {
            services.ActorListUpdate();
            services.ActorLoaderStep();
        }
        return;
    case 16:
        post = m_resumeFromEvent ? E_POST::kNone : E_POST::kFull;
        break;
    case 33:
        post = services.IsTransitionKindRunning(5) && !m_retryReady ? E_POST::kNone : E_POST::kFull;
        break;
    case 11:
        post = TestState(4) ? E_POST::kFull : E_POST::kCover;
        break;
    case 17:
    case 18:
        post = m_resumeFromEvent || services.IsFlowChangePending() ? E_POST::kCover : E_POST::kFull;
        break;
    case 19:
    case 25:
        post = TestState(42) ? E_POST::kFull : E_POST::kCover;
        break;
    case 22:
        post = TestState(42) || services.EventRowWantsWorldUpdate() ? E_POST::kFull : E_POST::kCover;
        break;
    default:
        break;
    }
    if (post == E_POST::kFull) {
        FullHandOver(frameContext);
    } else if (post == E_POST::kCover) {
        CoverHandOver();
    }
    if (phase >= 0 && phase <= 4 && m_frameWinWatch && !services.IsEventFrameWindowOpen()) {
        m_frameWinWatch = false;
        if (m_frameWinWatch != m_frameWinLastState) {
            m_frameWinLastState = m_frameWinWatch;
            services.SetFieldScreenFlag(true);
        }
    }
}
