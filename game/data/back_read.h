// The background-read worker "BackRead": eight request slots keyed by their job function, run one at a
// time on the worker thread and pumped from the main thread each frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/kernel/critical_section.h"
#include "platform/kernel/event.h"
#include "platform/kernel/thread.h"

// A job function keys its request and runs on the worker with kBackReadEventRun; a callback (which may
// be the same function) hears of frames, the end and cancellation. The value is the request's argument
// for kBackReadEventRun and the slot's frame counter otherwise.
using BackReadFunction = uint32_t (*)(int32_t event, uint32_t value);

inline constexpr int32_t kBackReadEventRun = 0;
inline constexpr int32_t kBackReadEventFrame = 1;
inline constexpr int32_t kBackReadEventFinished = 3;
inline constexpr int32_t kBackReadEventCancelled = 4;

// Slot states.
inline constexpr int32_t kBackReadStateNone = 0;
inline constexpr int32_t kBackReadStateQueued = 1;
inline constexpr int32_t kBackReadStateRunning = 2;
inline constexpr int32_t kBackReadStateFinished = 3;

inline constexpr uint32_t kBackReadSlotCount = 8;

class CBackReadWorker {
public:
    CBackReadWorker() = default;
    ~CBackReadWorker();
    CBackReadWorker(const CBackReadWorker&) = delete;
    CBackReadWorker& operator=(const CBackReadWorker&) = delete;

    bool Start();
    // Stops the worker after its current job and joins it.
    void Stop();

    // First free slot, state queued, then the slots are re-ordered; nothing when the key has a slot or
    // all eight are taken (false then).
    bool AddRequest(BackReadFunction key, BackReadFunction callback, uint32_t priority, uint32_t argument);
    // Clears the key's slot unless its job runs.
    void CancelRequest(BackReadFunction key);
    // Cancels the queued requests (their callbacks hear kBackReadEventCancelled), drops the job handed to
    // the worker that has not started, lets a running job end; raises the pending interrupt flag.
    void CancelAll();
    bool HasRequest(BackReadFunction key);
    bool IsInState(BackReadFunction key, int32_t state);
    // The key's slot state, kBackReadStateNone without one.
    int32_t GetRequestState(BackReadFunction key);
    // One of the first four slots is taken or a job waits for the worker.
    bool HasPending();
    // True when never started; with wait, waits for the worker's pass to end; else whether it is idle.
    bool IsIdle(bool wait);
    // Asks the worker to stop; with wait joins it and answers true; else whether it has stopped.
    bool StopWorker(bool wait);
    // Requests queued or running.
    int32_t CountJobs();
    // A job runs or a request waits.
    bool IsBusy();
    // A cancel was asked and the worker has not gone idle since.
    bool IsCancelling();

    // Interrupt latch: the pending flag (raised by CancelAll) is copied into the latched flag by
    // LatchPendingFlag while the worker runs; ClearLatch lowers both.
    void LatchPendingFlag();
    void ClearLatch();
    bool IsInterruptLatched();

    // The pump: ends a job the worker has finished (state finished, callback kBackReadEventFinished),
    // hands the first queued request to the worker (state running), adds the interval to every taken
    // slot's frame counter and calls its callback with kBackReadEventFrame. Callbacks run after the lock
    // is released, so they may call back into the worker.
    void Update(uint32_t frameInterval);

private:
    struct S_SLOT {
        BackReadFunction key = nullptr;
        BackReadFunction callback = nullptr;
        uint32_t priority = 0;
        uint32_t argument = 0;
        int32_t state = kBackReadStateNone;
        uint32_t frameCounter = 0;
    };
    struct S_CALL {
        BackReadFunction callback;
        int32_t event;
        uint32_t value;
    };

    static uint32_t ThreadMain(void* self);
    S_SLOT* FindLocked(BackReadFunction key);
    void SortLocked();
    bool WorkerIdleLocked() const { return !m_handedOff && !m_running; }

    plat::CCriticalSection m_lock; // the background-read lock: every field below
    plat::CEvent m_wake{false, false};
    plat::CEvent m_passDone{true, true};
    S_SLOT m_slots[kBackReadSlotCount];
    BackReadFunction m_handoffKey = nullptr;
    uint32_t m_handoffArgument = 0;
    bool m_handedOff = false; // a job given to the worker that has not started yet
    bool m_running = false;
    bool m_jobEnded = false; // the worker has returned from a job the pump has not ended yet
    bool m_cancelling = false;
    bool m_pendingInterrupt = false;
    bool m_latchedInterrupt = false;
    bool m_quit = false;
    bool m_started = false;
    std::unique_ptr<plat::CThread> m_thread;
};

// The worker of the running game (set by StartFileThreads); the operations below answer neutrally
// (false, 0, nothing) while there is none.
CBackReadWorker* GetBackReadWorker();
void SetBackReadWorker(CBackReadWorker* worker);

bool BackReadAddRequest(BackReadFunction key, BackReadFunction callback, uint32_t priority,
                        uint32_t argument);
void BackReadCancelRequest(BackReadFunction key);
void BackReadCancelAll();
void CancelBackReads();
void BackReadClearLatch();
bool BackReadGetState(BackReadFunction key, int32_t state);
bool BackReadIsInState(BackReadFunction key, int32_t state);
int32_t BackReadGetRequestState(BackReadFunction key);
bool BackReadHasPending();
bool BackReadHasRequest(BackReadFunction key);
bool BackReadIsIdle(bool wait);
bool StopBackReadWorker(bool wait);
int32_t CountBackReadJobs();
bool IsBackReadBusy();
bool IsBackReadCancelling();
bool IsBackReadCancelled();
bool IsBackReadInterruptLatched();
void LatchPendingFlagLocked();
// Pumps with a frame interval of 1.
void UpdateBackgroundJobs();
