// Parsing graph-file node records.
#include "engine/framework/graph_node_record.h"

#include <cstring>

#include "engine/framework/stored_values.h"

namespace wexo {

bool ReadGraphNodeRecord(const std::uint8_t* record, std::uint64_t available, std::uint32_t nodeCount,
                         S_GRAPH_NODE_VIEW* view, S_PARAMETER_RECORD* records, std::uint32_t capacity) {
    S_GRAPH_NODE_RECORD_HEADER header;
    if (record == nullptr || available < sizeof(header)) {
        return false;
    }
    std::memcpy(&header, record, sizeof(header));
    if (header.size < sizeof(header) || header.size > available || header.valueCount > capacity ||
        header.successorCount > (header.size - sizeof(header)) / 4) {
        return false;
    }
    const std::uint64_t successorBytes = 4ull * header.successorCount;
    const auto* successors = reinterpret_cast<const std::uint32_t*>(record + sizeof(header));
    for (std::uint32_t i = 0; i < header.successorCount; ++i) {
        std::uint32_t index;
        std::memcpy(&index, record + sizeof(header) + 4ull * i, 4);
        if (index >= nodeCount) {
            return false;
        }
    }
    const std::uint64_t valuesAt = sizeof(header) + successorBytes;
    const std::int64_t used =
        ReadStoredValues(record + valuesAt, header.size - valuesAt, header.valueCount, records);
    if (used < 0) {
        return false;
    }
    const std::uint64_t nameAt = valuesAt + static_cast<std::uint64_t>(used);
    const char* name = nullptr;
    if (nameAt < header.size) {
        name = reinterpret_cast<const char*>(record + nameAt);
        if (std::memchr(name, 0, header.size - nameAt) == nullptr) {
            return false;
        }
        if (*name == '\0') {
            name = nullptr;
        }
    }
    *view =
        S_GRAPH_NODE_VIEW{header.kindHash, header.nameHash,       name,
                          successors,      header.successorCount, CParameterList{header.valueCount, records}};
    return true;
}

} // namespace wexo
