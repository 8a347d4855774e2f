// Fixed-width types shared by the whole engine and the 16-byte allocation tag that travels with every
// allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qhgl {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;
using f32 = float;
using f64 = double;

// Category of an allocation, recorded by allocators for their statistics. The second word is a name
// slot that every caller leaves at 0; it keeps the record at 16 bytes, the size callers pass around.
struct AllocationTag {
    u32 tag = 0;
    u64 name = 0;

    constexpr AllocationTag() = default;
    constexpr explicit AllocationTag(u32 category) : tag(category) {}
};
static_assert(sizeof(AllocationTag) == 16);
static_assert(offsetof(AllocationTag, tag) == 0);
static_assert(offsetof(AllocationTag, name) == 8);

// Allocation categories used across the engine.
inline constexpr u32 kTagValueTable = 1;
inline constexpr u32 kTagSystem = 2; // system object, lock objects, engine threads
inline constexpr u32 kTagDevice = 5;
inline constexpr u32 kTagShader = 6;
inline constexpr u32 kTagModel = 7;
inline constexpr u32 kTagPose = 18; // poses, IK objects, mutex records
inline constexpr u32 kTagScript = 30;
inline constexpr u32 kTagGame = 48;
inline constexpr u32 kTagBehaviorTree = 4302;
inline constexpr u32 kTagFramework = 0x3069;

} // namespace qhgl
