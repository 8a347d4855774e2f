// Writers of resource databases (".rdb" with ".bin" data files and loose files), masked block payloads
// and graph files, so tests and sample data build their inputs in code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qhgl::test {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t NameHash(const char* text);
void PutU32(Bytes& out, std::uint32_t value);
void PutU64(Bytes& out, std::uint64_t value);
bool WriteFile(const std::string& path, const Bytes& bytes);

// zlib stream (RFC 1950) of `plain`.
Bytes Deflate(const Bytes& plain);
// Block stream of compression kind 1: 16,384-byte blocks deflated separately, a 4-byte size before the
// first block and after each block the size of the next (0 after the last).
Bytes FrameBlocks(const Bytes& plain);
// Masked block stream: 16,384-byte blocks deflated separately, block sizes as masked runs.
Bytes MaskBlocks(const Bytes& plain, std::uint32_t seed);
// Seed the framework derives from a record's mask word.
std::uint32_t DeriveMaskSeed(std::uint32_t maskWord);

struct S_RESOURCE {
    std::uint32_t key = 0;
    std::uint32_t typeHash = 0;
    std::uint32_t location = 0;    // 0 database, 1 loose file, 2 data file
    std::uint32_t compression = 0; // 0 stored, 1 zlib, 3 masked
    std::uint32_t maskWord = 0;
    Bytes plain; // the resource's bytes as its type info reads them
    std::uint32_t recordListCount = 0;
    // Location 2: identifier suffix after "offset@size" (e.g. "#2&1" for ".bin2_1"); empty = main ".bin".
    std::string dataFileSuffix;
    // Overrides for bad-input tests.
    std::uint32_t tag = 0x4E524449; // "IDRN"
    std::uint32_t version = 0x30303030;
    bool zeroTrailer = false; // location 2 without identifier
    bool storedAsIs = false;  // `plain` is stored as given, not encoded (a payload framed by hand)
};

struct S_DATABASE {
    std::uint32_t tag = 0x4E52445F; // "_DRN"
    std::uint32_t version = 0x30303030;
    std::uint32_t formatNumber = 10;
    Bytes headerExtension;
    std::vector<S_RESOURCE> resources;
    // Overrides of the header's words for bad-input tests (0: the written size, the number of resources).
    std::uint32_t headerSize = 0;
    std::uint32_t recordCount = 0;
};

// Writes "<path>" and, as needed, its ".bin*" data files and loose files "0x%08x.file" in its folder.
// Answers false when a file cannot be written.
bool WriteDatabase(const std::string& path, const S_DATABASE& database);
// The record bytes of one resource (header and payload, no padding), as they appear in a data or loose file.
Bytes StoredResource(const S_RESOURCE& resource);

// Graph file: 32-byte header then node records (each padded to 4).
struct S_GRAPH_FILE {
    std::uint32_t tag = 0x4E47525F; // "_RGN"; "_TGN" = 0x4E47545F
    std::uint32_t version = 0x30303030;
    std::uint32_t formatNumber = 10;
    std::uint32_t extraHeader = 0;
    std::uint32_t userWord0 = 0;
    std::uint32_t userWord1 = 0xFFFFFFFFu;
    std::vector<Bytes> nodes; // each node's bytes; the writer stores its size at record offset 8
    // Overrides of the header's words for bad-input tests (0: the node count, the written size).
    std::uint32_t nodeCount = 0;
    std::uint32_t totalSize = 0;
};
Bytes WriteGraphFile(const S_GRAPH_FILE& graph);

} // namespace qhgl::test
