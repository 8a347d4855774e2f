// Folder creation and listing.
#include "platform/fs/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/fs/file.h"
#include "platform/fs/path.h"

namespace plat {

namespace {

E_FS_ERROR MakeOne(const std::string& native, bool existingIsSuccess) {
    if (mkdir(native.c_str(), 0777) == 0) {
        return E_FS_ERROR::OK;
    }
    const int error = errno;
    if (error == EEXIST) {
        struct stat st {};
        const bool isFolder = stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        return (existingIsSuccess && isFolder) ? E_FS_ERROR::OK : E_FS_ERROR::ALREADY_EXISTS;
    }
    if (error == ENOENT || error == ENOTDIR) {
        return E_FS_ERROR::PATH_NOT_FOUND;
    }
    return FsErrorFromErrno(error);
}

} // namespace

E_FS_ERROR CreateFolder(std::string_view path, bool withParents) {
    std::string native = ToNativePath(path);
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    if (native.empty() || native.find('\0') != std::string::npos) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    if (!withParents) {
        return MakeOne(native, false);
    }
    // Make each level in turn; levels that exist as folders are passed over.
    size_t next = native[0] == '/' ? 1 : 0;
    for (;;) {
        const size_t slash = native.find('/', next);
        const std::string level = native.substr(0, slash);
        const std::string_view last = std::string_view(level).substr(level.rfind('/') + 1);
        if (last != "." && last != ".." && !last.empty()) {
            const E_FS_ERROR result = MakeOne(level, true);
            if (result != E_FS_ERROR::OK) {
                // A file standing where a folder on the way should be means the path cannot exist.
                const bool onTheWay = slash != std::string::npos;
                return (onTheWay && result == E_FS_ERROR::ALREADY_EXISTS) ? E_FS_ERROR::PATH_NOT_FOUND
                                                                          : result;
            }
        }
        if (slash == std::string::npos) {
            return E_FS_ERROR::OK;
        }
        next = slash + 1;
    }
}

bool FolderExists(std::string_view path) {
    const std::string native = ToNativePath(path);
    struct stat st {};
    return !native.empty() && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

E_FS_ERROR EnumerateFolder(std::string_view path, std::vector<S_FOLDER_ENTRY>* entries) {
    if (entries == nullptr || path.empty()) {
        return E_FS_ERROR::INVALID_PARAMETER;
    }
    entries->clear();
    const std::string native = ToNativePath(path);
    DIR* folder = opendir(native.c_str());
    if (folder == nullptr) {
        const int error = errno;
        return (error == ENOENT || error == ENOTDIR) ? E_FS_ERROR::PATH_NOT_FOUND : FsErrorFromErrno(error);
    }
    const int folderFd = dirfd(folder);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(folder);
        if (entry == nullptr) {
            break;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st {};
        if (fstatat(folderFd, entry->d_name, &st, 0) != 0) {
            // Vanished meanwhile, or a link to nothing: not an entry anyone could open.
            continue;
        }
        S_FOLDER_ENTRY item;
        item.name.assign(name);
        item.isFolder = S_ISDIR(st.st_mode);
        item.size = item.isFolder ? 0 : static_cast<uint64_t>(st.st_size);
        item.lastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
        entries->push_back(std::move(item));
    }
    const int readError = errno;
    closedir(folder);
    if (readError != 0) {
        entries->clear();
        return FsErrorFromErrno(readError);
    }
    std::sort(entries->begin(), entries->end(),
              [](const S_FOLDER_ENTRY& a, const S_FOLDER_ENTRY& b) { return a.name < b.name; });
    return E_FS_ERROR::OK;
}

} // namespace plat
