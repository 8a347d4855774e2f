// Single-instance lock: an advisory lock on a file in the user's runtime folder. The system drops the lock
// when the holding descriptor closes, including at process end, so a crashed holder never blocks a new one.
#include "platform/fs/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace plat {

CSingleInstanceLock::~CSingleInstanceLock() {
    Release();
}

std::string CSingleInstanceLock::LockFolder() {
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        struct stat st {};
        if (value != nullptr && value[0] == '/' && stat(value, &st) == 0 && S_ISDIR(st.st_mode)) {
            return value;
        }
    }
    return "/tmp";
}

std::string CSingleInstanceLock::LockFilePath(std::string_view name) {
    std::string file;
    file.reserve(name.size() + 5);
    for (char c : name) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.';
        file.push_back(safe ? c : '_');
    }
    // A name made only of dots must not reach the folder itself or its parent.
    if (file.find_first_not_of('.') == std::string::npos) {
        file = "_" + file;
    }
    std::string path = LockFolder();
    if (path.back() != '/') {
        path.push_back('/');
    }
    return path + file + ".lock";
}

E_FS_ERROR CSingleInstanceLock::Acquire(std::string_view name) {
    Release();
    if (name.empty() || name.size() > 200) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    const std::string path = LockFilePath(name);
    int fd;
    do {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return FsErrorFromErrno(errno);
    }
    // Each open is its own lock owner, so a second holder in the same process is refused as well.
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? E_FS_ERROR::ALREADY_EXISTS : FsErrorFromErrno(error);
    }
    m_fd = fd;
    return E_FS_ERROR::OK;
}

void CSingleInstanceLock::Release() {
    if (m_fd >= 0) {
        // The file stays: removing it could let two holders lock two different files of one name.
        close(m_fd);
        m_fd = -1;
    }
}

} // namespace plat
