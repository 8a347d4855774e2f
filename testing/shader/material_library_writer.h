// Writes material library blocks ("BCLS"): the entries, their names and a texture container given as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qhgl::test {

struct S_MATERIAL_LIBRARY_ENTRY_SPEC {
    float c[3] = {};
    float a[4] = {};
    float b[4] = {};
    float d[4] = {};
    std::string name;
};

struct S_MATERIAL_LIBRARY_SPEC {
    std::vector<S_MATERIAL_LIBRARY_ENTRY_SPEC> entries;
    bool names = true;              // write the names block
    std::vector<uint8_t> textures;  // the texture container, written last
    uint32_t gapBeforeTextures = 0; // bytes between the names and the textures
};

std::vector<uint8_t> WriteMaterialLibrary(const S_MATERIAL_LIBRARY_SPEC& spec);

} // namespace qhgl::test
