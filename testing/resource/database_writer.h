// Writers of object databases and graph node records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/resource/package_writer.h"

namespace qhgl::test {

struct S_STORED_VALUE {
    std::uint32_t typeCode;
    std::uint32_t nameHash;
    Bytes bytes;
};

template <typename T>
S_STORED_VALUE StoredValue(std::uint32_t kind, std::uint32_t nameHash, const std::vector<T>& values) {
    S_STORED_VALUE value{((kind & 0xFu) << 24) | static_cast<std::uint32_t>(values.size()), nameHash, {}};
    value.bytes.resize(sizeof(T) * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const T item = values[i];
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&item);
        std::copy(raw, raw + sizeof(T), value.bytes.begin() + static_cast<std::ptrdiff_t>(i * sizeof(T)));
    }
    return value;
}

void PutStoredValues(Bytes& out, const std::vector<S_STORED_VALUE>& values);

struct S_DEFINITION {
    std::uint32_t key;
    std::uint32_t typeHash;
    std::vector<S_STORED_VALUE> values;
};

struct S_OBJECT_DATABASE {
    std::uint32_t tag = 0x4F44425F; // "_BDO"
    std::uint32_t version = 0x30303030;
    std::uint32_t formatNumber = 10;
    std::uint32_t databaseKind = 0;
    std::vector<S_DEFINITION> definitions;
};
Bytes WriteObjectDatabase(const S_OBJECT_DATABASE& database);

struct S_GRAPH_NODE {
    std::uint32_t kindHash = 0;
    std::uint32_t nameHash = 0;
    std::vector<std::uint32_t> successors;
    std::vector<S_STORED_VALUE> values;
    std::string name;
};
// One node record; its size lands at offset 8 as the graph-file writer expects.
Bytes WriteGraphNode(const S_GRAPH_NODE& node);

} // namespace qhgl::test
