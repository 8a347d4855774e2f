// Element-kind tables and parameter-list search.
#include "engine/framework/property.h"

namespace wexo {

namespace {
constexpr std::uint8_t kElementSize[16] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 16, 64, 8, 12, 0, 0};
constexpr std::uint8_t kElementAlignment[16] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 16, 16, 4, 4, 0, 0};
constexpr std::uint8_t kComponentCount[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 16, 2, 3, 0, 0};
constexpr std::uint8_t kScriptValueClass[16] = {2, 2, 2, 2, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
} // namespace

std::uint32_t GetPropertyElementSize(std::uint32_t typeCode) {
    return kElementSize[GetPropertyKind(typeCode)];
}
std::uint32_t GetPropertyElementSize(const S_PROPERTY_DESCRIPTOR& descriptor) {
    return GetPropertyElementSize(descriptor.typeCode);
}
std::uint32_t GetPropertyElementAlignment(std::uint32_t typeCode) {
    return kElementAlignment[GetPropertyKind(typeCode)];
}
std::uint32_t GetPropertyComponentCount(std::uint32_t typeCode) {
    return kComponentCount[GetPropertyKind(typeCode)];
}
std::uint32_t GetPropertyScriptValueClass(std::uint32_t typeCode) {
    return kScriptValueClass[GetPropertyKind(typeCode)];
}

std::uint64_t GetPropertyValueSize(std::uint32_t typeCode) {
    return static_cast<std::uint64_t>(GetPropertyCount(typeCode)) * GetPropertyElementSize(typeCode);
}

const S_PARAMETER_RECORD* CParameterList::Find(const CParameterList* list, std::uint32_t nameHash,
                                               std::uint32_t kind) {
    if (list == nullptr || list->m_records == nullptr) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < list->m_count; ++i) {
        const S_PARAMETER_RECORD& record = list->m_records[i];
        if (record.nameHash == nameHash && GetPropertyKind(record.typeCode) == (kind & 0xFu)) {
            return &record;
        }
    }
    return nullptr;
}

} // namespace wexo
