// The save I/O record and its job on worker row 4; file and time helpers.
#include "app/platform/save_file_io.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "app/application/worker_thread_mgr.h"
#include "app/platform/key_config.h"
#include "app/platform/store_client.h"
#include "app/platform/user_folders.h"
#include "platform/fs/folder.h"

namespace {

constexpr uint32_t kSaveIoCoreId = 4;
constexpr const char* kSaveDataName = "SAVEDATA.BIN";
constexpr const char* kInputMapName = "inputmap.dat";

// The main thread writes the request fields and sets busy before queueing; the worker writes result and
// size and clears busy last (release); the main thread reads them after seeing busy clear (acquire).
struct CSaveDataIo {
    std::atomic<uint8_t> busy{0};
    uint8_t completionPending = 0;
    int32_t kind = -1;
    int32_t suppress = -1;
    void* buffer = nullptr;
    uint64_t size = 0;
    char name[1024] = {};
    int32_t result = SAVE_IO_RESULT_NONE;
    // The button-assignment table the job writes or reads: taken from the pad manager when the job starts
    // and handed back to it when the poll reports the end, both on the main thread, so the worker never
    // touches the table the frame reads.
    bool hasMap = false;
    bool mapLoaded = false; // written by the worker before busy clears
    CKeyConfig map{};

    void Execute();
};

CSaveDataIo g_saveIo;
std::atomic<CKeyConfig*> g_padKeyConfig{nullptr};

void CSaveDataIo::Execute() {
    const std::string folder = GetUserSaveFolder();
    switch (kind) {
    case 0:
    case 2: {
        const bool written = !folder.empty() && buffer != nullptr && size != 0 &&
                             size < (uint64_t{1} << 32) &&
                             WriteWholeFile(folder, kSaveDataName, buffer, size);
        result = written ? SAVE_IO_RESULT_OK : SAVE_IO_RESULT_WRITE_FAILED;
        if (suppress == 0 && !folder.empty() && hasMap) {
            CKeyConfig::Save(&map, folder, kInputMapName);
        }
        break;
    }
    case 1:
    case 4:
    case 7: {
        plat::CFile file;
        if (folder.empty() || !OpenFileForRead(folder + kSaveDataName, &file)) {
            result = SAVE_IO_RESULT_NOT_FOUND;
            break;
        }
        const int64_t fileSize = file.GetSize();
        file.Close();
        const uint64_t capacity = size;
        size = fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0;
        if (size == 0) {
            result = SAVE_IO_RESULT_EMPTY;
            break;
        }
        result = SAVE_IO_RESULT_OK;
        if (kind == 7) {
            break;
        }
        // Never more than the request's capacity: a larger file is a failed read.
        if (buffer == nullptr || size > capacity || !ReadWholeFile(folder + kSaveDataName, buffer, size)) {
            result = SAVE_IO_RESULT_READ_FAILED;
        }
        if (suppress == 0 && hasMap) {
            mapLoaded = CKeyConfig::Load(&map, folder, kInputMapName);
        }
        break;
    }
    default:
        break;
    }
}

void RunSaveIoJob(void* record) {
    auto* io = static_cast<CSaveDataIo*>(record);
    io->Execute();
    io->busy.store(0, std::memory_order_release);
}

// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochFileTime = 116444736000000000ull;

} // namespace

void SetPadManagerKeyConfig(CKeyConfig* table) {
    g_padKeyConfig.store(table, std::memory_order_release);
}
CKeyConfig* GetPadManagerKeyConfig() {
    return g_padKeyConfig.load(std::memory_order_acquire);
}

void StartSaveIo(const S_SAVE_IO_REQUEST& request) {
    CSaveDataIo& io = g_saveIo;
    io.result = SAVE_IO_RESULT_NONE;
    io.kind = request.kind;
    if (request.kind == 5 || request.kind == 6 || request.suppress != 0) {
        io.completionPending = 1;
        return;
    }
    io.suppress = request.suppress;
    io.buffer = request.buffer;
    io.size = request.size;
    std::memset(io.name, 0, sizeof(io.name));
    if (request.name != nullptr) {
        std::strncpy(io.name, request.name, sizeof(io.name) - 1);
    }
    CKeyConfig* table = GetPadManagerKeyConfig();
    io.mapLoaded = false;
    io.hasMap = table != nullptr;
    if (table != nullptr) {
        io.map = *table;
    }
    io.completionPending = 1;
    io.busy.store(1, std::memory_order_release);
    if (!WorkerThreadMgrPushJobByCore(kSaveIoCoreId, &RunSaveIoJob, "ThreadRequest", &io)) {
        // Nothing will run the job: it ends at once with no I/O, so nobody waits on it for ever.
        io.busy.store(0, std::memory_order_release);
    }
}

bool PollSaveIo() {
    WorkerThreadMgrWaitByCore(kSaveIoCoreId, false);
    CSaveDataIo& io = g_saveIo;
    if (io.busy.load(std::memory_order_acquire) == 0 && io.completionPending == 1) {
        io.completionPending = 0;
        CKeyConfig* table = GetPadManagerKeyConfig();
        if (io.mapLoaded && table != nullptr) {
            *table = io.map;
        }
        io.hasMap = false;
        io.mapLoaded = false;
        return true;
    }
    return false;
}

int32_t GetSaveIoStatus() {
    switch (g_saveIo.result) {
    case SAVE_IO_RESULT_OK:
        return 0;
    case SAVE_IO_RESULT_WRITE_FAILED:
        return 8;
    case SAVE_IO_RESULT_EMPTY:
        return 9;
    case SAVE_IO_RESULT_NOT_FOUND:
        return 2;
    case SAVE_IO_RESULT_RESERVED:
        return 1;
    default:
        return 12;
    }
}

int32_t GetSaveIoKind() {
    return g_saveIo.kind;
}
uint64_t GetSaveIoSize() {
    return g_saveIo.size;
}
int32_t GetSaveIoResult() {
    return g_saveIo.result;
}

bool SaveInputMapNow() {
    CKeyConfig* table = GetPadManagerKeyConfig();
    const std::string folder = GetUserSaveFolder();
    return table != nullptr && !folder.empty() && CKeyConfig::Save(table, folder, kInputMapName);
}

S_SAVE_IO_PORT GetSaveIoPort() {
    S_SAVE_IO_PORT port;
    port.start = [](int32_t kind, void* buffer, uint64_t size, char* text, char*) {
        S_SAVE_IO_REQUEST request;
        request.kind = kind;
        request.buffer = buffer;
        request.size = size;
        request.text = text;
        StartSaveIo(request);
    };
    port.poll = &PollSaveIo;
    port.status = &GetSaveIoStatus;
    port.size = &GetSaveIoSize;
    port.userIdLow = [] { return GetSteamAccountId(); };
    return port;
}

void ResetSaveIoForTest() {
    g_saveIo.busy.store(0, std::memory_order_release);
    g_saveIo.completionPending = 0;
    g_saveIo.kind = -1;
    g_saveIo.suppress = -1;
    g_saveIo.buffer = nullptr;
    g_saveIo.size = 0;
    g_saveIo.result = SAVE_IO_RESULT_NONE;
    g_saveIo.hasMap = false;
    g_saveIo.mapLoaded = false;
}

bool OpenFileForRead(const std::string& path, plat::CFile* file) {
    return !path.empty() && file != nullptr &&
           file->Open(path, plat::E_FILE_ACCESS::READ, plat::E_FILE_CREATE::OPEN_EXISTING,
                      plat::kFileShareRead) == plat::E_FS_ERROR::OK;
}

bool CreateFileForWrite(const std::string& folder, const std::string& name, plat::CFile* file) {
    if (folder.empty() || name.empty() || file == nullptr) {
        return false;
    }
    if (!plat::FolderExists(folder) && plat::CreateFolder(folder, true) != plat::E_FS_ERROR::OK) {
        return false;
    }
    const std::string path = folder + name;
    if (plat::IsReadOnly(path)) {
        plat::SetReadOnly(path, false);
    }
    return file->Open(path, plat::E_FILE_ACCESS::WRITE, plat::E_FILE_CREATE::CREATE_ALWAYS, 0) ==
           plat::E_FS_ERROR::OK;
}

bool WriteWholeFile(const std::string& folder, const std::string& name, const void* data, uint64_t size) {
    if (data == nullptr && size != 0) {
        return false;
    }
    const std::string temporary = name + ".tmp";
    plat::CFile file;
    if (!CreateFileForWrite(folder, temporary, &file)) {
        return false;
    }
    size_t written = 0;
    const bool complete = file.Write(data, static_cast<size_t>(size), &written) == plat::E_FS_ERROR::OK &&
                          written == size && file.Flush() == plat::E_FS_ERROR::OK;
    file.Close();
    const std::string path = folder + name;
    if (complete && plat::IsReadOnly(path)) {
        plat::SetReadOnly(path, false);
    }
    if (!complete || plat::RenameFile(folder + temporary, path, true) != plat::E_FS_ERROR::OK) {
        plat::RemoveFile(folder + temporary);
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, void* buffer, uint64_t size) {
    plat::CFile file;
    if (buffer == nullptr || !OpenFileForRead(path, &file)) {
        return false;
    }
    size_t got = 0;
    return file.Read(buffer, static_cast<size_t>(size), &got) == plat::E_FS_ERROR::OK && got == size;
}

bool FileExists(const std::string& path) {
    plat::CFile file;
    return OpenFileForRead(path, &file);
}

uint64_t GetFileSizeChecked(const std::string& path) {
    plat::CFile file;
    plat::S_FILE_INFO info;
    if (!OpenFileForRead(path, &file) || file.GetInfo(&info) != plat::E_FS_ERROR::OK) {
        return 0;
    }
    return info.size;
}

bool GetFileInfo(const std::string& path, S_SAVE_FILE_INFO* info) {
    plat::CFile file;
    plat::S_FILE_INFO fileInfo;
    if (info == nullptr || !OpenFileForRead(path, &file) || file.GetInfo(&fileInfo) != plat::E_FS_ERROR::OK) {
        return false;
    }
    info->size = static_cast<uint32_t>(fileInfo.size);
    info->creationTime = fileInfo.creationTime;
    info->lastAccessTime = fileInfo.lastAccessTime;
    info->lastWriteTime = fileInfo.lastWriteTime;
    return true;
}

int32_t FileTimeToLocal(const uint64_t* fileTime, uint64_t* localFileTime) {
    if (fileTime == nullptr || localFileTime == nullptr) {
        return -1;
    }
    const time_t seconds = static_cast<time_t>((*fileTime - kUnixEpochFileTime) / 10000000ull);
    struct tm local {};
    if (*fileTime < kUnixEpochFileTime || localtime_r(&seconds, &local) == nullptr) {
        return -1;
    }
    *localFileTime = *fileTime + static_cast<uint64_t>(static_cast<int64_t>(local.tm_gmtoff) * 10000000);
    return 0;
}

int32_t GetLocalDateTime(S_DATE_TIME* dateTime) {
    if (dateTime == nullptr) {
        return -1;
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    dateTime->year = static_cast<uint16_t>(local.tm_year + 1900);
    dateTime->month = static_cast<uint16_t>(local.tm_mon + 1);
    dateTime->day = static_cast<uint16_t>(local.tm_mday);
    dateTime->hour = static_cast<uint16_t>(local.tm_hour);
    dateTime->minute = static_cast<uint16_t>(local.tm_min);
    dateTime->second = static_cast<uint16_t>(local.tm_sec);
    dateTime->subSecond = static_cast<uint32_t>(now.tv_usec / 1000);
    return 0;
}

int32_t FileTimeToDateTime(S_DATE_TIME* dateTime, uint64_t fileTime) {
    if (dateTime == nullptr || fileTime < kUnixEpochFileTime) {
        return -1;
    }
    const uint64_t since = fileTime - kUnixEpochFileTime;
    const time_t seconds = static_cast<time_t>(since / 10000000ull);
    struct tm utc {};
    if (gmtime_r(&seconds, &utc) == nullptr) {
        return -1;
    }
    dateTime->year = static_cast<uint16_t>(utc.tm_year + 1900);
    dateTime->month = static_cast<uint16_t>(utc.tm_mon + 1);
    dateTime->day = static_cast<uint16_t>(utc.tm_mday);
    dateTime->hour = static_cast<uint16_t>(utc.tm_hour);
    dateTime->minute = static_cast<uint16_t>(utc.tm_min);
    dateTime->second = static_cast<uint16_t>(utc.tm_sec);
    // Whole milliseconds, stored as microseconds.
    dateTime->subSecond = static_cast<uint32_t>((since % 10000000ull) / 10000ull) * 1000u;
    return 0;
}

int32_t DateTimeToFileTime(const S_DATE_TIME* dateTime, uint64_t* fileTime) {
    if (dateTime == nullptr || fileTime == nullptr || dateTime->year < 1970 || dateTime->month < 1 ||
        dateTime->month > 12 || dateTime->day < 1 || dateTime->day > 31 || dateTime->hour > 23 ||
        dateTime->minute > 59 || dateTime->second > 59 || dateTime->subSecond / 1000 > 999) {
        return -1;
    }
    struct tm utc {};
    utc.tm_year = dateTime->year - 1900;
    utc.tm_mon = dateTime->month - 1;
    utc.tm_mday = dateTime->day;
    utc.tm_hour = dateTime->hour;
    utc.tm_min = dateTime->minute;
    utc.tm_sec = dateTime->second;
    const time_t seconds = timegm(&utc);
    if (seconds < 0 || utc.tm_mday != dateTime->day) {
        return -1; // a day the month does not have
    }
    *fileTime = kUnixEpochFileTime + static_cast<uint64_t>(seconds) * 10000000ull +
                static_cast<uint64_t>(dateTime->subSecond / 1000) * 10000ull;
    return 0;
}

int32_t AllocateSystemBlock(uint64_t size, void** block) {
    if (block == nullptr) {
        return -1;
    }
    *block = std::malloc(size != 0 ? size : 1);
    return *block != nullptr ? 0 : -1;
}

int32_t FreeSystemBlock(void* block) {
    std::free(block);
    return 0;
}
