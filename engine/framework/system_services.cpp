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

struct CFileSystem::S_FILE {
    std::uint64_t handle = 0;
    int fd = -1;
    bool ownsFd = false;
    std::string path;
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    std::uint64_t position = 0; // relative to base
    std::uint32_t fileClass = 0;
    std::uint64_t parent = 0;
};

CFileSystem::~CFileSystem()
{
    for (S_FILE* file : m_files) {
        if (file->ownsFd) {
            ::close(file->fd);
        }
        delete file;
    }
}

CFileSystem::S_FILE* CFileSystem::Find(std::uint64_t handle)
{
    for (S_FILE* file : m_files) {
        if (file->handle == handle) {
            return file;
        }
    }
    return nullptr;
}

std::uint64_t CFileSystem::OpenFile(const char* path, std::uint32_t, std::uint32_t fileClass)
{
    if (path == nullptr) {
        return 0;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        ::close(fd);
        return 0;
    }
    static std::atomic<std::uint64_t> nextHandle{0x1000};
    auto* file = new S_FILE;
    file->handle = nextHandle.fetch_add(1, std::memory_order_relaxed);
    file->fd = fd;
    file->ownsFd = true;
    file->path = path;
    file->size = static_cast<std::uint64_t>(end);
    file->fileClass = fileClass;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files.push_back(file);
    return file->handle;
}

std::uint64_t CFileSystem::OpenFileRange(std::uint64_t handle, std::uint64_t offset, std::uint64_t size,
                                         std::uint32_t, std::uint32_t fileClass)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    S_FILE* parent = Find(handle);
    if (parent == nullptr || offset > parent->size || size > parent->size - offset) {
        return 0;
    }
    static std::atomic<std::uint64_t> nextHandle{0x40000000};
    auto* file = new S_FILE;
    file->handle = nextHandle.fetch_add(1, std::memory_order_relaxed);
    file->fd = parent->fd;
    file->path = parent->path;
    file->base = parent->base + offset;
    file->size = size;
    file->fileClass = fileClass;
    file->parent = handle;
    m_files.push_back(file);
    return file->handle;
}

void CFileSystem::CloseFile(std::uint64_t handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i]->handle == handle) {
            if (m_files[i]->ownsFd) {
                // Sub-files share the descriptor: hand ownership to a surviving child if one exists.
                S_FILE* heir = nullptr;
                for (S_FILE* other : m_files) {
                    if (other->parent == handle) {
                        heir = other;
                        break;
                    }
                }
                if (heir != nullptr) {
                    heir->ownsFd = true;
                } else {
                    ::close(m_files[i]->fd);
                }
            }
            delete m_files[i];
            m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

bool CFileSystem::GetFileInfo(std::uint64_t handle, S_FILE_INFO* info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    S_FILE* file = Find(handle);
    if (file == nullptr || info == nullptr) {
        return false;
    }
    info->path = file->path;
    info->size = file->size;
    return true;
}

std::uint32_t CFileSystem::GetFileClass(std::uint64_t handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    S_FILE* file = Find(handle);
    return file != nullptr ? file->fileClass : 0;
}

std::uint64_t CFileSystem::Read(std::uint64_t handle, void* buffer, std::uint64_t count)
{
    m_readCalls.fetch_add(1, std::memory_order_relaxed);
    int fd;
    std::uint64_t at;
    std::uint64_t n;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        S_FILE* file = Find(handle);
        if (file == nullptr) {
            return 0;
        }
        n = std::min(count, file->size - file->position);
        fd = file->fd;
        at = file->base + file->position;
        file->position += n; // reserved; corrected below on a short read
    }
    std::uint64_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, static_cast<std::uint8_t*>(buffer) + done, n - done,
                                    static_cast<off_t>(at + done));
        if (got <= 0) {
            break;
        }
        done += static_cast<std::uint64_t>(got);
    }
    if (done != n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (S_FILE* file = Find(handle)) {
            file->position -= n - done;
        }
    }
    return done;
}

std::uint64_t CFileSystem::Skip(std::uint64_t handle, std::uint64_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    S_FILE* file = Find(handle);
    if (file == nullptr) {
        return 0;
    }
    const std::uint64_t n = std::min(count, file->size - file->position);
    file->position += n;
    return n;
}

bool CFileSystem::Seek(std::uint64_t handle, std::uint64_t position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    S_FILE* file = Find(handle);
    if (file == nullptr || position > file->size) {
        return false;
    }
    file->position = position;
    return true;
}

std::uint64_t CFileSystem::GetPosition(std::uint64_t handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    S_FILE* file = Find(handle);
    return file != nullptr ? file->position : 0;
}

std::uint32_t CFileSystem::GetOpenHandleCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<std::uint32_t>(m_files.size());
}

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
