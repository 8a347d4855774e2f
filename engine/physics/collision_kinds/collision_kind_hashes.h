// Type hashes of the collision object kinds and of the categories they name as parents.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kPlaceableTypeHash = TypeHash("TypeInfo::Object::3D::Placeable");
inline constexpr std::uint32_t kCollisionTypeHash = TypeHash("TypeInfo::Object::3D::Placeable::Collision");
inline constexpr std::uint32_t kCollisionBoxTypeHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Collision::Box");
inline constexpr std::uint32_t kCollisionSphereTypeHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Collision::Sphere");
inline constexpr std::uint32_t kCollisionCapsuleTypeHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Collision::Capsule");
inline constexpr std::uint32_t kCollisionBVHTypeHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Collision::BVH");
inline constexpr std::uint32_t kCollisionPrismTypeHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Collision::Prism");
inline constexpr std::uint32_t kCollisionPointTypeHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Collision::Point");
inline constexpr std::uint32_t kCollisionLineTypeHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Collision::Line");
inline constexpr std::uint32_t kCollisionGhostTypeHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Collision::Ghost");
inline constexpr std::uint32_t kCollisionVisualizerTypeHash =
    TypeHash("TypeInfo::Object::3D::Placeable::CollisionVisualizer");
// The physics world kind whose collision world an engine object leaves under the scene's step lock.
inline constexpr std::uint32_t kPhysSceneTypeHash = TypeHash("TypeInfo::Object::Physics::Scene");
// Render primitive kinds used as debug meshes.
inline constexpr std::uint32_t kTriangleListTypeHash =
    TypeHash("TypeInfo::Object::3D::Displayset::TriangleList");
inline constexpr std::uint32_t kLineListTypeHash = TypeHash("TypeInfo::Object::3D::Displayset::LineList");

static_assert(kPlaceableTypeHash == 0x3390f7d7u);
static_assert(kCollisionTypeHash == 0x33f8cde9u);
static_assert(kCollisionBoxTypeHash == 0x3db9b85eu);
static_assert(kCollisionSphereTypeHash == 0x7c32a196u);
static_assert(kCollisionCapsuleTypeHash == 0x8eacaefcu);
static_assert(kCollisionBVHTypeHash == 0xeecda235u);
static_assert(kCollisionPrismTypeHash == 0x0fde5768u);
static_assert(kCollisionPointTypeHash == 0x4d636d79u);
static_assert(kCollisionLineTypeHash == 0x4ae7cabdu);
static_assert(kCollisionGhostTypeHash == 0xea48345au);
static_assert(kCollisionVisualizerTypeHash == 0x1a29a667u);
static_assert(kPhysSceneTypeHash == 0xe8c11c6cu);
static_assert(kTriangleListTypeHash == 0xA9B3C11Eu);
static_assert(kLineListTypeHash == 0xB527C14Au);

} // namespace wexo::impl_qhgl
