// Material library writer: header, 96-byte entries, NUL-separated names, then the texture container.
#include "testing/shader/material_library_writer.h"

#include <cstring>

namespace qhgl::test {

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    std::memcpy(out.data() + at, &v, 4);
}
void PutFloats(std::vector<uint8_t>& out, size_t at, const float* v, size_t n) {
    std::memcpy(out.data() + at, v, 4 * n);
}

} // namespace

std::vector<uint8_t> WriteMaterialLibrary(const S_MATERIAL_LIBRARY_SPEC& spec) {
    constexpr size_t kHeader = 32, kEntry = 96;
    std::string names;
    if (spec.names)
        for (const auto& e : spec.entries)
            names.append(e.name).push_back('\0');
    const size_t namesAt = kHeader + kEntry * spec.entries.size();
    const size_t texturesAt = namesAt + names.size() + spec.gapBeforeTextures;
    std::vector<uint8_t> out(texturesAt, 0);
    std::memcpy(out.data(), "BCLS1000", 8);
    Put32(out, 12, uint32_t(spec.entries.size()));
    Put32(out, 16, uint32_t(namesAt));
    Put32(out, 20, uint32_t(names.size()));
    Put32(out, 24, uint32_t(texturesAt));
    for (size_t i = 0; i < spec.entries.size(); ++i) {
        const size_t at = kHeader + kEntry * i;
        PutFloats(out, at + 4, spec.entries[i].c, 3);
        PutFloats(out, at + 16, spec.entries[i].a, 4);
        PutFloats(out, at + 32, spec.entries[i].b, 4);
        PutFloats(out, at + 80, spec.entries[i].d, 4);
    }
    std::memcpy(out.data() + namesAt, names.data(), names.size());
    out.insert(out.end(), spec.textures.begin(), spec.textures.end());
    return out;
}

} // namespace qhgl::test
