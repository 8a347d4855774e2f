// The start-up save-data check, which makes sure the game reaches the title with save data in memory
// (probing, reading, offering to create or overwrite the file, or to go on without saving), and the
// process-wide auto-save request through which the auto-save manager starts a save job.
#pragma once

#include <cstdint>
#include <memory>

#include "app/game/game_module.h"

class CGMStartupSavedata final : public IGameModule {
public:
    CGMStartupSavedata();
    ~CGMStartupSavedata() override;

    void Enter(uint64_t argument) override;
    void Exit() override;
    void Update(void* frameContext) override;

    int32_t GetStep() const { return m_step; }
    float GetCountdown() const { return m_countdown; }
    bool HasSaveBuffer() const { return m_buffer != nullptr; }

private:
    // Opens the prompt with a text of the second table (closing the message window first) or a system
    // text, then moves to `next`.
    void AskRow(int32_t row, int32_t next);
    void AskSystem(int32_t id, int32_t next);
    // Steps 13, 16 and 23: going on without saving, or starting the check again.
    void ContinueOrRetry();
    void UpdateFieldScreens();

    std::unique_ptr<uint8_t[]> m_buffer;
    float m_countdown = 8.0f;
    int32_t m_step = 0;
};

// Job kinds of the save-data job.
inline constexpr int32_t kSaveJobWrite = 0;
inline constexpr int32_t kSaveJobAutoSave0 = 2;
inline constexpr int32_t kSaveJobAutoSave1 = 3;
inline constexpr int32_t kSaveJobRead = 4;
inline constexpr int32_t kSaveJobProbe = 7;

struct AutoSaveRequest {
    static constexpr int32_t kStateRunning = 0;
    static constexpr int32_t kStateSucceeded = 1;
    static constexpr int32_t kStateIdle = 2; // also: failed

    int32_t state = kStateIdle;
    int32_t kind = 0;
    bool noIndicator = false;
    bool waitingForPrompt = false;

    // Waits (30 ms sleeps) for a running request, then starts a save job of kind 0 or 1.
    void Start(int32_t requestKind, bool indicator, void* buffer);
    // True while the request runs; finishing ends the screen transition.
    bool IsRunning();
};

AutoSaveRequest& GetAutoSaveRequest();
// The auto-save manager's way to the request (registered with it by the systems step).
void StartAutoSaveRequest(int32_t kind, bool indicator, void* buffer);
bool IsAutoSaveRequestRunning();
