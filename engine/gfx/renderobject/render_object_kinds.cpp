// The table of render object kinds.
#include "engine/gfx/renderobject/render_object_kinds.h"

#include "engine/gfx/renderobject/displayset.h"

namespace wexo::impl_qhgl {

namespace {

constexpr SRenderObjectKind kKinds[] = {
    {"ShaderBindTables", 0x2EB03E5Fu, kThreeDTypeHash, 1},
    {"Model", 0xD40B3C8Fu, kDisplaysetTypeHash, 5},
    {"LODModel", 0x7EDA1FC0u, kDisplaysetTypeHash, 1},
    {"DestructionModel", 0x3EDE08EFu, kDisplaysetTypeHash, 3},
    {"FracturePattern", 0x1CC1E54Au, kDisplaysetTypeHash, 1},
    {"Effect", 0xEC5647E9u, kDisplaysetTypeHash, 2},
    {"LineList", 0xB527C14Au, kDisplaysetTypeHash, 2},
    {"Triangles", 0x63BA13CDu, kDisplaysetTypeHash, 2},
    {"TriangleList", 0xA9B3C11Eu, kDisplaysetTypeHash, 2},
    {"TrianglesEx", 0x0118E31Au, kDisplaysetTypeHash, 1},
    {"Grass", 0x916EAAA2u, kDisplaysetTypeHash, 1},
    {"GrassModel", 0xC32486ABu, kDisplaysetTypeHash, 3},
    {"Quadrangle", 0x295BCA80u, kDisplaysetTypeHash, 2},
    {"QuadrangleEx", 0x37D6E4D3u, kDisplaysetTypeHash, 2},
    {"ScreenLayoutFreeShape", 0x82C549B9u, kDisplaysetTypeHash, 2},
    {"BlendMap", 0xB9EEA163u, kDisplaysetTypeHash, 1},
    {"StreamWaterRiver", 0x3BC0342Du, kDisplaysetTypeHash, 1},
    {"ProjectionMapPlane", 0x45207EA7u, kDisplaysetTypeHash, 1},
    {"CylinderPrimitive", 0x8DBADC47u, kDisplaysetTypeHash, 2},
};
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == 19);

} // namespace

std::span<const SRenderObjectKind> GetRenderObjectKinds() {
    return kKinds;
}

const SRenderObjectKind* FindRenderObjectKind(std::uint32_t typeHash) {
    for (const SRenderObjectKind& kind : kKinds) {
        if (kind.typeHash == typeHash) {
            return &kind;
        }
    }
    return nullptr;
}

} // namespace wexo::impl_qhgl
