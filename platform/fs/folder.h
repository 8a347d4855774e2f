// Folders: creation (with missing parents when asked), existence and listing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/fs_error.h"

namespace plat {

struct S_FOLDER_ENTRY {
    std::string name; // name within the folder, no path
    bool isFolder = false;
    uint64_t size = 0;          // 0 for folders
    uint64_t lastWriteTime = 0; // 100 ns units since 1601-01-01 UTC
};

// Without parents: ALREADY_EXISTS when the folder exists, PATH_NOT_FOUND when its parent is missing.
// With parents: every missing level is made and an existing folder is a success. A file in the way gives
// ALREADY_EXISTS.
E_FS_ERROR CreateFolder(std::string_view path, bool withParents);
bool FolderExists(std::string_view path);
// Lists the folder's entries ("." and ".." left out), sorted by name (byte order). The list is replaced.
E_FS_ERROR EnumerateFolder(std::string_view path, std::vector<S_FOLDER_ENTRY>* entries);

} // namespace plat
