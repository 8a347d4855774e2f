// The main game module that runs a battle or the hideout: its phase queue, its frame (phase change, system
// pause, phase update, world update in its fixed order), the end-of-frame work and the two concrete modes.
#pragma once

#include <cstdint>

#include "app/application/frame_timer.h"
#include "app/game/game_module.h"
#include "app/game/main_module_services.h"
#include "app/game/movie_mode.h"

// A ring of queued phases (bytes 0 to 53) over a ten-byte store.
class CPhaseQueue {
public:
    static constexpr int32_t kCapacity = 10;

    // Points the queue at the store, zeroed; nothing queued.
    void Attach(int8_t* store);
    int32_t GetCount() const { return m_count; }
    int32_t GetReadPosition() const { return m_read; }
    // Logical entry i (0 = front); -1 outside the count.
    int32_t At(int32_t index) const;
    // The byte at the read position, queued or not.
    int32_t Front() const { return m_store != nullptr ? m_store[m_read] : -1; }

    // A full queue drops the phase.
    void Push(int32_t phase);
    // Before logical position pos (0 = front); ignored when full or pos > count.
    void Insert(int32_t phase, int32_t pos);
    // The front entry, taken off; the byte at the read position (kept) when the queue is empty.
    int32_t Take();
    void Clear();
    bool Find(int32_t phase) const;

private:
    int8_t* m_store = nullptr;
    int32_t m_count = 0;
    int32_t m_read = 0;
};

// 1 while a battle runs, 2 while the hideout runs, 0 before either.
int32_t GetMainModulePlayKind();
void SetMainModulePlayKind(int32_t kind);

// World update masks.
inline constexpr uint32_t kWorldUpdateFull = 1;
inline constexpr uint32_t kWorldUpdateLight = 2;

class CMainGameModuleBase : public IGameModule {
public:
    static constexpr int32_t kPhaseCount = 54;
    static constexpr int32_t kPhaseEnd = 53;
    // The world-update phase a covering wipe does not catch up in.
    static constexpr int32_t kPhaseNoCatchUp = 21;

    CMainGameModuleBase();
    ~CMainGameModuleBase() override;

    // argument: the address of an SMainModuleStart (null: an empty record).
    void Enter(uint64_t argument) override;
    void Exit() override {}
    void Update(void* frameContext) override;
    void Render() override;
    // Applies the game environment's deferred state words; true once the result was handed over.
    bool HasResult() override;
    bool IsScreenUpdateEnabled() const override { return true; }
    bool AllowsAppUpdate() const override { return true; }

    // Restart in place: keeps the queue and the save backup, reuses the loaded data.
    virtual void Restart(void* frameContext);
    virtual void PreUpdate() {}
    virtual bool IsCamp() const = 0;
    // The per-phase hand-over of the frame's view data to rendering.
    virtual void PostUpdate(void* frameContext);
    virtual void OpenViewExchange() {}
    virtual void CloseViewExchange() {}
    virtual bool QueryPlayOption() = 0;
    // Start of free play.
    virtual void OnPlayStart();
    // The pause-menu check at the end of the full world update: opens or confirms a menu request.
    void PauseMenuCheck();
    // The save dialog's answer handler, called by the system window on each answer.
    void SaveDialogHandler(int32_t answer);

    // The world's frame with mask kWorldUpdateFull or kWorldUpdateLight, at most once per frame.
    void WorldUpdate(uint32_t mask);

    // Phase queue operations.
    void PushPhase(int32_t phase) { m_phaseQueue.Push(phase); }
    void InsertPhase(int32_t phase, int32_t pos) { m_phaseQueue.Insert(phase, pos); }
    void InterruptPhase(int32_t phase);
    void AdvancePhase() { m_nextPhase = m_phaseQueue.Take(); }
    void ClearPhases() { m_phaseQueue.Clear(); }
    bool FindPhase(int32_t phase) const { return m_phaseQueue.Find(phase); }
    const CPhaseQueue& GetPhaseQueue() const { return m_phaseQueue; }

    // End with result r: the next phase is the tear-down, which hands r over.
    void EndWith(int32_t result);
    void SetNextPhase(int32_t phase) { m_nextPhase = phase; }
    int32_t GetPrevPhase() const { return m_prevPhase; }
    int32_t GetCurPhase() const { return m_curPhase; }
    int32_t GetNextPhase() const { return m_nextPhase; }
    int32_t GetPhaseFrames() const { return m_phaseFrames; }
    int32_t GetCountdown() const { return m_countdown; }
    void SetCountdown(int32_t frames) { m_countdown = frames; }
    int32_t GetMenuKind() const { return m_menuKind; }
    int32_t GetReloadDialogState() const { return m_reloadDialogState; }
    int32_t GetSaveDialogState() const { return m_saveDialogState; }
    void SetForcedMenu(bool on) { m_forcedMenu = on; }
    int32_t GetResultCode() const { return m_resultCode; }
    // Hands resultCode to the stack when it lies in 0 to 6 (the tear-down's last step).
    void HandOverResult();
    bool IsWipeCovering() const { return m_wipeCovering; }
    bool IsWorldUpdatedThisFrame() const { return m_worldUpdatedThisFrame; }
    bool IsSystemPauseSaved() const { return m_sysPauseSaved; }
    bool IsFrameWindowWatched() const { return m_frameWinWatch; }
    const SMainModuleStart& GetStartRecord() const { return m_start; }
    CGMMovie& GetMovieModule() { return m_movieModule; }

    // Game-environment state bits (false / nothing without an environment).
    bool TestState(int32_t bit) const;
    void SetState(int32_t bit);
    void ClearState(int32_t bit);
    void RequestDeferredSet(int32_t bit);
    void RequestDeferredClear(int32_t bit);

protected:
    // Phase actions: entry once when a phase becomes current, update every frame, exit once when it stops.
    virtual void PhaseEntry(int32_t phase);
    virtual void PhaseUpdate(int32_t phase);
    virtual void PhaseExit(int32_t phase);

public:
    // The tear-down machine's last step.
    static constexpr int32_t kTeardownDone = 12;
    // The game time scale of a difficulty.
    static float TimeScaleForDifficulty(int32_t difficulty);
    bool IsRetryReady() const { return m_retryReady; }
    int32_t GetRetryWaitFrames() const { return m_retryWaitFrames; }
    int32_t GetTeardownStep() const { return m_teardownStep; }
    bool OwnsBattleSound() const { return m_ownsBattleSound; }
    bool IsResumeFromEvent() const { return m_resumeFromEvent; }
    bool IsPlayFadeIn() const { return m_playFadeIn; }
    int32_t GetCaptionState() const { return m_captionState; }
    void SetTimedCaption(int32_t text, float seconds) {
        m_timedCaptionId = text;
        m_timedCaptionSeconds = seconds;
    }

private:
    bool PollJob(uint32_t (*job)(int32_t, uint32_t), bool testQuit);
    void SetUpPlaySpace();
    void RunTeardown();
    bool TeardownStep();
    bool FourStepUnload();
    bool TwentyStepUnload();
    bool StageMustReload();
    bool RestoreEventStateBlock(bool final);
    bool QueueChapterOpeningEvent();
    void ResumeCheck();
    void PlayStartEntry();
    void FreePlayUpdate();
    void AreaMoveEntry();
    void AreaMoveExit();
    void TimedCaptionUpdate();
    bool EventPhaseEntry(int32_t phase);
    bool EventPhaseUpdate(int32_t phase);
    bool EventPhaseExit(int32_t phase);
    void QueuePendingUnitLists();
    void StoryRequestUpdate();
    void EventRequest(const SStoryRequest& request);
    void EventMoveUpdate();
    void EventLoadUpdate();
    void EventPlayEntry();
    void EventPlayUpdate();
    int32_t ChooseMenuKind();
    bool MenuMayOpen(int32_t kind);
    bool MenuPressCounts();
    void TryOpenMenu();
    bool MenuReady();
    void CloseMenu();
    void PauseMenuEntry();
    void PauseMenuUpdate();
    void PauseMenuExit();
    bool ReloadDialogStep();
    bool SaveDialogStep();
    int32_t ActiveViewCount() const;
    void FullHandOver(void* frameContext);
    void CoverHandOver();
    bool RunEndPhaseEntry(int32_t phase);
    bool RunEndPhaseUpdate(int32_t phase);
    bool RunEndPhaseExit(int32_t phase);
    void RetryUpdate();
    void GameOverMenuUpdate();
    void DialogUpdate(int32_t phase);
    void ReturnToHideoutEntry();
    void BattleEndEntry();
    void EndRunWithBackup(int32_t backup);
    bool DifficultyOfferApplies();
    static uint32_t ReturnToHideoutJob(int32_t event, uint32_t value);

    void RunEntrySteps(bool withAllocationFront);
    void ChangePhase();
    void PhaseFrame();
    void SaveSystemPause();
    void RestoreSystemPause();
    void RecomputeWipeCovering();
    void RunLightUpdate();
    void RunFullUpdate();
    void SetUpdateThreadSlot();

    CGMMovie m_movieModule;
    SMainModuleStart m_start;
    void* m_frameContext = nullptr;
    bool m_areaMoveHasEntries = false;
    int32_t m_countdown = 0;
    int32_t m_menuKind = -1;
    bool m_ownsBattleSound = false;
    int32_t m_prevPhase = -1;
    int32_t m_curPhase = -1;
    int32_t m_nextPhase = -1;
    CPhaseQueue m_phaseQueue;
    int8_t m_phaseQueueStore[CPhaseQueue::kCapacity];
    int32_t m_phaseFrames = 0;
    int32_t m_enterFrameInterval = 0;
    bool m_stageChangePending = false;
    bool m_saveBackedUp = false;
    bool m_progressChecked = false;
    bool m_wipeCovering = false;
    bool m_resumeFromEvent = false;
    bool m_retryWipePending = false;
    bool m_retryReady = false;
    int32_t m_retryWaitFrames = 0;
    bool m_forcedMenu = false;
    bool m_menuBlockedByFlow = false;
    bool m_playFadeIn = false;
    bool m_worldUpdatedThisFrame = false;
    bool m_extraMenuScreenOpen = false;
    int32_t m_timedCaptionId = -1;
    float m_timedCaptionSeconds = 0.0f;
    CFrameTimer m_captionTimer;
    bool m_frameWinWatch = false;
    bool m_frameWinLastState = false;
    int32_t m_reloadDialogState = -1;
    int32_t m_saveDialogState = -1;
    int32_t m_captionState = -1;
    int32_t m_teardownStep = -1;
    int32_t m_loadStep = 0;
    int32_t m_setupStep = 0;
    bool m_teardownForRestart = false;
    int32_t m_autoMenuFrames = 0;
    int32_t m_resultCode = -1;
    int32_t m_autoCloseFrames = 0;
    bool m_sysPauseSaved = false;
    bool m_sysPauseAppFlag = false;
    bool m_sysPauseVoice1 = false;
    bool m_sysPauseVoice0 = false;
    bool m_sysPauseBgm = false;
    float m_sysPauseVol7 = 0.0f;
    float m_sysPauseVol9 = 0.0f;
    float m_sysPauseVol8 = 0.0f;
};

// The game-over menu screen's pad helpers: flags A, B and C (or B alone) on or off; off re-applies the
// pad state at once.
void SetMenuPadInput(bool on);
void SetMenuPadInputB(bool on);

// Push requests of the two modes on the main game object's stack, with the start record's address.
void RequestPushBattle(uint64_t argument);
void RequestPushCamp(uint64_t argument);

// The battle and dungeon mode.
class CGMBattle : public CMainGameModuleBase {
public:
    void Enter(uint64_t argument) override;
    bool IsCamp() const override { return false; }
    bool QueryPlayOption() override;
};

// The hideout mode.
class CGMCamp : public CMainGameModuleBase {
public:
    void Enter(uint64_t argument) override;
    bool IsCamp() const override { return true; }
    bool QueryPlayOption() override { return true; }
    void OnPlayStart() override;

    // Every character's gauges within their bounds, before the play space sees them.
    static void RestoreGauges();
};
