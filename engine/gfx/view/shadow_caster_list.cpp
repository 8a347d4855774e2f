// Shadow-caster lists: matrices reserved inline in the display list, and the pass camera set-ups.
#include "engine/gfx/view/shadow_caster_list.h"

#include <cmath>
#include <cstring>

#include "engine/gfx/device/display_list_context.h"

namespace wexo::impl_qhgl {

bool BeginShadowCasterList(CShadowCasterListContext* context, qhgl::CDisplayListContext* writer,
                           std::uint32_t capacity) {
    if (!context || !context->BeginPass())
        return false;
    context->capacity = capacity;
    context->used = 0;
    context->lastCaster = nullptr;
    context->matrices = nullptr;
    if (capacity == 0)
        return true;
    // 64 bytes a caster plus room to start the block on a 16-byte boundary.
    const std::uint64_t words = (std::uint64_t(capacity) * kShadowCasterMatrixBytes + 19) / 4;
    std::uint32_t* block =
        writer && words <= 0xFFFF ? writer->ReserveInlineData(std::uint32_t(words)) : nullptr;
    if (!block) {
        // Casters written without room would land outside the list: refuse rather than list none.
        context->capacity = 0;
        return false;
    }
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + 15) & ~std::uintptr_t(15);
    context->matrices = reinterpret_cast<std::uint8_t*>(start);
    return true;
}

void UpdateShadowProjectionAxes(CShadowCasterListContext* context) {
    qhgl::S_VECTOR4 d{0.0f, -1.0f, 0.0f, 0.0f};
    if (context->mode == 1 || context->mode == 3) {
        const qhgl::S_VECTOR4& v = context->splits[context->mode == 1 ? 0 : 1];
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length > 0.0f && std::isfinite(length))
            d = {v.x / length, v.y / length, v.z / length, 0.0f};
    }
    // A helper axis far from the direction keeps the cross product well conditioned.
    const qhgl::S_VECTOR4 helper =
        std::fabs(d.y) < 0.9f ? qhgl::S_VECTOR4{0, 1, 0, 0} : qhgl::S_VECTOR4{1, 0, 0, 0};
    qhgl::S_VECTOR4 side{helper.y * d.z - helper.z * d.y, helper.z * d.x - helper.x * d.z,
                         helper.x * d.y - helper.y * d.x, 0.0f};
    const float sideLength = std::sqrt(side.x * side.x + side.y * side.y + side.z * side.z);
    side = {side.x / sideLength, side.y / sideLength, side.z / sideLength, 0.0f};
    const qhgl::S_VECTOR4 up{d.y * side.z - d.z * side.y, d.z * side.x - d.x * side.z,
                             d.x * side.y - d.y * side.x, 0.0f};
    const float s = context->size;
    context->axes[0] = {side.x * s, side.y * s, side.z * s, 0.0f};
    context->axes[1] = {up.x * s, up.y * s, up.z * s, 0.0f};
    context->axes[2] = {d.x * s, d.y * s, d.z * s, 0.0f};
}

namespace {

bool SetupShadowContext(CShadowCasterListContext* context, qhgl::CDisplayListContext* writer,
                        std::uint32_t capacity, const S_SHADOW_PASS_CAMERA& camera,
                        const qhgl::S_VECTOR4* splits, std::uint32_t mode, std::uint32_t splitCount) {
    if (!context || !splits)
        return false;
    context->camera = camera;
    // The two extra scale floats of the camera's last block.
    context->camera.blocks[20].x = 1.0f;
    context->camera.blocks[20].y = 1.0f;
    context->mode = mode;
    std::memcpy(context->splits, splits, splitCount * sizeof(qhgl::S_VECTOR4));
    context->splits[0].w = mode == 1 ? 0.0f : 1.0f;
    if (mode == 3)
        context->splits[1].w = 0.0f;
    UpdateShadowProjectionAxes(context);
    return BeginShadowCasterList(context, writer, capacity);
}

} // namespace

bool SetupShadowContextA(CShadowCasterListContext* context, qhgl::CDisplayListContext* writer,
                         std::uint32_t capacity, const S_SHADOW_PASS_CAMERA& camera,
                         const qhgl::S_VECTOR4* splits) {
    return SetupShadowContext(context, writer, capacity, camera, splits, 1, 2);
}

bool SetupShadowContextB(CShadowCasterListContext* context, qhgl::CDisplayListContext* writer,
                         std::uint32_t capacity, const S_SHADOW_PASS_CAMERA& camera,
                         const qhgl::S_VECTOR4* splits) {
    return SetupShadowContext(context, writer, capacity, camera, splits, 2, 4);
}

bool SetupShadowContextC(CShadowCasterListContext* context, qhgl::CDisplayListContext* writer,
                         std::uint32_t capacity, const S_SHADOW_PASS_CAMERA& camera,
                         const qhgl::S_VECTOR4* splits) {
    return SetupShadowContext(context, writer, capacity, camera, splits, 3, 6);
}

} // namespace wexo::impl_qhgl
