// The engine file system: handle table, path conversion, request queue and the I/O thread.
#include "engine/core/io/file_system.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/kernel/thread.h"

namespace qhgl {

namespace {

enum E_REQUEST_KIND : uint32_t {
    E_REQUEST_KIND_NONE = 0,
    E_REQUEST_KIND_OPEN = 1,
    E_REQUEST_KIND_READ = 2,
};

// Completion record of a blocking call, on the caller's stack; the I/O thread fills it under the lock,
// so a caller never confuses its own request with one queued on the handle after it.
struct S_WAITER {
    bool done = false;
    bool failed = false;
};

bool IsPending(uint32_t state) {
    return state == E_FILE_REQUEST_STATE_QUEUED || state == E_FILE_REQUEST_STATE_RUNNING;
}

// Decodes one UTF-8 sequence at text[i]; false on a malformed or overlong sequence.
bool NextUtf8(const std::string& text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
        ++i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
    } else {
        return false;
    }
    if (i + extra >= text.size()) {
        return false;
    }
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return false;
    }
    i += extra + 1;
    return true;
}

// Converts a caller's path to the absolute '/'-separated path of the file. Answers 0, kFileResultBadPath
// (null, malformed text, too long) or kFileResultNoDevice (empty, drive letters, network shares).
int32_t ConvertPath(const char* path, std::string* outFullPath) {
    if (path == nullptr) {
        return kFileResultBadPath;
    }
    std::string text(path, ::strnlen(path, kFilePathCapacity * 4 + 1));
    size_t characters = 0;
    for (size_t i = 0; i < text.size();) {
        if (!NextUtf8(text, i)) {
            return kFileResultBadPath;
        }
        ++characters;
    }
    // The converted text and its terminator must fit the path buffer.
    if (characters + 1 > kFilePathCapacity) {
        return kFileResultBadPath;
    }
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty()) {
        return kFileResultNoDevice;
    }
    const bool driveLetter = text.size() >= 2 && text[1] == ':' &&
                             ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    const bool networkShare = text.size() >= 2 && text[0] == '/' && text[1] == '/';
    if (driveLetter || networkShare) {
        return kFileResultNoDevice;
    }
    std::string result = plat::FullPath(text);
    if (result.empty() || result.size() + 1 > kFilePathCapacity) {
        return kFileResultBadPath;
    }
    *outFullPath = std::move(result);
    return kFileResultOk;
}

// Read-only access to one file of the host, read at absolute offsets so that every handle on it keeps
// its own position.
class CFileBackend {
public:
    // Opens an existing file; false for folders, missing or unreadable files.
    bool OpenForReading(const char* path, uint64_t* outSize) {
        if (m_file.Open(path, plat::E_FILE_ACCESS::READ, plat::E_FILE_CREATE::OPEN_EXISTING) !=
            plat::E_FS_ERROR::OK) {
            return false;
        }
        const int64_t size = m_file.GetSize();
        if (size < 0) {
            m_file.Close();
            return false;
        }
        *outSize = static_cast<uint64_t>(size);
        return true;
    }

    // Reads up to count bytes at offset; a short count means the file ended. False on a read error.
    bool ReadAt(uint64_t offset, uint8_t* buffer, uint64_t count, uint64_t* outDone) {
        uint64_t done = 0;
        while (done < count) {
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count - done, uint64_t{1} << 30));
            size_t got = 0;
            if (m_file.ReadAt(offset + done, buffer + done, chunk, &got) != plat::E_FS_ERROR::OK) {
                return false;
            }
            if (got == 0) {
                break;
            }
            done += got;
        }
        *outDone = done;
        return true;
    }

private:
    plat::CFile m_file;
};

} // namespace

// An open file shared by a handle and the byte ranges opened on it.
struct CFileSystem::S_FILE {
    std::string path;
    CFileBackend backend;
};

struct CFileSystem::S_SLOT {
    uint32_t generation = 1;
    bool inUse = false;
    // Set once the file behind the handle is open (an open request may still be pending or have failed).
    bool opened = false;
    uint32_t state = E_FILE_REQUEST_STATE_READY;
    uint32_t priority = kFilePriorityDefault;
    uint64_t sequence = 0;

    std::shared_ptr<S_FILE> file;
    uint64_t base = 0;
    uint64_t size = 0;
    uint64_t position = 0;
    uint32_t fileClass = kFileClassLocalDisk;
    uint32_t openFlags = 0;
    uint32_t openParameter = 0;

    // The queued or running request.
    uint32_t kind = E_REQUEST_KIND_NONE;
    bool atOffset = false;
    uint64_t offset = 0;
    void* buffer = nullptr;
    uint64_t count = 0;
    uint64_t* outRead = nullptr;
    S_WAITER* waiter = nullptr;
};

CFileSystem::CFileSystem() = default;

CFileSystem::~CFileSystem() {
    Shutdown();
}

bool CFileSystem::Initialize(uint32_t handleCount) {
    std::unique_lock lock(m_mutex);
    // m_stopping covers a shut-down that has taken the thread out and still waits for it to end.
    if (m_ready || m_thread != nullptr || m_stopping || handleCount == 0) {
        return false;
    }
    std::vector<S_SLOT> slots(handleCount);
    // Generations carry over a restart so that handles of the previous run stay bad.
    for (size_t i = 0; i < std::min(slots.size(), m_slots.size()); ++i) {
        slots[i].generation = m_slots[i].generation;
    }
    m_slots.swap(slots);
    m_stopping = false;
    m_openCount = 0;

    plat::S_THREAD_START start;
    start.entry = &CFileSystem::ThreadMain;
    start.argument = this;
    start.stackSize = 65536;
    start.priorityLevel = plat::kPriorityLevelNormal;
    start.name = "qhgl_file_io";
    start.suspended = false;
    m_thread = plat::CThread::Create(start);
    if (m_thread == nullptr) {
        return false;
    }
    m_ready = true;
    return true;
}

void CFileSystem::Shutdown() {
    std::unique_ptr<plat::CThread> thread;
    {
        std::unique_lock lock(m_mutex);
        if (m_thread == nullptr) {
            return;
        }
        m_ready = false;
        m_stopping = true;
        thread = std::move(m_thread);
    }
    m_workCondition.notify_all();
    // The thread finishes the request it is serving and leaves; nothing else is picked after stop.
    thread->Join();
    thread.reset();

    std::unique_lock lock(m_mutex);
    for (S_SLOT& slot : m_slots) {
        if (slot.inUse && IsPending(slot.state)) {
            slot.state = E_FILE_REQUEST_STATE_ABORTED;
            if (slot.waiter != nullptr) {
                slot.waiter->done = true;
                slot.waiter->failed = true;
                slot.waiter = nullptr;
            }
        }
    }
    m_doneCondition.notify_all();
    for (S_SLOT& slot : m_slots) {
        if (slot.inUse) {
            ReleaseSlotLocked(slot);
        }
    }
    m_stopping = false;
    // The slots stay: callers still waiting for an aborted request look at their own waiter only, and
    // handles of the old table keep failing the generation check.
}

bool CFileSystem::IsReady() const {
    std::unique_lock lock(m_mutex);
    return m_ready;
}

const CFileSystem::S_SLOT* CFileSystem::FindLocked(FileHandle handle) const {
    const uint64_t index = (handle & 0xFFFFFFFFu);
    const uint32_t generation = static_cast<uint32_t>(handle >> 32);
    if (index == 0 || index > m_slots.size()) {
        return nullptr;
    }
    const S_SLOT& slot = m_slots[index - 1];
    if (!slot.inUse || slot.generation != generation) {
        return nullptr;
    }
    return &slot;
}

int32_t CFileSystem::AllocateSlotLocked(S_SLOT** outSlot, FileHandle* outHandle) {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        S_SLOT& slot = m_slots[i];
        if (!slot.inUse) {
            const uint32_t generation = slot.generation;
            slot = S_SLOT{};
            slot.generation = generation;
            slot.inUse = true;
            ++m_openCount;
            *outSlot = &slot;
            *outHandle = (static_cast<uint64_t>(generation) << 32) | static_cast<uint64_t>(i + 1);
            return kFileResultOk;
        }
    }
    return kFileResultNoHandle;
}

void CFileSystem::ReleaseSlotLocked(S_SLOT& slot) {
    const uint32_t generation = slot.generation;
    slot = S_SLOT{};
    // Generation 0 is never handed out, so a handle's high word is never 0.
    slot.generation = generation + 1 == 0 ? 1 : generation + 1;
    --m_openCount;
    m_doneCondition.notify_all();
}

void CFileSystem::Enqueue(S_SLOT& slot) {
    slot.state = E_FILE_REQUEST_STATE_QUEUED;
    slot.sequence = m_nextSequence++;
    m_workCondition.notify_one();
}

int32_t CFileSystem::IdleSlotLocked(std::unique_lock<std::mutex>& lock, FileHandle handle, bool noWait,
                                    S_SLOT** outSlot) {
    for (;;) {
        if (!m_ready) {
            return kFileResultNotReady;
        }
        S_SLOT* slot = FindLocked(handle);
        if (slot == nullptr) {
            return kFileResultBadHandle;
        }
        if (!IsPending(slot->state)) {
            *outSlot = slot;
            return kFileResultOk;
        }
        if (noWait) {
            return kFileResultBusy;
        }
        m_doneCondition.wait(lock);
    }
}

int32_t CFileSystem::Open(const char* path, uint32_t openFlags, uint32_t openParameter, uint32_t fileClass,
                          FileHandle* outHandle, bool noWait) {
    if (outHandle != nullptr) {
        *outHandle = kNoFileHandle;
    }
    std::string fullPath;
    const int32_t converted = ConvertPath(path, &fullPath);
    if (converted == kFileResultBadPath) {
        return converted;
    }
    std::unique_lock lock(m_mutex);
    if (!m_ready) {
        return kFileResultNotReady;
    }
    if (converted != kFileResultOk) {
        return converted;
    }
    if (outHandle == nullptr) {
        return kFileResultBadHandle;
    }
    S_SLOT* slot = nullptr;
    FileHandle handle = kNoFileHandle;
    const int32_t allocated = AllocateSlotLocked(&slot, &handle);
    if (allocated != kFileResultOk) {
        return allocated;
    }
    slot->file = std::make_shared<S_FILE>();
    slot->file->path = std::move(fullPath);
    slot->fileClass = fileClass;
    slot->openFlags = openFlags;
    slot->openParameter = openParameter;
    slot->kind = E_REQUEST_KIND_OPEN;
    S_WAITER waiter;
    if (!noWait) {
        slot->waiter = &waiter;
    }
    Enqueue(*slot);
    if (noWait) {
        *outHandle = handle;
        return kFileResultOk;
    }
    while (!waiter.done) {
        m_doneCondition.wait(lock);
    }
    if (waiter.failed) {
        if (S_SLOT* same = FindLocked(handle)) {
            ReleaseSlotLocked(*same);
        }
        return kFileResultRequestFailed;
    }
    *outHandle = handle;
    return kFileResultOk;
}

int32_t CFileSystem::OpenFile(const char* path, uint32_t openFlags, uint32_t openParameter,
                              FileHandle* outHandle, uint64_t openArgument, bool noWait) {
    (void)openArgument;
    return Open(path, openFlags, openParameter, kFileClassLocalDisk, outHandle, noWait);
}

int32_t CFileSystem::OpenFileOnDevice(const char* path, uint32_t openFlags, uint32_t openParameter,
                                      const uint32_t* deviceClass, uint64_t openArgument,
                                      FileHandle* outHandle, bool noWait) {
    (void)openArgument;
    const uint32_t fileClass = deviceClass != nullptr ? *deviceClass : kFileClassLocalDisk;
    return Open(path, openFlags, openParameter, fileClass, outHandle, noWait);
}

int32_t CFileSystem::OpenSubFile(FileHandle handle, uint64_t offset, uint64_t length, uint32_t openFlags,
                                 uint32_t fileClass, FileHandle* outHandle) {
    if (outHandle != nullptr) {
        *outHandle = kNoFileHandle;
    }
    std::unique_lock lock(m_mutex);
    if (!m_ready) {
        return kFileResultNotReady;
    }
    if (FindLocked(handle) == nullptr || outHandle == nullptr) {
        return kFileResultBadHandle;
    }
    S_SLOT* parent = FindLocked(handle);
    if (!parent->opened) {
        // The parent's open is still pending: the range needs its size.
        const int32_t idle = IdleSlotLocked(lock, handle, false, &parent);
        if (idle != kFileResultOk) {
            return idle;
        }
        if (!parent->opened) {
            return kFileResultRequestFailed;
        }
    }
    S_SLOT* slot = nullptr;
    FileHandle sub = kNoFileHandle;
    const int32_t allocated = AllocateSlotLocked(&slot, &sub);
    if (allocated != kFileResultOk) {
        return allocated;
    }
    // Allocation may not move the table, but re-find the parent to keep the pointer rule simple.
    parent = FindLocked(handle);
    const uint64_t start = std::min(offset, parent->size);
    slot->file = parent->file;
    slot->opened = true;
    slot->base = parent->base + start;
    slot->size = std::min(length, parent->size - start);
    slot->fileClass = parent->fileClass;
    slot->openFlags = openFlags;
    slot->openParameter = fileClass;
    *outHandle = sub;
    return kFileResultOk;
}

int32_t CFileSystem::CloseFile(FileHandle* handle, bool noWait) {
    std::unique_lock lock(m_mutex);
    if (!m_ready) {
        return kFileResultNotReady;
    }
    if (handle == nullptr) {
        return kFileResultBadHandle;
    }
    S_SLOT* slot = nullptr;
    const int32_t idle = IdleSlotLocked(lock, *handle, noWait, &slot);
    if (idle != kFileResultOk) {
        return idle;
    }
    ReleaseSlotLocked(*slot);
    *handle = kNoFileHandle;
    return kFileResultOk;
}

int32_t CFileSystem::QueueRead(FileHandle handle, bool atOffset, uint64_t offset, void* buffer,
                               uint64_t count, uint64_t* outRead, bool noWait) {
    std::unique_lock lock(m_mutex);
    S_SLOT* slot = nullptr;
    const int32_t idle = IdleSlotLocked(lock, handle, noWait, &slot);
    if (idle != kFileResultOk) {
        return idle;
    }
    if (!slot->opened || (buffer == nullptr && count != 0)) {
        return kFileResultRequestFailed;
    }
    slot->kind = E_REQUEST_KIND_READ;
    slot->atOffset = atOffset;
    slot->offset = offset;
    slot->buffer = buffer;
    slot->count = count;
    slot->outRead = outRead;
    S_WAITER waiter;
    slot->waiter = noWait ? nullptr : &waiter;
    Enqueue(*slot);
    if (noWait) {
        return kFileResultOk;
    }
    while (!waiter.done) {
        m_doneCondition.wait(lock);
    }
    return waiter.failed ? kFileResultRequestFailed : kFileResultOk;
}

int32_t CFileSystem::ReadFile(FileHandle handle, void* destination, uint64_t count, uint64_t* outRead,
                              bool noWait) {
    return QueueRead(handle, false, 0, destination, count, outRead, noWait);
}

int32_t CFileSystem::ReadFileAt(FileHandle handle, uint64_t offset, void* buffer, uint64_t count,
                                uint64_t* outRead, bool noWait) {
    return QueueRead(handle, true, offset, buffer, count, outRead, noWait);
}

int32_t CFileSystem::SeekFile(FileHandle handle, int64_t distance, uint32_t origin, uint64_t* outPosition,
                              bool noWait) {
    std::unique_lock lock(m_mutex);
    S_SLOT* slot = nullptr;
    const int32_t idle = IdleSlotLocked(lock, handle, noWait, &slot);
    if (idle != kFileResultOk) {
        return idle;
    }
    if (!slot->opened) {
        return kFileResultRequestFailed;
    }
    uint64_t from = 0;
    switch (origin) {
    case kFileSeekBegin:
        from = 0;
        break;
    case kFileSeekCurrent:
        from = slot->position;
        break;
    case kFileSeekEnd:
        from = slot->size;
        break;
    default:
        return kFileResultRequestFailed;
    }
    uint64_t target = 0;
    if (distance < 0) {
        // Magnitude of a negative 64-bit value without overflowing on the most negative one.
        const uint64_t back = static_cast<uint64_t>(-(distance + 1)) + 1;
        if (back > from) {
            return kFileResultRequestFailed;
        }
        target = from - back;
    } else {
        const uint64_t forward = static_cast<uint64_t>(distance);
        target = forward > slot->size - std::min(from, slot->size) ? slot->size : from + forward;
    }
    slot->position = target;
    if (outPosition != nullptr) {
        *outPosition = target;
    }
    return kFileResultOk;
}

uint64_t CFileSystem::GetFilePosition(FileHandle handle) const {
    std::unique_lock lock(m_mutex);
    const S_SLOT* slot = FindLocked(handle);
    return slot != nullptr ? slot->position : 0;
}

uint64_t CFileSystem::GetFileSize(FileHandle handle) const {
    std::unique_lock lock(m_mutex);
    const S_SLOT* slot = FindLocked(handle);
    return slot != nullptr && slot->opened ? slot->size : 0;
}

int32_t CFileSystem::GetFileInfo(FileHandle handle, S_FILE_INFO* outInfo) const {
    std::unique_lock lock(m_mutex);
    if (!m_ready) {
        return kFileResultNotReady;
    }
    const S_SLOT* slot = FindLocked(handle);
    if (slot == nullptr || outInfo == nullptr) {
        return kFileResultBadHandle;
    }
    std::memset(outInfo, 0, sizeof(*outInfo));
    // Paths were checked to fit when the file was opened.
    std::memcpy(outInfo->path, slot->file->path.c_str(), slot->file->path.size() + 1);
    outInfo->size = slot->opened ? slot->size : 0;
    outInfo->offset = slot->base;
    outInfo->fileClass = slot->fileClass;
    outInfo->openFlags = slot->openFlags;
    return kFileResultOk;
}

uint32_t CFileSystem::GetFileClass(FileHandle handle) const {
    std::unique_lock lock(m_mutex);
    const S_SLOT* slot = FindLocked(handle);
    return slot != nullptr ? slot->fileClass : kFileClassLocalDisk;
}

uint32_t CFileSystem::GetRequestState(FileHandle handle) const {
    std::unique_lock lock(m_mutex);
    const S_SLOT* slot = FindLocked(handle);
    return slot != nullptr ? slot->state : static_cast<uint32_t>(E_FILE_REQUEST_STATE_READY);
}

int32_t CFileSystem::SetPriority(FileHandle handle, uint32_t level) {
    std::unique_lock lock(m_mutex);
    if (!m_ready) {
        return kFileResultNotReady;
    }
    S_SLOT* slot = FindLocked(handle);
    if (slot == nullptr) {
        return kFileResultBadHandle;
    }
    slot->priority = std::min(level, kFilePriorityHighest);
    return kFileResultOk;
}

uint32_t CFileSystem::GetOpenHandleCount() const {
    std::unique_lock lock(m_mutex);
    return m_openCount;
}

CFileSystem::S_SLOT* CFileSystem::PickNextLocked() {
    S_SLOT* best = nullptr;
    for (S_SLOT& slot : m_slots) {
        if (!slot.inUse || slot.state != E_FILE_REQUEST_STATE_QUEUED) {
            continue;
        }
        if (best == nullptr || slot.priority > best->priority ||
            (slot.priority == best->priority && slot.sequence < best->sequence)) {
            best = &slot;
        }
    }
    return best;
}

uint32_t CFileSystem::ThreadMain(void* argument) {
    static_cast<CFileSystem*>(argument)->Run();
    return 0;
}

void CFileSystem::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        S_SLOT* slot = nullptr;
        while (!m_stopping && (slot = PickNextLocked()) == nullptr) {
            m_workCondition.wait(lock);
        }
        if (m_stopping) {
            return;
        }
        slot->state = E_FILE_REQUEST_STATE_RUNNING;
        // The slot stays in use while running: closes wait for it, so the pointer stays valid.
        std::shared_ptr<S_FILE> file = slot->file;
        const uint32_t kind = slot->kind;
        // Limited inside the handle's range first and only then moved by its base, so that an offset near
        // the top of the 64-bit range cannot wrap around to bytes before the range.
        const uint64_t from = slot->atOffset ? slot->offset : slot->position;
        const uint64_t wanted = from >= slot->size ? 0 : std::min(slot->count, slot->size - from);
        const uint64_t readAt = slot->base + std::min(from, slot->size);
        uint8_t* buffer = static_cast<uint8_t*>(slot->buffer);
        lock.unlock();

        bool ok = false;
        uint64_t done = 0;
        uint64_t size = 0;
        std::string resolvedPath;
        if (kind == E_REQUEST_KIND_OPEN) {
            ok = file->backend.OpenForReading(file->path.c_str(), &size);
            // Stored names of game data may differ in letter case from the names on disk.
            if (!ok && plat::ResolvePathIgnoringCase(file->path, &resolvedPath)) {
                ok = file->backend.OpenForReading(resolvedPath.c_str(), &size);
            }
        } else if (kind == E_REQUEST_KIND_READ) {
            ok = file->backend.ReadAt(readAt, buffer, wanted, &done);
        }

        lock.lock();
        if (kind == E_REQUEST_KIND_OPEN && ok) {
            slot->opened = true;
            slot->size = size;
            if (!resolvedPath.empty()) {
                file->path = std::move(resolvedPath);
            }
        } else if (kind == E_REQUEST_KIND_READ) {
            if (ok && !slot->atOffset) {
                slot->position += done;
            }
            if (slot->outRead != nullptr) {
                *slot->outRead = ok ? done : 0;
            }
        }
        slot->state = ok ? E_FILE_REQUEST_STATE_READY : E_FILE_REQUEST_STATE_FAILED;
        slot->kind = E_REQUEST_KIND_NONE;
        if (slot->waiter != nullptr) {
            slot->waiter->done = true;
            slot->waiter->failed = !ok;
            slot->waiter = nullptr;
        }
        slot->buffer = nullptr;
        slot->outRead = nullptr;
        m_doneCondition.notify_all();
    }
}

} // namespace qhgl
