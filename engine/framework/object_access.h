// Reading and writing object properties by name hash, and a stream over a creation parameter's bytes.
#pragma once

#include <cstdint>

#include "engine/framework/custom_decompress_stream.h"
#include "engine/framework/property.h"

namespace wexo {

class CObject;

using PropertyTypeCode = std::uint32_t;

// The object's property descriptor with `nameHash` (from its parameter index), or null; also written to
// `out` when given.
const S_PROPERTY_DESCRIPTOR* FindEntryByNameHash(const CObject* object, const S_PROPERTY_DESCRIPTOR** out,
                                                 std::uint32_t nameHash);
inline const S_PROPERTY_DESCRIPTOR* FrameworkPropertyLookup(const CObject* object, std::uint32_t nameHash) {
    return FindEntryByNameHash(object, nullptr, nameHash);
}
// Address of a property's first element: in the object's own block (type-code bit 30) or in its instance.
void* GetPropertyAddress(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor);
// Stores element `index` of a property: kind 4 as floor(value + 0.000011920929), kind 8 as a float, other
// kinds nothing; an index at or past the element count is ignored.
void ParameterStore(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, double value,
                    std::uint32_t index);

// Read-only stream over a creation parameter's bytes (element count x element size).
class CMemoryParameterStream final : public CCustomDecompressInputStreamBase {
public:
    CMemoryParameterStream() = default;
    explicit CMemoryParameterStream(const S_PARAMETER_RECORD* record) { Open(record); }
    void Open(const S_PARAMETER_RECORD* record);
    void Close() override;
    std::uint64_t Skip(std::uint64_t count) override;
    std::uint64_t ReadByte(std::uint8_t* destination) override { return Read(destination, 0, 1); }
    std::uint64_t Read(void* buffer, std::uint64_t offset, std::uint64_t count) override;

private:
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
};

} // namespace wexo
