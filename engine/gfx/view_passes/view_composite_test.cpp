// Tests of the composite values and of the viewport blit on the recording device.
#include "engine/gfx/view_passes/view_composite.h"

#include <cstring>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

using namespace wexo::impl_qhgl;

float Float(u32 word) {
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

// The position of the first token of `opcode` at or after `from`, or -1.
int Find(const std::vector<u32>& words, u32 opcode, int from = 0) {
    for (int i = from; i < static_cast<int>(words.size()); ++i) {
        if ((words[i] & 0xFFFF) == opcode) {
            return i;
        }
    }
    return -1;
}

class ViewComposite : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_target = m_device->CreateRenderTargetTexture(64, 32, 0, 0, 0, false, false);
        ASSERT_NE(m_target, nullptr);
        ASSERT_TRUE(m_device->PushRenderTargets(&m_target, 1, true, 0, 0));
    }
    void TearDown() override {
        if (m_target != nullptr) {
            m_device->PopRenderTargets(0);
            m_target->Release();
        }
        DeviceTest::TearDown();
    }
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
    CRenderTarget* m_target = nullptr;
};

TEST_F(ViewComposite, BlitRestrictsToTheViewportAndRestores) {
    CWEXOCamera camera;
    camera.NearDistance = 1.0f;
    camera.FarDistance = 10.0f;
    camera.Params.ViewportX = 0.5f;
    camera.Params.ViewportY = 0.25f;
    camera.Params.ViewportWidth = 0.5f;
    camera.Params.ViewportHeight = 0.5f;
    CViewFrame frame(camera, 0.0f, nullptr, 0, nullptr, nullptr);
    CRenderGraphContext context;
    context.m_views[2] = &frame;
    s32 before[4];
    m_device->GetCurrentScissorRect(before);
    m_device->m_scissorEnable = 0;
    m_device->m_colorWriteRGB[0] = 7;
    m_device->m_colorWriteAlpha[0] = 1;

    const std::vector<u32> words = Record([&] { BlitToViewport(&context, 2, m_device, nullptr, true); });
    const int scissor = Find(words, dl::SetScissorRects);
    ASSERT_GE(scissor, 0);
    EXPECT_EQ(words[scissor + 1], 32u);
    EXPECT_EQ(words[scissor + 2], 8u);
    EXPECT_EQ(words[scissor + 3], 32u);
    EXPECT_EQ(words[scissor + 4], 16u);
    const int enable = Find(words, dl::SetScissorEnable);
    ASSERT_GT(enable, scissor);
    EXPECT_EQ(words[enable], MakeToken(dl::SetScissorEnable, 1));
    const int mask = Find(words, dl::SetColorWriteMask);
    ASSERT_GE(mask, 0);
    EXPECT_EQ(words[mask], MakeToken(dl::SetColorWriteMask, 0x1000));
    const int draw = Find(words, dl::StretchRect);
    ASSERT_GT(draw, mask);
    EXPECT_EQ(Float(words[draw + 1]), 32.0f);
    EXPECT_EQ(Float(words[draw + 3]), 64.0f) << "x + width";
    EXPECT_EQ(Float(words[draw + 2]), 8.0f);
    EXPECT_EQ(Float(words[draw + 4]), 24.0f);
    EXPECT_EQ(Float(words[draw + 7]), 0.5f) << "texture rectangle (0, 0, viewport width, height)";
    const int restoreMask = Find(words, dl::SetColorWriteMask, mask + 1);
    ASSERT_GT(restoreMask, draw);
    EXPECT_EQ(words[restoreMask], MakeToken(dl::SetColorWriteMask, 0x1700));
    const int restore = Find(words, dl::SetScissorRects, draw);
    ASSERT_GT(restore, draw);
    EXPECT_EQ(words[restore + 3], u32(before[2]));
    const int disable = Find(words, dl::SetScissorEnable, restore);
    ASSERT_GT(disable, restore);
    EXPECT_EQ(words[disable], MakeToken(dl::SetScissorEnable, 0));
    EXPECT_EQ(m_device->m_scissorEnable, 0);
    EXPECT_EQ(m_device->m_colorWriteRGB[0], 7);

    // The first pass places the area at the origin; a whole-target viewport leaves the scissor alone.
    const std::vector<u32> first = Record([&] { BlitToViewport(&context, 2, m_device, nullptr, false); });
    EXPECT_EQ(first[Find(first, dl::SetScissorRects) + 1], 0u);
    const std::vector<u32> whole = Record([&] { BlitToViewport(&context, 5, m_device, nullptr, false); });
    EXPECT_EQ(Find(whole, dl::SetScissorEnable), -1);
    context.m_views[2] = nullptr;
}

TEST_F(ViewComposite, GammaGhostsAndFlare) {
    EXPECT_FLOAT_EQ(GetOutputGamma(m_device, false, 2.2f), 2.2f);
    EXPECT_FLOAT_EQ(GetOutputGamma(m_device, true, 2.2f), 1.0f);
    m_target->m_srgb = 1;
    EXPECT_FLOAT_EQ(GetOutputGamma(m_device, false, 2.2f), 1.0f);
    m_target->m_srgb = 0;
    const std::pair<s32, s32> ghosts[] = {{3, 0}, {4, 4}, {7, 7}, {16, 16}, {20, 16}, {-1, 0}};
    for (const auto& [in, out] : ghosts) {
        EXPECT_EQ(ClampLensGhostCount(in), out) << in;
    }

    CWEXOCamera camera;
    camera.Eye = S_VECTOR4{0, 0, 0, 1};
    camera.FarDistance = 100.0f;
    camera.NearDistance = 1.0f;
    camera.FovY = 1.0f;
    camera.AspectRatio = 2.0f;
    // An orthographic box looking along +z: x in [-20, 20], y in [-100, 100], depth 0..100.
    camera.ViewProjectionMatrix = S_MATRIX{};
    camera.ViewProjectionMatrix.r[0][0] = 0.05f;
    camera.ViewProjectionMatrix.r[1][1] = 0.01f;
    camera.ViewProjectionMatrix.r[2][2] = 0.01f;
    camera.ViewProjectionMatrix.r[3][3] = 1.0f;
    CViewFrame frame(camera, 0.0f, nullptr, 0, nullptr, nullptr);
    EXPECT_FALSE(ComputeLensFlarePosition(frame, nullptr, 0).on);
    const float towardsCamera[3] = {0.1f, 0.0f, -1.0f}; // the light shines back at the camera: point ahead
    const S_LENS_FLARE_POSITION ahead = ComputeLensFlarePosition(frame, towardsCamera, 0);
    EXPECT_TRUE(ahead.on);
    EXPECT_GT(ahead.value[0], -1.2f);
    EXPECT_FLOAT_EQ(ahead.value[3], 0.009305f);
    EXPECT_FLOAT_EQ(ahead.value[2], 0.009305f / 2.0f);
    const float sideways[3] = {-2.0f, 0.0f, -1.0f};
    const S_LENS_FLARE_POSITION outside = ComputeLensFlarePosition(frame, sideways, 0);
    EXPECT_FALSE(outside.on) << "beyond 1.2 on x";
    EXPECT_NE(outside.value[0], 0.0f) << "x and y are still sent";
    EXPECT_EQ(outside.value[2], 0.0f);

    float viewport[4];
    float last[4];
    GetCompositeViewports(nullptr, viewport, last);
    EXPECT_EQ(viewport[2], 1.0f);
    EXPECT_EQ(last[0], 0.0f);
}

} // namespace
} // namespace qhgl::test
