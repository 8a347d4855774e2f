// Paths at the system boundary: stored names may use '\' separators; the system gets '/'. Relative paths
// stay relative to the working directory.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Every '\' becomes '/'; nothing else changes.
std::string ToNativePath(std::string_view path);

// Absolute form of a path (relative ones against the working directory), with "." and ".." resolved
// lexically and separators converted. Empty on failure (empty input, unreadable working directory).
std::string FullPath(std::string_view path);

// The part before the last separator ("" when there is none); "/" for a file in the root.
std::string ParentFolderOf(std::string_view path);

// Joins two parts with one '/' between them.
std::string JoinPath(std::string_view folder, std::string_view name);

// Finds the file or folder that path names when letter case is ignored, as names of game data are matched
// on systems whose names are case-insensitive. Each missing component is looked up in its folder without
// regard to ASCII case; where several entries match, the first in byte order is taken. The exact path is
// used whenever it exists. False (resolved untouched) when nothing matches.
bool ResolvePathIgnoringCase(std::string_view path, std::string* resolved);

} // namespace plat
