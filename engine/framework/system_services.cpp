// Stand-in system services of the framework: heap allocator, memory and zlib streams, file system, events.
#include "engine/framework/system_services.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace wexo::sys {

// ---------------------------------------------------------------------------------------------------------

void CAutoResetEvent::Signal()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_condition.notify_one();
}

void CAutoResetEvent::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condition.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
}

bool CAutoResetEvent::WaitFor(std::uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_condition.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_signalled; })) {
        return false;
    }
    m_signalled = false;
    return true;
}

void YieldThread() { std::this_thread::yield(); }

void SleepMilliseconds(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetCurrentThreadName(const char* name)
{
    char shortName[16];
    std::snprintf(shortName, sizeof(shortName), "%s", name);
    pthread_setname_np(pthread_self(), shortName);
}

int MapPriorityLevel(std::uint32_t level)
{
    static constexpr int kPriorities[7] = {-15, -2, -1, 0, 1, 2, 15};
    return kPriorities[level < 7 ? level : 3];
}

std::uint32_t GetProcessorCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

} // namespace wexo::sys
