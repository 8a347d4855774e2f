// Configuration and save folders under the roaming application-data folder.
#include "app/platform/user_folders.h"

#include "app/platform/store_client.h"
#include "platform/fs/folder.h"
#include "platform/shell/special_folder.h"

std::string GetConfigFolder() {
    const std::string roaming = plat::GetRoamingAppDataFolder(false);
    return roaming.empty() ? std::string() : roaming + "/Dorvane/Steam/R7T";
}

void CreateConfigFolder() {
    std::string folder = plat::GetRoamingAppDataFolder(true);
    if (folder.empty()) {
        return;
    }
    for (const char* level : {"Dorvane", "Steam", "R7T"}) {
        folder += "/";
        folder += level;
        plat::CreateFolder(folder, false);
    }
}

std::string GetUserSaveFolder(uint32_t accountId) {
    const std::string roaming = plat::GetRoamingAppDataFolder(true);
    return roaming.empty() ? std::string()
                           : roaming + "/Dorvane/Steam/R7T/" + std::to_string(accountId) + "/";
}

std::string GetUserSaveFolder() {
    return GetUserSaveFolder(GetSteamAccountId());
}
