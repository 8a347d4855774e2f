// Separately compressed entries inside archive files ("ZPK1", unpacked size, zlib stream).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kPackedEntryTag = 0x314B505Au; // "ZPK1"
inline constexpr uint32_t kPackedEntryHeaderSize = 8;

// The unpacked size stored with the entry; 0 for bytes that are no packed entry.
uint32_t GetUnpackedSize(const void* entry, size_t entrySize);
// Inflates the entry into `destination` when `size` equals its unpacked size and the stream inflates to
// exactly that many bytes from the entry's bytes; false otherwise.
bool UnpackEntry(const void* entry, size_t entrySize, void* destination, uint32_t size);
// The writers' side: tag, size and the zlib stream of `data`.
std::vector<uint8_t> PackEntry(const void* data, uint32_t size);
