// The main game module's story-event phases: covering the screen, running the scenario's requests one
// per frame, the event move, loading, playing and ending the sequence event, the reveal, the music change
// and the unit-resource loads the requests asked for.
#include "app/game/game_module_stack.h"
#include "app/game/game_progress.h"
#include "app/game/main_game_module.h"
#include "game/data/back_read.h"

namespace {

constexpr uint32_t kJobPriority = 32;
constexpr int32_t kAreaLimit = 200;
constexpr int32_t kMovieLimit = 200;
constexpr int32_t kTutorialLimit = 199;
constexpr int32_t kPartyFieldLimit = 5;
constexpr int32_t kEventMoveToArea = 740;
constexpr int32_t kEventMoveFromArea = 129;
constexpr int32_t kCaptionLongTextFrom = 1250;
constexpr int32_t kMusicNone = 512;
constexpr int32_t kEventUnitResource = 356;
constexpr int32_t kEventUnitVariant = 10;
constexpr int32_t kUnlimited = 2147483647;

CMainModuleServices& Services() {
    return GetMainModuleServices();
}

void Mute(int32_t category, float seconds) {
    Services().SetCategoryVolume(category, 0.0f, seconds);
}

void Restore(int32_t category, float seconds) {
    Services().SetCategoryVolume(category, Services().GetCategoryOptionVolume(category), seconds);
}

void FadeOut() {
    if (!Services().IsWipeOrBlackScreenActive()) {
        Services().StartScreenFade(0.25f, 0, 750);
    }
}

void FieldScreenOnUnlessOpen() {
    if (!Services().IsFieldScreenOpen()) {
        Services().SetFieldScreenFlag(true);
    }
}

uint32_t EventJobD(int32_t, uint32_t) {
    return 0;
}

uint32_t EventJobE(int32_t event, uint32_t) {
    if (event == 0) {
        Services().ChooseEventMusic();
    }
    return 0;
}

uint32_t EventJobF(int32_t event, uint32_t) {
    if (event == 0) {
        Services().SetUpListAUnits();
    }
    return 0;
}

uint32_t EventJobH(int32_t event, uint32_t) {
    if (event == 0) {
        Services().CheckPreparedEvent();
    }
    return 0;
}

void StartJob(BackReadFunction job) {
    BackReadAddRequest(job, job, kJobPriority, 0);
}

} // namespace

bool CMainGameModuleBase::EventPhaseEntry(int32_t phase) {
    CMainModuleServices& services = Services();
    switch (phase) {
    case 16: {
        services.RefreshRequestCursor();
        SStoryRequest current;
        const bool has = services.PeekStoryRequest(&current);
        if (!has || !(current.kind == 5 || (current.kind == 0 && current.a == kEventMoveToArea))) {
            FadeOut();
        }
        services.FinishEarlyBattle(5);
        services.SetCategoryVolume(8, services.GetCategoryOptionVolume(8) * 0.5f, 0.2f);
        if (TestState(14)) {
            services.StopPlayerManager();
            RequestDeferredClear(14);
        }
        return true;
    }
    case 18:
        if (TestState(0)) {
            services.SetFieldScreenFlag(true);
        }
        if (!services.HasEndOfBattleRequest() && !TestState(8) && !TestState(9)) {
            for (int32_t category = 0; category <= 9; ++category) {
                if (category == 8) {
                    Restore(8, 0.2f);
                } else if (category == 7) {
                    if (!services.IsTransitionKindShown(8)) {
                        Restore(7, 0.5f);
                    }
                } else {
                    Restore(category, 0.5f);
                }
            }
        }
        return true;
    case 19:
        if (!services.IsWipeOrBlackScreenActive()) {
            FadeOut();
        } else if (services.IsTransitionScreenShown() && !services.IsWipeRunning() &&
                   services.EventRowWantsWipeEnd()) {
            services.EndScreenTransition(0.25f);
        }
        services.PrepareEventLoad(IsCamp());
        LatchPendingFlagLocked();
        StartJob(&EventJobH);
        if (!services.IsFieldScreenOpen() && !services.IsQuietEventPlaying()) {
            services.SetFieldScreenFlag(true);
        }
        return true;
    case 20:
        services.RequestUnitResources(kEventUnitResource, kEventUnitVariant, 2, kUnlimited, 100);
        services.StartActorResourceLoad();
        services.RaiseActorLoaderRequest(1);
        services.ApplyPendingCalendarAdvance();
        return true;
    case 21:
        EventPlayEntry();
        return true;
    case 22:
        Mute(7, 0.25f);
        services.CloseEventPlayback();
        if (const int32_t followUp = services.EventFollowUpId(); followUp >= 0 && followUp <= 999) {
            services.StartTalkFollowUp(followUp);
        } else {
            FadeOut();
        }
        services.Reset2DEventFlags();
        return true;
    case 23:
        services.SetAppStateBit27();
        return true;
    case 24:
        StartJob(&EventJobD);
        return true;
    case 26:
        services.EndScreenTransition(0.25f);
        return true;
    case 34:
        if (services.GetCurrentMusicId() < kMusicNone) {
            services.ReleaseCurrentMusic();
            services.CloseMusicScreens();
        }
        FadeOut();
        FieldScreenOnUnlessOpen();
        StartJob(&EventJobE);
        return true;
    case 35:
        FieldScreenOnUnlessOpen();
        services.RequestListBResources();
        services.StartActorResourceLoad();
        return true;
    case 36:
        FieldScreenOnUnlessOpen();
        services.RequestListAResources();
        services.StartActorResourceLoad();
        services.RaiseActorLoaderRequest(1);
        StartJob(&EventJobF);
        return true;
    case 37:
        Mute(7, 1.0f);
        return true;
    case 17:
    case 25:
    case 27:
        return true;
    default:
        return false;
    }
}

bool CMainGameModuleBase::EventPhaseUpdate(int32_t phase) {
    CMainModuleServices& services = Services();
    switch (phase) {
    case 16:
        if (!m_resumeFromEvent) {
            WorldUpdate(kWorldUpdateFull);
        }
        if (services.IsScreenTransitionCovering()) {
            AdvancePhase();
        }
        return true;
    case 17:
        StoryRequestUpdate();
        return true;
    case 18:
        EventMoveUpdate();
        return true;
    case 19:
        EventLoadUpdate();
        return true;
    case 20:
        services.ActorLoaderStep();
        if (services.IsActorLoaderIdle()) {
            AdvancePhase();
        }
        return true;
    case 21:
        EventPlayUpdate();
        return true;
    case 22:
        services.TalkFrame();
        if (services.EventRowWantsWorldUpdate()) {
            WorldUpdate(kWorldUpdateFull);
        }
        if (services.IsTalkBusy()) {
            return true;
        }
        if (IsCamp()) {
            services.RequestUnitResources(kEventUnitResource, kEventUnitVariant, 0, kUnlimited, 0);
            services.StartActorResourceLoad();
        }
        services.EndEventFrame();
        InsertPhase(25, 0);
        if (!TestState(42)) {
            if (IsCamp()) {
                InsertPhase(24, 0);
            }
            InsertPhase(23, 0);
        }
        AdvancePhase();
        return true;
    case 23:
        services.ActorLoaderStep();
        if (services.IsActorLoaderIdle() && services.IsAppStateBit27Confirmed()) {
            AdvancePhase();
        }
        return true;
    case 24:
        if (PollJob(&EventJobD, true)) {
            AdvancePhase();
        }
        return true;
    case 25:
        if (TestState(42)) {
            WorldUpdate(kWorldUpdateFull);
        }
        services.SetActorLoaderLoadFlag(false);
        ClearState(24);
        AdvancePhase();
        return true;
    case 26:
        AdvancePhase();
        return true;
    case 27:
        if (services.IsScreenTransitionCovering()) {
            AdvancePhase();
        }
        return true;
    case 34:
        if (PollJob(&EventJobE, true)) {
            AdvancePhase();
        }
        return true;
    case 35:
        if (services.IsActorLoaderIdle()) {
            if (services.IsAppStateBit27Confirmed()) {
                AdvancePhase();
            }
        } else {
            services.ActorLoaderStep();
            if (services.IsActorLoaderIdle()) {
                services.SetAppStateBit27();
            }
        }
        return true;
    case 36:
        services.ActorLoaderStep();
        if (!BackReadHasRequest(&EventJobF)) {
            EndWith(4);
        } else if (services.IsActorLoaderIdle() && PollJob(&EventJobF, true)) {
            AdvancePhase();
        }
        return true;
    case 37:
        services.ActorLoaderStep();
        if (services.IsActorLoaderIdle()) {
            AdvancePhase();
        } else {
            FieldScreenOnUnlessOpen();
        }
        return true;
    default:
        return false;
    }
}

bool CMainGameModuleBase::EventPhaseExit(int32_t phase) {
    CMainModuleServices& services = Services();
    switch (phase) {
    case 21:
        services.CloseKeyGuide();
        Restore(9, 1.0f);
        services.EndEventSkipMode();
        return true;
    case 22:
        Mute(7, 0.25f);
        return true;
    case 25:
        if (services.HasPendingHideoutUpdate() && services.HideoutChapterValue() <= 2) {
            services.HandHideoutUpdateToScreen();
        }
        services.RefreshEventLog();
        services.FlowControllerTimerStep();
        services.ScenarioResetEventRecords();
        return true;
    case 34:
        services.RefreshMusicScreen();
        services.GimmickRefresh();
        services.AreaEffectRefresh();
        return true;
    case 35:
        services.ClearUnitList(1);
        return true;
    case 36:
        services.ClearUnitList(0);
        return true;
    case 37:
        Restore(7, 1.0f);
        return true;
    default:
        return false;
    }
}

// With pending unit lists the loads run first: 36 (list A), 35 (list B), then the wait 37.
void CMainGameModuleBase::QueuePendingUnitLists() {
    if (!Services().HasPendingUnitLists()) {
        return;
    }
    InsertPhase(37, 0);
    InsertPhase(35, 0);
    InsertPhase(36, 0);
}

void CMainGameModuleBase::StoryRequestUpdate() {
    CMainModuleServices& services = Services();
    if (!services.HasScenarioRuntime()) {
        AdvancePhase();
        return;
    }
    if (services.IsQuitting()) {
        services.DropStoryRequests();
        AdvancePhase();
        AdvancePhase();
        EndWith(4);
        return;
    }
    if (services.Is2DQueryActive()) {
        services.Step2DQuery();
        if (services.IsFieldScreenOpen()) {
            services.SetFieldScreenFlag(false);
        }
        return;
    }
    if (TestState(48)) {
        ClearState(48);
        services.SetFieldScreenFlag(true);
    }
    SStoryRequest request;
    if (!services.TakeStoryRequest(&request)) {
        AdvancePhase();
        return;
    }
    const auto a = static_cast<int32_t>(request.a);
    const auto b = static_cast<int32_t>(request.b);
    const auto c = static_cast<int32_t>(request.c);
    switch (request.kind) {
    case 0:
        EventRequest(request);
        break;
    case 1:
        SetState(22);
        if (a >= 0 && a < kMovieLimit) {
            if (CGameModuleStack* stack = GetStack(); stack != nullptr) {
                stack->RequestPush(&m_movieModule, static_cast<uint64_t>(a));
                // The movie module is a member: the stack must never delete it.
                m_movieModule.SetOwned(false);
            }
        }
        break;
    case 2:
        SetProgressValue(a, true);
        break;
    case 3:
        services.HideFrameWindow();
        services.StartScreenTransition(request, 0.25f);
        break;
    case 4:
        services.HideFrameWindow();
        services.StartScreenTransition(request, 0.25f);
        InterruptPhase(10);
        AdvancePhase();
        break;
    case 5:
        if (a >= 0 && a <= kTutorialLimit) {
            services.ShowTutorialOnce(a);
            InterruptPhase(11);
            AdvancePhase();
        }
        break;
    case 6:
        InterruptPhase((a & 0xFF) != 0 ? 52 : 51);
        AdvancePhase();
        break;
    case 7:
        if (a >= 0 && a <= kPartyFieldLimit && services.SetPartyField(a, b != 0, c)) {
            if (services.ScenarioChangeMode() != 1) {
                InterruptPhase(12);
                AdvancePhase();
            }
        }
        break;
    case 8:
        services.BattleEndRequest(a);
        break;
    case 9:
        if (a >= 0 && a <= 15) {
            services.SwitchPlayerControl(a);
        }
        break;
    case 10:
        services.WriteSaveRecord(a, request.b);
        break;
    case 11:
        if (a >= 0 && a <= 12) {
            services.StartWipe(a);
        }
        break;
    case 12:
        services.SetSaveHideoutByte(a);
        break;
    case 13:
        m_timedCaptionId = a;
        m_captionTimer.limit = static_cast<float>(b);
        m_timedCaptionSeconds = a >= kCaptionLongTextFrom ? static_cast<float>(b) / 60.0f : 0.0f;
        InterruptPhase(13);
        AdvancePhase();
        break;
    case 14:
        SetState(48);
        services.ClearFieldScreenQuery();
        services.RequestListReact(a);
        break;
    case 15:
        services.PrepareCharacterRecord(a);
        InterruptPhase(14);
        AdvancePhase();
        break;
    case 16:
        InterruptPhase(15);
        AdvancePhase();
        break;
    case 17:
        services.SetAppDataStoryByte(a & 0xFF);
        break;
    case 18:
        InterruptPhase(37);
        QueuePendingUnitLists();
        AdvancePhase();
        break;
    case 19:
        if (b >= 0 && b <= 2) {
            services.UpdatePartyRecord(a, b, c);
        }
        break;
    case 20:
        services.AppendUnitKey(0, a, b, c);
        break;
    case 21:
        services.AppendUnitKey(1, a, b, c);
        break;
    default:
        break;
    }
    if (TestState(42)) {
        WorldUpdate(kWorldUpdateFull);
    }
}

void CMainGameModuleBase::EventRequest(const SStoryRequest& request) {
    CMainModuleServices& services = Services();
    const auto event = static_cast<int32_t>(request.a);
    if (!services.StartEvent(event)) {
        ClearState(23);
        return;
    }
    if (request.b != 0) {
        services.SuspendEventManager();
    }
    ClearState(23);
    SetState(24);
    if (event == kEventMoveToArea) {
        SetState(42);
        services.ForgetPendingUnitLists();
    } else {
        ClearState(42);
    }
    services.FinishStandardEventRun(event);
    const bool musicStays = services.EventMusicMatchesCurrent(event);
    const int32_t eventArea = services.EventArea(event);
    const int32_t currentArea = services.CurrentArea();
    if (event == kEventMoveToArea && currentArea == kEventMoveFromArea) {
        services.MovePartyToRuntimeTarget();
        InterruptPhase(28);
    } else if (eventArea >= kAreaLimit && currentArea >= kAreaLimit) {
        InterruptPhase(musicStays ? 19 : 2);
        m_stageChangePending = true;
        services.SetScreenHold(true);
    } else if (eventArea == currentArea || eventArea < 0) {
        InterruptPhase(19);
        if (!musicStays) {
            InsertPhase(34, 0);
        }
    } else if (currentArea < 0) {
        services.SetTargetStage(eventArea);
        InterruptPhase(2);
    } else {
        services.SetTargetStage(eventArea);
        InterruptPhase(28);
    }
    QueuePendingUnitLists();
    AdvancePhase();
}

void CMainGameModuleBase::EventMoveUpdate() {
    CMainModuleServices& services = Services();
    if (services.HasScenarioRuntime()) {
        bool changedStage = false;
        if (services.HasEndOfBattleRequest() || TestState(8)) {
            ClearPhases();
            InsertPhase(48, 0);
        } else {
            const int32_t target = services.EventMoveTargetArea();
            const int32_t stage = services.GameEnvStageId();
            if (target >= kAreaLimit) {
                // no move
            } else if (target == stage) {
                services.PlacePartyAtRuntimeTarget(!IsCamp());
            } else if (target >= kAreaLimit && stage < 0) {
                // no move
            } else {
                services.SetTargetStage(target);
                services.StoreRuntimeTargetInEnvironment();
                ClearPhases();
                InsertPhase(28, 0);
                changedStage = true;
                if (TestState(41)) {
                    PhaseExit(9);
                }
            }
        }
        if (changedStage && !services.StageMusicMatchesCurrent()) {
            InsertPhase(34, 0);
            if (!services.IsFadeRunning()) {
                InsertPhase(27, 0);
                InsertPhase(26, 0);
            }
        } else if (services.IsWipeOrBlackScreenActive()) {
            InsertPhase(27, 0);
            InsertPhase(26, 0);
        } else {
            FadeOut();
        }
        services.DropCurrentStoryRequest();
    }
    AdvancePhase();
    services.EndPendingFlowChange();
    if (TestState(42)) {
        WorldUpdate(kWorldUpdateFull);
    }
}

void CMainGameModuleBase::EventLoadUpdate() {
    CMainModuleServices& services = Services();
    if (TestState(42)) {
        WorldUpdate(kWorldUpdateFull);
    } else {
        services.ActorLoaderStep();
    }
    if (!services.IsActorLoaderIdle()) {
        return;
    }
    if (!BackReadHasRequest(&EventJobH)) {
        EndWith(4);
        return;
    }
    if (BackReadGetRequestState(&EventJobH) != 3) {
        return;
    }
    if (services.IsQuitting()) {
        BackReadCancelRequest(&EventJobH);
        EndWith(4);
        return;
    }
    if (!services.IsScreenTransitionCovering()) {
        return;
    }
    if (services.EventRowWantsWipeEnd() && services.IsWipeOrBlackScreenActive()) {
        services.EndScreenTransition(0.25f);
        return;
    }
    services.SetFieldScreenFlag(false);
    if (services.IsFieldScreenOpen()) {
        return;
    }
    BackReadCancelRequest(&EventJobH);
    InsertPhase(21, 0);
    if (IsCamp()) {
        InsertPhase(20, 0);
    }
    if (const int32_t caption = services.EventCaptionId(); caption != -1) {
        m_timedCaptionId = caption;
        m_captionTimer.limit = static_cast<float>(services.EventCaptionFrames());
        InsertPhase(13, 0);
    }
    AdvancePhase();
}

void CMainGameModuleBase::EventPlayEntry() {
    CMainModuleServices& services = Services();
    services.ResetStageTime();
    if (!services.IsSequenceEventPlaying()) {
        services.StartEventPlayback();
    }
    if (!services.IsEventSilent()) {
        Restore(7, 1.0f);
    }
    if (services.IsWipeOrBlackScreenActive() && !m_stageChangePending && !services.EventKeepsCover()) {
        services.EndScreenTransition(0.25f);
    }
    services.EnterEventSkipMode();
    services.StartChapterOpening();
    services.CameraModeRequest(0, 19);
    services.ShowKeyGuide();
}

void CMainGameModuleBase::EventPlayUpdate() {
    CMainModuleServices& services = Services();
    WorldUpdate(kWorldUpdateFull);
    if (services.HasEventSlotFinished()) {
        InsertPhase(22, 0);
        AdvancePhase();
        return;
    }
    if (TestState(38)) {
        InterruptPhase(8);
    }
    if (TestState(9)) {
        ClearPhases();
        PushPhase(22);
        PushPhase(48);
        AdvancePhase();
        if (TestState(55)) {
            services.OpenSkipScreen();
        }
    }
    if (TestState(45) && services.RuntimeBattleCheck()) {
        services.ApplyPendingEffect();
        services.StopEventPlayback();
        ClearState(45);
    }
}
