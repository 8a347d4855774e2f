// Stencil presets and the edited G-buffer copy.
#include "engine/gfx/rendergraph/nodes/stencil_presets.h"

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"

namespace wexo::impl_qhgl {

namespace {
constexpr std::uint32_t kCompareEqual = 2;
constexpr std::uint32_t kCompareNotEqual = 5;
constexpr std::uint32_t kNoWriteMask = 0xFFFFFFFFu; // not recorded when the pass keeps the values
} // namespace

void BeginStencilEqualTest(S_STENCIL_STATE* state, qhgl::CGraphicsDevice* device, std::uint32_t reference,
                           std::uint32_t readMask) {
    BeginStencilTest(state, device, kCompareEqual, reference, readMask, kNoWriteMask, 0);
}

void BeginStencilEqualAllBitsTest(S_STENCIL_STATE* state, qhgl::CGraphicsDevice* device,
                                  std::uint32_t reference, std::uint32_t writeSwitch) {
    const bool write = (writeSwitch & 0xFFu) != 0;
    BeginStencilTest(state, device, kCompareEqual, reference, 255, write ? 128u : kNoWriteMask,
                     write ? 1u : 0u);
}

void BeginStencilNonZeroTest(S_STENCIL_STATE* state, qhgl::CGraphicsDevice* device) {
    BeginStencilTest(state, device, kCompareNotEqual, 0, 255, kNoWriteMask, 0);
}

qhgl::CRenderTarget* GetSliceSurface(qhgl::CTexture* texture, std::uint32_t slice) {
    if (texture == nullptr || texture->m_perSliceTargets == 0 || slice >= texture->m_record.depth) {
        return nullptr;
    }
    // The device keeps one target per mip of the whole array first, then one per slice and mip.
    const std::uint32_t mips = texture->m_record.MipCount();
    const std::uint32_t index = mips + slice * mips;
    return index < texture->m_renderTargetCount ? &texture->m_renderTargets[index] : nullptr;
}

void CopyEditedGBuffer(qhgl::CGraphicsDevice* device, qhgl::CPixelShaderProgram* copyShader,
                       qhgl::CTexture* depth, qhgl::CTexture* t0, qhgl::CTexture* t1, qhgl::CTexture* t2,
                       const qhgl::S_TEXTURE* s0, const qhgl::S_TEXTURE* s1, const qhgl::S_TEXTURE* s2,
                       std::uint32_t nonZero, std::uint32_t edge) {
    qhgl::CRenderTarget* colour[4] = {t0->m_renderTargets, t1->m_renderTargets, GetSliceSurface(t2, 1),
                                      GetSliceSurface(t2, 2)};
    S_STENCIL_STATE saved;
    InitStencilStateSave(&saved);
    if ((edge & 0xFFu) != 0) {
        BeginStencilTest(&saved, device, kCompareEqual, 32, 32, kNoWriteMask, 0);
    } else if ((nonZero & 0xFFu) != 0) {
        BeginStencilTest(&saved, device, kCompareNotEqual, 0, 255, kNoWriteMask, 0);
    } else {
        BeginStencilTest(&saved, device, kCompareEqual, 128, 128, kNoWriteMask, 0);
    }
    // The device takes no empty entry inside a set: without T2's slices only T0 and T1 are pushed, which
    // leaves targets 2 and 3 empty as well.
    const qhgl::u32 count = colour[2] != nullptr && colour[3] != nullptr ? 4u : 2u;
    if (device->PushRenderTargetsWithDepth(colour, depth->m_renderTargets, count, false, 0, 0, 1.0f, 0)) {
        if (device->Begin2D()) {
            qhgl::CmdSetTextureAndSampler(device, 4, 0, s0);
            qhgl::CmdSetTextureAndSampler(device, 4, 1, s1);
            qhgl::CmdSetTextureAndSampler(device, 4, 2, s2);
            device->Set2DVertexFormat(5, copyShader);
            const float rect[4] = {0.0f, 0.0f, static_cast<float>(t0->m_record.width),
                                   static_cast<float>(t0->m_record.height)};
            const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            device->StretchRect(rect, uv, 0xFFFFFFFFu, 0.0f);
            device->Set2DVertexFormat(3, nullptr);
            for (qhgl::u32 slot = 0; slot < 3; ++slot) {
                qhgl::CmdSetTextureAndSampler(device, 4, slot, nullptr);
            }
            device->End2D();
        }
        device->PopRenderTargets(15);
    }
    EndStencilTest(&saved, device);
}

} // namespace wexo::impl_qhgl
