// Object database and graph node record writers.
#include "testing/resource/database_writer.h"

#include <cstring>

namespace qhgl::test {

void PutStoredValues(Bytes& out, const std::vector<S_STORED_VALUE>& values) {
    for (const S_STORED_VALUE& value : values) {
        PutU32(out, value.typeCode);
        PutU32(out, value.nameHash);
        PutU32(out, static_cast<std::uint32_t>(value.bytes.size()));
        out.insert(out.end(), value.bytes.begin(), value.bytes.end());
        while (out.size() % 4 != 0) {
            out.push_back(0);
        }
    }
}

Bytes WriteObjectDatabase(const S_OBJECT_DATABASE& database) {
    Bytes body;
    for (const S_DEFINITION& definition : database.definitions) {
        Bytes entry;
        PutU32(entry, definition.typeHash);
        PutU32(entry, static_cast<std::uint32_t>(definition.values.size()));
        PutU32(entry, 0);
        PutU32(entry, definition.key);
        PutStoredValues(entry, definition.values);
        const auto size = static_cast<std::uint32_t>(entry.size());
        std::memcpy(entry.data() + 8, &size, 4);
        body.insert(body.end(), entry.begin(), entry.end());
    }
    Bytes out;
    PutU32(out, database.tag);
    PutU32(out, database.version);
    PutU32(out, 28);
    PutU32(out, database.formatNumber);
    PutU32(out, static_cast<std::uint32_t>(database.definitions.size()));
    PutU32(out, database.databaseKind);
    PutU32(out, static_cast<std::uint32_t>(28 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes WriteGraphNode(const S_GRAPH_NODE& node) {
    Bytes out;
    PutU32(out, node.kindHash);
    PutU32(out, node.nameHash);
    PutU32(out, 0);
    PutU32(out, static_cast<std::uint32_t>(node.successors.size()));
    PutU32(out, static_cast<std::uint32_t>(node.values.size()));
    for (std::uint32_t successor : node.successors) {
        PutU32(out, successor);
    }
    PutStoredValues(out, node.values);
    if (!node.name.empty()) {
        out.insert(out.end(), node.name.begin(), node.name.end());
        out.push_back(0);
    }
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
    const auto size = static_cast<std::uint32_t>(out.size());
    std::memcpy(out.data() + 8, &size, 4);
    return out;
}

} // namespace qhgl::test
