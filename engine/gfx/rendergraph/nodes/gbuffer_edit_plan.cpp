// The "GBufferEdit" node's decisions.
#include "engine/gfx/rendergraph/nodes/gbuffer_edit_plan.h"

#include <cmath>

namespace wexo::impl_qhgl {

S_GBUFFER_EDIT_PASSES SelectGBufferEditPasses(const S_GBUFFER_EDIT_INPUT& in, std::uint32_t* rendererFlags) {
    S_GBUFFER_EDIT_PASSES passes{};
    const std::uint32_t flags = *rendererFlags;
    const std::uint32_t t = in.drawType & 3u;
    passes.decal = in.decalShader && ((t == 0 && (flags & kEditRequestDecalsFirst) != 0) ||
                                      (t != 0 && (flags & kEditRequestDecalsOther) != 0));
    passes.snow = t == 0 && in.snowAmount > 0.0f && in.snowBlurSamples >= 1 && in.snowShader;
    passes.screenMap = t == 0 && in.screenMapShader && in.screenMapTexture &&
                       ((in.drawFlag & 1u) != 0 || ((in.drawFlag & 2u) != 0 && in.screenMapEnabled));
    passes.secondDecalSet = (flags & kEditSecondDecalSet) != 0;
    *rendererFlags = flags & ~(kEditRequestDecalsFirst | kEditSecondDecalSet);
    return passes;
}

S_EDIT_STENCIL DecalPassStencil(std::uint32_t groupBit, std::uint32_t rendererMode, std::uint32_t drawType) {
    if ((drawType & 3u) != 0) {
        return {2, groupBit | 0x80u, 255};
    }
    return {2, groupBit, rendererMode == 1 ? 0x2Fu : 0x7Fu};
}

S_EDIT_STENCIL SnowPassStencil(std::uint32_t groupBit, std::uint32_t rendererMode) {
    return {2, groupBit, rendererMode == 1 ? 0x0Fu : 0x7Fu};
}

S_EDIT_STENCIL ScreenMapStencil(std::uint32_t stencilGroup, std::uint32_t drawFlag) {
    return {2, (drawFlag & 2u) != 0 ? stencilGroup | 0x50u : stencilGroup, 0x7F};
}

E_EDIT_COPY DecalPassCopy(std::uint32_t rendererMode, std::uint32_t drawType, bool sameTargets,
                          bool copyShader) {
    if (sameTargets || !copyShader) {
        return E_EDIT_COPY::NONE;
    }
    if ((drawType & 3u) != 0) {
        return E_EDIT_COPY::EDIT_TO_GBUFFER_BIT7;
    }
    return rendererMode == 1 ? E_EDIT_COPY::GBUFFER_TO_EDIT_BIT5 : E_EDIT_COPY::NONE;
}

bool CopyEditsBackAfterDecals(bool decalRan, bool snowRan, std::uint32_t drawType, bool sameTargets) {
    return decalRan && !snowRan && (drawType & 3u) == 0 && !sameTargets;
}

std::uint32_t DecalSwitchMask(std::uint32_t flagEx, std::uint32_t rendererMode) {
    const std::uint32_t width = rendererMode == 1 ? 3u : 2u;
    return flagEx >> 17 & ((1u << width) - 1u);
}

void EditViewDirection(const float (&eye)[3], const float (&target)[3], float (&direction)[3]) {
    const float d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > 0.0f)) {
        direction[0] = 1.0f;
        direction[1] = direction[2] = 0.0f;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        direction[i] = d[i] / length;
    }
}

void SnowDirection(const float (&q)[4], float (&direction)[3]) {
    // v' = v + 2w (u x v) + 2 u x (u x v), with v = (0, 0, 1) and u the quaternion's vector part.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float c[3] = {y, -x, 0.0f}; // u x (0, 0, 1)
    const float cc[3] = {y * c[2] - z * c[1], z * c[0] - x * c[2], x * c[1] - y * c[0]};
    const float v[3] = {2.0f * w * c[0] + 2.0f * cc[0], 2.0f * w * c[1] + 2.0f * cc[1],
                        1.0f + 2.0f * w * c[2] + 2.0f * cc[2]};
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0f)) {
        direction[0] = direction[1] = 0.0f;
        direction[2] = 1.0f;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        direction[i] = v[i] / length;
    }
}

} // namespace wexo::impl_qhgl
