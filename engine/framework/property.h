// Property descriptors, element-kind tables and creation parameter lists.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wexo {

// Type code: bits 0-23 element count (0 = variable array), bits 24-27 element kind, bit 30 value lives in the
// object's own allocation (else in its parameter block), bit 31 the descriptor's fourth field is a byte
// offset (else a pointer to a type descriptor).
constexpr std::uint32_t kPropertyCountMask = 0x00FFFFFFu;
constexpr std::uint32_t kPropertyKindShift = 24;
constexpr std::uint32_t kPropertyKindMask = 0x0F000000u;
constexpr std::uint32_t kPropertyInObjectBit = 0x40000000u;
constexpr std::uint32_t kPropertyOffsetBit = 0x80000000u;
// Preset of a descriptor before asking a type info to fill it: kind 14, count 0.
constexpr std::uint32_t kEmptyPropertyTypeCode = 0x0E000000u;

enum E_PROPERTY_ELEMENT_KIND : std::uint32_t {
    E_PROPERTY_S8 = 0,
    E_PROPERTY_U8 = 1,
    E_PROPERTY_S16 = 2,
    E_PROPERTY_U16 = 3,
    E_PROPERTY_S32 = 4,
    E_PROPERTY_U32 = 5,
    E_PROPERTY_S64 = 6,
    E_PROPERTY_U64 = 7,
    E_PROPERTY_F32 = 8,
    E_PROPERTY_F64 = 9,
    E_PROPERTY_VECTOR4 = 10,
    E_PROPERTY_MATRIX44 = 11,
    E_PROPERTY_VECTOR2 = 12,
    E_PROPERTY_VECTOR3 = 13,
    E_PROPERTY_NONE = 14,
};

constexpr std::uint32_t MakePropertyTypeCode(std::uint32_t kind, std::uint32_t count,
                                             std::uint32_t flags = 0) {
    return ((kind & 0xFu) << kPropertyKindShift) | (count & kPropertyCountMask) | flags;
}
constexpr std::uint32_t GetPropertyKind(std::uint32_t typeCode) {
    return (typeCode >> kPropertyKindShift) & 0xFu;
}
constexpr std::uint32_t GetPropertyCount(std::uint32_t typeCode) {
    return typeCode & kPropertyCountMask;
}

struct S_PROPERTY_DESCRIPTOR {
    std::uint32_t typeCode;
    std::uint32_t nameHash;
    const char* name;
    std::uint64_t offsetOrType; // byte offset when type-code bit 31 is set, else a type-descriptor pointer
};
static_assert(sizeof(S_PROPERTY_DESCRIPTOR) == 24);

std::uint32_t GetPropertyElementSize(std::uint32_t typeCode);
std::uint32_t GetPropertyElementSize(const S_PROPERTY_DESCRIPTOR& descriptor);
std::uint32_t GetPropertyElementAlignment(std::uint32_t typeCode);
std::uint32_t GetPropertyComponentCount(std::uint32_t typeCode);
std::uint32_t GetPropertyScriptValueClass(std::uint32_t typeCode);
// Fixed value size: count x element size (0 for variable arrays).
std::uint64_t GetPropertyValueSize(std::uint32_t typeCode);

// One creation parameter. For a variable array (count 0) the record's own type code carries the length.
struct S_PARAMETER_RECORD {
    std::uint32_t typeCode;
    std::uint32_t nameHash;
    const char* name;
    std::uint64_t annotation;
    const void* value;
};
static_assert(sizeof(S_PARAMETER_RECORD) == 32);

class CParameterList {
public:
    std::uint32_t m_count = 0;
    const S_PARAMETER_RECORD* m_records = nullptr;

    // First record with this name hash and element kind (count not compared), or null.
    static const S_PARAMETER_RECORD* Find(const CParameterList* list, std::uint32_t nameHash,
                                          std::uint32_t kind);
    const S_PARAMETER_RECORD* Find(std::uint32_t nameHash, std::uint32_t kind) const {
        return Find(this, nameHash, kind);
    }
};

// An object's index of its properties, name hashes ascending.
struct S_PARAMETER_INDEX {
    const S_PROPERTY_DESCRIPTOR* const* descriptors;
    const std::uint32_t* hashes;
    std::uint32_t count;
};

} // namespace wexo
