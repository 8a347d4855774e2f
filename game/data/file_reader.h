// The packed main archive's reader: the index held in memory, patch files, whole-file and byte-range
// reads with deciphering and inflating, served by the "FileReader" thread when it runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/data/link_archive_format.h"
#include "game/data/service_thread.h"
#include "platform/fs/file.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/event.h"

namespace qhgl {
class IMemoryAllocator;
}

// Outcome of one read, for callers and tests that need the reason a read gave nothing.
enum class E_LINK_READ_RESULT : uint32_t {
    OK = 0,
    BAD_ID,    // above 14467 (unsigned) or past the archive's index
    NO_FILE,   // the id 14468 or an index entry without bytes
    EMPTY,     // the range holds no byte
    REFUSED,   // the reader or the application refuses reads
    NOT_OPEN,  // no archive
    BAD_RANGE, // offset or count past the end of the file
    ALLOC_FAILED,
    READ_FAILED,
    CORRUPT, // inflate failed
};
const char* GetLinkReadResultName(E_LINK_READ_RESULT result);

class CFileReader {
public:
    CFileReader();
    ~CFileReader();
    CFileReader(const CFileReader&) = delete;
    CFileReader& operator=(const CFileReader&) = delete;

    // Opens the archive, reads and checks its whole index, and notes the patch files found in
    // "<archive folder>/patch_data/<id>.bin". On failure nothing stays open and the reason is returned.
    E_LINK_ARCHIVE_ERROR Open(const std::string& archivePath);
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_entries.size()); }

    // Starts the "FileReader" thread; reads asked for from other threads are then served on it.
    bool StartThread();
    // Refuses new reads, finishes the queued ones, joins the thread.
    void StopThread();
    bool IsThreadRunning() const { return m_service.IsRunning(); }

    // Unpacked size of a file; 0 for no file, a bad id or no archive.
    uint32_t GetFileSize(int32_t fileId) const;

    // Reads `count` bytes (0: to the end) from `offset` of the unpacked file. With a null buffer the
    // block is allocated (16-byte aligned, exactly the bytes read) from `allocator`, or from the
    // application heap when null; the caller owns it. Null on any failure; a block allocated here is
    // freed first. `result` and `bytesRead` are optional.
    void* ReadFile(int32_t fileId, void* buffer, uint64_t offset, uint64_t count,
                   qhgl::IMemoryAllocator* allocator, E_LINK_READ_RESULT* result = nullptr,
                   uint64_t* bytesRead = nullptr);

    // Reader-side refusal (set while the reader closes) and the abort flag of the game files.
    void SetRefusing(bool refusing) { m_refusing.store(refusing, std::memory_order_release); }
    bool IsRefusing() const { return m_refusing.load(std::memory_order_acquire); }
    void SetAborted(bool aborted) { m_aborted.store(aborted, std::memory_order_release); }
    bool IsAborted() const { return m_aborted.load(std::memory_order_acquire); }

private:
    struct S_REQUEST;
    struct S_PATCH {
        std::string path;
        uint32_t size;
    };

    static uint32_t ThreadMain(void* self);
    void Serve(S_REQUEST* request);
    void* ReadNow(int32_t fileId, void* buffer, uint64_t offset, uint64_t count,
                  qhgl::IMemoryAllocator* allocator, E_LINK_READ_RESULT* result, uint64_t* bytesRead);
    bool ReadStored(uint64_t offset, void* buffer, size_t size);

    plat::CFile m_file;
    uint64_t m_fileSize = 0;
    uint64_t m_payloadStart = 0;
    std::vector<S_LINK_INDEX_ENTRY> m_entries;
    std::unordered_map<int32_t, S_PATCH> m_patches;

    plat::CCriticalSection m_lock; // guards the queue and serialises reads of the archive file
    std::deque<S_REQUEST*> m_queue;
    CServiceThread m_service;
    std::atomic<uint32_t> m_threadId{0};
    std::atomic<bool> m_refusing{false};
    std::atomic<bool> m_aborted{false};
};

// The application's refusal flag: while set, every archive read answers null.
void SetApplicationFileReadRefusal(bool refusing);
bool IsApplicationFileReadRefused();
