// What the resource scheduler does for one entry: locate its bytes, read the record header, undo masking
// and compression, and hand the plain bytes to the kind's type info.
#pragma once

#include <cstdint>

#include "engine/framework/custom_decompress_stream.h"
#include "engine/framework/resource_records.h"
#include "engine/framework/result.h"

namespace wexo {

class CEngine;
class CObjectEntry;
class CObjectTable;

// Stream that hands out at most `limit` bytes of an inner stream.
class CLimitedInputStream final : public sys::IInputStream {
public:
    CLimitedInputStream(sys::IInputStream* inner, std::uint64_t limit) : m_inner(inner), m_left(limit) {}
    void Close() override { m_left = 0; }
    std::uint64_t Skip(std::uint64_t count) override;
    std::uint64_t ReadByte(std::uint8_t* destination) override { return Read(destination, 0, 1); }
    std::uint64_t Read(void* buffer, std::uint64_t offset, std::uint64_t count) override;

private:
    sys::IInputStream* m_inner;
    std::uint64_t m_left;
};

class CResourceScheduler final : public IResourcePayloadReader {
public:
    // Seed of a masked payload: n = bits 5-7 of the mask word (1 when 0) xorshift steps from its complement.
    static std::uint32_t DeriveMaskSeed(std::uint32_t maskWord);
    // Builds the entry's resource; null (with a log line) on any failure.
    static void* LoadResource(CObjectTable* table, CEngine* engine, CObjectEntry* entry);
    static void ReleaseResource(CEngine* engine, CObjectEntry* entry, void* instance);

    // Decodes a payload by the header's compression kind and creates the resource from it. The instance is
    // written to the result's upper bits' owner: the entry's instance field is left to the caller, the
    // created resource is returned through `m_lastResource`.
    ResultWord DecodePayload(std::uint32_t index, CEngine* engine, std::uint32_t flag, CObjectEntry* entry,
                             const S_RESOURCE_INFORMATION_HEADER* header, sys::IInputStream* stream,
                             const void* decoderArguments) override;

    CObjectTable* m_table = nullptr;
    void* m_lastResource = nullptr;
};

} // namespace wexo
