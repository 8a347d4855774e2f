// Reading enciphered bank stream data: 8-byte blocks deciphered one by one (big-endian words, no chaining)
// with the bank's key schedule, partial blocks at either end kept in an 8-byte cache.
#pragma once

#include <cstdint>

#include <nettle/blowfish.h>

#include "engine/sound/core/stream_source.h"

namespace qhgl {

// The key schedule: the 18-word P-array and the four 256-word S-boxes.
using QHSLBlowfishKey = blowfish_ctx;

// The standard key schedule from 4 to 56 key bytes; -1 (schedule untouched) for other lengths or nulls.
QHSLResult BlowfishKeySchedule(blowfish_ctx* key, const std::uint8_t* keyBytes, std::uint32_t keyLength);
// Deciphers one block in place or into out.
void BlowfishDecipherBlock(const blowfish_ctx* key, const std::uint8_t in[8], std::uint8_t out[8]);

class QHSLDecipherReader final : public IQHSLStreamSource {
public:
    // -4 while a source is set; -1 unless the enciphered range lies in the source and paddedLength is
    // length rounded up to a multiple of 8.
    QHSLResult Setup(IQHSLStreamSource* source, std::uint64_t offset, std::uint64_t length,
                     std::uint64_t paddedLength, const blowfish_ctx* key);
    // Lets go of the source and clears everything.
    IQHSLStreamSource* Reset();

    std::uint64_t GetSize() override { return m_length; }
    // Offsets of the plain data; -4 without source or key, -1 past the end, -42 when the source reads short.
    QHSLResult ReadAt(std::uint64_t offset, void* dest, std::uint32_t count, std::uint64_t* read) override;
    QHSLResult Request(void* first, void* second, void* third) override;
    std::int32_t Kind() override;
    QHSLResult BeginAccess() override;
    QHSLResult EndAccess() override;

private:
    static constexpr std::uint64_t kNoBlock = ~0ull;
    // Reads and deciphers the block at a plain offset (a multiple of 8) into the cache.
    QHSLResult LoadBlock(std::uint64_t blockOffset);

    IQHSLStreamSource* m_source = nullptr;
    std::uint64_t m_base = 0;
    std::uint64_t m_length = 0;
    const blowfish_ctx* m_key = nullptr;
    std::uint64_t m_cachedOffset = kNoBlock;
    std::uint8_t m_cached[8] = {};
};

} // namespace qhgl
