// Roaming application-data folder from the XDG base-directory variables.
#include "platform/shell/special_folder.h"

#include <cstdlib>

#include "platform/fs/folder.h"

namespace plat {

std::string GetRoamingAppDataFolder(bool create) {
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            return {};
        }
        folder = std::string(home) + "/.config";
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (create && CreateFolder(folder, true) != E_FS_ERROR::OK) {
        return {};
    }
    return folder;
}

} // namespace plat
