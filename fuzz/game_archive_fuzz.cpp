// Fuzz target: the packed main archive held in memory: header, index, and every file it lists deciphered
// and unpacked (each checked entry's unpacked size is bounded by the index checks before anything is made).
#include <cstdint>
#include <vector>

#include "game/data/link_archive_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    S_LINK_ARCHIVE_HEADER header;
    if (ParseLinkArchiveHeader(data, size, size, &header) != E_LINK_ARCHIVE_ERROR::NONE) {
        return 0;
    }
    std::vector<S_LINK_INDEX_ENTRY> entries;
    if (ParseLinkArchiveIndex(header, data, size, size, &entries) != E_LINK_ARCHIVE_ERROR::NONE) {
        return 0;
    }
    for (std::size_t id = 0; id < entries.size(); ++id) {
        const S_LINK_INDEX_ENTRY& entry = entries[id];
        if (entry.storedSize == 0 || entry.unpackedSize > (1u << 24)) {
            continue; // no file, or more than a fuzz run should make
        }
        std::vector<std::uint8_t> stored(data + entry.offset, data + entry.offset + entry.storedSize);
        std::vector<std::uint8_t> out(entry.unpackedSize);
        (void)DecodeLinkFile(static_cast<std::int32_t>(id), entry, stored.data(), out.data());
    }
    return 0;
}
