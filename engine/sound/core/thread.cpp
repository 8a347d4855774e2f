// Library threads over the platform's thread objects.
#include "engine/sound/core/thread.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/kernel/thread.h"

namespace qhgl {

CQHSLThread::CQHSLThread() = default;

CQHSLThread::~CQHSLThread() {
    if (m_thread != nullptr) {
        if (m_thread->GetSuspendCount() > 0 && !m_thread->HasEnded()) {
            // Never resumed: the platform object releases it without running its entry.
            m_thread.reset();
        } else {
            Join(nullptr);
        }
    }
}

std::uint32_t CQHSLThread::Trampoline(void* record) {
    auto* self = static_cast<CQHSLThread*>(record);
    const std::int32_t code = self->m_entry(self->m_argument);
    return static_cast<std::uint32_t>(code);
}

QHSLResult CQHSLThread::Create(QHSLThreadEntry entry, void* argument, std::uint32_t flags,
                               std::int32_t priority, std::int32_t stackSize, const char16_t* name) {
    const std::int32_t level = plat::PriorityLevelFromValue(priority);
    if (level < 0 || (stackSize != 0 && stackSize < kQHSLThreadMinStack) || stackSize < 0) {
        return kQHSLBadArgument;
    }
    if (m_thread != nullptr) {
        return kQHSLAlreadyDone;
    }
    m_entry = entry;
    m_argument = argument;
    if (name != nullptr) {
        std::size_t i = 0;
        for (; i < sizeof(m_name) - 1 && name[i] != 0; ++i) {
            const char16_t c = name[i];
            m_name[i] = c >= 0x20 && c <= 0x7e ? static_cast<char>(c) : '_';
        }
        m_name[i] = 0;
    } else {
        std::snprintf(m_name, sizeof(m_name), "%s", "QHSL2_Noname");
    }
    plat::S_THREAD_START start;
    start.entry = &CQHSLThread::Trampoline;
    start.argument = this;
    start.stackSize = static_cast<std::uint32_t>(stackSize);
    start.priorityLevel = level;
    start.name = m_name;
    start.suspended = true;
    m_thread = plat::CThread::Create(start);
    if (m_thread == nullptr) {
        return kQHSLPlatformFailed;
    }
    m_threadId = m_thread->GetId();
    if ((flags & kQHSLThreadSuspended) == 0) {
        m_thread->Resume();
    }
    return kQHSLOk;
}

QHSLResult CQHSLThread::Resume() {
    if (m_thread == nullptr || m_thread->Resume() == plat::kSuspendFailed) {
        return kQHSLPlatformFailed;
    }
    return kQHSLOk;
}

QHSLResult CQHSLThread::Join(std::int32_t* exitCode) {
    if (m_thread == nullptr) {
        return kQHSLNoOutput;
    }
    const std::uint32_t code = m_thread->Join();
    m_thread.reset();
    m_threadId = 0;
    m_exitCode = static_cast<std::int32_t>(code);
    if (exitCode != nullptr) {
        *exitCode = m_exitCode;
    }
    return kQHSLOk;
}

QHSLResult QHSLSleep(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return kQHSLOk;
}

} // namespace qhgl
