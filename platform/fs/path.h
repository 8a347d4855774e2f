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

} // namespace plat
