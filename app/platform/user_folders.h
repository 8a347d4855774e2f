// The game's folders under the user's roaming application-data folder: the configuration folder
// "Dorvane/Steam/R7T" and the per-account save folder below it.
#pragma once

#include <cstdint>
#include <string>

// "<roaming>/Dorvane/Steam/R7T"; empty when the roaming folder cannot be obtained.
std::string GetConfigFolder();
// Creates the three levels in turn, ignoring failures (an existing level is fine).
void CreateConfigFolder();
// "<roaming>/Dorvane/Steam/R7T/<account id>/", always with the closing separator; empty when the roaming
// folder cannot be obtained. The account id comes from the store client (0 without a user).
std::string GetUserSaveFolder();
std::string GetUserSaveFolder(uint32_t accountId);
