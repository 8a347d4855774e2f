// Writer of "CS1G" shader-set containers.
#include "testing/shader/shader_set_writer.h"

#include <algorithm>
#include <cstring>

namespace qhgl::test {

namespace {
void Put(std::vector<std::uint8_t>& out, std::uint32_t value) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}
} // namespace

std::vector<std::uint8_t> WriteShaderSet(const S_SHADER_SET_DESC& desc) {
    std::vector<std::uint8_t> out(48, 0);
    std::memcpy(out.data(), "CS1G", 4);
    std::memcpy(out.data() + 4, "1100", 4);
    Put(out, 0);
    Put(out, desc.shadowMapType);
    Put(out, desc.flags);
    Put(out, 0);
    Put(out, static_cast<std::uint32_t>(desc.entries.size()));
    for (std::size_t i = 0; i < desc.entries.size(); ++i) {
        Put(out, static_cast<std::uint32_t>(i)); // the skipped per-entry words
    }
    for (const S_SHADER_SET_ENTRY& entry : desc.entries) {
        Put(out, entry.slot);
        char name[16] = {};
        std::memcpy(name, entry.name.data(), std::min<std::size_t>(entry.name.size(), 15));
        out.insert(out.end(), name, name + 16);
        out.insert(out.end(), entry.binary.begin(), entry.binary.end());
    }
    return out;
}

} // namespace qhgl::test
