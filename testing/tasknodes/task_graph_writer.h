// Builds task-graph files ("_TGN" graph files) from node descriptions: a node names its kind by type path,
// carries its properties (hashes, hash arrays, flags, names) and lists its successors by node index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/resource/database_writer.h"

namespace qhgl::test {

class CTaskGraphWriter {
public:
    // Adds the root record (node 0, no kind); answers its index.
    std::uint32_t Root();
    // Adds a node of the kind at `typePath` (e.g. "TypeInfo::TaskNode::Print"); answers its index.
    std::uint32_t Node(const std::string& typePath, const std::string& name = "");

    // Properties of the last added node, as the node kinds read them.
    CTaskGraphWriter& Hash(const char* property, std::uint32_t value);
    CTaskGraphWriter& HashArray(const char* property, const std::vector<std::uint32_t>& values);
    CTaskGraphWriter& Flag(const char* property, std::uint8_t value);
    // A 16-character name property (cut or zero-padded to 16).
    CTaskGraphWriter& Name16(const char* property, const std::string& text);

    // Edge: `to` runs after `from`.
    CTaskGraphWriter& Edge(std::uint32_t from, std::uint32_t to);

    Bytes Write() const;

private:
    std::vector<S_GRAPH_NODE> m_nodes;
};

} // namespace qhgl::test
