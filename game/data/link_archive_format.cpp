// Codec of the packed main archive (see docs/formats/archive.md).
#include "game/data/link_archive_format.h"

#include <zlib.h>

#include <cstring>

#include "game/data/link_keystream.h"

namespace {

uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Load64(const uint8_t* p) {
    return static_cast<uint64_t>(Load32(p)) | (static_cast<uint64_t>(Load32(p + 4)) << 32);
}
void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
void Store64(uint8_t* p, uint64_t v) {
    Store32(p, static_cast<uint32_t>(v));
    Store32(p + 4, static_cast<uint32_t>(v >> 32));
}

} // namespace

const char* GetLinkArchiveErrorName(E_LINK_ARCHIVE_ERROR error) {
    switch (error) {
    case E_LINK_ARCHIVE_ERROR::NONE:
        return "none";
    case E_LINK_ARCHIVE_ERROR::MISSING:
        return "archive missing";
    case E_LINK_ARCHIVE_ERROR::TOO_SHORT:
        return "archive shorter than its index";
    case E_LINK_ARCHIVE_ERROR::BAD_MAGIC:
        return "bad archive tag";
    case E_LINK_ARCHIVE_ERROR::BAD_VERSION:
        return "unknown archive version";
    case E_LINK_ARCHIVE_ERROR::BAD_ENTRY_SIZE:
        return "bad index entry size";
    case E_LINK_ARCHIVE_ERROR::TOO_MANY_ENTRIES:
        return "more index entries than file ids";
    case E_LINK_ARCHIVE_ERROR::BAD_PAYLOAD_START:
        return "payload overlaps the index";
    case E_LINK_ARCHIVE_ERROR::ENTRY_PAST_END:
        return "entry outside the archive";
    case E_LINK_ARCHIVE_ERROR::BAD_FLAGS:
        return "unknown entry flags";
    case E_LINK_ARCHIVE_ERROR::BAD_SIZES:
        return "impossible entry sizes";
    case E_LINK_ARCHIVE_ERROR::READ_FAILED:
        return "read failed";
    case E_LINK_ARCHIVE_ERROR::CORRUPT_ENTRY:
        return "corrupt compressed entry";
    }
    return "unknown";
}

uint64_t LinkArchivePayloadStart(uint32_t entryCount) {
    const uint64_t end = kLinkArchiveHeaderSize + static_cast<uint64_t>(entryCount) * kLinkIndexEntrySize;
    return (end + kLinkPayloadAlignment - 1) / kLinkPayloadAlignment * kLinkPayloadAlignment;
}

E_LINK_ARCHIVE_ERROR ParseLinkArchiveHeader(const uint8_t* bytes, size_t size, uint64_t fileSize,
                                            S_LINK_ARCHIVE_HEADER* header) {
    if (bytes == nullptr || size < kLinkArchiveHeaderSize || fileSize < kLinkArchiveHeaderSize) {
        return E_LINK_ARCHIVE_ERROR::TOO_SHORT;
    }
    S_LINK_ARCHIVE_HEADER h;
    h.magic = Load32(bytes);
    h.version = Load32(bytes + 4);
    h.entryCount = Load32(bytes + 8);
    h.entrySize = Load32(bytes + 12);
    h.payloadStart = Load64(bytes + 16);
    h.reserved = Load64(bytes + 24);
    if (h.magic != kLinkArchiveMagic) {
        return E_LINK_ARCHIVE_ERROR::BAD_MAGIC;
    }
    if (h.version != kLinkArchiveVersion) {
        return E_LINK_ARCHIVE_ERROR::BAD_VERSION;
    }
    if (h.entrySize != kLinkIndexEntrySize) {
        return E_LINK_ARCHIVE_ERROR::BAD_ENTRY_SIZE;
    }
    if (h.entryCount > kLinkFileCount) {
        return E_LINK_ARCHIVE_ERROR::TOO_MANY_ENTRIES;
    }
    if (h.payloadStart != LinkArchivePayloadStart(h.entryCount)) {
        return E_LINK_ARCHIVE_ERROR::BAD_PAYLOAD_START;
    }
    if (h.payloadStart > fileSize) {
        return E_LINK_ARCHIVE_ERROR::TOO_SHORT;
    }
    if (header != nullptr) {
        *header = h;
    }
    return E_LINK_ARCHIVE_ERROR::NONE;
}

E_LINK_ARCHIVE_ERROR CheckLinkIndexEntry(const S_LINK_INDEX_ENTRY& entry, uint64_t payloadStart,
                                         uint64_t fileSize) {
    if ((entry.flags & ~kLinkEntryKnownFlags) != 0) {
        return E_LINK_ARCHIVE_ERROR::BAD_FLAGS;
    }
    if (entry.storedSize == 0) {
        // No file: nothing else may be claimed for it.
        return entry.unpackedSize == 0 && entry.flags == 0 ? E_LINK_ARCHIVE_ERROR::NONE
                                                           : E_LINK_ARCHIVE_ERROR::BAD_SIZES;
    }
    if (entry.offset < payloadStart || entry.offset > fileSize ||
        entry.storedSize > fileSize - entry.offset) {
        return E_LINK_ARCHIVE_ERROR::ENTRY_PAST_END;
    }
    if ((entry.flags & kLinkEntryCompressed) == 0) {
        if (entry.unpackedSize != entry.storedSize) {
            return E_LINK_ARCHIVE_ERROR::BAD_SIZES;
        }
    } else if (entry.unpackedSize == 0 ||
               entry.unpackedSize > static_cast<uint64_t>(entry.storedSize) * kLinkMaxInflateRatio) {
        return E_LINK_ARCHIVE_ERROR::BAD_SIZES;
    }
    return E_LINK_ARCHIVE_ERROR::NONE;
}

E_LINK_ARCHIVE_ERROR ParseLinkArchiveIndex(const S_LINK_ARCHIVE_HEADER& header, const uint8_t* bytes,
                                           size_t size, uint64_t fileSize,
                                           std::vector<S_LINK_INDEX_ENTRY>* entries) {
    entries->clear();
    const uint64_t indexEnd =
        kLinkArchiveHeaderSize + static_cast<uint64_t>(header.entryCount) * kLinkIndexEntrySize;
    if (bytes == nullptr || size < indexEnd || fileSize < header.payloadStart) {
        return E_LINK_ARCHIVE_ERROR::TOO_SHORT;
    }
    std::vector<S_LINK_INDEX_ENTRY> parsed(header.entryCount);
    for (uint32_t i = 0; i < header.entryCount; ++i) {
        const uint8_t* p = bytes + kLinkArchiveHeaderSize + static_cast<size_t>(i) * kLinkIndexEntrySize;
        S_LINK_INDEX_ENTRY& e = parsed[i];
        e.offset = Load64(p);
        e.storedSize = Load32(p + 8);
        e.unpackedSize = Load32(p + 12);
        e.flags = Load32(p + 16);
        if (Load32(p + 20) != 0) {
            return E_LINK_ARCHIVE_ERROR::BAD_FLAGS;
        }
        const E_LINK_ARCHIVE_ERROR error = CheckLinkIndexEntry(e, header.payloadStart, fileSize);
        if (error != E_LINK_ARCHIVE_ERROR::NONE) {
            return error;
        }
    }
    *entries = std::move(parsed);
    return E_LINK_ARCHIVE_ERROR::NONE;
}

void EncodeLinkArchiveHeader(const S_LINK_ARCHIVE_HEADER& header, uint8_t* out) {
    Store32(out, header.magic);
    Store32(out + 4, header.version);
    Store32(out + 8, header.entryCount);
    Store32(out + 12, header.entrySize);
    Store64(out + 16, header.payloadStart);
    Store64(out + 24, header.reserved);
}

void EncodeLinkIndexEntry(const S_LINK_INDEX_ENTRY& entry, uint8_t* out) {
    Store64(out, entry.offset);
    Store32(out + 8, entry.storedSize);
    Store32(out + 12, entry.unpackedSize);
    Store32(out + 16, entry.flags);
    Store32(out + 20, 0);
}

std::vector<uint8_t> EncodeLinkFile(int32_t fileId, const uint8_t* data, size_t size, bool compress,
                                    S_LINK_INDEX_ENTRY* entry) {
    std::vector<uint8_t> stored;
    entry->flags = 0;
    entry->unpackedSize = static_cast<uint32_t>(size);
    if (size == 0) {
        entry->storedSize = 0;
        entry->unpackedSize = 0;
        return stored;
    }
    if (compress) {
        uLongf bound = compressBound(static_cast<uLong>(size));
        stored.resize(bound);
        if (compress2(stored.data(), &bound, data, static_cast<uLong>(size), Z_BEST_COMPRESSION) == Z_OK &&
            bound < size) {
            stored.resize(bound);
            entry->flags |= kLinkEntryCompressed;
        } else {
            stored.clear();
        }
    }
    if ((entry->flags & kLinkEntryCompressed) == 0) {
        stored.assign(data, data + size);
    }
    ApplyLinkFileKeystream(LinkFileKey(fileId), stored.data(), stored.size());
    entry->flags |= kLinkEntryEnciphered;
    entry->storedSize = static_cast<uint32_t>(stored.size());
    return stored;
}

E_LINK_ARCHIVE_ERROR DecodeLinkFile(int32_t fileId, const S_LINK_INDEX_ENTRY& entry, uint8_t* stored,
                                    uint8_t* out) {
    if ((entry.flags & kLinkEntryEnciphered) != 0) {
        ApplyLinkFileKeystream(LinkFileKey(fileId), stored, entry.storedSize);
    }
    if ((entry.flags & kLinkEntryCompressed) == 0) {
        if (out != stored) {
            std::memcpy(out, stored, entry.storedSize);
        }
        return E_LINK_ARCHIVE_ERROR::NONE;
    }
    uLongf produced = entry.unpackedSize;
    uLong consumed = entry.storedSize;
    const int result = uncompress2(out, &produced, stored, &consumed);
    if (result != Z_OK || produced != entry.unpackedSize || consumed != entry.storedSize) {
        return E_LINK_ARCHIVE_ERROR::CORRUPT_ENTRY;
    }
    return E_LINK_ARCHIVE_ERROR::NONE;
}
