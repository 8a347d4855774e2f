// Save-file input and output: "SAVEDATA.BIN" and "inputmap.dat" in the per-account save folder, moved as
// byte blocks by one asynchronous job at a time on worker row 4, with result codes; and the small file
// and time helpers of the game. A write never replaces the previous file before the new one is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/data/save_data_job.h"
#include "platform/fs/file.h"

struct CKeyConfig;

// Request built by the save-data job controller.
struct S_SAVE_IO_REQUEST {
    int32_t kind = -1;
    int32_t suppress = 0; // a job only runs with 0
    int64_t reserved0 = -1;
    void* buffer = nullptr;
    uint64_t size = 0; // bytes to write, or the capacity to read into
    const char* text = nullptr;
    uint64_t reserved1 = 0;
    const char* name = nullptr; // optional, kept with the record
};

// Result codes of the record.
enum E_SAVE_IO_RESULT : int32_t {
    SAVE_IO_RESULT_NONE = 0,
    SAVE_IO_RESULT_OK = 1,
    SAVE_IO_RESULT_WRITE_FAILED = 3,
    SAVE_IO_RESULT_EMPTY = 4,
    SAVE_IO_RESULT_NOT_FOUND = 5,
    SAVE_IO_RESULT_READ_FAILED = 7, // also: the file is larger than the request's capacity
    SAVE_IO_RESULT_RESERVED = 8,
};

void StartSaveIo(const S_SAVE_IO_REQUEST& request);
// True exactly once per job, at the first poll after its I/O has ended.
bool PollSaveIo();
// 0 success, 8 write failed, 9 empty, 2 not found, 1 reserved, 12 anything else.
int32_t GetSaveIoStatus();
int32_t GetSaveIoKind();
uint64_t GetSaveIoSize();
int32_t GetSaveIoResult();
// Writes "inputmap.dat" now on the calling thread, while no job runs.
bool SaveInputMapNow();
// The record as the save-data job drives it (the store account id seeds the job's mask).
S_SAVE_IO_PORT GetSaveIoPort();
// Test face: back to the state before the first job.
void ResetSaveIoForTest();

// The button-assignment table the pad manager holds (null while it holds none); the save jobs read and
// write "inputmap.dat" through it.
void SetPadManagerKeyConfig(CKeyConfig* table);
CKeyConfig* GetPadManagerKeyConfig();

// Files.
bool OpenFileForRead(const std::string& path, plat::CFile* file);
// Creates the folder with its missing levels, clears a read-only attribute and creates or truncates.
bool CreateFileForWrite(const std::string& folder, const std::string& name, plat::CFile* file);
// Writes a temporary file beside the target, flushes it and renames it over folder + name; true only when
// every byte was written and flushed and the rename succeeded. The previous file stays otherwise.
bool WriteWholeFile(const std::string& folder, const std::string& name, const void* data, uint64_t size);
bool ReadWholeFile(const std::string& path, void* buffer, uint64_t size);
bool FileExists(const std::string& path);
uint64_t GetFileSizeChecked(const std::string& path);

struct S_SAVE_FILE_INFO {
    uint32_t size = 0;
    uint64_t creationTime = 0;
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
};
bool GetFileInfo(const std::string& path, S_SAVE_FILE_INFO* info);

// Date-time record; the sub-second field holds milliseconds from GetLocalDateTime and microseconds for the
// file-time conversions.
struct S_DATE_TIME {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint32_t subSecond = 0;
};
int32_t FileTimeToLocal(const uint64_t* fileTime, uint64_t* localFileTime);
int32_t GetLocalDateTime(S_DATE_TIME* dateTime);
int32_t FileTimeToDateTime(S_DATE_TIME* dateTime, uint64_t fileTime);
int32_t DateTimeToFileTime(const S_DATE_TIME* dateTime, uint64_t* fileTime);
int32_t AllocateSystemBlock(uint64_t size, void** block);
int32_t FreeSystemBlock(void* block);
