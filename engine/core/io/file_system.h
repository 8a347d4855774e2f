// The engine file system: a table of read handles (whole files and byte ranges of them) whose open and
// read requests are served by one asynchronous I/O thread, by priority, at most one request per handle.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {
class CThread;
}

namespace qhgl {

// A file handle: 0 is no handle. The low 32 bits hold the table slot + 1, the high 32 bits the slot's
// generation, so a handle kept after its close is recognised as bad instead of reaching a reused slot.
using FileHandle = uint64_t;
inline constexpr FileHandle kNoFileHandle = 0;

// Result codes (0 = success).
inline constexpr int32_t kFileResultOk = 0;
inline constexpr int32_t kFileResultNoHandle = -5;       // no free handle in the table
inline constexpr int32_t kFileResultNoDevice = -6;       // no device serves the path
inline constexpr int32_t kFileResultBusy = -8;           // a no-wait call met a pending request
inline constexpr int32_t kFileResultNotReady = -12;      // the file system is not running
inline constexpr int32_t kFileResultRequestFailed = -14; // the open or read request failed
inline constexpr int32_t kFileResultBadPath = -15;       // the path cannot be converted
inline constexpr int32_t kFileResultBadHandle = -16;     // not a handle of this table

// State of a handle's current request.
enum E_FILE_REQUEST_STATE : uint32_t {
    E_FILE_REQUEST_STATE_QUEUED = 0,  // waiting for the I/O thread
    E_FILE_REQUEST_STATE_RUNNING = 1, // being served by the I/O thread
    E_FILE_REQUEST_STATE_READY = 2,   // nothing pending; the last request (if any) succeeded
    E_FILE_REQUEST_STATE_FAILED = 3,  // nothing pending; the last request failed
    E_FILE_REQUEST_STATE_ABORTED = 4, // dropped unserved because the file system shut down
};

// Device classes: 0 to 2 local disk, 3 network, 4 optical. Paths always resolve to a local disk here.
inline constexpr uint32_t kFileClassLocalDisk = 2;
inline constexpr uint32_t kFileClassNetwork = 3;
inline constexpr uint32_t kFileClassOptical = 4;

// Request priorities 0 (served last) to 4 (served first); equal priorities are served in call order.
inline constexpr uint32_t kFilePriorityLowest = 0;
inline constexpr uint32_t kFilePriorityDefault = 2;
inline constexpr uint32_t kFilePriorityHighest = 4;

// Seek origins.
inline constexpr uint32_t kFileSeekBegin = 0;
inline constexpr uint32_t kFileSeekCurrent = 1;
inline constexpr uint32_t kFileSeekEnd = 2;

// Longest path, in characters, including the terminator.
inline constexpr uint32_t kFilePathCapacity = 1024;

// What GetFileInfo reports about a handle.
struct S_FILE_INFO {
    // Absolute path of the file (for a byte range: of the file the range lies in), '/'-separated,
    // zero-terminated, so that its folder part can be joined with other names and opened again.
    char path[kFilePathCapacity];
    // Bytes readable through the handle (the range length for a byte range).
    uint64_t size;
    // Where the handle's byte 0 lies in the file.
    uint64_t offset;
    uint32_t fileClass;
    uint32_t openFlags;
};

class CFileSystem {
public:
    static constexpr uint32_t kDefaultHandleCount = 256;

    CFileSystem();
    ~CFileSystem();
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;

    // Builds the handle table and starts the I/O thread. False when already running or still shutting
    // down, on a zero count or when the thread cannot be started.
    bool Initialize(uint32_t handleCount = kDefaultHandleCount);
    // Stops the I/O thread (joined), aborts requests still queued, closes every handle. Calls made
    // afterwards answer kFileResultNotReady.
    void Shutdown();
    bool IsReady() const;

    // Opens an existing file for reading. The path is multibyte (UTF-8) text with '/' or '\'
    // separators, relative to the working folder or absolute. Blocking (noWait false): waits for the
    // open and answers 0 with the handle, or kFileResultRequestFailed (no handle kept) when the file
    // cannot be opened. No-wait: answers 0 with a handle whose open is queued; poll GetRequestState
    // and close the handle when the state becomes E_FILE_REQUEST_STATE_FAILED. Flags and the open
    // parameter are kept with the handle; the argument is not used.
    int32_t OpenFile(const char* path, uint32_t openFlags, uint32_t openParameter, FileHandle* outHandle,
                     uint64_t openArgument, bool noWait);
    // As OpenFile with the device class given by the caller (null: derived from the path).
    int32_t OpenFileOnDevice(const char* path, uint32_t openFlags, uint32_t openParameter,
                             const uint32_t* deviceClass, uint64_t openArgument, FileHandle* outHandle,
                             bool noWait);
    // A handle onto bytes [offset, offset + length) of an open handle, clamped to that handle's size.
    // Reads and seeks stay inside. Inherits the parent's class; the class argument is kept as the new
    // handle's open parameter. The parent may be closed first.
    int32_t OpenSubFile(FileHandle handle, uint64_t offset, uint64_t length, uint32_t openFlags,
                        uint32_t fileClass, FileHandle* outHandle);
    int32_t OpenFileRange(FileHandle handle, uint64_t offset, uint64_t size, uint32_t openFlags,
                          uint32_t openParameter, FileHandle* outHandle) {
        return OpenSubFile(handle, offset, size, openFlags, openParameter, outHandle);
    }

    // Waits for the pending request (noWait false) and closes the handle, storing 0 in it. With noWait
    // set and a request pending it answers kFileResultBusy and keeps the handle open.
    int32_t CloseFile(FileHandle* handle, bool noWait);

    // Reads up to count bytes at the handle's position and advances it by the bytes read. Blocking:
    // waits and stores the count (short at the end of the file). No-wait: queues the read and answers
    // 0; the I/O thread stores the count through outRead (which must stay valid) before the state
    // leaves E_FILE_REQUEST_STATE_RUNNING. A previous request still pending: a blocking call waits for
    // it first, a no-wait call answers kFileResultBusy.
    int32_t ReadFile(FileHandle handle, void* destination, uint64_t count, uint64_t* outRead, bool noWait);
    // As ReadFile at an offset from the handle's byte 0; the handle's position does not move.
    int32_t ReadFileAt(FileHandle handle, uint64_t offset, void* buffer, uint64_t count, uint64_t* outRead,
                       bool noWait);
    // Moves the position: origin 0 start, 1 current, 2 end. The target is clamped to the end; a
    // target before byte 0 or another origin answers kFileResultRequestFailed and leaves it unchanged.
    int32_t SeekFile(FileHandle handle, int64_t distance, uint32_t origin, uint64_t* outPosition,
                     bool noWait);

    // 0 for a bad handle.
    uint64_t GetFilePosition(FileHandle handle) const;
    uint64_t TellFile(FileHandle handle) const { return GetFilePosition(handle); }
    // 0 for a bad handle or while the open is pending.
    uint64_t GetFileSize(FileHandle handle) const;
    int32_t GetFileInfo(FileHandle handle, S_FILE_INFO* outInfo) const;
    // kFileClassLocalDisk (2) for a bad handle.
    uint32_t GetFileClass(FileHandle handle) const;
    // E_FILE_REQUEST_STATE_*; E_FILE_REQUEST_STATE_READY (2) for a bad handle.
    uint32_t GetRequestState(FileHandle handle) const;
    // Priority of the handle's requests, 0 to 4 (higher levels are clamped to 4).
    int32_t SetPriority(FileHandle handle, uint32_t level);

    // Handles in use (for tests and diagnostics).
    uint32_t GetOpenHandleCount() const;

    struct S_SLOT;
    struct S_FILE;

private:
    int32_t Open(const char* path, uint32_t openFlags, uint32_t openParameter, uint32_t fileClass,
                 FileHandle* outHandle, bool noWait);
    int32_t QueueRead(FileHandle handle, bool atOffset, uint64_t offset, void* buffer, uint64_t count,
                      uint64_t* outRead, bool noWait);
    // Slot of a live handle or null; called with m_mutex held.
    const S_SLOT* FindLocked(FileHandle handle) const;
    S_SLOT* FindLocked(FileHandle handle) {
        return const_cast<S_SLOT*>(static_cast<const CFileSystem*>(this)->FindLocked(handle));
    }
    // The slot of a live handle with no request pending: waits for a pending one unless noWait (then
    // kFileResultBusy). kFileResultNotReady or kFileResultBadHandle when the system or the handle went
    // away, before or during the wait.
    int32_t IdleSlotLocked(std::unique_lock<std::mutex>& lock, FileHandle handle, bool noWait,
                           S_SLOT** outSlot);
    int32_t AllocateSlotLocked(S_SLOT** outSlot, FileHandle* outHandle);
    void ReleaseSlotLocked(S_SLOT& slot);
    void Enqueue(S_SLOT& slot);
    S_SLOT* PickNextLocked();
    void Serve(S_SLOT& slot);
    static uint32_t ThreadMain(void* argument);
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_workCondition; // I/O thread: a request was queued or stop was asked
    std::condition_variable m_doneCondition; // callers: a request finished or a handle closed
    std::vector<S_SLOT> m_slots;
    std::unique_ptr<plat::CThread> m_thread;
    uint64_t m_nextSequence = 1;
    uint32_t m_openCount = 0;
    bool m_ready = false;
    bool m_stopping = false;
};

} // namespace qhgl
