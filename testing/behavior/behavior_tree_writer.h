// Builds behaviour-tree files from node descriptions: tree chunks signed "QHBT", "TB1G" files with their
// "IZSG" chunk, blackboard chunks written by the blackboard's own codec, and the 16-byte chunk headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBehaviorTreeBlackboard;

namespace qhgl::test {

using TreeBytes = std::vector<std::uint8_t>;

struct S_BT_RECORD {
    std::uint32_t kindId = 0;
    std::int32_t parent = -1;
    std::int32_t childCapacity = 0;
    std::vector<std::int32_t> words;
    bool host = false;
    std::string name; // written (flags bit 1) when not empty, or when `forceName` is set
    bool forceName = false;
    std::int32_t nameLengthOverride = -1; // >= 0: the length word written instead of the name's length
};

// A tree chunk: signature, tree id, node count (override when >= 0) and the records.
TreeBytes WriteTreeChunk(std::uint32_t treeId, const std::vector<S_BT_RECORD>& records,
                         std::int32_t nodeCountOverride = -1);

struct S_BT_FILE_CHUNK {
    std::uint32_t tag; // "ITBG", "IBBG" or any other (a chunk without body)
    TreeBytes body;    // the tree chunk, the blackboard file form, or nothing
};
// The whole file; `chunkCountOverride` >= 0 replaces the header's chunk count (which counts "IZSG").
TreeBytes WriteTreeFile(const std::vector<S_BT_FILE_CHUNK>& chunks, std::int32_t chunkCountOverride = -1,
                        std::uint32_t infoVersion = 0x30303030u);
// The blackboard's file form through its Write.
TreeBytes WriteBlackboard(const CBehaviorTreeBlackboard& blackboard);

constexpr std::uint32_t TreeTag(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}

} // namespace qhgl::test
