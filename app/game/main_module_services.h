// What the battle and hideout modes ask of the running game around them: the game environment's state
// words, the world's per-frame steps (engagement, unit AI, camera, main flow, actors, lighting, stage,
// mini-map, sequences, battle sound), the play space and the system pause. Each answer below is what an
// absent object answers (nothing runs, no state word, false) until the owning subsystem exists; tests
// install a scripted replacement.
#pragma once

#include <cstdint>

class CMainGameModuleBase;

// The game environment's 64-bit state word and the two words applied at the end of a frame.
struct SGameEnvWords {
    uint64_t state = 0;
    uint64_t deferredSet = 0;
    uint64_t deferredClear = 0;
};

// A story request of the scenario runtime: its kind and four values.
struct SStoryRequest {
    int64_t kind = -1;
    int64_t a = 0;
    int64_t b = 0;
    int64_t c = 0;
    int64_t d = 0;
};

// The record a story mode hands to a main module's entry: where the party enters the stage.
struct SMainModuleStart {
    int32_t startPoint = 0; // below 500
    int32_t subIndex = 0;   // at most 5
    int32_t value = 0;
    int32_t stage = 0; // below 200
    uint64_t extra = 0;
};

// The save record's per-character gauges the hideout restores on entry.
struct SCharacterGauge {
    int32_t value = 0;
    int32_t lower = 0;
    int32_t upper = 0;
};

class CMainModuleServices {
public:
    static constexpr int32_t kCharacterCount = 16;

    virtual ~CMainModuleServices() = default;

    // Main game object: quitting, the system pause it reports, the second-view flag. The defaults read
    // the application's main game object.
    virtual bool IsQuitting();
    virtual bool IsSystemPauseReported();
    virtual bool IsSecondViewEnabled() { return false; }
    virtual bool IsWesternLanguage();

    // Game environment: no environment, so no state word; per-run resets and the request dispatch do
    // nothing.
    virtual SGameEnvWords* GetGameEnvWords() { return nullptr; }
    virtual void GameEnvResetForRun(const SMainModuleStart* start) { (void)start; }
    virtual void GameEnvRestartInPlace() {}
    virtual int32_t GameEnvEntryKind() { return -1; }
    virtual bool GameEnvReturnToTitle() { return false; }
    virtual bool GameEnvFirstEntry() { return false; }
    virtual void GameEnvClearFirstEntry() {}
    virtual void GameEnvEnableRequestDispatch() {}
    virtual void GameEnvDispatchRequests() {}
    virtual float GameEnvTimeStep() { return 0.0f; }

    // Save data: no save-data manager; no backup, no record to restore gauges on, no option record.
    virtual bool SaveHasBackup() { return false; }
    virtual void SaveBackUpLive(int32_t entryKind) { (void)entryKind; }
    virtual bool GetCharacterGauges(int32_t character, SCharacterGauge* gauges, uint8_t* flags) {
        return (void)character, (void)gauges, (void)flags, false;
    }
    virtual void SetCharacterGauges(int32_t character, const SCharacterGauge* gauges, uint8_t flags) {
        (void)character, (void)gauges, (void)flags;
    }
    virtual bool IsCharacterInCurrentParty(int32_t character) { return (void)character, false; }
    virtual void UpdatePartyUnit(int32_t character, int32_t first, int32_t second) {
        (void)character, (void)first, (void)second;
    }
    // The game's option record: absent.
    virtual bool HasOptionRecord() { return false; }
    virtual uint8_t OptionRecordByte(int32_t index) { return (void)index, 0; }
    virtual int32_t SaveOptionByte() { return 0; }
    virtual bool HasPendingHideoutUpdate() { return false; }
    virtual int32_t HideoutChapterValue() { return 0; }
    virtual void HandHideoutUpdateToScreen() {}

    // Allocation front of game objects back to the engine heap; the actor arena's state.
    virtual void UseEngineHeapForGameObjects() {}
    virtual void ResetActorArena() {}

    // Play-space set-up and its background jobs: nothing is created or loaded.
    virtual void CreateCollisionSlots() {}
    virtual void ResetCollisionSlots() {}
    virtual void SetUpStageSystems() {}
    virtual void CreateActorManager() {}
    virtual void CreateGameViewManager() {}
    virtual bool HasBattleSoundManager() { return false; }
    virtual void CreateBattleSoundManager() {}
    virtual void SelectMainFlow(bool camp) { (void)camp; }
    virtual void MainFlowRestart() {}
    virtual void CreateEngagementSystem() {}
    virtual void MainFlowLoadStep(int32_t event, uint32_t value) { (void)event, (void)value; }
    virtual int32_t GameEnvStageId() { return -1; }
    virtual void PrepareAppLoad() {}
    virtual void ClearCameraSplitView() {}
    virtual void LightingCreate(bool restart) { (void)restart; }
    virtual void LightingLoadSteps() {}
    virtual void EffectsCreateAndSort() {}
    virtual void EffectsLoadStep() {}
    virtual void EffectsFinishAndSort() {}
    virtual void ActorLoaderCreate(bool restart) { (void)restart; }
    virtual void ActorLoaderStart() {}
    virtual void ActorLoaderFinish() {}
    virtual void MainFlowCreateStep() {}
    virtual void AiManagerLoadUnits() {}
    virtual void StageLoad(int32_t stage) { (void)stage; }
    virtual void GimmickLoad() {}
    virtual void StageEnter(int32_t stage, int32_t mode) { (void)stage, (void)mode; }
    // The event's music, or the stage's when asked (or the event has none); stored as the current music.
    virtual void ChooseStageMusic(bool stageMusic) { (void)stageMusic; }
    virtual void MainFlowPostLoadSteps() {}
    virtual void GameEnvClearTargetArea() {}
    virtual bool IsFlowChangePending() { return false; }
    virtual void SetFlowChangePending(bool on) { (void)on; }
    virtual void Reset2DPartyValues() {}

    // Tear-down: nothing to release; waiting steps report done.
    virtual void StageStopArea() {}
    virtual void AiManagerRelease() {}
    virtual void Drop2DQuery() {}
    virtual bool ActorLoaderUnload(bool forRestart) { return (void)forRestart, true; }
    virtual void MainFlowUnload(bool forRestart) { (void)forRestart; }
    virtual void StopScreenAnimation() {}
    virtual void Reset2DWipeValues() {}
    virtual bool IsPreviousStartPointKnown() { return false; }
    virtual int32_t SaveStageId() { return -1; }
    virtual void ReleaseCurrentMusic() {}
    virtual bool IsStageAreaReleased() { return true; }
    virtual void CloseBattlePartyState() {}
    virtual void ActorPerUnitRelease() {}
    // Steps 1 and 2 and the final release (3) of the effect managers.
    virtual void EffectsReleaseStep(int32_t step) { (void)step; }
    // True once the five stage-object slots are free.
    virtual bool ReleaseStageObjects() { return true; }
    virtual void ActorLoaderRelease(bool soft) { (void)soft; }
    // True once the loader reports no work left.
    virtual bool ActorLoaderReleaseStep() { return true; }
    virtual void ReleaseActorResources() {}
    virtual void LightingRelease(bool soft) { (void)soft; }
    virtual void EngagementStop() {}
    virtual void MainFlowRelease(bool soft) { (void)soft; }
    virtual void CloseMiniMap() {}
    virtual void CloseBattleScreens(bool withBattleHud) { (void)withBattleHud; }
    virtual void DestroyBattleSoundManager() {}
    virtual void DestroyGameViewManager() {}
    virtual void DestroyActorManager() {}
    virtual void TearDownStageSystems() {}
    virtual void ResetGimmicks() {}
    virtual void RestoreLiveFromBackup() {}
    virtual void GameEnvReset() {}
    // The application object's settle request (state bit 27) and its confirmation. The defaults use the
    // application object.
    virtual void SetAppStateBit27();
    virtual bool IsAppStateBit27Confirmed();

    // Phases of loading and play: no scenario runtime, main flow, 2D main object, area tables or
    // captions; nothing waits, nothing is queued.
    virtual void ReleaseHeldSoundHandle() {}
    virtual void Reset2DFieldState() {}
    virtual void Update2DFieldState() {}
    virtual void Refresh2DPartyValues() {}
    virtual void Set2DMenuBlock(bool on) { (void)on; }
    virtual void MainFlowStart() {}
    virtual void MainFlowChange() {}
    virtual void EndPendingFlowChange() {}
    virtual int32_t MainFlowState() { return -1; }
    virtual void ResetStageTime() {}
    virtual void StartActorResourceLoad() {}
    virtual void RaiseActorLoaderRequest(int32_t flag) { (void)flag; }
    virtual void SetActorLoaderLoadFlag(bool on) { (void)on; }
    virtual void ActorLoaderStep() {}
    virtual void StageSwitchToLoaded() {}
    virtual void CameraModeRequest(int32_t row, int32_t code) { (void)row, (void)code; }
    virtual void SelectCameraEntry(int32_t entry) { (void)entry; }
    virtual void ScenarioResetEventRecords() {}
    virtual void ScenarioRunStep(int32_t step) { (void)step; }
    virtual void ScenarioPlaceParty() {}
    virtual bool ScenarioEventNeedsFade() { return false; }
    virtual void SetScenarioFirstFlag(bool on) { (void)on; }
    virtual void SetEventRestoreFlag(bool on) { (void)on; }
    virtual bool IsStoryRequestWaiting() { return false; }
    virtual void QueueStoryRequest(int32_t request) { (void)request; }
    virtual void QueueTimedStoryRequest(int32_t first, int32_t second) { (void)first, (void)second; }
    virtual void QueueArmedTrigger(int32_t trigger) { (void)trigger; }
    virtual bool WantsStoryMusic() { return false; }
    virtual void ApplyStoryMusic() {}
    virtual bool SaveEventStateBlockPresent(bool final) { return (void) final, false; }
    virtual void ReadEventStateBlock() {}
    virtual void ClearEventStateBlock() {}
    virtual int32_t SaveStoryByte() { return 0; }
    virtual bool SaveHideoutBackupFlagged() { return false; }
    virtual void RestoreHideoutBackup() {}
    virtual void TakeSaveBackup(int32_t backup, int32_t tag) { (void)backup, (void)tag; }
    virtual int32_t HideoutChapter() { return -1; }
    virtual int32_t SaveHideoutChapterState() { return 0; }
    // The chapter's opening story event, -1 when none.
    virtual int32_t ChapterOpeningEvent(int32_t chapter) { return (void)chapter, -1; }
    virtual void SetHideoutReturnFlags() {}
    virtual bool HideoutReturnFlag(int32_t index) { return (void)index, false; }
    virtual void ClearHideoutReturnFlags() {}
    virtual void GameEnvClearFirstByte() {}
    virtual void GameEnvClearAreaMoveEntry() {}
    // 200 and above: no area move pending.
    virtual int32_t GameEnvAreaMoveTarget() { return 200; }
    virtual bool GameEnvHasHideoutChapterMove() { return false; }
    virtual void GameEnvApplyHideoutChapterMove() {}
    virtual bool GameEnvHasPendingArea() { return false; }
    virtual void GameEnvApplyPendingArea() {}
    // -1: no area.
    virtual int32_t GameEnvTargetArea() { return -1; }
    virtual int32_t SaveStartPointArea() { return -1; }
    virtual void RefreshMusicScreen() {}
    virtual void RefreshRequestList() {}
    virtual bool ControlledActionHasFlag(int32_t flag) { return (void)flag, false; }
    virtual int32_t PlayerActorAction() { return -1; }
    virtual void ClearPlayStateFirstBit() {}
    virtual bool IsSystemWindowBusy() { return false; }
    virtual bool IsBattleFieldIdle() { return false; }
    virtual void ResetAlertCounter() {}
    // Entries of the area table for an area-move target, -1 when the table does not hold it.
    virtual int32_t AreaTableEntryCount(int32_t area) { return (void)area, -1; }
    // Stores the move, takes its save backup, sets the party units' actions and queues its story request.
    virtual void BeginAreaMove(int32_t area, bool withEntries) { (void)area, (void)withEntries; }
    virtual void PrepareAreaMove() {}
    virtual void MovePartyToArea() {}
    virtual void OpenMissionWindowWhenWanted() {}
    virtual void EndAreaMove() {}
    virtual bool IsEntranceSelectOpen() { return false; }
    virtual void FlowChangeTakePlayer() {}
    virtual void FlowChangeStart() {}
    virtual void FlowUnitListUpdate() {}
    virtual bool IsFlowChangeDone() { return true; }
    virtual bool SaveFlagsCharacterChange() { return false; }
    // Moves player control to the chosen unit, pairs the party and clears the save's change flag.
    virtual void ApplyCharacterChange() {}
    virtual bool IsTutorialPending() { return false; }
    virtual void OpenPendingTutorial() {}
    virtual void RequestTutorialUnitAction(int32_t unitResource) { (void)unitResource; }
    // Caption id -1: the default caption text.
    virtual void ShowCaption(int32_t text, float seconds) { (void)text, (void)seconds; }
    virtual void CloseCaption() {}
    virtual bool IsCaptionShowing() { return false; }

    // Story events: no scenario runtime, event manager, talk manager or unit lists; no request waits,
    // no event is accepted, every event slot has finished.
    virtual bool HasScenarioRuntime() { return false; }
    virtual bool TakeStoryRequest(SStoryRequest* request) { return (void)request, false; }
    virtual bool PeekStoryRequest(SStoryRequest* request) { return (void)request, false; }
    virtual void DropStoryRequests() {}
    virtual void DropCurrentStoryRequest() {}
    virtual void RefreshRequestCursor() {}
    virtual bool HasEndOfBattleRequest() { return false; }
    // Finishes a battle still in its first states (1 to 5, counter below 50) with the code.
    virtual void FinishEarlyBattle(int32_t code) { (void)code; }
    virtual void StopPlayerManager() {}
    virtual bool IsTransitionKindShown(int32_t kind) { return (void)kind, false; }
    virtual bool Is2DQueryActive() { return false; }
    virtual void Step2DQuery() {}
    // Starts an event in playback slot 0; false when refused.
    virtual bool StartEvent(int32_t event) { return (void)event, false; }
    virtual void SuspendEventManager() {}
    virtual void ForgetPendingUnitLists() {}
    // With story flag 10 at the stage type's standard event: the stage's run finished, requests refreshed.
    virtual void FinishStandardEventRun(int32_t event) { (void)event; }
    virtual bool EventMusicMatchesCurrent(int32_t event) { return (void)event, true; }
    // The event's area, -1 when it has none.
    virtual int32_t EventArea(int32_t event) { return (void)event, -1; }
    virtual int32_t CurrentArea() { return -1; }
    virtual void MovePartyToRuntimeTarget() {}
    virtual void SetTargetStage(int32_t stage) { (void)stage; }
    virtual void SetScreenHold(bool on) { (void)on; }
    virtual bool HasPendingUnitLists() { return false; }
    virtual void HideFrameWindow() {}
    virtual void StartScreenTransition(const SStoryRequest& values, float seconds) {
        (void)values, (void)seconds;
    }
    virtual void ShowTutorialOnce(int32_t tutorial) { (void)tutorial; }
    // Stores a party count in the application data; false when it does not accept it.
    virtual bool SetPartyField(int32_t value, bool flowChanged, int32_t saveValue) {
        return (void)value, (void)flowChanged, (void)saveValue, false;
    }
    virtual int32_t ScenarioChangeMode() { return 0; }
    virtual void BattleEndRequest(int32_t value) { (void)value; }
    virtual void SwitchPlayerControl(int32_t slot) { (void)slot; }
    virtual void WriteSaveRecord(int32_t record, int64_t packed) { (void)record, (void)packed; }
    virtual void StartWipe(int32_t type) { (void)type; }
    virtual void SetSaveHideoutByte(int32_t value) { (void)value; }
    virtual void ClearFieldScreenQuery() {}
    virtual void RequestListReact(int32_t value) { (void)value; }
    virtual void PrepareCharacterRecord(int32_t record) { (void)record; }
    virtual void SetAppDataStoryByte(int32_t value) { (void)value; }
    virtual void UpdatePartyRecord(int32_t member, int32_t which, int32_t value) {
        (void)member, (void)which, (void)value;
    }
    // List 0 (A: resources missing) or 1 (B: present); the key is appended only when it qualifies.
    virtual void AppendUnitKey(int32_t list, int32_t character, int32_t variant, int32_t resource) {
        (void)list, (void)character, (void)variant, (void)resource;
    }
    virtual void ClearUnitList(int32_t list) { (void)list; }
    virtual void RequestListAResources() {}
    virtual void RequestListBResources() {}
    virtual void SetUpListAUnits() {}
    virtual void RequestUnitResources(int32_t resource, int32_t variant, int32_t priority, int32_t limit,
                                      int32_t weight) {
        (void)resource, (void)variant, (void)priority, (void)limit, (void)weight;
    }
    virtual bool IsActorLoaderIdle() { return true; }
    virtual void ApplyPendingCalendarAdvance() {}
    // Event move: the target area of the runtime (200 and above: none), the party placed at its target.
    virtual int32_t EventMoveTargetArea() { return 200; }
    virtual void PlacePartyAtRuntimeTarget(bool withMiniMap) { (void)withMiniMap; }
    virtual void StoreRuntimeTargetInEnvironment() {}
    virtual bool StageMusicMatchesCurrent() { return true; }
    virtual bool IsFadeRunning() { return false; }
    // Event load: hideout screens, screen animation, event log, music screen, field-screen state, the
    // loader's flags and the hideout menus before the event data is read.
    virtual void PrepareEventLoad(bool camp) { (void)camp; }
    virtual bool IsQuietEventPlaying() { return false; }
    virtual bool EventRowWantsWipeEnd() { return false; }
    virtual void CheckPreparedEvent() {}
    virtual int32_t EventCaptionId() { return -1; }
    virtual int32_t EventCaptionFrames() { return 0; }
    virtual bool IsEventSilent() { return false; }
    virtual bool EventKeepsCover() { return false; }
    virtual void StartEventPlayback() {}
    virtual void StopEventPlayback() {}
    virtual bool HasEventSlotFinished() { return true; }
    virtual void EnterEventSkipMode() {}
    virtual void EndEventSkipMode() {}
    // At the chapter's opening event: the chapter remembered and its music started; at the stage type's
    // standard event the party placed.
    virtual void StartChapterOpening() {}
    virtual void ShowKeyGuide() {}
    virtual void CloseKeyGuide() {}
    virtual void OpenSkipScreen() {}
    virtual bool RuntimeBattleCheck() { return false; }
    virtual void ApplyPendingEffect() {}
    virtual void CloseEventPlayback() {}
    virtual int32_t EventFollowUpId() { return -1; }
    virtual void StartTalkFollowUp(int32_t id) { (void)id; }
    virtual void Reset2DEventFlags() {}
    virtual void TalkFrame() {}
    virtual bool IsTalkBusy() { return false; }
    virtual bool EventRowWantsWorldUpdate() { return false; }
    virtual void EndEventFrame() {}
    virtual void RefreshEventLog() {}
    virtual void FlowControllerTimerStep() {}
    virtual int32_t GetCurrentMusicId() { return kNoMusic; }
    virtual void CloseMusicScreens() {}
    virtual void ChooseEventMusic() {}
    virtual void GimmickRefresh() {}
    virtual void AreaEffectRefresh() {}

    static constexpr int32_t kNoMusic = 0xFFFF;

    // Run end: no battle controller, player manager, reward or game-over records; no menu answers; the
    // auto-save manager is idle.
    virtual void ResetTransitionController() {}
    virtual void UpdateSaveProgressRecords() {}
    virtual void StoreSavePartyEntries() {}
    virtual void FinishRunningBattle(int32_t code, int32_t result) { (void)code, (void)result; }
    virtual void StageLeaveArea() {}
    virtual void PlayerManagerDropUnitState() {}
    virtual void StopActorLoader() {}
    virtual bool IsActorLoaderLoading() { return false; }
    virtual bool IsScreenResourceSetBusy(int32_t set) { return (void)set, false; }
    virtual int32_t StageRetryState() { return 0; }
    virtual bool StageRetryCountdownRunning(int32_t phaseFrames) { return (void)phaseFrames, false; }
    virtual void StartWipeIn(int32_t type, float seconds) { (void)type, (void)seconds; }
    virtual bool IsTransitionRunning() { return false; }
    virtual bool HasRetryPoint() { return false; }
    // The controlled unit at the environment's retry position and direction, the camera placed.
    virtual void PlaceUnitAtRetryPosition() {}
    virtual void EngagementRestart() {}
    virtual void SetViewExchangeSlotState(int32_t slot, int32_t state) { (void)slot, (void)state; }
    virtual void RefreshFieldMap(bool withMiniMap) { (void)withMiniMap; }
    virtual void RestartUnitAi() {}
    virtual void ShowFrameWindow() {}
    virtual int32_t BattleResult() { return 0; }
    virtual void CameraSetRowMode(int32_t row, int32_t mode, int32_t code) {
        (void)row, (void)mode, (void)code;
    }
    virtual void OpenBattleEndScreen() {}
    virtual int32_t TunableResultFrames() { return 0; }
    virtual void BattleSoundEnd(float seconds) { (void)seconds; }
    virtual void CountGameOver() {}
    virtual void ResetBattleResultRecord() {}
    virtual void OpenGameOverMenu() {}
    virtual void CloseGameOverMenu() {}
    // 0 retry, 1 retry without offer, 2 give up after retry, 3 to 5 give up, 6 return to title; -1 none.
    virtual int32_t GameOverMenuChoice() { return -1; }
    virtual void ClearPlayerManagerLock() {}
    virtual int32_t SaveDifficulty() { return 0; }
    virtual int32_t ControlledUnitTypeField8() { return 0; }
    virtual int32_t GameOverCounter(int32_t index) { return (void)index, 0; }
    virtual int32_t TunableGameOverThreshold(int32_t index) { return (void)index, 0x7FFFFFFF; }
    virtual void ResetGameOverCounters() {}
    // Text 484 with the current difficulty's name and the one below, two choices.
    virtual void OpenDifficultyOffer() {}
    virtual void OpenTempWinText(int32_t text, int32_t choices) { (void)text, (void)choices; }
    virtual bool IsTempWinOpen() { return false; }
    virtual int32_t TempWinChoice() { return -1; }
    virtual void LowerDifficulty() {}
    // The retry restore of a battle still running (states 1 to 5 with a player manager).
    virtual void RetryRestore() {}
    virtual bool SaveRetryNoticeFlag() { return false; }
    virtual void Set2DForcedMenu(bool on) { (void)on; }
    // The 2D main object, screens, lighting and actors reset, the battle finished, backup 0 restored,
    // the progress refreshed and the environment reset for the hideout.
    virtual void ReturnToHideoutReset() {}
    virtual void BattleSoundReset() {}
    virtual void MainFlowStop() {}
    virtual void SetEnvGiveUp() {}
    virtual void RestoreSaveBackup(int32_t backup) { (void)backup; }
    virtual void ReapplyMasterVolume() {}
    virtual void SetGameTimeScale(float scale) { (void)scale; }
    virtual void StoreMainClock() {}
    virtual void CalendarUpdateEnvironment() {}
    virtual void SetEnvReloadFlag(bool on) { (void)on; }
    virtual void SetEnvFirstFlag() {}
    virtual void SetEnvSavingFlag(bool on) { (void)on; }
    virtual void SetEventStateHold(bool on) { (void)on; }
    virtual void StopBattleSoundSet() {}
    virtual void CloseSpeechWindow() {}
    virtual void StopVoiceOutput() {}
    virtual void RuntimeEndBattle() {}
    virtual void SendFlowSignal(int32_t signal) { (void)signal; }
    virtual void ClearUnitConditions() {}
    // When the current start point's table entry is valid with kind 5 or less, it is flagged in the save.
    virtual void FlagStartPointInSave() {}
    virtual bool IsAutoSaveIdle() { return true; }
    virtual bool IsMissionScreenClosing() { return false; }
    virtual void GameEnvEndRunToTitle() {}
    // View hand-over: no view frame exchange, effect managers or engagement worker; the party list is
    // empty. The default waits for the main game object's common worker queue.
    virtual int32_t ExchangeSlot() { return 0; }
    virtual void EffectsFrameUpdate(void* frameContext) { (void)frameContext; }
    virtual void ResetActorDrawCounter(int32_t slot) { (void)slot; }
    virtual void LightingViewStep(int32_t view) { (void)view; }
    virtual void ActorViewPass(int32_t view) { (void)view; }
    // With the effect managers' busy flag 1 before and 2 after.
    virtual void EffectsViewPass(int32_t view) { (void)view; }
    virtual void EndEffectsViewPasses() {}
    virtual bool IsViewRecordWanted(int32_t view) { return (void)view, false; }
    virtual void CopyCameraToExchange(int32_t view, int32_t slot) { (void)view, (void)slot; }
    virtual void StoreStateInExchange(int32_t slot, uint64_t state) { (void)slot, (void)state; }
    virtual void EngagementWaitWorker() {}
    virtual void ActorListUpdate() {}
    virtual void WaitCommonWorkerQueue();
    virtual bool IsPartyListEmpty() { return true; }
    virtual bool IsTransitionKindRunning(int32_t kind) { return (void)kind, false; }
    virtual bool IsEventFrameWindowOpen() { return false; }
    // Pause menu: no screens, so no menu kind other than the party menu applies, nothing opens, and a
    // requested menu is ready once the (absent) actors report their pause complete.
    virtual bool IsTutorialWindowOpen() { return false; }
    virtual bool IsMapSelectBusy() { return false; }
    virtual bool BattleControllerWantsMenu() { return false; }
    virtual bool Is2DPartyChangeSet() { return false; }
    virtual bool AppDataLacksPartyFlag() { return false; }
    virtual bool PlayerManagerOwnMenu() { return false; }
    virtual void CloseTutorialAttempt() {}
    virtual bool IsTravelWindowOpen() { return false; }
    virtual bool IsBandMenuTopOpen() { return false; }
    virtual bool IsCookingScreenOpen() { return false; }
    virtual bool IsAlertScreenShown() { return false; }
    // The screens that block the party menu: hideout menus, an event screen, map select, status or
    // request top screens, a hideout event flow's screens, a running talk.
    virtual bool IsMenuBlockedByScreens() { return false; }
    // The controlled unit is gone, has no hit points or stands where menus are not allowed.
    virtual bool IsControlledUnitGone() { return false; }
    virtual bool MainFlowUnitChecksPass() { return true; }
    virtual bool PlayerManagerAllowsMenu() { return false; }
    virtual bool IsActorLockFree() { return true; }
    virtual bool IsPlayerManagerLocked() { return false; }
    virtual bool KeyGuideMenuChosen() { return false; }
    virtual bool EventAllowsMenu() { return false; }
    virtual bool Is2DMenuRequested() { return false; }
    virtual bool Is2DSecondMenuByteSet() { return false; }
    virtual void Set2DBattleMenuByte(bool on) { (void)on; }
    virtual void SetViewExchangeByte(int32_t value) { (void)value; }
    virtual void OpenPauseBackground(bool dim, bool blur, int32_t priority) {
        (void)dim, (void)blur, (void)priority;
    }
    virtual void ClosePauseBackground() {}
    // The party's reaction (action set 177 or 149) on the units of the twelve menu unit keys.
    virtual void PartyReactToMenu(int32_t actionSet) { (void)actionSet; }
    virtual void StopPlayerUnit() {}
    virtual bool IsActorPauseComplete() { return true; }
    virtual void KnockOutDeadPartyUnits() {}
    virtual void Clear2DMenuRequest() {}
    virtual void ClearKeyGuideRequest() {}
    // Sound effects paused except the menu kinds 0, 6 and 7.
    virtual void PauseSoundEffectsExceptMenuKinds() {}
    virtual bool HasModelManager() { return false; }
    virtual void CreateModelManager() {}
    virtual void DestroyModelManager() {}
    virtual int32_t ModelManagerState() { return -1; }
    virtual bool ModelManagerChecked() { return true; }
    virtual void ModelManagerUpdate() {}
    virtual void RefreshSharedLayout() {}
    virtual void KeyGuideReactToMenu() {}
    virtual bool MapSelectAllowsSecondPage() { return false; }
    virtual void OpenMapSelectSecondPage(bool open) { (void)open; }
    virtual void OpenMapSelect() {}
    virtual void OpenBlackFilter(int32_t priority) { (void)priority; }
    virtual void CloseBlackFilter() {}
    virtual void OpenPlayerManagerMenu() {}
    virtual bool IsPlayerManagerMenuOpen() { return false; }
    virtual void EndTransitionController() {}
    virtual void OpenMasterArtsPage() {}
    virtual void OpenSystemWindowPage() {}
    virtual void ClearBattleControllerMenuBit() {}
    virtual bool IsBattleControllerMenuDone() { return true; }
    virtual void BattleControllerStep() {}
    virtual int32_t TunableMenuPeriod() { return 60; }
    virtual void SetEnvMenuBytes(bool on) { (void)on; }
    virtual void OpenPartyChangeScreen() {}
    virtual void ClosePartyChangeScreen() {}
    virtual void Set2DPartyChange(bool on) { (void)on; }
    virtual bool Is2DMenuShown() { return false; }
    virtual void Show2DMenu(bool fromForcedMenu) { (void)fromForcedMenu; }
    virtual void Update2DMenu() {}
    virtual void RuntimeBattleStep() {}
    // The status screen's step and the tutorial group's closing while the menu is open.
    virtual void StepMenuScreens() {}
    virtual void FlowPartyTakeOverChange() {}
    virtual bool ConfirmPressed() { return false; }
    virtual bool IsFlowUnitListSettled() { return true; }
    virtual void FieldScreensMenuClosed() {}
    virtual void SetFrameBufferIndex(int32_t index) { (void)index; }
    virtual void CloseMenuOverlay() {}
    virtual void Refresh2DScreenModel() {}
    virtual void CloseResultScreens() {}

    // Reload and save dialogs over the system window: no window, so no answer.
    virtual void OpenSystemWindowText(int32_t text, int32_t choices) { (void)text, (void)choices; }
    virtual void OpenSystemWindowStyled(int32_t text, int32_t choices, int32_t style, int32_t style2) {
        (void)text, (void)choices, (void)style, (void)style2;
    }
    virtual bool IsSystemWindowOpen() { return false; }
    virtual int32_t SystemWindowAnswer() { return -1; }
    virtual void CloseSystemWindow() {}
    // Shows a save-dialog text whose answers reach the module's SaveDialogHandler; false without a window.
    virtual bool ShowSaveText(int32_t text, CMainGameModuleBase* module) {
        return (void)text, (void)module, false;
    }
    virtual bool IsSaveLoadScreenOpen() { return false; }
    // Opens the save and load screen (modes 0 and 1); its return handler writes doneState or failState.
    virtual void OpenSaveLoadScreen(int32_t* state, int32_t doneState, int32_t failState) {
        (void)state, (void)doneState, (void)failState;
    }
    virtual bool IsSaveSlotFlagSet() { return false; }
    virtual void SetSaveSlotFlag() {}
    virtual void StartAutoSave() {}
    virtual void PlaySoundEffect(int32_t id) { (void)id; }

    // Screens: the fades and the pauses ask the game's screen manager; the wipes and the screens of the
    // field stay closed until their screens exist.
    virtual bool IsWipeOpen(int32_t type) { return (void)type, false; }
    virtual bool IsWipeOrBlackScreenActive();
    virtual void StartScreenFade(float seconds, int32_t colour, int32_t parameter);
    virtual bool IsScreenTransitionCovering();
    virtual void EndScreenTransition(float seconds);
    virtual bool IsTransitionStarting() { return false; }
    virtual bool IsTransitionWipeOpen() { return false; }
    virtual bool IsTransitionScreenShown() { return false; }
    virtual bool IsWipeRunning() { return false; }
    virtual void StartWipeOut(int32_t type, int32_t parameter) { (void)type, (void)parameter; }
    virtual void EndWipe(int32_t type) { (void)type; }
    virtual bool IsMasterArtsPageOpen() { return false; }
    virtual void ScreensPauseFrame();
    virtual void PauseScreens(bool paused);
    virtual void SetFieldScreenFlag(bool on) { (void)on; }
    virtual bool IsFieldScreenOpen() { return false; }
    virtual void OpenEventFrameWindow(int32_t mode) { (void)mode; }
    virtual void CloseHideoutHiddenPage() {}
    virtual void UpdateFieldScreenState() {}

    // Application object's pause flag.
    virtual bool GetAppPauseFlag() { return false; }
    virtual void SetAppPauseFlag(bool on) { (void)on; }

    // Sound: no managers; nothing is paused or playing, a category reads its option volume 1.
    virtual bool IsVoiceChannelPaused(int32_t channel) { return (void)channel, false; }
    virtual void PauseVoiceChannel(int32_t channel, bool paused) { (void)channel, (void)paused; }
    virtual bool IsMusicLoadingReported() { return false; }
    virtual void PauseMusic(bool paused) { (void)paused; }
    virtual void PauseSoundEffects(bool paused) { (void)paused; }
    virtual float GetCategoryVolume(int32_t category) { return (void)category, 1.0f; }
    virtual float GetCategoryOptionVolume(int32_t category) { return (void)category, 1.0f; }
    virtual void SetCategoryVolume(int32_t category, float volume, float seconds) {
        (void)category, (void)volume, (void)seconds;
    }
    virtual void BattleSoundLightUpdate() {}
    virtual void BattleSoundUpdate() {}

    // Actors: no actor system.
    virtual void PauseActors(bool paused) { (void)paused; }
    virtual void ActorRenderMaintenance() {}
    // Light steps 'A'..'G' and frame steps 'A'..'G'.
    virtual void ActorLightStep(char step) { (void)step; }
    virtual void ActorFrameStep(char step) { (void)step; }
    virtual void ActorSkeletonOperations() {}
    // Advances the actor clock (held at 2,160,000 s), counts the frame, flags the listed actors updated.
    virtual void ActorFrameEnd(float seconds) { (void)seconds; }
    virtual float ActorTimeScale() { return 1.0f; }

    // Sequences: no sequence event plays.
    virtual bool IsSequenceEventPlaying() { return false; }
    virtual bool SequenceEventWantsWorldUpdate() { return false; }
    virtual float SequenceClock() { return 0.0f; }
    virtual void SequenceFrameBegin() {}
    virtual void SequenceFrameEnd() {}

    // World steps: engagement, unit AI, camera, main flow, lighting, stage, gimmicks, mini-map.
    virtual void MainFlowLightStep() {}
    virtual void MainFlowTimeStep(int32_t step) { (void)step; }
    virtual void MainFlowFrameUpdate() {}
    virtual void LightingLightStep() {}
    virtual void LightingFrameUpdate() {}
    virtual void EngagementFrameBegin() {}
    virtual void EngagementKickSort() {}
    virtual void EngagementWaitSortAndEnd() {}
    virtual void UnitAiStep() {}
    virtual void UnitAiCollisionRefresh() {}
    virtual void AiManagerTimeStep(float step) { (void)step; }
    virtual void CameraFirstStep() {}
    virtual void CameraSecondStep() {}
    virtual void CameraCopyToRenderSlots(bool secondView) { (void)secondView; }
    virtual bool CameraSplitView() { return false; }
    virtual int32_t GetProgressValue() { return 0; }
    virtual int32_t GetStoredProgressValue() { return 0; }
    virtual void SetStoredProgressValue(int32_t value) { (void)value; }
    virtual void StageUpdate(float seconds) { (void)seconds; }
    virtual void GimmickUpdate() {}
    virtual void StageObjectUpdate() {}
    virtual void KickMiniMapJob() {}
    virtual void WaitMiniMapJob() {}
};

// The services the battle and hideout modes use; a null argument restores the neutral set.
CMainModuleServices& GetMainModuleServices();
void SetMainModuleServices(CMainModuleServices* services);
