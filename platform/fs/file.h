// Files: open with an access, a creation rule and a share mode; read, write, seek, size, flush, close.
// Also the whole-file operations by path: existence, information and times, removal, renaming and the
// read-only attribute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fs/fs_error.h"

namespace plat {

enum class E_FILE_ACCESS : uint32_t {
    READ = 1,
    WRITE = 2,
    READ_WRITE = 3,
};

enum class E_FILE_CREATE : uint32_t {
    CREATE_NEW = 1,        // fails with FILE_EXISTS when the file exists
    CREATE_ALWAYS = 2,     // creates or truncates
    OPEN_EXISTING = 3,     // fails with FILE_NOT_FOUND when the file does not exist
    OPEN_ALWAYS = 4,       // opens or creates
    TRUNCATE_EXISTING = 5, // truncates an existing file; needs write access
};

// Share mode bits: what other openers may do. Kept with the file; not enforced between openers.
inline constexpr uint32_t kFileShareRead = 1;
inline constexpr uint32_t kFileShareWrite = 2;
inline constexpr uint32_t kFileShareDelete = 4;

enum class E_SEEK_ORIGIN : uint32_t {
    BEGIN = 0,
    CURRENT = 1,
    END = 2,
};

// File times: 100 ns units since 1601-01-01 UTC.
inline constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000ull;
uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);

struct S_FILE_INFO {
    uint64_t size = 0;
    bool isFolder = false;
    bool readOnly = false;
    uint64_t creationTime = 0; // birth time where the system keeps it, else the last-write time
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
};

class CFile {
public:
    CFile() noexcept = default;
    ~CFile();
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens path ('\' accepted). Fails with ACCESS_DENIED for a folder, or for write access to a file whose
    // read-only attribute is set; PATH_NOT_FOUND when a folder on the way is missing. An open file is
    // closed first.
    E_FS_ERROR Open(std::string_view path, E_FILE_ACCESS access, E_FILE_CREATE disposition,
                    uint32_t shareMode = kFileShareRead);
    bool IsOpen() const { return m_fd >= 0; }
    // After a successful open with CREATE_ALWAYS or OPEN_ALWAYS: whether the file already existed.
    bool Existed() const { return m_existed; }

    // Reads up to count bytes at the position; fewer (or 0) at the end of the file is a success.
    E_FS_ERROR Read(void* buffer, size_t count, size_t* bytesRead);
    E_FS_ERROR Write(const void* buffer, size_t count, size_t* bytesWritten);
    // At an offset, without moving the position.
    E_FS_ERROR ReadAt(uint64_t offset, void* buffer, size_t count, size_t* bytesRead);
    E_FS_ERROR WriteAt(uint64_t offset, const void* buffer, size_t count, size_t* bytesWritten);

    // Moves the position; NEGATIVE_SEEK (position unchanged) when it would fall before the start. Past the
    // end is allowed. newPosition may be null.
    E_FS_ERROR Seek(int64_t distance, E_SEEK_ORIGIN origin, int64_t* newPosition);
    // -1 when not open.
    int64_t GetSize() const;
    int64_t GetPosition() const;
    E_FS_ERROR GetInfo(S_FILE_INFO* info) const;
    // Writes file data through to the device.
    E_FS_ERROR Flush();
    void Close();

    // Absolute path with '/' separators, as opened.
    const std::string& GetPath() const { return m_path; }
    uint32_t GetShareMode() const { return m_shareMode; }
    E_FILE_ACCESS GetAccess() const { return m_access; }

private:
    int m_fd = -1;
    bool m_existed = false;
    uint32_t m_shareMode = 0;
    E_FILE_ACCESS m_access = E_FILE_ACCESS::READ;
    std::string m_path;
};

// A regular file (not a folder) exists at path.
bool FileExists(std::string_view path);
E_FS_ERROR GetFileInfo(std::string_view path, S_FILE_INFO* info);
// Removes a file; ACCESS_DENIED for a read-only file or a folder.
E_FS_ERROR RemoveFile(std::string_view path);
// Renames or moves a file or folder. Without replaceExisting an existing destination gives ALREADY_EXISTS;
// with it, an existing file is replaced (a folder never is).
E_FS_ERROR RenameFile(std::string_view from, std::string_view to, bool replaceExisting);
// The read-only attribute is the owner's write permission.
E_FS_ERROR SetReadOnly(std::string_view path, bool readOnly);
bool IsReadOnly(std::string_view path);

} // namespace plat
