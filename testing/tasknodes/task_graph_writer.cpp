// Task-graph file writer.
#include "testing/tasknodes/task_graph_writer.h"

#include <algorithm>

namespace qhgl::test {

namespace {
constexpr std::uint32_t kTaskGraphTag = 0x4E47545F; // "_TGN"
} // namespace

std::uint32_t CTaskGraphWriter::Root() {
    m_nodes.push_back(S_GRAPH_NODE{});
    return static_cast<std::uint32_t>(m_nodes.size() - 1);
}

std::uint32_t CTaskGraphWriter::Node(const std::string& typePath, const std::string& name) {
    S_GRAPH_NODE node;
    node.kindHash = NameHash(typePath.c_str());
    node.nameHash = name.empty() ? 0 : NameHash(name.c_str());
    node.name = name;
    m_nodes.push_back(node);
    return static_cast<std::uint32_t>(m_nodes.size() - 1);
}

CTaskGraphWriter& CTaskGraphWriter::Hash(const char* property, std::uint32_t value) {
    m_nodes.back().values.push_back(StoredValue<std::uint32_t>(5, NameHash(property), {value}));
    return *this;
}

CTaskGraphWriter& CTaskGraphWriter::HashArray(const char* property,
                                              const std::vector<std::uint32_t>& values) {
    m_nodes.back().values.push_back(StoredValue<std::uint32_t>(5, NameHash(property), values));
    return *this;
}

CTaskGraphWriter& CTaskGraphWriter::Flag(const char* property, std::uint8_t value) {
    m_nodes.back().values.push_back(StoredValue<std::uint8_t>(1, NameHash(property), {value}));
    return *this;
}

CTaskGraphWriter& CTaskGraphWriter::Name16(const char* property, const std::string& text) {
    std::vector<std::int8_t> characters(16, 0);
    for (std::size_t i = 0; i < std::min<std::size_t>(16, text.size()); ++i) {
        characters[i] = static_cast<std::int8_t>(text[i]);
    }
    m_nodes.back().values.push_back(StoredValue<std::int8_t>(0, NameHash(property), characters));
    return *this;
}

CTaskGraphWriter& CTaskGraphWriter::Edge(std::uint32_t from, std::uint32_t to) {
    m_nodes[from].successors.push_back(to);
    return *this;
}

Bytes CTaskGraphWriter::Write() const {
    S_GRAPH_FILE file;
    file.tag = kTaskGraphTag;
    for (const S_GRAPH_NODE& node : m_nodes) {
        file.nodes.push_back(WriteGraphNode(node));
    }
    return WriteGraphFile(file);
}

} // namespace qhgl::test
