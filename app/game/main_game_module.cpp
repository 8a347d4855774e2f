// The main game module's frame: phase changes, the system pause, the world update in its fixed order and
// the end-of-frame application of the game environment's deferred state words.
#include "app/game/main_game_module.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/application/frame_interval.h"
#include "app/application/zevra_application.h"
#include "app/game/game_unit_helpers.h"
#include "app/game/main_game.h"
#include "app/platform/pad_manager.h"
#include "game/screens/screen_manager.h"
#include "platform/kernel/thread.h"

namespace {

CMainModuleServices g_neutralServices;
CMainModuleServices* g_services = &g_neutralServices;
int32_t g_playKind = 0;

// The thread that last ran the world update's AI hand-over, beside the two registered threads of the
// same form. Plain words compared with the current thread id: the world update runs on the main thread.
struct SThreadSlot {
    bool flag = false;
    uint32_t threadId = 0;
};
SThreadSlot g_registeredThreads[2];
SThreadSlot g_updateThreadSlot;

bool IsCoveringWipe() {
    CMainModuleServices& services = GetMainModuleServices();
    return services.IsWipeOpen(1) || services.IsWipeOpen(6) || services.IsWipeOpen(7);
}

uint64_t Bit(int32_t bit) {
    return bit >= 0 && bit < 64 ? uint64_t{1} << bit : 0;
}

} // namespace

bool CMainModuleServices::IsWipeOrBlackScreenActive() {
    return ::IsWipeOrBlackScreenActive();
}

void CMainModuleServices::StartScreenFade(float seconds, int32_t colour, int32_t parameter) {
    ::StartScreenFade(seconds, colour, parameter);
}

bool CMainModuleServices::IsScreenTransitionCovering() {
    return ::IsScreenTransitionCovering();
}

void CMainModuleServices::EndScreenTransition(float seconds) {
    ::EndScreenTransition(seconds);
}

void CMainModuleServices::ScreensPauseFrame() {
    ::ScreenFocusPauseFrame();
}

void CMainModuleServices::PauseScreens(bool paused) {
    if (paused) {
        ::PauseScreens();
    } else {
        ::ResumeScreens();
    }
}

bool CMainModuleServices::IsQuitting() {
    return CMain::GetInstance().IsQuitRequested();
}

bool CMainModuleServices::IsSystemPauseReported() {
    return CMain::GetInstance().IsFocusPaused();
}

void CMainModuleServices::WaitCommonWorkerQueue() {
    CMain::GetInstance().GetCommonQueue().WaitAll();
}

void CMainModuleServices::SetAppStateBit27() {
    CZevraApplication::GetInstance().SetStateBits(kAppStateSettleRequest);
}

bool CMainModuleServices::IsAppStateBit27Confirmed() {
    return CZevraApplication::GetInstance().IsSettled();
}

bool CMainModuleServices::IsWesternLanguage() {
    return ::IsWesternLanguage();
}

CMainModuleServices& GetMainModuleServices() {
    return *g_services;
}

void SetMainModuleServices(CMainModuleServices* services) {
    g_services = services != nullptr ? services : &g_neutralServices;
}

int32_t GetMainModulePlayKind() {
    return g_playKind;
}

void SetMainModulePlayKind(int32_t kind) {
    g_playKind = kind;
}

// ---- phase queue ----

void CPhaseQueue::Attach(int8_t* store) {
    m_store = store;
    Clear();
}

int32_t CPhaseQueue::At(int32_t index) const {
    if (m_store == nullptr || index < 0 || index >= m_count) {
        return -1;
    }
    return m_store[(m_read + index) % kCapacity];
}

void CPhaseQueue::Push(int32_t phase) {
    if (m_store == nullptr || m_count >= kCapacity) {
        return;
    }
    m_store[(m_read + m_count) % kCapacity] = static_cast<int8_t>(phase);
    ++m_count;
}

void CPhaseQueue::Insert(int32_t phase, int32_t pos) {
    if (m_store == nullptr || m_count >= kCapacity || pos < 0 || pos > m_count) {
        return;
    }
    for (int32_t i = m_count; i > pos; --i) {
        m_store[(m_read + i) % kCapacity] = m_store[(m_read + i - 1) % kCapacity];
    }
    m_store[(m_read + pos) % kCapacity] = static_cast<int8_t>(phase);
    ++m_count;
}

int32_t CPhaseQueue::Take() {
    if (m_store == nullptr) {
        return -1;
    }
    const int32_t front = m_store[m_read];
    if (m_count > 0) {
        m_read = (m_read + 1) % kCapacity;
        --m_count;
    }
    return front;
}

void CPhaseQueue::Clear() {
    if (m_store != nullptr) {
        std::memset(m_store, 0, kCapacity);
    }
    m_count = 0;
    m_read = 0;
}

bool CPhaseQueue::Find(int32_t phase) const {
    for (int32_t i = 0; i < m_count; ++i) {
        if (At(i) == phase) {
            return true;
        }
    }
    return false;
}

// ---- module ----

CMainGameModuleBase::CMainGameModuleBase() {
    std::memset(m_phaseQueueStore, 0xFF, sizeof(m_phaseQueueStore));
    m_captionTimer.kind = -1;
    m_captionTimer.registered = 0;
    m_captionTimer.limit = -1.0f;
    m_captionTimer.delay = -1.0f;
}

CMainGameModuleBase::~CMainGameModuleBase() {
    if (m_captionTimer.registered != 0) {
        m_captionTimer.registered = 0;
        if (CFrameTimerUpdater* updater = CFrameTimerUpdater::GetInstance(); updater != nullptr) {
            updater->RemoveTimer(&m_captionTimer);
        }
    }
}

bool CMainGameModuleBase::TestState(int32_t bit) const {
    const SGameEnvWords* words = GetMainModuleServices().GetGameEnvWords();
    return words != nullptr && (words->state & Bit(bit)) != 0;
}

void CMainGameModuleBase::SetState(int32_t bit) {
    if (SGameEnvWords* words = GetMainModuleServices().GetGameEnvWords(); words != nullptr) {
        words->state |= Bit(bit);
    }
}

void CMainGameModuleBase::ClearState(int32_t bit) {
    if (SGameEnvWords* words = GetMainModuleServices().GetGameEnvWords(); words != nullptr) {
        words->state &= ~Bit(bit);
    }
}

void CMainGameModuleBase::RequestDeferredSet(int32_t bit) {
    if (SGameEnvWords* words = GetMainModuleServices().GetGameEnvWords(); words != nullptr) {
        words->deferredSet |= Bit(bit);
    }
}

void CMainGameModuleBase::RequestDeferredClear(int32_t bit) {
    if (SGameEnvWords* words = GetMainModuleServices().GetGameEnvWords(); words != nullptr) {
        words->deferredClear |= Bit(bit);
    }
}

void CMainGameModuleBase::Enter(uint64_t argument) {
    const auto* start = reinterpret_cast<const SMainModuleStart*>(static_cast<uintptr_t>(argument));
    m_start = start != nullptr ? *start : SMainModuleStart{};
    SetResult(kModuleResultRunning);
    m_menuKind = -1;
    m_reloadDialogState = -1;
    m_saveDialogState = -1;
    m_captionState = -1;
    m_teardownStep = -1;
    m_resultCode = -1;
    m_timedCaptionId = -1;
    m_enterFrameInterval = static_cast<int32_t>(GetFrameInterval());
    m_countdown = 0;
    m_ownsBattleSound = false;
    m_stageChangePending = false;
    m_saveBackedUp = false;
    m_progressChecked = false;
    m_resumeFromEvent = false;
    m_retryWipePending = false;
    m_retryReady = false;
    m_retryWaitFrames = 0;
    m_forcedMenu = false;
    m_menuBlockedByFlow = false;
    m_playFadeIn = false;
    m_extraMenuScreenOpen = false;
    m_timedCaptionSeconds = 0.0f;
    m_frameWinWatch = false;
    m_frameWinLastState = false;
    m_autoMenuFrames = 0;
    m_autoCloseFrames = 0;
    m_prevPhase = -1;
    m_curPhase = -1;
    m_nextPhase = -1;
    m_phaseQueue.Attach(m_phaseQueueStore);

    CMainModuleServices& services = GetMainModuleServices();
    services.GameEnvResetForRun(&m_start);
    SetState(0);
    RunEntrySteps(true);
}

void CMainGameModuleBase::Restart(void* frameContext) {
    (void)frameContext;
    m_menuKind = -1;
    SetResult(kModuleResultRunning);
    m_countdown = 0;
    m_stageChangePending = false;
    m_progressChecked = false;
    m_enterFrameInterval = static_cast<int32_t>(GetFrameInterval());
    GetMainModuleServices().GameEnvRestartInPlace();
    SetState(0);
    RunEntrySteps(false);
}

// Entry steps shared by Enter and Restart: the live save backup, the allocation front (entry only), phase 0
// entered directly, the covering-wipe state.
void CMainGameModuleBase::RunEntrySteps(bool withAllocationFront) {
    CMainModuleServices& services = GetMainModuleServices();
    const int32_t entryKind = services.GameEnvEntryKind();
    if ((entryKind == 0 || entryKind == 51) && !services.SaveHasBackup()) {
        services.SaveBackUpLive(entryKind);
    }
    if (withAllocationFront) {
        services.UseEngineHeapForGameObjects();
    }
    m_prevPhase = -1;
    m_curPhase = 0;
    m_nextPhase = 0;
    m_phaseFrames = 0;
    PhaseEntry(0);
    m_wipeCovering = IsCoveringWipe();
}

void CMainGameModuleBase::InterruptPhase(int32_t phase) {
    InsertPhase(m_curPhase, 0);
    InsertPhase(phase, 0);
}

void CMainGameModuleBase::EndWith(int32_t result) {
    m_nextPhase = kPhaseEnd;
    m_resultCode = result;
}

void CMainGameModuleBase::HandOverResult() {
    if (m_resultCode >= 0 && m_resultCode <= 6) {
        SetResult(m_resultCode);
    }
}

void CMainGameModuleBase::Update(void* frameContext) {
    m_frameContext = frameContext;
    m_worldUpdatedThisFrame = false;
    const auto interval = static_cast<int32_t>(GetFrameInterval());
    m_phaseFrames += interval;
    if (m_countdown > 0) {
        m_countdown -= interval;
    }
    PreUpdate();
    if (m_nextPhase != m_curPhase) {
        ChangePhase();
    }
    PhaseFrame();
    PostUpdate(frameContext);
}

void CMainGameModuleBase::ChangePhase() {
    PhaseExit(m_curPhase);
    m_prevPhase = m_curPhase;
    m_curPhase = m_nextPhase;
    m_phaseFrames = 0;
    PhaseEntry(m_curPhase);
    m_wipeCovering = IsCoveringWipe();
}

void CMainGameModuleBase::PhaseFrame() {
    CMainModuleServices& services = GetMainModuleServices();
    if (!services.IsQuitting() && services.IsSystemPauseReported() &&
        (!TestState(22) || services.IsMasterArtsPageOpen())) {
        if (!m_sysPauseSaved) {
            SaveSystemPause();
        }
        services.ScreensPauseFrame();
        if (!services.IsSequenceEventPlaying() && !TestState(38) && !TestState(37)) {
            return;
        }
    } else if (m_sysPauseSaved) {
        RestoreSystemPause();
    }

    PhaseUpdate(m_curPhase);

    if (m_wipeCovering && !m_worldUpdatedThisFrame) {
        RecomputeWipeCovering();
        if (m_curPhase != kPhaseNoCatchUp) {
            WorldUpdate(services.SequenceEventWantsWorldUpdate() ? kWorldUpdateFull : kWorldUpdateLight);
        }
    }
}

void CMainGameModuleBase::RecomputeWipeCovering() {
    m_wipeCovering = IsCoveringWipe();
}

void CMainGameModuleBase::SaveSystemPause() {
    CMainModuleServices& services = GetMainModuleServices();
    m_sysPauseAppFlag = services.GetAppPauseFlag();
    m_sysPauseVoice1 = services.IsVoiceChannelPaused(1);
    m_sysPauseVoice0 = services.IsVoiceChannelPaused(0);
    m_sysPauseBgm = services.IsMusicLoadingReported();
    services.PauseMusic(true);
    services.PauseSoundEffects(true);
    m_sysPauseVol7 = services.GetCategoryVolume(7);
    m_sysPauseVol9 = services.GetCategoryVolume(9);
    m_sysPauseVol8 = services.GetCategoryVolume(8);
    services.SetCategoryVolume(7, 0.0f, 0.0f);
    services.SetCategoryVolume(9, 0.0f, 0.0f);
    services.SetCategoryVolume(8, 0.0f, 0.0f);
    services.SetAppPauseFlag(true);
    services.PauseScreens(true);
    services.PauseVoiceChannel(1, true);
    services.PauseVoiceChannel(0, true);
    services.PauseActors(true);
    m_sysPauseSaved = true;
}

void CMainGameModuleBase::RestoreSystemPause() {
    CMainModuleServices& services = GetMainModuleServices();
    if (!m_sysPauseAppFlag) {
        services.SetAppPauseFlag(false);
    }
    services.PauseScreens(false);
    if (!m_sysPauseVoice1) {
        services.PauseVoiceChannel(1, false);
    }
    if (!m_sysPauseVoice0) {
        services.PauseVoiceChannel(0, false);
    }
    if (!m_sysPauseBgm) {
        services.PauseMusic(false);
    }
    services.PauseSoundEffects(false);
    services.SetCategoryVolume(7, m_sysPauseVol7, 0.0f);
    services.SetCategoryVolume(9, m_sysPauseVol9, 0.0f);
    services.SetCategoryVolume(8, m_sysPauseVol8, 0.0f);
    services.PauseActors(false);
    m_sysPauseSaved = false;
}

void CMainGameModuleBase::WorldUpdate(uint32_t mask) {
    if (m_worldUpdatedThisFrame) {
        return;
    }
    m_worldUpdatedThisFrame = true;
    if (mask == kWorldUpdateFull) {
        RunFullUpdate();
    } else if (mask == kWorldUpdateLight) {
        RunLightUpdate();
    }
}

void CMainGameModuleBase::RunLightUpdate() {
    CMainModuleServices& services = GetMainModuleServices();
    if (TestState(38)) {
        services.MainFlowLightStep();
        services.MainFlowTimeStep(0);
    }
    services.SequenceFrameBegin();
    services.ActorLightStep('A');
    services.LightingLightStep();
    services.ActorLightStep('B');
    if (!services.IsSystemPauseReported()) {
        services.ActorLightStep('C');
    }
    services.ActorLightStep('D');
    ClearState(13);
    services.ActorLightStep('E');
    services.ActorLightStep('F');
    services.ActorLightStep('G');
    services.SequenceFrameEnd();
    services.BattleSoundLightUpdate();
}

void CMainGameModuleBase::SetUpdateThreadSlot() {
    const uint32_t self = plat::CurrentThreadId();
    for (const SThreadSlot& slot : g_registeredThreads) {
        if (slot.flag && slot.threadId == self) {
            g_updateThreadSlot = SThreadSlot{};
            return;
        }
    }
    g_updateThreadSlot.threadId = self;
    g_updateThreadSlot.flag = true;
}

void CMainGameModuleBase::RunFullUpdate() {
    CMainModuleServices& services = GetMainModuleServices();
    const float rate = GetFrameRateF();
    const float t = rate > 0.0f ? 1.0f / rate : 0.0f;
    if (TestState(8)) {
        RequestDeferredSet(9);
    }
    services.EngagementFrameBegin();
    if (!TestState(9)) {
        services.UnitAiStep();
    }
    services.CameraFirstStep();
    services.MainFlowFrameUpdate();
    if (!TestState(9) && !TestState(11)) {
        const int32_t progress = services.GetProgressValue();
        if (progress > services.GetStoredProgressValue()) {
            services.SetStoredProgressValue(progress);
        }
    }
    services.SequenceFrameBegin();
    services.ActorFrameStep('A');
    SetUpdateThreadSlot();
    services.AiManagerTimeStep(services.GameEnvTimeStep() * services.ActorTimeScale());
    services.LightingFrameUpdate();
    services.ActorFrameStep('B');
    services.StageUpdate(services.IsSequenceEventPlaying() ? services.SequenceClock() : t);
    services.ActorFrameStep('C');
    services.KickMiniMapJob();
    services.ActorFrameStep('D');
    services.ActorSkeletonOperations();
    services.UnitAiCollisionRefresh();
    services.ActorFrameStep('E');
    ClearState(13);
    services.ActorFrameStep('F');
    services.SequenceFrameEnd();
    services.CameraSecondStep();
    services.GimmickUpdate();
    services.StageObjectUpdate();
    services.GameEnvDispatchRequests();
    services.EngagementKickSort();
    services.ActorFrameStep('G');
    services.ActorFrameEnd(t);
    services.EngagementWaitSortAndEnd();
    services.UpdateFieldScreenState();
    PauseMenuCheck();
    services.BattleSoundUpdate();
    services.WaitMiniMapJob();
}

void CMainGameModuleBase::Render() {
    GetMainModuleServices().ActorRenderMaintenance();
}

bool CMainGameModuleBase::HasResult() {
    if (GetResult() != 0) {
        return true;
    }
    CMainModuleServices& services = GetMainModuleServices();
    if (SGameEnvWords* words = services.GetGameEnvWords(); words != nullptr) {
        words->state = (words->state | words->deferredSet) & ~words->deferredClear;
        words->deferredSet = 0;
        words->deferredClear = 0;
    }
    switch (m_curPhase) {
    case 6:
    case 7:
    case 38:
    case 48:
    case 49:
        services.CameraCopyToRenderSlots(services.IsSecondViewEnabled() || services.CameraSplitView());
        break;
    default:
        break;
    }
    return false;
}

void CMainGameModuleBase::OnPlayStart() {
    CMainModuleServices& services = GetMainModuleServices();
    if (CPadManager* pads = CPadManager::GetInstance(); pads != nullptr) {
        pads->SetInputFlag(true);
        pads->SetAllActionsFlag(true);
        pads->SetAnalogFlag(true);
        pads->SetStickAsDpad(false);
        pads->SetHoldAction4(false);
        pads->ClearDpadAll();
    }
    if (!TestState(7) && !TestState(9)) {
        services.PauseSoundEffects(false);
        services.PauseVoiceChannel(0, false);
        services.SetCategoryVolume(7, services.GetCategoryOptionVolume(7), 0.5f);
    }
    services.GameEnvEnableRequestDispatch();
    services.SetFieldScreenFlag(false);
    RequestDeferredSet(6);
}

// ---- the two modes ----

void RequestPushBattle(uint64_t argument) {
    if (IGameModule* module = new (std::nothrow) CGMBattle()) {
        CMain::GetInstance().GetModuleStack().RequestPush(module, argument);
    }
}

void RequestPushCamp(uint64_t argument) {
    if (IGameModule* module = new (std::nothrow) CGMCamp()) {
        CMain::GetInstance().GetModuleStack().RequestPush(module, argument);
    }
}

void CGMBattle::Enter(uint64_t argument) {
    SetMainModulePlayKind(1);
    CMainGameModuleBase::Enter(argument);
}

bool CGMBattle::QueryPlayOption() {
    CMainModuleServices& services = GetMainModuleServices();
    if (!services.GameEnvReturnToTitle() && services.HasOptionRecord() && services.OptionRecordByte(0) == 0 &&
        services.OptionRecordByte(7) != 0) {
        return std::clamp(services.SaveOptionByte(), 0, 1) != 0;
    }
    return true;
}

void CGMCamp::RestoreGauges() {
    CMainModuleServices& services = GetMainModuleServices();
    for (int32_t character = 0; character < CMainModuleServices::kCharacterCount; ++character) {
        SCharacterGauge gauges[3];
        uint8_t flags = 0;
        if (!services.GetCharacterGauges(character, gauges, &flags)) {
            continue;
        }
        for (SCharacterGauge& gauge : gauges) {
            const int32_t stored = std::clamp(gauge.value, 0, 999);
            gauge.value = std::min(std::max(stored, gauge.lower), gauge.upper);
        }
        flags |= 0x08;
        services.SetCharacterGauges(character, gauges, flags);
        if (services.IsCharacterInCurrentParty(character)) {
            services.UpdatePartyUnit(character, gauges[0].value, gauges[1].value);
        }
    }
}

void CGMCamp::Enter(uint64_t argument) {
    RestoreGauges();
    SetMainModulePlayKind(2);
    CMainGameModuleBase::Enter(argument);
}

void CGMCamp::OnPlayStart() {
    CMainModuleServices& services = GetMainModuleServices();
    if (!services.GameEnvReturnToTitle()) {
        services.CloseHideoutHiddenPage();
        if (services.HasPendingHideoutUpdate() && services.HideoutChapterValue() <= 2) {
            services.HandHideoutUpdateToScreen();
        }
    }
    CMainGameModuleBase::OnPlayStart();
}
