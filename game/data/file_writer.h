// Whole-file writes that never leave a mix of old and new bytes (temporary file, flush, rename over the
// old one), and the "FileWriter" thread that serves them in the background.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/data/service_thread.h"
#include "platform/fs/fs_error.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/event.h"
#include "platform/kernel/thread.h"

// Writes `size` bytes to "<path>.tmp", flushes them to the device and renames the temporary file over
// `path`. A failure at any step leaves the old file as it was (and removes the temporary file).
plat::E_FS_ERROR WriteFileReplacing(const std::string& path, const void* data, size_t size);

// Ticket state of a background write.
enum class E_FILE_WRITE_STATE : uint32_t {
    NONE = 0, // unknown ticket
    QUEUED,
    DONE,
    FAILED,
};

class CFileWriter {
public:
    CFileWriter() = default;
    ~CFileWriter();
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;

    bool StartThread();
    // Finishes the queued writes, then joins the thread.
    void StopThread();
    bool IsThreadRunning() const { return m_service.IsRunning(); }

    // Queues a copy of the bytes for WriteFileReplacing on the "FileWriter" thread; returns a ticket
    // (never 0), or 0 when the thread does not run.
    uint32_t PostWrite(const std::string& path, const void* data, size_t size);
    E_FILE_WRITE_STATE GetState(uint32_t ticket);
    // Waits until the ticket's write has ended; its final state.
    E_FILE_WRITE_STATE Wait(uint32_t ticket);

private:
    struct S_JOB {
        uint32_t ticket;
        std::string path;
        std::vector<uint8_t> bytes;
    };
    struct S_RESULT {
        uint32_t ticket;
        E_FILE_WRITE_STATE state;
    };
    static constexpr size_t kKeptResults = 32;

    static uint32_t ThreadMain(void* self);

    plat::CCriticalSection m_lock; // guards the queue and the results
    plat::CEvent m_finished{false, false};
    std::deque<S_JOB> m_queue;
    std::deque<S_RESULT> m_results;
    uint32_t m_nextTicket = 1;
    uint32_t m_inFlight = 0; // ticket being written, 0 for none
    CServiceThread m_service;
};
