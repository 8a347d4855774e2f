// Stored property values shared by object databases and graph-file node records: each value is
// {u32 type code, u32 name hash, u32 byte count, bytes padded to 4}.
#pragma once

#include <cstdint>

#include "engine/framework/property.h"

namespace wexo {

struct S_STORED_VALUE_HEADER {
    std::uint32_t typeCode;
    std::uint32_t nameHash;
    std::uint32_t byteCount;
};
static_assert(sizeof(S_STORED_VALUE_HEADER) == 12);

// Walks `count` stored values in [data, data + size); fills `records` (capacity `count`) pointing into the
// data. Answers the bytes used, or -1 when a value runs past the end or its byte count disagrees with its
// type code.
std::int64_t ReadStoredValues(const std::uint8_t* data, std::uint64_t size, std::uint32_t count,
                              S_PARAMETER_RECORD* records);

class CEngine;

// One property of a stored object description.
struct S_STORED_PROPERTY {
    std::uint32_t kind;
    std::uint32_t count;
    std::uint32_t nameHash;
    const void* value;
};

// Parameter records for a stored description of kind `kindHash`: type code from the stored kind and count,
// name from the kind's descriptor, annotation = the descriptor's fourth field when it is not a byte offset
// (null when it is, or when the kind or property is unknown). Answers the list over `records`.
CParameterList BuildStoredParameterList(const CEngine* engine, std::uint32_t kindHash,
                                        const S_STORED_PROPERTY* properties, std::uint32_t count,
                                        S_PARAMETER_RECORD* records);

} // namespace wexo
