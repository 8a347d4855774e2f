// Packed entries inside archive files (see docs/formats/archive.md).
#include "game/data/packed_entry.h"

#include <zlib.h>

#include <cstring>

namespace {

uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

uint32_t GetUnpackedSize(const void* entry, size_t entrySize) {
    const uint8_t* bytes = static_cast<const uint8_t*>(entry);
    if (bytes == nullptr || entrySize < kPackedEntryHeaderSize || Load32(bytes) != kPackedEntryTag) {
        return 0;
    }
    return Load32(bytes + 4);
}

bool UnpackEntry(const void* entry, size_t entrySize, void* destination, uint32_t size) {
    const uint32_t unpacked = GetUnpackedSize(entry, entrySize);
    if (unpacked == 0 || unpacked != size || destination == nullptr) {
        return false;
    }
    uLongf produced = size;
    uLong consumed = static_cast<uLong>(entrySize - kPackedEntryHeaderSize);
    const int result = uncompress2(static_cast<Bytef*>(destination), &produced,
                                   static_cast<const Bytef*>(entry) + kPackedEntryHeaderSize, &consumed);
    return result == Z_OK && produced == size;
}

std::vector<uint8_t> PackEntry(const void* data, uint32_t size) {
    uLongf bound = compressBound(size);
    std::vector<uint8_t> out(kPackedEntryHeaderSize + bound);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(kPackedEntryTag >> (8 * i));
        out[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    if (compress2(out.data() + kPackedEntryHeaderSize, &bound, static_cast<const Bytef*>(data), size,
                  Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    out.resize(kPackedEntryHeaderSize + bound);
    return out;
}
