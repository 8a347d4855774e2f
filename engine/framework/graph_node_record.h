// Node records of graph files: kind, name, successors and stored values.
#pragma once

#include <cstdint>

#include "engine/framework/property.h"

namespace wexo {

// Record layout (little-endian, 4-byte aligned): this header, `successorCount` u32 node indices, then
// `valueCount` stored values, then an optional zero-terminated name text up to the record's end. A record
// of kind 0 is the graph's root.
struct S_GRAPH_NODE_RECORD_HEADER {
    std::uint32_t kindHash;
    std::uint32_t nameHash;
    std::uint32_t size; // the whole record; the file format fixes it at offset 8
    std::uint32_t successorCount;
    std::uint32_t valueCount;
};
static_assert(sizeof(S_GRAPH_NODE_RECORD_HEADER) == 20);

struct S_GRAPH_NODE_VIEW {
    std::uint32_t kindHash;
    std::uint32_t nameHash;
    const char* name; // null when the record has none
    const std::uint32_t* successors;
    std::uint32_t successorCount;
    CParameterList values;
};

// Parses one record of `available` bytes into `view`, with its values in `records` (capacity `capacity`).
// False when anything runs past the record, a successor index is not below `nodeCount`, or the name text is
// not terminated.
bool ReadGraphNodeRecord(const std::uint8_t* record, std::uint64_t available, std::uint32_t nodeCount,
                         S_GRAPH_NODE_VIEW* view, S_PARAMETER_RECORD* records, std::uint32_t capacity);

} // namespace wexo
