// A game mode: entered, updated every frame while current, suspended under another mode, resumed, and
// exited once it has set a result. Modes never delete themselves; the stack deletes the ones it owns.
#pragma once

#include <cstdint>

class CGameModuleStack;

// Results: -1 none yet, 0 running, 1 done, 2 to 4 done and back to the title (3 end of the story, 4 a
// background load ended by a quit), 5 ended by a quit, 6 restart from the start-up mode.
inline constexpr int32_t kModuleResultNone = -1;
inline constexpr int32_t kModuleResultRunning = 0;
inline constexpr int32_t kModuleResultDone = 1;
inline constexpr int32_t kModuleResultQuit = 5;
inline constexpr int32_t kModuleResultRestart = 6;

class IGameModule {
public:
    IGameModule() = default;
    virtual ~IGameModule() = default;
    IGameModule(const IGameModule&) = delete;
    IGameModule& operator=(const IGameModule&) = delete;

    virtual void Enter(uint64_t argument) = 0;
    virtual void Exit() = 0;
    // Another module is pushed over this one, or it is about to be replaced.
    virtual void Suspend() {}
    // Current again, with the number of modules stacked below it.
    virtual void Resume(uint32_t depth) { (void)depth; }
    virtual void Update(void* frameContext) = 0;
    virtual void Render() {}
    // Called by the stack after Update; a mode may finish its frame here (hence not const).
    virtual bool HasResult() { return m_result != 0; }
    virtual bool IsScreenUpdateEnabled() const { return true; }
    // Keeps being updated during the exit sequence after a quit request; false: finished with result 5.
    virtual bool AllowsAppUpdate() const { return false; }

    int32_t GetResult() const { return m_result; }
    // Values outside 0..6 are ignored.
    void SetResult(int32_t result);
    // Sets the result, then requests a pop when a module is stacked below the current one.
    void Finish(int32_t result);
    CGameModuleStack* GetStack() const { return m_context != nullptr ? *m_context : nullptr; }
    bool IsOwned() const { return m_owned; }
    void SetOwned(bool owned) { m_owned = owned; }

private:
    friend class CGameModuleStack;

    CGameModuleStack* const* m_context = nullptr; // the stack's self-reference while on the stack
    int32_t m_result = kModuleResultNone;
    bool m_owned = false;
};
