// The main game object's construction, language choice and system events.
#include "app/game/main_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/application/app_renderer.h"
#include "app/application/frame_timer.h"
#include "app/application/zevra_application.h"
#include "app/game/game_screens.h"
#include "app/game/startup_modes.h"
#include "app/platform/achievement_tracker.h"
#include "app/platform/config_setting.h"
#include "app/platform/pad_manager.h"
#include "app/platform/shared_helpers.h"
#include "app/platform/store_client.h"
#include "engine/core/clock.h"
#include "engine/core/lock_object.h"
#include "engine/framework/result.h"
#include "engine/gfx/device/texture_allocator.h"
#include "game/data/auto_save.h"
#include "game/data/dlc.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/thread.h"
#include "platform/store/store_client.h"

namespace {

constexpr const char* kResourceRoot = "./data/zevra_rsc";

constexpr const char* kLanguageNames[8] = {"english",  "french",  "german",  "italian",
                                           "japanese", "koreana", "spanish", "tchinese"};

} // namespace

const char* GetLanguageName(int32_t index) {
    return index >= 0 && index < 8 ? kLanguageNames[index] : nullptr;
}

CMain& CMain::GetInstance() {
    static CMain instance;
    return instance;
}

CMain::CMain() {
    m_overlayCallback.Register([this](int32_t, const void* parameter) {
        OnGameOverlayActivated(static_cast<const plat::store::S_GAME_OVERLAY_ACTIVATED*>(parameter)->active);
    });
}

CMain::~CMain() = default;

void CMain::RenderCurrentModule() {
    if (IGameModule* module = m_moduleStack.GetCurrentModule(); module != nullptr) {
        module->Render();
    }
}

void CMain::SelectLanguage() {
    m_languageIndex = 0;
    const char* language = GetSteamGameLanguage();
    if (language == nullptr) {
        return;
    }
    for (int32_t i = 0; i < 8; ++i) {
        if (std::strcmp(language, kLanguageNames[i]) == 0) {
            m_languageIndex = i;
            return;
        }
    }
}

void CMain::OnSystemEvent(uint32_t code) {
    switch (code) {
    case 257:
        RequestQuit();
        break;
    case 305:
        m_suspended = true;
        break;
    case 306:
        m_suspended = false;
        break;
    default:
        // 321 and 322 go to the sound layer's system-event hooks, which do nothing.
        break;
    }
}

bool CMain::Initialize(int, char**) {
    if (!InitInput()) {
        return false;
    }
    // The system-event registration keeps nothing on this platform: the quit request comes from the
    // destruction of the main window.
    if (RegisterSystemEventHandler(
            [](uint32_t code, void* main) { static_cast<CMain*>(main)->OnSystemEvent(code); }, this) < 0) {
        return false;
    }
    m_mainThreadId.store(plat::CurrentThreadId(), std::memory_order_release);
    m_mainThreadValid = true;
    if (!InitMemory() || !InitEngine() || !InitSystems() || !InitGameData()) {
        return false;
    }
    if (CPadManager* pads = CPadManager::GetInstance()) {
        pads->SetInputFlag(false);
    }
    m_moduleStack.Init(this);
    InstallFrameSteps();
    StartWorkers();
    m_overlayActive = false;
    return true;
}

bool CMain::InitMemory() {
    AllocateMemoryRegions();
    for (uint32_t i = 0; i < 5; ++i) {
        if (!m_appHeapReady[i]) {
            m_appHeapReady[i] =
                m_appHeaps[i].Initialize(GetMemoryRegion(i + 1), GetMemoryRegionSize(i + 1), 16, i);
        }
    }
    return true;
}

qhgl::IMemoryAllocator* CMain::GetAppHeap(uint32_t index) {
    return &m_appHeaps[index < 5 ? index : 0];
}

bool CMain::FillAllocatorTable(wexo::S_SHARED_ALLOCATOR_PARAMETERS* main,
                               wexo::S_SHARED_ALLOCATOR_PARAMETERS* second, uintptr_t) {
    *main = {};
    *second = {};
    for (uint32_t i = 0; i < 5; ++i) {
        main->slots[i] = GetInstance().GetAppHeap(i);
    }
    return true;
}

qhgl::IMemoryAllocator* CMain::GetEngineHeap(uint32_t index) const {
    return index < 3 ? m_engineHeaps[index] : nullptr;
}

bool CMain::InitEngine() {
    // 1. The device-creation record: the main window and the window flags.
    m_deviceDesc = qhgl::S_DEVICE_DESC{};
    m_deviceDesc.window = GetWindow();
    m_deviceDesc.settings.window = GetWindow();
    int32_t displayMode = CConfigSetting::GetDisplayMode();
    if (displayMode == 15) {
        displayMode = 2;
    }
    SetDisplayFlags(displayMode != 0, displayMode == 1);
    m_deviceDesc.settings.windowed = displayMode != 0 ? 1 : 0;
    SelectMonitorAndResolutions();

    // 2.-3. The engine set-up over memory region 0; without an engine the step goes on, and fails below
    // where the engine heaps need the engine's system object.
    static qhgl::S_SYSTEM_PARAMETERS systemParameters;
    static constexpr uint8_t kFixedSizePoolRecord[16] = {1};
    S_ENGINE_SETUP_RECORD record;
    record.memoryBlock = GetMemoryRegion(0);
    record.allocatorTable = &CMain::FillAllocatorTable;
    record.systemRegionSize = 0x800000;
    record.mainRegionSize = 0x37800000;
    record.secondRegionSize = 0xc00000;
    record.thirdRegionSize = 0;
    record.rendererValueA = 15360;
    record.rendererValueB = 1;
    record.engineValue = 0x50000;
    record.renderAllocatorChoice = 1;
    record.systemParameters = &systemParameters;
    record.graphicsSettings = &m_deviceDesc;
    record.application = &CZevraApplication::GetInstance();
    static constexpr uint8_t kRendererFlags[5] = {1, 1, 0, 1, 0};
    for (int i = 0; i < 5; ++i) {
        record.rendererFlags[i] = kRendererFlags[i];
    }
    record.fixedSizePoolRecord = kFixedSizePoolRecord;
    m_engine = SetupEngine(record, &m_engineParts);
    if (m_engine == nullptr) {
        plat::WriteDebugOutput("CMain::InitEngine: the engine set-up failed\n");
        ShutdownEngine(nullptr, &m_engineParts);
    }

    // 4. The application memory context's main heap over region 7.
    InitAppHeap();

    // 5. Three engine heaps, each around its own engine lock.
    static constexpr uint64_t kEngineHeapSizes[3] = {36ull << 20, 2ull << 20, 120ull << 20};
    for (int i = 0; i < 3; ++i) {
        qhgl::CLockObject* lock = qhgl::CreateCriticalSectionLock(qhgl::GetSystemAllocator());
        if (lock == nullptr) {
            plat::WriteDebugOutput("CMain::InitEngine: no engine lock for the engine heaps; stopping\n");
            return false;
        }
        m_engineHeaps[i] = new (m_engineHeapStorage[i]) qhgl::CExclusiveSafeMemoryAllocator(lock);
        qhgl::ReleaseEngineObjectRef(lock); // the allocator holds its own reference
        m_engineHeapBlocks[i] = std::malloc(kEngineHeapSizes[i]);
        if (m_engineHeapBlocks[i] == nullptr ||
            !m_engineHeaps[i]->Initialize(m_engineHeapBlocks[i], kEngineHeapSizes[i], 4, 4, 16)) {
            return false;
        }
    }
    // 6. The third heap serves the device layer's resource allocations that allow it. The first two stay
    // with the main game object: the framework here reads its resources through the engine's allocators.
    qhgl::SetTextureAllocatorOverride(m_engineHeaps[2]);
    qhgl::SetTextureAllocatorOverrideEnabled(true);

    // 7. The resource root (a root naming the database file stands for its folder) and the application's
    // resources.
    char root[1024];
    std::snprintf(root, sizeof(root), "%s", kResourceRoot);
    char* separator = std::strrchr(root, '/');
    if (char* backslash = std::strrchr(root, '\\'); backslash != nullptr && backslash > separator) {
        separator = backslash;
    }
    if (separator != nullptr && std::strcmp(separator + 1, "system.rdb") == 0) {
        *separator = '\0';
    }
    S_APP_STARTUP_RECORD startup;
    startup.resourceRoot = root;
    startup.window = GetWindow();
    CZevraApplication& application = CZevraApplication::GetInstance();
    if (m_engine != nullptr && !application.LoadResourceDatabases(m_engine, startup)) {
        // The step goes on: the databases, their objects and the display target stay absent, and the
        // parts of the game that use them find nothing.
        char text[512];
        std::snprintf(
            text, sizeof(text), "CMain::InitEngine: the application's resources did not load (%s%s%s)\n",
            GetStartupFailureText(application.GetStartupFailure()),
            application.GetFailedPackage() >= 0 ? ": " : "",
            application.GetFailedPackage() >= 0 ? CZevraApplication::GetSystemPackageName(
                                                      static_cast<uint32_t>(application.GetFailedPackage()))
                                                : "");
        plat::WriteDebugOutput(text);
    }

    // 8. The application's engine lock.
    CreateAppLock();
    return true;
}

void CMain::ShutdownEngineHeaps() {
    DestroyAppLock();
    CZevraApplication::GetInstance().ReleaseResources(m_engine);
    qhgl::SetTextureAllocatorOverrideEnabled(false);
    qhgl::SetTextureAllocatorOverride(nullptr);
    for (int i = 0; i < 3; ++i) {
        if (m_engineHeaps[i] != nullptr) {
            m_engineHeaps[i]->Clear();
            m_engineHeaps[i]->~CExclusiveSafeMemoryAllocator();
            m_engineHeaps[i] = nullptr;
        }
        std::free(m_engineHeapBlocks[i]);
        m_engineHeapBlocks[i] = nullptr;
    }
    TermAppHeap();
}

namespace {

void ContentAndPadStep() {
    GetDlcChecker()->Poll();
    UpdatePadManager();
}

// The screen manager's frame, at the main object's frame time in 1/60 s steps.
void ScreenStep(void*) {
    UpdateGameScreens(CMain::GetInstance().GetFrameDeltaFrames());
}

} // namespace

void CMain::InstallFrameSteps() {
    S_MODULE_STACK_FRAME_STEPS steps;
    steps.autoSave = &UpdateAutoSave;
    steps.achievementTracker = &UpdateAchievementTracker;
    steps.contentAndPads = &ContentAndPadStep;
    steps.screens = &ScreenStep;
    // The game sound managers are not part of the program.
    m_moduleStack.SetFrameSteps(steps);
}

bool CMain::EnterRoot() {
    void* block = AppAlloc(16, sizeof(CGMRoot));
    if (block == nullptr) {
        return false;
    }
    m_root = new (block) CGMRoot();
    if (IsQuitRequested()) {
        m_root->SetResult(kModuleResultQuit);
        m_moduleStack.SetRootModule(m_root);
        return true;
    }
    if (CPadManager* pads = CPadManager::GetInstance()) {
        pads->SetInputFlag(false);
        pads->SetAnalogFlag(true);
        pads->SetStickAsDpad(true);
    }
    ContentAndPadStep();
    m_root->SetResult(kModuleResultRunning);
    m_moduleStack.SetRootModule(m_root);
    return true;
}

void CMain::LeaveRoot() {
    m_moduleStack.Teardown();
    if (m_root != nullptr) {
        m_root->~CGMRoot();
        AppFree(m_root);
        m_root = nullptr;
    }
}

void CMain::Run() {
    if (!EnterRoot()) {
        return;
    }
    if (m_engine != nullptr) {
        const wexo::ResultWord result = CZevraApplication::GetInstance().Run(m_engine);
        if (!wexo::IsSuccess(result)) {
            // Without the task and render graphs of the resource databases no frame runs.
            plat::WriteDebugOutput(
                "CMain::Run: the engine main loop did not start (its graphs are not loaded)\n");
        }
    }
    LeaveRoot();
}

void CMain::Finalize() {
    ReleaseResidentResources();
    StopWorkers();
    m_moduleStack.Teardown();
    m_moduleStack.Release();
    ShutdownGameData();
    ShutdownSystems();
    ShutdownEngineHeaps();
    for (int i = 4; i >= 0; --i) {
        if (m_appHeapReady[i]) {
            m_appHeaps[i].Terminate();
            m_appHeapReady[i] = false;
        }
    }
    // The engine lives in memory region 0, so it goes before the regions do.
    ShutdownEngine(m_engine, &m_engineParts);
    m_engine = nullptr;
    ReleaseMemoryRegions();
    UnregisterSystemEventHandler();
    m_mainThreadValid = false;
    ReleaseInput();
}

namespace {

// The unit-condition manager swaps its buffers here; without it the pass does nothing.
void SwapUnitConditions(void*) {}

constexpr uint64_t kMicrosecondsPerFrameLimit = 166667; // ten frames of 1/60 s, rounded

} // namespace

void CMain::StartWorkers() {
    m_swapWorker.Start(&SwapUnitConditions, nullptr, "ThreadSwapCondition", 4, 0x8000);
    m_starterWorker.Start(&CMain::StarterPass, this, "ThreadStartWorkerQueue", 6, 0x8000);
    m_commonQueue.Create(nullptr, 4096, "CommonWorkerQueue", 4, 0x10000);
    m_renderLock = qhgl::CreateCriticalSectionLock(static_cast<qhgl::IMemoryAllocator*>(nullptr));
}

void CMain::StopWorkers() {
    m_commonQueue.Destroy();
    m_starterWorker.Stop();
    m_swapWorker.Stop();
    if (m_renderLock != nullptr) {
        qhgl::ReleaseEngineObjectRef(m_renderLock);
        m_renderLock = nullptr;
    }
}

void CMain::StarterPass(void* main) {
    // The queue's threads are woken from this thread, at its higher priority, never from the main thread.
    if (CWorkerQueue* queue = static_cast<CMain*>(main)->m_starterArgument.load(std::memory_order_acquire)) {
        queue->Kick();
    }
}

void CMain::StartWorkerQueue(CWorkerQueue* queue) {
    m_starterWorker.WaitIdle();
    m_starterArgument.store(queue, std::memory_order_release);
    m_starterWorker.Kick();
    m_starterWorker.WaitIdle();
}

void CMain::RunOnCommonQueue(CWorkerQueue::JobFunction function, void* argument) {
    m_starterWorker.WaitIdle();
    m_starterArgument.store(&m_commonQueue, std::memory_order_release);
    m_commonQueue.WaitAll();
    m_commonQueue.Clear();
    m_commonQueue.SetJobFunction(function);
    m_commonQueue.PushJob(argument);
    m_starterWorker.Kick();
    m_starterWorker.WaitIdle();
}

void CMain::ResetPlayClock() {
    m_playClockStart = static_cast<uint64_t>(qhgl::GetSystemClockCount());
    m_activeTime = 0;
}

float CMain::GetActiveSeconds() const {
    const uint64_t frequency = qhgl::GetSystemClockFrequency();
    return frequency != 0 ? static_cast<float>(m_activeTime) / static_cast<float>(frequency) : 0.0f;
}

float CMain::GetSecondsSinceStart() const {
    const uint64_t frequency = qhgl::GetSystemClockFrequency();
    const auto now = static_cast<uint64_t>(qhgl::GetSystemClockCount());
    return frequency != 0 && now > m_playClockStart
               ? static_cast<float>(now - m_playClockStart) / static_cast<float>(frequency)
               : 0.0f;
}

bool CMain::PresentBlankFrames(int32_t count, bool clearAll, bool black) {
    for (int32_t round = 0; round < count; ++round) {
        UpdateFocusPause();
        if (IsQuitRequested()) {
            return true;
        }
        EnterAppLock();
        if (GetEngine() != nullptr &&
            BeginClearedFrame(clearAll ? 63u : 0u, black ? 0xFF000000u : 0xFFFFFFFFu, 1.0f, 0)) {
            EndClearedFrame();
        }
        LeaveAppLock();
        PlatformFrameCallback(nullptr, nullptr);
    }
    return false;
}

void CMain::ApplyPendingRenderScale(const CAppZevraRenderer* renderer) {
    if ((m_renderSettingsPending & 1u) == 0) {
        return;
    }
    const float scale = static_cast<float>(CConfigSetting::GetRenderScale()) / 10.0f;
    CZevraApplication::GetInstance().SetRenderScale(scale, scale);
    uint32_t width = 0;
    uint32_t height = 0;
    if (renderer != nullptr && renderer->GetDisplayTargetSize(&width, &height)) {
        m_viewTargetSize[0] = width;
        m_viewTargetSize[1] = height;
        m_renderSettingsPending &= ~1u;
    }
}

void CMain::SetFrameClocksForTest(uint64_t previousFrame, uint64_t lastFrame) {
    m_previousFrameClock = previousFrame;
    m_lastFrameClock = lastFrame;
}

void CMain::Update(void* frameContext) {
    m_moduleStack.ApplyPendingChange();
    m_swapWorker.Kick();

    const uint64_t now = static_cast<uint64_t>(qhgl::GetSystemClockCount());
    const uint64_t frequency = qhgl::GetSystemClockFrequency();
    const uint64_t countsPerMicrosecond = frequency / 1000000 != 0 ? frequency / 1000000 : 1;
    uint64_t deltaMicroseconds =
        now > m_previousFrameClock ? (now - m_previousFrameClock) / countsPerMicrosecond : 0;
    if (deltaMicroseconds > kMicrosecondsPerFrameLimit) {
        deltaMicroseconds = kMicrosecondsPerFrameLimit;
    }
    m_previousFrameClock = now;
    m_frameDelta = static_cast<float>(deltaMicroseconds) / 1000000.0f;
    if (m_frameDelta > 10.0f / 60.0f) {
        m_frameDelta = 10.0f / 60.0f;
    }
    m_frameDeltaFrames = m_frameDelta / (1.0f / 60.0f);

    const uint64_t elapsed = now > m_lastFrameClock ? now - m_lastFrameClock : 0;
    if (!m_focusPause) {
        m_activeTime += elapsed < frequency ? elapsed : frequency;
    }
    qhgl::EnterObjectOrSystemLock(m_renderLock);
    m_lastFrameClock = now;
    qhgl::LeaveObjectOrSystemLock(m_renderLock);

    if (CFrameTimerUpdater* timers = CFrameTimerUpdater::GetInstance()) {
        timers->Update();
    }
    m_swapWorker.WaitIdle();
    m_moduleStack.Update(frameContext);
}

bool CMain::PollQuit() {
    if (m_pollGuard) {
        return false;
    }
    m_pollGuard = true;
    UpdateFocusPause();
    const bool quit = IsQuitRequested();
    m_pollGuard = false;
    return quit;
}

void CMain::ApplyLocale() {
    ::ApplyLocale(m_languageIndex);
}

bool CMain::IsMainThread() const {
    return m_mainThreadValid && m_mainThreadId.load(std::memory_order_acquire) == plat::CurrentThreadId();
}

void CMain::ResetForTest() {
    m_quitRequested.store(false, std::memory_order_release);
    m_suspended = false;
    m_languageIndex = 0;
    m_focusPause = false;
    m_overlayActive = false;
    m_mainThreadValid = false;
    m_pollGuard = false;
    m_focusRegained = false;
    m_activeTime = 0;
    SetActive(false);
    SetDisplayFlags(false, false);
    ClearModeChangeForTest();
}

bool IsJapaneseLanguage() {
    return CMain::GetInstance().GetLanguageIndex() == 4;
}
