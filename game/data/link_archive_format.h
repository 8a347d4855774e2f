// Layout of the packed main archive: header, index of fixed-size entries, enciphered and optionally
// zlib-compressed payloads. One codec serves the game's reader and the data writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Files the game addresses: ids 0..14467; 14468 stands for no file.
inline constexpr uint32_t kLinkFileCount = 14468;
inline constexpr int32_t kLinkFileNone = 14468;

inline constexpr uint32_t kLinkArchiveMagic = 0x414B4E4Cu; // "LNKA"
inline constexpr uint32_t kLinkArchiveVersion = 1;
inline constexpr uint32_t kLinkArchiveHeaderSize = 32;
inline constexpr uint32_t kLinkIndexEntrySize = 24;
inline constexpr uint32_t kLinkPayloadAlignment = 16;

// Entry flag bits.
inline constexpr uint32_t kLinkEntryCompressed = 1u << 0;
inline constexpr uint32_t kLinkEntryEnciphered = 1u << 1;
inline constexpr uint32_t kLinkEntryKnownFlags = kLinkEntryCompressed | kLinkEntryEnciphered;

// zlib cannot expand better than about 1032:1; a claimed unpacked size beyond this bound of the stored
// bytes is a lie, and the reader never allocates for it.
inline constexpr uint64_t kLinkMaxInflateRatio = 1032;

struct S_LINK_INDEX_ENTRY {
    uint64_t offset = 0;     // from the start of the archive
    uint32_t storedSize = 0; // 0: no file
    uint32_t unpackedSize = 0;
    uint32_t flags = 0;
};

// Why an archive or one of its files was refused.
enum class E_LINK_ARCHIVE_ERROR : uint32_t {
    NONE = 0,
    MISSING,   // the file cannot be opened
    TOO_SHORT, // shorter than the header or its index
    BAD_MAGIC,
    BAD_VERSION,
    BAD_ENTRY_SIZE,
    TOO_MANY_ENTRIES,  // more entries than the game has file ids
    BAD_PAYLOAD_START, // the payload does not start after the index
    ENTRY_PAST_END,    // an entry's bytes lie outside the payload area
    BAD_FLAGS,
    BAD_SIZES, // unpacked size impossible for the stored bytes
    READ_FAILED,
    CORRUPT_ENTRY, // inflate failed or gave another size
};
const char* GetLinkArchiveErrorName(E_LINK_ARCHIVE_ERROR error);

struct S_LINK_ARCHIVE_HEADER {
    uint32_t magic = kLinkArchiveMagic;
    uint32_t version = kLinkArchiveVersion;
    uint32_t entryCount = 0;
    uint32_t entrySize = kLinkIndexEntrySize;
    uint64_t payloadStart = 0;
    uint64_t reserved = 0;
};

// Bytes of header and index for `entryCount` entries, rounded up to the payload alignment.
uint64_t LinkArchivePayloadStart(uint32_t entryCount);

// Decodes the header from the first kLinkArchiveHeaderSize bytes and checks it against the file size.
E_LINK_ARCHIVE_ERROR ParseLinkArchiveHeader(const uint8_t* bytes, size_t size, uint64_t fileSize,
                                            S_LINK_ARCHIVE_HEADER* header);
// Decodes and checks the index that follows the header (`size` bytes from the start of the archive).
// Every entry must lie inside [payloadStart, fileSize). On failure `entries` is left empty.
E_LINK_ARCHIVE_ERROR ParseLinkArchiveIndex(const S_LINK_ARCHIVE_HEADER& header, const uint8_t* bytes,
                                           size_t size, uint64_t fileSize,
                                           std::vector<S_LINK_INDEX_ENTRY>* entries);
// Checks one entry on its own (flags, sizes, bounds).
E_LINK_ARCHIVE_ERROR CheckLinkIndexEntry(const S_LINK_INDEX_ENTRY& entry, uint64_t payloadStart,
                                         uint64_t fileSize);

void EncodeLinkArchiveHeader(const S_LINK_ARCHIVE_HEADER& header, uint8_t* out);
void EncodeLinkIndexEntry(const S_LINK_INDEX_ENTRY& entry, uint8_t* out);

// Makes the stored bytes of a file: compressed with zlib when `compress` is set (and it saves bytes),
// then enciphered with the file's keystream. Fills the entry's sizes and flags (not its offset).
std::vector<uint8_t> EncodeLinkFile(int32_t fileId, const uint8_t* data, size_t size, bool compress,
                                    S_LINK_INDEX_ENTRY* entry);
// Turns the stored bytes of a file (deciphered in place) into its unpacked bytes in `out`, which must
// hold entry.unpackedSize bytes. CORRUPT_ENTRY when inflate fails or gives another size.
E_LINK_ARCHIVE_ERROR DecodeLinkFile(int32_t fileId, const S_LINK_INDEX_ENTRY& entry, uint8_t* stored,
                                    uint8_t* out);
