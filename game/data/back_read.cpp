// Background-read worker and its pump.
#include "game/data/back_read.h"

#include <algorithm>

namespace {

std::atomic<CBackReadWorker*> g_worker{nullptr};

int32_t SortRank(int32_t state) {
    switch (state) {
    case kBackReadStateRunning:
        return 0;
    case kBackReadStateQueued:
        return 1;
    case kBackReadStateFinished:
        return 2;
    default:
        return 3;
    }
}

} // namespace

CBackReadWorker::~CBackReadWorker() {
    Stop();
}

bool CBackReadWorker::Start() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_thread != nullptr) {
        return true;
    }
    m_quit = false;
    plat::S_THREAD_START start;
    start.entry = &CBackReadWorker::ThreadMain;
    start.argument = this;
    start.name = "BackRead";
    start.suspended = false;
    m_thread = plat::CThread::Create(start);
    m_started = m_thread != nullptr;
    return m_started;
}

void CBackReadWorker::Stop() {
    StopWorker(true);
}

uint32_t CBackReadWorker::ThreadMain(void* self) {
    CBackReadWorker* worker = static_cast<CBackReadWorker*>(self);
    for (;;) {
        BackReadFunction job = nullptr;
        uint32_t argument = 0;
        {
            plat::CCriticalSectionGuard guard(worker->m_lock);
            if (worker->m_quit) {
                worker->m_handedOff = false;
                worker->m_passDone.Set();
                return 0;
            }
            if (worker->m_handedOff) {
                job = worker->m_handoffKey;
                argument = worker->m_handoffArgument;
                worker->m_handedOff = false;
                worker->m_running = true;
                worker->m_passDone.Reset();
            }
        }
        if (job == nullptr) {
            worker->m_wake.Wait(plat::kInfinite);
            continue;
        }
        job(kBackReadEventRun, argument);
        {
            plat::CCriticalSectionGuard guard(worker->m_lock);
            worker->m_running = false;
            worker->m_jobEnded = true;
            worker->m_cancelling = false;
            worker->m_passDone.Set();
        }
    }
}

CBackReadWorker::S_SLOT* CBackReadWorker::FindLocked(BackReadFunction key) {
    if (key == nullptr) {
        return nullptr;
    }
    for (S_SLOT& slot : m_slots) {
        if (slot.state != kBackReadStateNone && slot.key == key) {
            return &slot;
        }
    }
    return nullptr;
}

void CBackReadWorker::SortLocked() {
    std::stable_sort(std::begin(m_slots), std::end(m_slots), [](const S_SLOT& a, const S_SLOT& b) {
        const int32_t ra = SortRank(a.state);
        const int32_t rb = SortRank(b.state);
        if (ra != rb) {
            return ra < rb;
        }
        return ra == 1 && a.priority < b.priority;
    });
}

bool CBackReadWorker::AddRequest(BackReadFunction key, BackReadFunction callback, uint32_t priority,
                                 uint32_t argument) {
    if (key == nullptr) {
        return false;
    }
    plat::CCriticalSectionGuard guard(m_lock);
    if (FindLocked(key) != nullptr) {
        return false;
    }
    for (S_SLOT& slot : m_slots) {
        if (slot.state == kBackReadStateNone) {
            slot = S_SLOT{key, callback, priority, argument, kBackReadStateQueued, 0};
            SortLocked();
            return true;
        }
    }
    return false;
}

void CBackReadWorker::CancelRequest(BackReadFunction key) {
    {
        plat::CCriticalSectionGuard guard(m_lock);
        S_SLOT* slot = FindLocked(key);
        if (slot == nullptr || slot->state == kBackReadStateRunning) {
            return;
        }
        *slot = S_SLOT{};
        SortLocked();
    }
    m_wake.Set();
}

void CBackReadWorker::CancelAll() {
    S_CALL calls[kBackReadSlotCount];
    uint32_t callCount = 0;
    {
        plat::CCriticalSectionGuard guard(m_lock);
        for (S_SLOT& slot : m_slots) {
            const bool handedNotStarted =
                slot.state == kBackReadStateRunning && m_handedOff && slot.key == m_handoffKey;
            if (slot.state == kBackReadStateQueued || handedNotStarted) {
                if (slot.callback != nullptr) {
                    calls[callCount++] = S_CALL{slot.callback, kBackReadEventCancelled, slot.frameCounter};
                }
                slot = S_SLOT{};
            }
        }
        m_handedOff = false;
        m_cancelling = m_running;
        if (!m_running) {
            m_passDone.Set();
        }
        m_pendingInterrupt = true;
        SortLocked();
    }
    m_wake.Set();
    for (uint32_t i = 0; i < callCount; ++i) {
        calls[i].callback(calls[i].event, calls[i].value);
    }
}

bool CBackReadWorker::HasRequest(BackReadFunction key) {
    plat::CCriticalSectionGuard guard(m_lock);
    return FindLocked(key) != nullptr;
}

bool CBackReadWorker::IsInState(BackReadFunction key, int32_t state) {
    plat::CCriticalSectionGuard guard(m_lock);
    const S_SLOT* slot = FindLocked(key);
    return slot != nullptr && slot->state == state;
}

int32_t CBackReadWorker::GetRequestState(BackReadFunction key) {
    plat::CCriticalSectionGuard guard(m_lock);
    const S_SLOT* slot = FindLocked(key);
    return slot != nullptr ? slot->state : kBackReadStateNone;
}

bool CBackReadWorker::HasPending() {
    plat::CCriticalSectionGuard guard(m_lock);
    for (uint32_t i = 0; i < 4; ++i) {
        if (m_slots[i].state != kBackReadStateNone) {
            return true;
        }
    }
    return m_handedOff;
}

bool CBackReadWorker::IsIdle(bool wait) {
    for (;;) {
        {
            plat::CCriticalSectionGuard guard(m_lock);
            if (!m_started || m_thread == nullptr || WorkerIdleLocked()) {
                return true;
            }
            if (!wait) {
                return false;
            }
        }
        m_passDone.Wait(5);
    }
}

bool CBackReadWorker::StopWorker(bool wait) {
    plat::CThread* thread = nullptr;
    {
        plat::CCriticalSectionGuard guard(m_lock);
        if (m_thread == nullptr) {
            return true;
        }
        m_quit = true;
        thread = m_thread.get();
    }
    m_wake.Set();
    if (!wait && !thread->HasEnded()) {
        return false;
    }
    // The thread has ended or is about to: joining cannot block on a job any more than waiting did.
    thread->Join();
    std::unique_ptr<plat::CThread> ended;
    {
        plat::CCriticalSectionGuard guard(m_lock);
        ended = std::move(m_thread);
    }
    return true;
}

int32_t CBackReadWorker::CountJobs() {
    plat::CCriticalSectionGuard guard(m_lock);
    int32_t count = 0;
    for (const S_SLOT& slot : m_slots) {
        if (slot.state == kBackReadStateQueued || slot.state == kBackReadStateRunning) {
            ++count;
        }
    }
    return count;
}

bool CBackReadWorker::IsBusy() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (!WorkerIdleLocked()) {
        return true;
    }
    for (const S_SLOT& slot : m_slots) {
        if (slot.state == kBackReadStateQueued || slot.state == kBackReadStateRunning) {
            return true;
        }
    }
    return false;
}

bool CBackReadWorker::IsCancelling() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_cancelling;
}

void CBackReadWorker::LatchPendingFlag() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_thread != nullptr && !m_quit) {
        m_latchedInterrupt = m_pendingInterrupt;
    }
}

void CBackReadWorker::ClearLatch() {
    plat::CCriticalSectionGuard guard(m_lock);
    m_pendingInterrupt = false;
    m_latchedInterrupt = false;
}

bool CBackReadWorker::IsInterruptLatched() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_latchedInterrupt;
}

void CBackReadWorker::Update(uint32_t frameInterval) {
    S_CALL calls[2 * kBackReadSlotCount];
    uint32_t callCount = 0;
    bool wake = false;
    {
        plat::CCriticalSectionGuard guard(m_lock);
        if (m_jobEnded) {
            m_jobEnded = false;
            for (S_SLOT& slot : m_slots) {
                if (slot.state == kBackReadStateRunning) {
                    slot.state = kBackReadStateFinished;
                    if (slot.callback != nullptr) {
                        calls[callCount++] = S_CALL{slot.callback, kBackReadEventFinished, slot.frameCounter};
                    }
                    break;
                }
            }
            SortLocked();
        }
        if (m_thread != nullptr && !m_quit && WorkerIdleLocked()) {
            for (S_SLOT& slot : m_slots) {
                if (slot.state == kBackReadStateQueued) {
                    slot.state = kBackReadStateRunning;
                    m_handoffKey = slot.key;
                    m_handoffArgument = slot.argument;
                    m_handedOff = true;
                    m_passDone.Reset();
                    wake = true;
                    break;
                }
            }
            SortLocked();
        }
        for (S_SLOT& slot : m_slots) {
            if (slot.state == kBackReadStateNone) {
                continue;
            }
            slot.frameCounter += frameInterval;
            if (slot.callback != nullptr) {
                calls[callCount++] = S_CALL{slot.callback, kBackReadEventFrame, slot.frameCounter};
            }
        }
    }
    if (wake) {
        m_wake.Set();
    }
    for (uint32_t i = 0; i < callCount; ++i) {
        calls[i].callback(calls[i].event, calls[i].value);
    }
}

CBackReadWorker* GetBackReadWorker() {
    return g_worker.load(std::memory_order_acquire);
}

void SetBackReadWorker(CBackReadWorker* worker) {
    g_worker.store(worker, std::memory_order_release);
}

bool BackReadAddRequest(BackReadFunction key, BackReadFunction callback, uint32_t priority,
                        uint32_t argument) {
    CBackReadWorker* worker = GetBackReadWorker();
    return worker != nullptr && worker->AddRequest(key, callback, priority, argument);
}

void BackReadCancelRequest(BackReadFunction key) {
    if (CBackReadWorker* worker = GetBackReadWorker()) {
        worker->CancelRequest(key);
    }
}

void BackReadCancelAll() {
    if (CBackReadWorker* worker = GetBackReadWorker()) {
        worker->CancelAll();
    }
}

void CancelBackReads() {
    BackReadCancelAll();
}

void BackReadClearLatch() {
    if (CBackReadWorker* worker = GetBackReadWorker()) {
        worker->ClearLatch();
    }
}

bool BackReadGetState(BackReadFunction key, int32_t state) {
    CBackReadWorker* worker = GetBackReadWorker();
    return worker != nullptr && worker->IsInState(key, state);
}

bool BackReadIsInState(BackReadFunction key, int32_t state) {
    return BackReadGetState(key, state);
}

int32_t BackReadGetRequestState(BackReadFunction key) {
    CBackReadWorker* worker = GetBackReadWorker();
    return worker != nullptr ? worker->GetRequestState(key) : kBackReadStateNone;
}

bool BackReadHasPending() {
    CBackReadWorker* worker = GetBackReadWorker();
    return worker != nullptr && worker->HasPending();
}

bool BackReadHasRequest(BackReadFunction key) {
    CBackReadWorker* worker = GetBackReadWorker();
    return worker != nullptr && worker->HasRequest(key);
}

bool BackReadIsIdle(bool wait) {
    CBackReadWorker* worker = GetBackReadWorker();
    return worker == nullptr || worker->IsIdle(wait);
}

bool StopBackReadWorker(bool wait) {
    CBackReadWorker* worker = GetBackReadWorker();
    return worker == nullptr || worker->StopWorker(wait);
}

int32_t CountBackReadJobs() {
    CBackReadWorker* worker = GetBackReadWorker();
    return worker != nullptr ? worker->CountJobs() : 0;
}

bool IsBackReadBusy() {
    CBackReadWorker* worker = GetBackReadWorker();
    return worker != nullptr && worker->IsBusy();
}

bool IsBackReadCancelling() {
    CBackReadWorker* worker = GetBackReadWorker();
    return worker != nullptr && worker->IsCancelling();
}

bool IsBackReadCancelled() {
    return IsBackReadCancelling();
}

bool IsBackReadInterruptLatched() {
    CBackReadWorker* worker = GetBackReadWorker();
    return worker != nullptr && worker->IsInterruptLatched();
}

void LatchPendingFlagLocked() {
    if (CBackReadWorker* worker = GetBackReadWorker()) {
        worker->LatchPendingFlag();
    }
}

void UpdateBackgroundJobs() {
    if (CBackReadWorker* worker = GetBackReadWorker()) {
        worker->Update(1);
    }
}
