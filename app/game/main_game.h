// The one main game object: the language, the quit and suspend requests, the focus pause and the store
// overlay state. Constructed on first use.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/application/app_memory.h"
#include "app/application/worker_queue.h"
#include "app/application/worker_thread.h"
#include "app/game/engine_setup.h"
#include "app/game/game_module_stack.h"
#include "app/game/game_unit_helpers.h"
#include "app/platform/main_window.h"
#include "platform/store/store_client.h"

class CGMRoot;

class CMain : public CDX11Main {
public:
    static CMain& GetInstance();

    // Language index 0..7 from the store client's current game language; 0 without a match.
    void SelectLanguage();
    int32_t GetLanguageIndex() const { return m_languageIndex; }
    void SetLanguageIndex(int32_t index) { m_languageIndex = index >= 0 && index <= 7 ? index : 0; }

    // Platform system events: 257 quit, 305 suspend, 306 resume; 321 and 322 reach the sound layer.
    void OnSystemEvent(uint32_t code);
    void OnGameOverlayActivated(uint8_t active) { m_overlayActive = active != 0; }

    bool IsQuitRequested() const { return m_quitRequested.load(std::memory_order_acquire); }
    // Once set, never cleared.
    void RequestQuit() { m_quitRequested.store(true, std::memory_order_release); }
    bool IsSuspended() const { return m_suspended; }
    bool IsOverlayActive() const { return m_overlayActive; }
    bool IsFocusPaused() const { return m_focusPause; }
    void SetFocusPause(bool paused) { m_focusPause = paused; }

    // Start-up, the game and shut-down, driven by the process entry.
    bool Initialize(int argc, char** argv);
    // The start-up steps and their tear-downs.
    bool InitMemory();
    bool InitEngine();
    bool InitSystems();
    bool InitGameData();
    void CreateViewsAndScreens();
    void DestroyViewsAndScreens();
    void ShutdownGameData();
    void ShutdownSystems();
    void ShutdownEngineHeaps();
    // Slots 0..4 of the main parameter block get application heaps 0..4.
    static bool FillAllocatorTable(wexo::S_SHARED_ALLOCATOR_PARAMETERS* main,
                                   wexo::S_SHARED_ALLOCATOR_PARAMETERS* second, uintptr_t userData);
    wexo::CEngine* GetEngine() const { return m_engine; }
    // The engine's main shared allocator (its current slot is the allocation zone), null without engine.
    wexo::ISharedMemoryAllocator* GetMainSharedAllocator() const { return m_engineParts.mainAllocator; }
    // The graphics device-creation record the engine step fills.
    qhgl::S_DEVICE_DESC& GetDeviceDescription() { return m_deviceDesc; }
    // Engine heap 0..2 (36, 2 and 120 MiB), null before the engine step made it.
    qhgl::IMemoryAllocator* GetEngineHeap(uint32_t index) const;
    // Application heap 0..4 (an index past them gives heap 0).
    qhgl::IMemoryAllocator* GetAppHeap(uint32_t index);
    void Run();
    // The root module: made current and entered (or given result 5 after a quit), and torn down.
    bool EnterRoot();
    void LeaveRoot();
    void InstallFrameSteps();
    void Finalize();
    // The C locale of the language index (recorded, not applied to the process).
    void ApplyLocale();
    // Whether Initialize recorded the calling thread as the main thread.
    bool IsMainThread() const;
    CGameModuleStack& GetModuleStack() { return m_moduleStack; }
    // Bit 0 of the render-settings flags: the cameras' render settings are to be applied.
    void RequestRenderSettings() { m_renderSettingsPending |= 1u; }
    uint32_t GetRenderSettingsFlags() const { return m_renderSettingsPending; }
    // The current game module's render hook, after the renderer's own render step.
    void RenderCurrentModule();

    // One frame of game logic: at most one module change, the frame clocks, the frame timers and the
    // module stack's update, with the unit-condition swap running beside the clocks.
    void Update(void* frameContext);
    // Starts "ThreadSwapCondition", "ThreadStartWorkerQueue" and "CommonWorkerQueue", and the render lock.
    void StartWorkers();
    void StopWorkers();
    // Hands a worker queue to the starter thread, which wakes the queue's threads, and waits for it.
    void StartWorkerQueue(CWorkerQueue* queue);
    // One job on the common queue, started by the starter thread.
    void RunOnCommonQueue(CWorkerQueue::JobFunction function, void* argument);
    CWorkerQueue& GetCommonQueue() { return m_commonQueue; }
    // The common queue's job list: emptied, or one job added (dropped when full).
    void ResetCommonQueue() { m_commonQueue.Clear(); }
    void PushCommonJob(void* job) { m_commonQueue.PushJob(job); }
    // Presents n cleared frames (all targets or none; black or white) while polling; true at once when a
    // quit is requested, false after n rounds.
    bool PresentBlankFrames(int32_t count, bool clearAll, bool black);
    // Every frame from the application renderer: the render scale from the settings, then the renderer's
    // display-target size handed to the view target; without a display target the request stays pending.
    void ApplyPendingRenderScale(const class CAppZevraRenderer* renderer);
    uint32_t GetViewTargetWidth() const { return m_viewTargetSize[0]; }
    uint32_t GetViewTargetHeight() const { return m_viewTargetSize[1]; }
    // Runs the store callbacks and the focus pause, then reads the quit request; false when re-entered.
    bool PollQuit();
    // Play clock: start = now, active time 0.
    void ResetPlayClock();
    float GetActiveSeconds() const;
    float GetSecondsSinceStart() const;
    float GetFrameDeltaSeconds() const { return m_frameDelta; }
    // Test face: the frame delta the modes read, in seconds.
    void SetFrameDeltaForTest(float seconds) { m_frameDelta = seconds; }
    float GetFrameDeltaFrames() const { return m_frameDeltaFrames; }
    bool IsFocusRegained() const { return m_focusRegained; }
    void SetFocusRegained(bool regained) { m_focusRegained = regained; }
    // Test face: sets the clock values the next Update measures from.
    void SetFrameClocksForTest(uint64_t previousFrame, uint64_t lastFrame);

    // Test face: back to the state right after construction.
    void ResetForTest();

protected:
    bool IsQuitRequestedForPlatform() const override { return IsQuitRequested(); }

private:
    static void StarterPass(void* main);

    CMain();
    ~CMain() override;

    CCallbackImpl<plat::store::kCallbackGameOverlayActivated> m_overlayCallback;
    std::atomic<bool> m_quitRequested{false};
    bool m_suspended = false;
    int32_t m_languageIndex = 0;
    bool m_focusPause = false;
    bool m_overlayActive = false;
    CGameModuleStack m_moduleStack;
    uint64_t m_playClockStart = 0;
    uint64_t m_lastFrameClock = 0;
    uint64_t m_activeTime = 0;
    uint64_t m_previousFrameClock = 0;
    float m_frameDelta = 0.0f;
    float m_frameDeltaFrames = 0.0f;
    bool m_pollGuard = false;
    bool m_focusRegained = false;
    qhgl::CLockObject* m_renderLock = nullptr;
    CWorkerThread m_swapWorker;
    CWorkerThread m_starterWorker;
    std::atomic<CWorkerQueue*> m_starterArgument{nullptr};
    CWorkerQueue m_commonQueue;
    CAppSafeMemoryAllocator m_appHeaps[5];
    bool m_appHeapReady[5] = {};
    // Engine heaps of 36, 2 and 120 MiB, each around its own engine lock.
    qhgl::CExclusiveSafeMemoryAllocator* m_engineHeaps[3] = {};
    alignas(16) unsigned char m_engineHeapStorage[3][sizeof(qhgl::CExclusiveSafeMemoryAllocator)] = {};
    void* m_engineHeapBlocks[3] = {};
    qhgl::S_DEVICE_DESC m_deviceDesc;
    S_ENGINE_SETUP_OUT m_engineParts;
    wexo::CEngine* m_engine = nullptr;
    bool m_fileThreadsStarted = false;
    CGMRoot* m_root = nullptr;
    // Bit 0: the render settings are to be applied.
    uint32_t m_renderSettingsPending = 0;
    uint32_t m_viewTargetSize[2] = {};
    std::atomic<uint64_t> m_mainThreadId{0};
    bool m_mainThreadValid = false;
};

// Names of the language indexes 0..7 as the store client reports them.
const char* GetLanguageName(int32_t index);
// The language index is 4 ("japanese").
bool IsJapaneseLanguage();
