// What the game modes ask of the subsystems around them: the save-data job, the screen manager, music and
// sound effects, the actors, the environment set, the screen-layout resources and the movie player. The
// save-data job's, the screen manager's and the movie player's answers come from them; every other answer
// below is what an absent object answers (false, -1, nothing started) until the owning subsystem exists.
// Tests install a scripted replacement to drive a mode's steps.
#pragma once

#include <cstdint>

class CGameModeServices {
public:
    virtual ~CGameModeServices() = default;

    // Save-data job: the background job of the game data (nothing runs until the main game creates it).
    virtual void RequestSaveDataJob(int32_t kind, int32_t slot, void* buffer);
    virtual bool IsSaveDataJobBusy();
    virtual bool DidSaveDataJobSucceed();
    virtual bool IsSaveSlotLoaded(int32_t slot);
    virtual bool IsSaveDataPresent();
    virtual bool IsSaveDataBroken();
    // The first option flag is the job's flag D, the second its flag E; the first result flag is its
    // flag A (the hold flag).
    virtual void SetSaveJobOption1(bool on);
    virtual void SetSaveJobOption2(bool on);
    virtual void SetSaveJobResultFlag(int32_t index, bool on);

    // Screen manager: the defaults ask the game's screen manager, which answers neutrally (false, -1,
    // nothing opened) while it does not exist or the screens asked about are not built.
    using SystemWinCallback = void (*)(void* context);
    virtual void SystemWinOpenText(const char* text, int32_t mode);
    virtual void SystemWinSetHandler(void* context, SystemWinCallback callback);
    virtual int32_t SystemWinResult();
    virtual bool SystemWinIsOpen();
    // A question with two choices (the window reports 1 or 2).
    virtual void SystemWinOpen(const char* text, const char* choice1, const char* choice2);
    virtual void OpenTempWin(const char* text);
    // The text-entry window of the name-entry screens; its text is "" when it does not exist.
    virtual void OpenTextEntryWindow();
    virtual bool IsTextEntryWindowOpen();
    virtual const char* GetTextEntryText();
    virtual bool IsTempWinOpen();
    virtual void SystemWinClose(int32_t flag);
    virtual bool IsFieldScreenOpen();
    virtual void FieldScreensOn();
    virtual void FieldScreensOff();
    virtual bool StartScreenFade(float seconds, int32_t colour, int32_t priority);
    virtual bool EndScreenTransition(float seconds);
    virtual bool IsScreenTransitionCovering();
    virtual bool IsWipeOrBlackScreenActive();
    virtual void OpenScreenFilterBlack(int32_t alpha, int32_t priority, int32_t pane, int32_t filter);
    virtual void CloseScreenFilter(int32_t filter);
    virtual void OpenTitleMenu();
    virtual void CloseTitleMenu();
    virtual bool IsTitleMenuOpen();
    virtual bool IsTitleMenuDecided();
    virtual int32_t GetTitleMenuSelection();
    virtual bool IsTitleWindowShown();
    // The title's sub-layout of the screen manager.
    virtual bool IsLayoutShown();
    virtual void CloseTitleSubLayout() {}
    virtual bool IsPressStartShown();
    virtual bool IsTitleScreenShown();
    virtual bool GetTitleDecisionByte() { return false; }
    virtual void SetTitleDecisionByte(int32_t value) { (void)value; }
    virtual int32_t GetTitleMovieRequest();
    virtual void ClearTitleMovieRequest();
    virtual void SetTitleMovieRequestBit(bool on);
    virtual void SetTitleScreensInput(bool enabled);
    virtual void SetLayerMaskBit(int32_t bit, bool on);
    virtual bool IsWipeActive(int32_t type);
    virtual bool IsCurrentWipeType(int32_t type);
    virtual bool IsWipeLayoutShown();
    virtual bool IsBlockingLayoutShown();
    virtual void HideFieldLayoutGroups();
    // Timer 0 is the first display timer, 1 the second.
    virtual bool IsDisplayTimerRunning(int32_t timer);
    // Ends and closes the display of a kind (6 or 7).
    virtual void CloseDisplayKind(int32_t kind);
    virtual void ClearTitleGroupBit();
    virtual void PauseScreens(bool paused);
    virtual void ScreensFocusPauseFrame();

    // Music, sound effects and voices: no sound managers, nothing plays.
    virtual void BGMStop(float seconds) { (void)seconds; }
    virtual void BGMPause() {}
    virtual void BGMResume() {}
    virtual void BGMPlay(int32_t music) { (void)music; }
    virtual bool IsMusicPlaying() { return false; }
    virtual bool IsMusicLoadPending() { return false; }
    virtual void PauseSoundEffectsAndVoices(bool paused) { (void)paused; }
    virtual void PlaySE(int32_t id) { (void)id; }
    virtual void PlayRefusalSound() {}
    virtual void SetCategoryVolume(int32_t category, float volume, float seconds) {
        (void)category, (void)volume, (void)seconds;
    }
    virtual float GetVolumeForCategory(int32_t category) { return (void)category, 1.0f; }
    virtual bool IsVoiceChanging() { return false; }
    virtual bool IsVoiceActive() { return false; }
    virtual bool IsVoicePlaying() { return false; }
    virtual void StopVoiceChannels(float seconds) { (void)seconds; }

    // Actors and the title's character units: no actor system; the loader is idle.
    virtual bool HasActorSystem() { return false; }
    virtual void SetActorMovieHold(bool raised) { (void)raised; }
    virtual void SetActorModeValue(int32_t value) { (void)value; }
    // The actor system's seven light update steps and the draw steps of the views that admit input.
    virtual void RunActorLightSteps(void* frameContext) { (void)frameContext; }
    virtual void ActorRender() {}
    virtual void PrepareTitleActors() {}
    virtual void RequestUnitRscEntry(int32_t unit, int32_t kind, int32_t priority) {
        (void)unit, (void)kind, (void)priority;
    }
    virtual void StartActorLoad() {}
    virtual bool IsActorLoaderIdle() { return true; }
    virtual void ActorLoaderStep() {}
    virtual void ActorPreStep() {}
    virtual void ActorFrameUpdate(void* frameContext) { (void)frameContext; }
    virtual void ActorDraw() {}
    virtual void PauseActors(bool paused) { (void)paused; }
    virtual void PlaceTitleCharacters() {}
    virtual void RemoveTitleCharacters() {}
    virtual void ActorPerUnitRelease() {}
    virtual void ResetActorUnitState() {}
    virtual void ActRscRelease() {}
    virtual void ActorManagerDestroy() {}

    // Game environment, main flow, views, environment set and screen-layout resources: none loaded.
    virtual void SetEnvironmentFlag(int32_t bit, bool on) { (void)bit, (void)on; }
    virtual int32_t GetLoadedChapter() { return 0; }
    virtual bool HasGameEnvironment() { return false; }
    virtual bool GetEnvironmentFlag(int32_t bit) { return (void)bit, false; }
    virtual bool IsScenarioEventRunning() { return false; }
    virtual void ScenarioMovieEnded(int32_t movie) { (void)movie; }
    virtual int32_t GetGameParameterInt(int32_t table, int32_t entry) { return (void)table, (void)entry, 0; }
    virtual int32_t GetCurrentEnvironmentSet() { return 0; }
    virtual void LoadDefaultEnvironmentSet() {}
    virtual void ResetMainFlow() {}
    virtual void GameViewManagerStop() {}
    virtual void GameViewManagerDestroy() {}
    virtual void LoadEnvironmentSet() {}
    virtual void ReleaseEnvironmentSet() {}
    virtual void LoadLayoutSet(int32_t set) { (void)set; }
    virtual void UnloadLayoutSet(int32_t set) { (void)set; }
    virtual void PrepareTitleWindow();
    virtual void ReleaseTitleWindow();
    virtual void ClearTextInputBuffer() {}
    virtual void ResetUnitList() {}

    // Movie play manager (the defaults use it): without the manager, or without the movie's packed file,
    // no movie starts.
    virtual bool HasMoviePlayManager();
    // Layouts hidden, captions on, no start command, the default skip mask.
    virtual bool PlayMovie(int32_t movie, bool skippable, bool confirmSkip);
    virtual bool UpdateMovie(); // true: the movie has ended
    virtual void EndMovie();
    virtual int32_t GetMovieFrame();
    virtual int32_t GetRendererStateValue() { return 0; }
};

// The focus pause of the modes: the first paused frame pauses music, rendering, screens, sound and
// actors, every paused frame runs the screens' focus-pause frame; the first frame after undoes it all.
// True while paused (the mode does nothing else that frame).
bool UpdateModeFocusPause(bool* focusPaused);

// The services the modes use; a null argument restores the neutral set.
CGameModeServices& GetGameModeServices();
void SetGameModeServices(CGameModeServices* services);
