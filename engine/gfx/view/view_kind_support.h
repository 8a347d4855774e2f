// Small helpers the view kinds share: property-descriptor tables and the engine allocator's tag.
#pragma once

#include <cstdint>

#include "engine/core/hash.h"
#include "engine/framework/property.h"
#include "engine/framework/result.h"

namespace wexo::impl_qhgl {

// Every allocation of the view unit carries the framework tag.
inline constexpr qhgl::AllocationTag kViewAllocationTag{kFrameworkAllocationTag};

// A creation parameter: no offset (bit 31 clear), empty description text.
constexpr S_PROPERTY_DESCRIPTOR ViewProperty(std::uint32_t typeCode, const char* name) {
    return S_PROPERTY_DESCRIPTOR{typeCode, qhgl::ComputeNameHash(name), name, 0};
}
// A live field addressed by its byte offset in the runtime object.
constexpr S_PROPERTY_DESCRIPTOR ViewLayoutField(std::uint32_t typeCode, const char* name,
                                                std::uint64_t offset) {
    return S_PROPERTY_DESCRIPTOR{typeCode | kPropertyOffsetBit, qhgl::ComputeNameHash(name), name, offset};
}

// Writes up to `count` descriptors of `table` starting at `first`; answers how many were written.
std::uint32_t CopyDescriptors(const S_PROPERTY_DESCRIPTOR* table, std::uint32_t tableCount,
                              S_PROPERTY_DESCRIPTOR* out, std::uint32_t count, std::uint32_t first);

inline constexpr std::uint32_t kS32x1 = 0x4000001u;
inline constexpr std::uint32_t kU32x1 = 0x5000001u;
inline constexpr std::uint32_t kF32x1 = 0x8000001u;
inline constexpr std::uint32_t kU32List = 0x5000000u;

inline constexpr std::uint32_t k3DCategoryHash = 0x0E63FCF8u;
inline constexpr std::uint32_t kRenderViewCategoryHash = 0x0996EDC2u;
static_assert(TypeHash("TypeInfo::Object::3D") == k3DCategoryHash);
static_assert(TypeHash("TypeInfo::Object::Render::View") == kRenderViewCategoryHash);

} // namespace wexo::impl_qhgl
