// What the resource scheduler does for one entry: locate its bytes, read the record header, undo masking
// and compression, and hand the plain bytes to the kind's type info.
#pragma once

#include <cstdint>

#include "engine/core/io/input_stream.h"
#include "engine/core/io/zlib_input_stream.h"
#include "engine/framework/custom_decompress_stream.h"
#include "engine/framework/resource_records.h"
#include "engine/framework/result.h"

namespace wexo {

class CEngine;
class CObjectEntry;
class CObjectTable;

// Stream that hands out at most `limit` bytes of an inner stream.
class CLimitedInputStream final : public qhgl::IInputStream {
public:
    CLimitedInputStream(qhgl::IInputStream* inner, std::uint64_t limit) : m_inner(inner), m_left(limit) {}
    void Close() override { m_left = 0; }
    std::uint64_t Skip(std::uint64_t count) override;
    std::uint64_t ReadByte(std::uint8_t* destination) override { return Read(destination, 0, 1); }
    std::uint64_t Read(void* buffer, std::uint64_t offset, std::uint64_t count) override;
    std::uint64_t GetLeft() const { return m_left; }

private:
    qhgl::IInputStream* m_inner;
    std::uint64_t m_left;
};

// Watches the block framing of a zlib payload (a 4-byte size of the first block, then each block followed by
// the size of the next, 0 after the last) while the decoder reads it, so that the reader can tell a payload
// that inflated whole from one that lost a block or ended early.
class CBlockFramingWatch final : public qhgl::IInputStream {
public:
    explicit CBlockFramingWatch(qhgl::IInputStream* inner) : m_inner(inner) {}
    void Close() override {}
    std::uint64_t Skip(std::uint64_t count) override;
    std::uint64_t ReadByte(std::uint8_t* destination) override { return Read(destination, 0, 1); }
    std::uint64_t Read(void* buffer, std::uint64_t offset, std::uint64_t count) override;

    // True once the closing size 0 was read, no read came back short and no block was left unread.
    bool IsComplete() const { return m_ended && !m_short; }
    std::uint64_t GetBlockCount() const { return m_blocks; }

private:
    void Observe(const std::uint8_t* bytes, std::uint64_t count);

    qhgl::IInputStream* m_inner;
    std::uint64_t m_blockLeft = 0; // bytes of the current block still to come
    std::uint64_t m_blocks = 0;    // blocks announced by a non-zero size
    std::uint32_t m_size = 0;      // size word being gathered
    std::uint32_t m_sizeBytes = 0;
    bool m_inBlock = false;
    bool m_ended = false;
    bool m_short = false;
};

// Plain bytes of one block of a zlib payload (every block but the last inflates to exactly this).
constexpr std::uint32_t kZlibPayloadBlockSize = 16384;

// True when a zlib payload of `blocks` blocks that inflated to `plainBytes` in total lost no block: every
// block but the last is full and the last is not empty.
constexpr bool IsWholeZlibPayload(std::uint64_t blocks, std::uint64_t plainBytes) {
    return blocks == 0 ? plainBytes == 0
                       : plainBytes > (blocks - 1) * kZlibPayloadBlockSize &&
                             plainBytes <= blocks * kZlibPayloadBlockSize;
}

// Inflates what a reader left of an open zlib payload and answers the plain bytes of the whole payload
// (`alreadyRead` plus the rest). A block that fails to inflate yields nothing and decoding goes on with the
// next one, so the stream is drained until every job of its ring came back empty in a row.
std::uint64_t DrainZlibPayload(qhgl::CZlibInputStream* zlib, std::uint64_t alreadyRead);

class CResourceScheduler final : public IResourcePayloadReader {
public:
    // Seed of a masked payload: n = bits 5-7 of the mask word (1 when 0) xorshift steps from its complement.
    static std::uint32_t DeriveMaskSeed(std::uint32_t maskWord);
    // Builds the entry's resource; null (with a log line) on any failure. A package resource's record is read
    // into memory (its header with the start of its payload in one file request, the rest, if any, in one
    // more) and decoded from there. With `next` (the entry built after this one), once this payload's decoder
    // is open the next package resource is read too and its decoding started: named to the same decoder (its
    // blocks follow this payload's) or opened on the other one; `afterNext`'s record is then asked for
    // without waiting. Resources still become ready one at a time, in the order they are built.
    static void* LoadResource(CObjectTable* table, CEngine* engine, CObjectEntry* entry,
                              CObjectEntry* next = nullptr, CObjectEntry* afterNext = nullptr);
    // Forgets a resource read ahead (its decoder closed or its blocks dropped); the memory stays for the
    // next.
    static void DropStaging(CObjectTable* table);
    // Drops and frees the read-ahead state (table shut-down).
    static void DestroyStaging(CObjectTable* table);
    static void ReleaseResource(CEngine* engine, CObjectEntry* entry, void* instance);

    // Decodes a payload by the header's compression kind and creates the resource from it. The instance is
    // written to the result's upper bits' owner: the entry's instance field is left to the caller, the
    // created resource is returned through `m_lastResource`.
    ResultWord DecodePayload(std::uint32_t index, CEngine* engine, std::uint32_t flag, CObjectEntry* entry,
                             const S_RESOURCE_INFORMATION_HEADER* header, qhgl::IInputStream* stream,
                             const void* decoderArguments) override;

    CObjectTable* m_table = nullptr;
    void* m_lastResource = nullptr;
    // For a payload read ahead: the framing watch its zlib decoder reads through, and whether its decoder was
    // opened on it already.
    CBlockFramingWatch* m_stagedFraming = nullptr;
    bool m_decoderOpen = false;
    // Called once the payload's decoder is open, before the resource reads it.
    void (*m_onDecoderOpen)(void* context, std::uint32_t compression) = nullptr;
    void* m_onDecoderOpenContext = nullptr;
};

} // namespace wexo
