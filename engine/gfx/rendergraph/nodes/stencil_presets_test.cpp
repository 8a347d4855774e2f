// Stencil presets and the edited G-buffer copy on the recording device.
#include "engine/gfx/rendergraph/nodes/stencil_presets.h"

#include "engine/gfx/device/texture.h"
#include "engine/gfx/rendergraph/nodes/node_device_test.h"

namespace wexo::impl_qhgl::test {
namespace {

using StencilPresetTest = NodeDeviceTest;

TEST_F(StencilPresetTest, PresetsFixTheirTests) {
    S_STENCIL_STATE state;
    BeginStencilEqualTest(&state, m_device, 3, 15);
    EXPECT_EQ(m_device->m_stencilFunc, 2);
    EXPECT_EQ(m_device->m_stencilRef, 3u);
    EXPECT_EQ(m_device->m_stencilReadMask, 15u);
    EXPECT_EQ(m_device->m_stencilWriteMask, 0xFFu) << "no write mask with a keeping pass";
    EndStencilTest(&state, m_device);

    BeginStencilEqualAllBitsTest(&state, m_device, 6, 256);
    EXPECT_EQ(m_device->m_stencilPassOp, 0) << "only the switch's low byte counts";
    EndStencilTest(&state, m_device);
    BeginStencilEqualAllBitsTest(&state, m_device, 6, 1);
    EXPECT_EQ(m_device->m_stencilPassOp, 1);
    EXPECT_EQ(m_device->m_stencilWriteMask, 128u);
    EXPECT_EQ(m_device->m_stencilReadMask, 255u);
    EndStencilTest(&state, m_device);
    EXPECT_EQ(m_device->m_stencilWriteMask, 0xFFu);

    BeginStencilNonZeroTest(&state, m_device);
    EXPECT_EQ(m_device->m_stencilFunc, 5);
    EXPECT_EQ(m_device->m_stencilRef, 0u);
    EndStencilTest(&state, m_device);
    EXPECT_EQ(m_device->m_stencilEnable, 0);
}

TEST_F(StencilPresetTest, EditedGBufferCopy) {
    qhgl::CTexture* t0 = m_device->CreateRenderTarget(640, 360, 1, 0, 0, 0);
    qhgl::CTexture* t1 = m_device->CreateRenderTarget(640, 360, 1, 0, 0, 0);
    qhgl::CTexture* flat = m_device->CreateRenderTarget(640, 360, 1, 0, 0, 0);
    qhgl::CTexture* array = m_device->CreateRenderTargetArray(640, 360, 3, 1, 0, 0, 0, true);
    qhgl::CTexture* depth = m_device->CreateRenderTarget(640, 360, 1, 5, 0, 0);
    ASSERT_TRUE(t0 && t1 && flat && array && depth);
    EXPECT_EQ(GetSliceSurface(flat, 1), nullptr);
    EXPECT_NE(GetSliceSurface(array, 2), nullptr);
    EXPECT_EQ(GetSliceSurface(array, 3), nullptr);
    const int top = m_device->m_renderTargetTopIndex;
    for (const auto& [target2, nonZero, edge, ref, mask] :
         {std::tuple{flat, 0u, 1u, 32u, 32u}, std::tuple{array, 1u, 1u, 32u, 32u},
          std::tuple{array, 1u, 0u, 0u, 255u}, std::tuple{array, 0x100u, 0u, 128u, 128u}}) {
        const u32* from = m_device->WritePosition();
        CopyEditedGBuffer(m_device, nullptr, depth, t0, t1, target2, &t0->m_record, &t1->m_record,
                          &flat->m_record, nonZero, edge);
        bool stretched = false;
        bool stencil = false;
        for (const auto& command : Commands(from)) {
            if (qhgl::TokenOpcode(command[0]) == dl::StretchRect) {
                float rect[4];
                std::memcpy(rect, &command[1], sizeof rect);
                stretched = rect[2] == 640.0f && rect[3] == 360.0f; // sized from T0 alone
            }
            if (qhgl::TokenOpcode(command[0]) == dl::SetStencilFunc && !stencil) {
                stencil = true;
                EXPECT_EQ((command[1] >> 8) & 0xFF, ref);
                EXPECT_EQ((command[1] >> 16) & 0xFF, mask);
            }
        }
        EXPECT_TRUE(stretched);
        EXPECT_TRUE(stencil);
        EXPECT_EQ(m_device->m_renderTargetTopIndex, top) << "popped";
        EXPECT_EQ(m_device->m_stencilEnable, 0) << "restored";
    }
    for (qhgl::CTexture* texture : {t0, t1, flat, array, depth})
        texture->Release();
}

} // namespace
} // namespace wexo::impl_qhgl::test
