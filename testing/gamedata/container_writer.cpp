// Container file writer.
#include "testing/gamedata/container_writer.h"

namespace qhgl::test {

std::vector<uint8_t> BuildContainer(const std::vector<std::vector<uint8_t>>& entries) {
    const uint32_t count = static_cast<uint32_t>(entries.size());
    std::vector<uint8_t> file(4 + 8 * static_cast<size_t>(count), 0);
    std::memcpy(file.data(), &count, 4);
    for (uint32_t i = 0; i < count; ++i) {
        file.resize((file.size() + 3) & ~size_t{3}, 0);
        const uint32_t offset = static_cast<uint32_t>(file.size());
        const uint32_t size = static_cast<uint32_t>(entries[i].size());
        std::memcpy(file.data() + 4 + 8 * i, &offset, 4);
        std::memcpy(file.data() + 8 + 8 * i, &size, 4);
        file.insert(file.end(), entries[i].begin(), entries[i].end());
    }
    return file;
}

} // namespace qhgl::test
