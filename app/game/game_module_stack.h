// The stack of game modes: one current module updated every frame, up to 32 suspended below it, and at
// most one push, pop or replacement applied at the start of each frame. A push onto a full stack is
// refused and its module discarded.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/game/game_module.h"

class CMain;

// Per-frame steps of other subsystems that run before the current module. Absent ones are skipped.
struct S_MODULE_STACK_FRAME_STEPS {
    void (*autoSave)() = nullptr;                  // auto-save manager
    void (*achievementTracker)() = nullptr;        // achievement tracker
    void (*sound)() = nullptr;                     // game sound managers
    void (*contentAndPads)() = nullptr;            // downloadable-content manager and pad manager
    void (*screens)(void* frameContext) = nullptr; // screen manager
};

class CGameModuleStack {
public:
    static constexpr uint32_t kCapacity = 32;

    CGameModuleStack();
    ~CGameModuleStack();
    CGameModuleStack(const CGameModuleStack&) = delete;
    CGameModuleStack& operator=(const CGameModuleStack&) = delete;

    // Completes the stack: the main game object and the array of suspended modules.
    bool Init(CMain* main);
    void SetFrameSteps(const S_MODULE_STACK_FRAME_STEPS& steps) { m_frameSteps = steps; }
    // Makes the root current and enters it; false for a null root or when a quit was requested (the root
    // then gets result 5 and, if it was entered, is exited).
    bool SetRootModule(IGameModule* root);

    // Requests; applied at the start of the next frame.
    void RequestPush(IGameModule* module, uint64_t argument);
    void RequestReplace(IGameModule* module, uint64_t argument);
    // Ignored when nothing is stacked below the current module.
    void RequestPop();
    // Requests a pop when the current module has a result; returns whether it had one.
    bool PopIfFinished();

    // At most one change: a replacement, else a pop, else a push. Always true.
    bool ApplyPendingChange();
    void Update(void* frameContext);
    // Exits and deletes (when owned) every module above the bottom one.
    void UnwindAll();
    void Teardown();
    void Release();

    IGameModule* GetCurrentModule() const { return m_current; }
    bool HasPendingModule() const { return m_pending != nullptr; }
    int32_t GetLastResult() const { return m_lastResult; }
    uint32_t GetStackedCount() const { return m_count; }
    uint64_t GetFrameCount() const { return m_frameCounter.load(std::memory_order_acquire); }

private:
    // Deletes a pending module the stack owns that a new request replaces.
    void DropPending(const IGameModule* next);
    void ApplyPush();
    void ApplyPop();
    void ApplyReplace();
    void EnterModule(IGameModule* module, uint64_t argument);
    void ExitModule(IGameModule* module);
    static void DeleteIfOwned(IGameModule* module);

    IGameModule* m_current = nullptr;
    IGameModule* m_pending = nullptr;
    uint64_t m_pendingArgument = 0;
    int32_t m_lastResult = kModuleResultNone;
    IGameModule** m_stacked = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    CGameModuleStack* m_self = this;
    bool m_popRequested = false;
    bool m_replaceRequested = false;
    std::atomic<uint64_t> m_frameCounter{0}; // read by other threads
    CMain* m_main = nullptr;
    S_MODULE_STACK_FRAME_STEPS m_frameSteps;
};
