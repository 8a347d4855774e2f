// Worker pass protocol over the engine's threads and lock objects.
#include "app/application/worker_thread.h"

#include "engine/core/lock_object.h"
#include "engine/core/system.h"
#include "engine/core/thread.h"
#include "platform/kernel/clock.h"

CWorkerThread::~CWorkerThread() {
    Stop();
}

void CWorkerThread::Start(Callback callback, void* userData, const char* name, int32_t priorityLevel,
                          uint32_t stackSize) {
    m_started = false;
    m_idle = true;
    m_exit.store(false, std::memory_order_relaxed);
    m_callback = callback;
    m_userData = userData;
    m_thread = qhgl::CreateEngineThread(&CWorkerThread::Body, this, stackSize, priorityLevel, 0, name);
    m_lock = qhgl::CreateCriticalSectionLock(static_cast<qhgl::IMemoryAllocator*>(nullptr));
}

void CWorkerThread::Kick() {
    if (m_thread == nullptr) {
        return;
    }
    qhgl::EnterObjectOrSystemLock(m_lock);
    m_idle = false;
    ++m_kickCount;
    qhgl::LeaveObjectOrSystemLock(m_lock);
    m_started = true;
    m_thread->Signal();
}

bool CWorkerThread::IsIdle() {
    qhgl::EnterObjectOrSystemLock(m_lock);
    const bool idle = m_idle;
    qhgl::LeaveObjectOrSystemLock(m_lock);
    return idle;
}

void CWorkerThread::MarkIdleFromPass() {
    qhgl::EnterObjectOrSystemLock(m_lock);
    m_idle = true;
    qhgl::LeaveObjectOrSystemLock(m_lock);
}

void CWorkerThread::WaitIdle() {
    if (!m_started) {
        return;
    }
    while (!IsIdle()) {
        plat::Sleep(0);
    }
    m_started = false;
}

void CWorkerThread::Stop() {
    if (m_thread != nullptr) {
        if (m_started) {
            WaitIdle();
        }
        m_exit.store(true, std::memory_order_release);
        m_thread->Signal();
        qhgl::CSystem::JoinThread(m_thread);
        qhgl::ReleaseEngineObjectRef(m_thread);
        m_thread = nullptr;
    }
    if (m_lock != nullptr) {
        qhgl::ReleaseEngineObjectRef(m_lock);
        m_lock = nullptr;
    }
}

uint32_t CWorkerThread::Body(qhgl::CThread* thread, void* data) {
    auto* worker = static_cast<CWorkerThread*>(data);
    while (!worker->m_exit.load(std::memory_order_acquire)) {
        qhgl::EnterObjectOrSystemLock(worker->m_lock);
        const uint32_t kicksBefore = worker->m_kickCount;
        qhgl::LeaveObjectOrSystemLock(worker->m_lock);
        worker->m_callback(worker->m_userData);
        // A kick that arrived during the pass keeps the worker busy until the pass it asked for has run.
        qhgl::EnterObjectOrSystemLock(worker->m_lock);
        worker->m_idle = worker->m_kickCount == kicksBefore;
        qhgl::LeaveObjectOrSystemLock(worker->m_lock);
        thread->WaitEvent(plat::kInfinite);
    }
    qhgl::EnterObjectOrSystemLock(worker->m_lock);
    worker->m_idle = true;
    qhgl::LeaveObjectOrSystemLock(worker->m_lock);
    return 0;
}
