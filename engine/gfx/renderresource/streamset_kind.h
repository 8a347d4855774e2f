// The "Resource" kind of the "Streamset" category: a framework object whose payload is the loaded video
// streamset resource it names, held as its one build dependency.
#pragma once

#include "engine/gfx/renderresource/render_resource_kind.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kVideoCategoryHash = TypeHash("TypeInfo::Object::Video");
inline constexpr std::uint32_t kStreamsetKindHash = TypeHash("TypeInfo::Object::Video::Streamset");
inline constexpr std::uint32_t kStreamsetResourceKindHash =
    TypeHash("TypeInfo::Object::Video::Streamset::Resource");
static_assert(kVideoCategoryHash == 0xA21B170Cu && kStreamsetKindHash == 0x866465CEu);
static_assert(kStreamsetResourceKindHash == 0xC1B8BD7Cu);

// The payload: the streamset's built instance, null until the build step ran.
struct SStreamsetPayload {
    void* instance;
};

ResultWord RegisterStreamsetResourceKind(CEngine* engine);

} // namespace wexo::impl_qhgl
