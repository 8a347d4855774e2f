// Reading stored property values into parameter records.
#include "engine/framework/stored_values.h"

#include <cstring>

namespace wexo {

std::int64_t ReadStoredValues(const std::uint8_t* data, std::uint64_t size, std::uint32_t count,
                              S_PARAMETER_RECORD* records)
{
    std::uint64_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        S_STORED_VALUE_HEADER header;
        if (size - at < sizeof(header)) {
            return -1;
        }
        std::memcpy(&header, data + at, sizeof(header));
        at += sizeof(header);
        const std::uint64_t padded = (static_cast<std::uint64_t>(header.byteCount) + 3) & ~3ull;
        if (padded > size - at || header.byteCount != GetPropertyValueSize(header.typeCode)) {
            return -1;
        }
        records[i] = S_PARAMETER_RECORD{header.typeCode, header.nameHash, nullptr, 0,
                                        header.byteCount != 0 ? data + at : nullptr};
        at += padded;
    }
    return static_cast<std::int64_t>(at);
}

} // namespace wexo
