// The keystream that enciphers the files of the packed main archive: a xorshift generator with four
// 32-bit words of state, seeded from the file id.
#pragma once

#include <cstddef>
#include <cstdint>

// Added to the file id to form a file's key.
inline constexpr uint32_t kLinkFileKeyOffset = 0x0001C0DEu;

// The key of a file id.
constexpr uint32_t LinkFileKey(int32_t fileId) {
    return static_cast<uint32_t>(fileId) + kLinkFileKeyOffset;
}

// XORs the keystream of `key` over `size` bytes in place; applying it twice gives the bytes back.
void ApplyLinkFileKeystream(uint32_t key, void* buffer, size_t size);
// The same for bytes that stand at `position` in the enciphered stream (a range cut from a file).
void ApplyLinkFileKeystreamAt(uint32_t key, uint64_t position, void* buffer, size_t size);
