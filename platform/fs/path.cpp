// Separator conversion and lexical path resolution.
#include "platform/fs/path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <vector>

namespace plat {

std::string ToNativePath(std::string_view path) {
    std::string native(path);
    for (char& c : native) {
        if (c == '\\') {
            c = '/';
        }
    }
    return native;
}

std::string FullPath(std::string_view path) {
    if (path.empty()) {
        return std::string();
    }
    std::string native = ToNativePath(path);
    if (native[0] != '/') {
        std::vector<char> buffer(4096);
        while (getcwd(buffer.data(), buffer.size()) == nullptr) {
            if (errno != ERANGE || buffer.size() > (1u << 20)) {
                return std::string();
            }
            buffer.resize(buffer.size() * 2);
        }
        native = std::string(buffer.data()) + "/" + native;
    }
    const bool trailing = native.size() > 1 && native.back() == '/';

    std::vector<std::string_view> parts;
    std::string_view rest(native);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            // ".." at the root stays at the root.
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string full;
    for (std::string_view part : parts) {
        full += '/';
        full += part;
    }
    if (full.empty()) {
        return "/";
    }
    if (trailing) {
        full += '/';
    }
    return full;
}

std::string ParentFolderOf(std::string_view path) {
    std::string native = ToNativePath(path);
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    if (slash == 0) {
        return "/";
    }
    return native.substr(0, slash);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string joined = ToNativePath(folder);
    std::string tail = ToNativePath(name);
    while (!joined.empty() && joined.back() == '/' && joined.size() > 1) {
        joined.pop_back();
    }
    size_t start = 0;
    while (start < tail.size() && tail[start] == '/') {
        ++start;
    }
    if (joined.empty()) {
        return tail.substr(start);
    }
    if (joined != "/") {
        joined += '/';
    }
    joined += tail.substr(start);
    return joined;
}

namespace {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        x = (x >= 'A' && x <= 'Z') ? static_cast<char>(x - 'A' + 'a') : x;
        y = (y >= 'A' && y <= 'Z') ? static_cast<char>(y - 'A' + 'a') : y;
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The entry of folder whose name matches name without regard to case (first in byte order), or "".
std::string FindInFolder(const std::string& folder, std::string_view name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return std::string();
    }
    std::string best;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        if (EqualIgnoringAsciiCase(candidate, name) && (best.empty() || candidate < best)) {
            best.assign(candidate);
        }
    }
    closedir(dir);
    return best;
}

} // namespace

bool ResolvePathIgnoringCase(std::string_view path, std::string* resolved) {
    if (resolved == nullptr || path.empty()) {
        return false;
    }
    const std::string native = ToNativePath(path);
    if (Exists(native)) {
        *resolved = native;
        return true;
    }
    // Walk the components, keeping the exact spelling where it exists and searching the folder otherwise.
    std::string built = native[0] == '/' ? "/" : "";
    std::string_view rest(native);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty()) {
            continue;
        }
        const std::string folder = built;
        std::string next = folder.empty()
                               ? std::string(part)
                               : (folder.back() == '/' ? folder : folder + "/") + std::string(part);
        if (part != "." && part != ".." && !Exists(next)) {
            const std::string match = FindInFolder(folder, part);
            if (match.empty()) {
                return false;
            }
            next = folder.empty() ? match : (folder.back() == '/' ? folder : folder + "/") + match;
        }
        built = std::move(next);
    }
    if (native.size() > 1 && native.back() == '/') {
        built += '/';
    }
    *resolved = built;
    return true;
}

} // namespace plat
