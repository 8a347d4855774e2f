// The auto-save manager: keeps an auto-save request and starts it through the auto-save request of the
// game module stack, whose running state it reports.
#pragma once

#include <cstdint>

#include "game/data/singleton.h"

// How the manager reaches the auto-save request (set by the module stack): start (kind, indicator flag,
// buffer) and whether the request still runs.
struct S_AUTO_SAVE_REQUEST_FUNCTIONS {
    void (*start)(int32_t kind, bool indicator, void* buffer);
    bool (*isRunning)();
};
void SetAutoSaveRequestFunctions(const S_AUTO_SAVE_REQUEST_FUNCTIONS& functions);

class CAutoSaveManager : public ISingleton<CAutoSaveManager> {
public:
    CAutoSaveManager();
    ~CAutoSaveManager();

    // Asks for an auto-save of a kind (0 or 1) at the next update; false for another kind.
    bool Request(int32_t kind);
    // Per frame: starts a requested save (indicator on) with the manager's save buffer.
    void Update();
    // A request waits or the started one still runs.
    bool IsBusy() const;

private:
    void* m_buffer = nullptr;
    int32_t m_pendingKind = -1;
    bool m_started = false;
};

void UpdateAutoSave();
void DestroyAutoSaveManager();
bool IsAutoSaveBusy();
