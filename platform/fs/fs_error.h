// Result words of the file layer. The values are the system error numbers callers already compare
// against, so a result can stand in for the thread's last error.
#pragma once

#include <cstdint>

namespace plat {

enum class E_FS_ERROR : uint32_t {
    OK = 0,
    FILE_NOT_FOUND = 2,
    PATH_NOT_FOUND = 3,
    ACCESS_DENIED = 5,
    INVALID_HANDLE = 6,
    SHARING_VIOLATION = 32,
    FILE_EXISTS = 80,
    INVALID_PARAMETER = 87,
    DISK_FULL = 112,
    NEGATIVE_SEEK = 131,
    DIR_NOT_EMPTY = 145,
    ALREADY_EXISTS = 183,
    FILENAME_TOO_LONG = 206,
    IO_ERROR = 1117,
};

// The file-layer result for a C library error number (errno).
E_FS_ERROR FsErrorFromErrno(int error);

} // namespace plat
