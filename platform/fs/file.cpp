// Files over POSIX descriptors, keeping the results and attribute rules the engine expects.
#include "platform/fs/file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "platform/fs/path.h"

namespace plat {

namespace {

// ENOENT means a missing file when the parent folder exists, a missing path otherwise.
E_FS_ERROR MissingError(const std::string& native) {
    const std::string parent = ParentFolderOf(native);
    if (parent.empty()) {
        return E_FS_ERROR::FILE_NOT_FOUND;
    }
    struct stat st {};
    if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return E_FS_ERROR::FILE_NOT_FOUND;
    }
    return E_FS_ERROR::PATH_NOT_FOUND;
}

E_FS_ERROR ErrorFor(int error, const std::string& native) {
    return error == ENOENT ? MissingError(native) : FsErrorFromErrno(error);
}

bool StatInfo(int dirFd, const char* path, int flags, S_FILE_INFO* info, int* error) {
    struct statx sx {};
    if (statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        *error = errno;
        return false;
    }
    info->isFolder = S_ISDIR(sx.stx_mode);
    info->size = info->isFolder ? 0 : sx.stx_size;
    info->readOnly = (sx.stx_mode & S_IWUSR) == 0;
    info->lastWriteTime = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    info->lastAccessTime = FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    info->creationTime = (sx.stx_mask & STATX_BTIME) != 0
                             ? FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                             : info->lastWriteTime;
    return true;
}

// Repeats a partial read or write, given the bytes moved so far, until count bytes have moved, the call
// reports the end of the file (0, reads only) or an error; calls cut short by a signal are retried. The
// bytes moved are reported in every case.
template <typename F> E_FS_ERROR Repeat(size_t count, bool isRead, size_t* moved, F call) {
    size_t done = 0;
    E_FS_ERROR result = E_FS_ERROR::OK;
    while (done < count) {
        const ssize_t n = call(done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result = FsErrorFromErrno(errno);
            break;
        }
        if (n == 0) {
            // The end of the file for a read; a write that moves nothing would otherwise repeat forever.
            result = isRead ? E_FS_ERROR::OK : E_FS_ERROR::IO_ERROR;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (moved != nullptr) {
        *moved = done;
    }
    return result;
}

} // namespace

uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
    // Times a file system may report but 64-bit ticks cannot hold clamp to the ends of the range.
    int64_t ticks = 0;
    int64_t since1601 = 0;
    if (__builtin_mul_overflow(seconds, int64_t{10'000'000}, &ticks) ||
        __builtin_add_overflow(ticks, static_cast<int64_t>(nanoseconds / 100), &ticks) ||
        __builtin_add_overflow(ticks, static_cast<int64_t>(kFileTimeOfUnixEpoch), &since1601)) {
        return seconds < 0 ? 0 : static_cast<uint64_t>(INT64_MAX);
    }
    return since1601 < 0 ? 0 : static_cast<uint64_t>(since1601);
}

CFile::~CFile() {
    Close();
}

CFile::CFile(CFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_existed(other.m_existed), m_shareMode(other.m_shareMode),
      m_access(other.m_access), m_path(std::move(other.m_path)) {}

CFile& CFile::operator=(CFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_existed = other.m_existed;
        m_shareMode = other.m_shareMode;
        m_access = other.m_access;
        m_path = std::move(other.m_path);
    }
    return *this;
}

E_FS_ERROR CFile::Open(std::string_view path, E_FILE_ACCESS access, E_FILE_CREATE disposition,
                       uint32_t shareMode) {
    Close();
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    int flags = O_CLOEXEC;
    switch (access) {
    case E_FILE_ACCESS::READ:
        flags |= O_RDONLY;
        break;
    case E_FILE_ACCESS::WRITE:
        flags |= O_WRONLY;
        break;
    case E_FILE_ACCESS::READ_WRITE:
        flags |= O_RDWR;
        break;
    default:
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    const bool writes = access != E_FILE_ACCESS::READ;
    switch (disposition) {
    case E_FILE_CREATE::CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case E_FILE_CREATE::CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case E_FILE_CREATE::OPEN_EXISTING:
        break;
    case E_FILE_CREATE::OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case E_FILE_CREATE::TRUNCATE_EXISTING:
        if (!writes) {
            return E_FS_ERROR::INVALID_PARAMETER;
        }
        flags |= O_TRUNC;
        break;
    default:
        return E_FS_ERROR::INVALID_PARAMETER;
    }

    const std::string native = ToNativePath(path);
    struct stat before {};
    const bool existed = stat(native.c_str(), &before) == 0;
    if (existed) {
        if (S_ISDIR(before.st_mode)) {
            return E_FS_ERROR::ACCESS_DENIED;
        }
        if (disposition == E_FILE_CREATE::CREATE_NEW) {
            return E_FS_ERROR::FILE_EXISTS;
        }
        // The read-only attribute refuses writers, whoever the process runs as.
        if (writes && (before.st_mode & S_IWUSR) == 0) {
            return E_FS_ERROR::ACCESS_DENIED;
        }
    }

    int fd;
    do {
        fd = open(native.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return ErrorFor(errno, native);
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || S_ISDIR(opened.st_mode)) {
        close(fd);
        return E_FS_ERROR::ACCESS_DENIED;
    }
    m_fd = fd;
    m_existed =
        existed && (disposition == E_FILE_CREATE::CREATE_ALWAYS || disposition == E_FILE_CREATE::OPEN_ALWAYS);
    m_shareMode = shareMode;
    m_access = access;
    m_path = FullPath(native);
    return E_FS_ERROR::OK;
}

E_FS_ERROR CFile::Read(void* buffer, size_t count, size_t* bytesRead) {
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    if (m_fd < 0) {
        return E_FS_ERROR::INVALID_HANDLE;
    }
    if (buffer == nullptr && count != 0) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    return Repeat(count, true, bytesRead,
                  [&](size_t done) { return read(m_fd, static_cast<char*>(buffer) + done, count - done); });
}

E_FS_ERROR CFile::Write(const void* buffer, size_t count, size_t* bytesWritten) {
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    if (m_fd < 0) {
        return E_FS_ERROR::INVALID_HANDLE;
    }
    if (buffer == nullptr && count != 0) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    return Repeat(count, false, bytesWritten, [&](size_t done) {
        return write(m_fd, static_cast<const char*>(buffer) + done, count - done);
    });
}

E_FS_ERROR CFile::ReadAt(uint64_t offset, void* buffer, size_t count, size_t* bytesRead) {
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    if (m_fd < 0) {
        return E_FS_ERROR::INVALID_HANDLE;
    }
    if ((buffer == nullptr && count != 0) ||
        offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    return Repeat(count, true, bytesRead, [&](size_t done) {
        return pread(m_fd, static_cast<char*>(buffer) + done, count - done,
                     static_cast<off_t>(offset + done));
    });
}

E_FS_ERROR CFile::WriteAt(uint64_t offset, const void* buffer, size_t count, size_t* bytesWritten) {
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    if (m_fd < 0) {
        return E_FS_ERROR::INVALID_HANDLE;
    }
    if ((buffer == nullptr && count != 0) ||
        offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    return Repeat(count, false, bytesWritten, [&](size_t done) {
        return pwrite(m_fd, static_cast<const char*>(buffer) + done, count - done,
                      static_cast<off_t>(offset + done));
    });
}

E_FS_ERROR CFile::Seek(int64_t distance, E_SEEK_ORIGIN origin, int64_t* newPosition) {
    if (m_fd < 0) {
        return E_FS_ERROR::INVALID_HANDLE;
    }
    int64_t base;
    switch (origin) {
    case E_SEEK_ORIGIN::BEGIN:
        base = 0;
        break;
    case E_SEEK_ORIGIN::CURRENT:
        base = GetPosition();
        break;
    case E_SEEK_ORIGIN::END:
        base = GetSize();
        break;
    default:
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    if (base < 0) {
        return E_FS_ERROR::IO_ERROR;
    }
    int64_t target;
    if (__builtin_add_overflow(base, distance, &target)) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    if (target < 0) {
        return E_FS_ERROR::NEGATIVE_SEEK;
    }
    const off_t result = lseek(m_fd, static_cast<off_t>(target), SEEK_SET);
    if (result < 0) {
        return FsErrorFromErrno(errno);
    }
    if (newPosition != nullptr) {
        *newPosition = result;
    }
    return E_FS_ERROR::OK;
}

int64_t CFile::GetSize() const {
    if (m_fd < 0) {
        return -1;
    }
    struct stat st {};
    if (fstat(m_fd, &st) != 0) {
        return -1;
    }
    return st.st_size;
}

int64_t CFile::GetPosition() const {
    if (m_fd < 0) {
        return -1;
    }
    return lseek(m_fd, 0, SEEK_CUR);
}

E_FS_ERROR CFile::GetInfo(S_FILE_INFO* info) const {
    if (m_fd < 0) {
        return E_FS_ERROR::INVALID_HANDLE;
    }
    if (info == nullptr) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    int error = 0;
    if (!StatInfo(m_fd, "", AT_EMPTY_PATH, info, &error)) {
        return FsErrorFromErrno(error);
    }
    return E_FS_ERROR::OK;
}

E_FS_ERROR CFile::Flush() {
    if (m_fd < 0) {
        return E_FS_ERROR::INVALID_HANDLE;
    }
    if (m_access == E_FILE_ACCESS::READ) {
        // Nothing written can be pending on a read-only handle.
        return E_FS_ERROR::ACCESS_DENIED;
    }
    return fsync(m_fd) == 0 ? E_FS_ERROR::OK : FsErrorFromErrno(errno);
}

void CFile::Close() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    m_existed = false;
    m_path.clear();
}

bool FileExists(std::string_view path) {
    const std::string native = ToNativePath(path);
    struct stat st {};
    return !native.empty() && stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

E_FS_ERROR GetFileInfo(std::string_view path, S_FILE_INFO* info) {
    if (info == nullptr || path.empty()) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    const std::string native = ToNativePath(path);
    int error = 0;
    if (!StatInfo(AT_FDCWD, native.c_str(), 0, info, &error)) {
        return ErrorFor(error, native);
    }
    return E_FS_ERROR::OK;
}

E_FS_ERROR RemoveFile(std::string_view path) {
    if (path.empty()) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    const std::string native = ToNativePath(path);
    struct stat st {};
    if (lstat(native.c_str(), &st) != 0) {
        return ErrorFor(errno, native);
    }
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)) {
        return E_FS_ERROR::ACCESS_DENIED;
    }
    return unlink(native.c_str()) == 0 ? E_FS_ERROR::OK : ErrorFor(errno, native);
}

E_FS_ERROR RenameFile(std::string_view from, std::string_view to, bool replaceExisting) {
    if (from.empty() || to.empty()) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    const std::string source = ToNativePath(from);
    const std::string target = ToNativePath(to);
    struct stat st {};
    if (lstat(source.c_str(), &st) != 0) {
        return ErrorFor(errno, source);
    }
    struct stat existing {};
    if (lstat(target.c_str(), &existing) == 0) {
        if (!replaceExisting) {
            return E_FS_ERROR::ALREADY_EXISTS;
        }
        if (S_ISDIR(existing.st_mode) || (existing.st_mode & S_IWUSR) == 0) {
            return E_FS_ERROR::ACCESS_DENIED;
        }
    }
    if (!replaceExisting) {
        // Refuse atomically, in case the target appeared since the check.
        if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            return E_FS_ERROR::OK;
        }
        if (errno == EEXIST) {
            return E_FS_ERROR::ALREADY_EXISTS;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return ErrorFor(errno, target);
        }
        // The file system cannot refuse atomically; the check above has to do.
    }
    return rename(source.c_str(), target.c_str()) == 0 ? E_FS_ERROR::OK : ErrorFor(errno, target);
}

E_FS_ERROR SetReadOnly(std::string_view path, bool readOnly) {
    if (path.empty()) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    const std::string native = ToNativePath(path);
    struct stat st {};
    if (stat(native.c_str(), &st) != 0) {
        return ErrorFor(errno, native);
    }
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return chmod(native.c_str(), mode) == 0 ? E_FS_ERROR::OK : FsErrorFromErrno(errno);
}

bool IsReadOnly(std::string_view path) {
    const std::string native = ToNativePath(path);
    struct stat st {};
    return !native.empty() && stat(native.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

} // namespace plat
