// The user's roaming application-data folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config. Paths use '/' and carry no trailing separator.
#pragma once

#include <string>

namespace plat {

// Empty when neither variable gives an absolute path. With create, the folder is made (with its parents)
// when missing, and an empty text is returned when that fails.
std::string GetRoamingAppDataFolder(bool create);

} // namespace plat
