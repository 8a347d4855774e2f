// Writer of "CS1G" shader-set containers: header, shadow-map type code, flags and entries of a slot index,
// a 16-byte entry name and a shader binary each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qhgl::test {

struct S_SHADER_SET_ENTRY {
    std::uint32_t slot = 0;
    std::string name; // at most 15 characters are written, NUL-terminated
    std::vector<std::uint8_t> binary;
};

struct S_SHADER_SET_DESC {
    std::uint32_t shadowMapType = 4; // no shadow-map object
    std::uint32_t flags = 0;
    std::vector<S_SHADER_SET_ENTRY> entries;
};

std::vector<std::uint8_t> WriteShaderSet(const S_SHADER_SET_DESC& desc);

} // namespace qhgl::test
