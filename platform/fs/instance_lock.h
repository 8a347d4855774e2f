// Named single-instance lock shared by every process of the user: the first holder gets it, later ones
// learn that it already exists. The lock ends with its holder (close or process end).
#pragma once

#include <string>
#include <string_view>

#include "platform/fs/fs_error.h"

namespace plat {

class CSingleInstanceLock {
public:
    CSingleInstanceLock() noexcept = default;
    ~CSingleInstanceLock();
    CSingleInstanceLock(const CSingleInstanceLock&) = delete;
    CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

    // OK when this object now holds the lock; ALREADY_EXISTS when another holder (in this or another
    // process) has it; another error when the lock file cannot be made. Any held lock is released first.
    E_FS_ERROR Acquire(std::string_view name);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    // Folder of the lock files: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
    static std::string LockFolder();
    // Lock file of a name: separators and other unsafe bytes of the name become '_'.
    static std::string LockFilePath(std::string_view name);

private:
    int m_fd = -1;
};

} // namespace plat
