// Reading stored property values into parameter records.
#include "engine/framework/stored_values.h"

#include <cstring>

#include "engine/framework/engine.h"

namespace wexo {

std::int64_t ReadStoredValues(const std::uint8_t* data, std::uint64_t size, std::uint32_t count,
                              S_PARAMETER_RECORD* records) {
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

CParameterList BuildStoredParameterList(const CEngine* engine, std::uint32_t kindHash,
                                        const S_STORED_PROPERTY* properties, std::uint32_t count,
                                        S_PARAMETER_RECORD* records) {
    const ITypeInfo* info = engine != nullptr ? engine->FindTypeInfo(kindHash) : nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        const S_STORED_PROPERTY& p = properties[i];
        S_PARAMETER_RECORD& r = records[i];
        r = S_PARAMETER_RECORD{MakePropertyTypeCode(p.kind, p.count), p.nameHash, nullptr, 0, p.value};
        S_PROPERTY_DESCRIPTOR descriptor{kEmptyPropertyTypeCode, 0, nullptr, 0};
        if (info != nullptr && info->FindProperty(p.nameHash, &descriptor)) {
            r.name = descriptor.name;
            r.annotation = (descriptor.typeCode & kPropertyOffsetBit) == 0 ? descriptor.offsetOrType : 0;
        }
    }
    return CParameterList{count, records};
}

} // namespace wexo
