// What the battle and hideout modes ask of the running game around them: the game environment's state
// words, the world's per-frame steps (engagement, unit AI, camera, main flow, actors, lighting, stage,
// mini-map, sequences, battle sound), the play space and the system pause. Each answer below is what an
// absent object answers (nothing runs, no state word, false) until the owning subsystem exists; tests
// install a scripted replacement.
#pragma once

#include <cstdint>

// The game environment's 64-bit state word and the two words applied at the end of a frame.
struct SGameEnvWords {
    uint64_t state = 0;
    uint64_t deferredSet = 0;
    uint64_t deferredClear = 0;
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

    // Play space (set-up in background jobs): nothing to set up.
    virtual void SetUpPlaySpace() {}
    // Allocation front of game objects back to the engine heap.
    virtual void UseEngineHeapForGameObjects() {}

    // Screens: nothing is open.
    virtual bool IsWipeOpen(int32_t type) { return (void)type, false; }
    virtual bool IsWipeOrBlackScreenActive() { return false; }
    virtual void StartScreenFade(float seconds, int32_t colour, int32_t parameter) {
        (void)seconds, (void)colour, (void)parameter;
    }
    virtual bool IsMasterArtsPageOpen() { return false; }
    virtual void ScreensPauseFrame() {}
    virtual void PauseScreens(bool paused) { (void)paused; }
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
    // The pause-menu check of free play.
    virtual void PauseMenuCheck() {}
};

// The services the battle and hideout modes use; a null argument restores the neutral set.
CMainModuleServices& GetMainModuleServices();
void SetMainModuleServices(CMainModuleServices* services);
