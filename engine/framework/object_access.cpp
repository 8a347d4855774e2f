// Property lookup and stores on objects; parameter streams.
#include "engine/framework/object_access.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/framework/object.h"

namespace wexo {

const S_PROPERTY_DESCRIPTOR* FindEntryByNameHash(const CObject* object, const S_PROPERTY_DESCRIPTOR** out,
                                                 std::uint32_t nameHash) {
    const S_PROPERTY_DESCRIPTOR* found = nullptr;
    const S_PARAMETER_INDEX* index = object != nullptr ? object->m_parameterIndex : nullptr;
    if (index != nullptr && index->count != 0) {
        const std::uint32_t* end = index->hashes + index->count;
        const std::uint32_t* at = std::lower_bound(index->hashes, end, nameHash);
        if (at != end && *at == nameHash) {
            found = index->descriptors[at - index->hashes];
        }
    }
    if (out != nullptr) {
        *out = found;
    }
    return found;
}

void* GetPropertyAddress(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor) {
    if (object == nullptr || descriptor == nullptr || (descriptor->typeCode & kPropertyOffsetBit) == 0) {
        return nullptr;
    }
    auto* base = (descriptor->typeCode & kPropertyInObjectBit) != 0
                     ? reinterpret_cast<std::uint8_t*>(object)
                     : static_cast<std::uint8_t*>(object->m_instance);
    return base != nullptr ? base + descriptor->offsetOrType : nullptr;
}

std::uint16_t* CObject::ReadPropertyU16(std::uint16_t* result, const S_PROPERTY_DESCRIPTOR* const* descriptor,
                                        std::uint32_t element) {
    const auto* at = static_cast<const std::uint8_t*>(
        GetPropertyAddress(this, descriptor != nullptr ? *descriptor : nullptr));
    std::uint16_t value = 0;
    if (at != nullptr) {
        std::memcpy(&value, at + 2ull * element, sizeof(value));
    }
    *result = value;
    return result;
}

void ParameterStore(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, double value,
                    std::uint32_t index) {
    if (descriptor == nullptr || index >= GetPropertyCount(descriptor->typeCode)) {
        return;
    }
    auto* at = static_cast<std::uint8_t*>(GetPropertyAddress(object, descriptor));
    if (at == nullptr) {
        return;
    }
    const std::uint32_t kind = GetPropertyKind(descriptor->typeCode);
    if (kind == E_PROPERTY_S32) {
        const auto stored = static_cast<std::int32_t>(std::floor(value + 0.000011920929));
        std::memcpy(at + 4ull * index, &stored, 4);
    } else if (kind == E_PROPERTY_F32) {
        const auto stored = static_cast<float>(value);
        std::memcpy(at + 4ull * index, &stored, 4);
    }
}

void CMemoryParameterStream::Open(const S_PARAMETER_RECORD* record) {
    m_data = record != nullptr ? static_cast<const std::uint8_t*>(record->value) : nullptr;
    m_size = m_data != nullptr ? GetPropertyValueSize(record->typeCode) : 0;
    m_position = 0;
}

void CMemoryParameterStream::Close() {
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
}

std::uint64_t CMemoryParameterStream::Skip(std::uint64_t count) {
    const std::uint64_t n = std::min(count, m_size - m_position);
    m_position += n;
    return n;
}

std::uint64_t CMemoryParameterStream::Read(void* buffer, std::uint64_t offset, std::uint64_t count) {
    const std::uint64_t n = std::min(count, m_size - m_position);
    if (n != 0) {
        std::memcpy(static_cast<std::uint8_t*>(buffer) + offset, m_data + m_position, n);
        m_position += n;
    }
    return n;
}

} // namespace wexo
