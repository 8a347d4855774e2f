// Tests of the packed state words on the recording device: the commands recorded for a word, and none for
// a word the device already holds.
#include "engine/gfx/view_passes/packed_state_words.h"

#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/render_target.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

using wexo::impl_qhgl::ApplyBlendStateWord;
using wexo::impl_qhgl::ApplyDepthStencilStateWord;
using wexo::impl_qhgl::MakeDepthStencilWord;
using wexo::impl_qhgl::PackBlendMode;

class PackedStateWords : public DeviceTest {
protected:
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
};

TEST_F(PackedStateWords, DepthStencilRecordsChangesOnly) {
    ASSERT_TRUE(Start());
    ASSERT_GE(m_device->m_depthTestEnable, 0);
    // Depth test on, no write, GREATER_EQUAL; stencil on: masks 0x0F / 0xF0, reference 3, REPLACE on pass,
    // EQUAL.
    const u64 word = MakeDepthStencilWord(true, false, 6, true, 0x0F, 0xF0, 3, 0, 0, 2, 2);
    m_device->m_depthTestEnable = 1;
    m_device->m_depthWriteEnable = 1;
    const std::vector<u32> first = Record([&] { ApplyDepthStencilStateWord(m_device, &word); });
    const std::vector<u32> expected = {
        MakeToken(dl::SetDepthWriteEnable, 0), MakeToken(dl::SetDepthFunc, 6),
        MakeToken(dl::SetStencilEnable, 1),    MakeToken(dl::SetStencilWriteMask, 0xF0),
        MakeToken(dl::SetStencilFunc, 0),      2u | 3u << 8 | 0x0Fu << 16,
        MakeToken(dl::SetStencilOps, 0),       2u << 16,
    };
    EXPECT_EQ(first, expected);
    EXPECT_TRUE(Record([&] { ApplyDepthStencilStateWord(m_device, &word); }).empty()) << "nothing changed";

    // Stencil off: none of the stencil fields is recorded, whatever the word holds.
    const u64 off = MakeDepthStencilWord(true, false, 6, false, 0x11, 0x22, 9, 1, 1, 1, 5);
    EXPECT_EQ(Record([&] { ApplyDepthStencilStateWord(m_device, &off); }),
              std::vector<u32>{MakeToken(dl::SetStencilEnable, 0)});
    // Depth test off: its compare is not recorded.
    const u64 noTest = MakeDepthStencilWord(false, false, 1, false, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Record([&] { ApplyDepthStencilStateWord(m_device, &noTest); }),
              std::vector<u32>{MakeToken(dl::SetDepthTestEnable, 0)});
}

TEST_F(PackedStateWords, BlendWordRecordsTargetsAndOneMode) {
    ASSERT_TRUE(Start());
    CRenderTarget* target = m_device->CreateRenderTargetTexture(64, 32, 0, 0, 0, false, false);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(m_device->PushRenderTargets(&target, 1, true, 0, 0));
    ASSERT_EQ(m_device->GetCurrentRenderTarget(0), target);
    ASSERT_EQ(m_device->GetCurrentRenderTarget(1), nullptr);
    m_device->SetRenderTargetEnable(0, 0);
    m_device->SetRenderTargetWriteMask(0, 1, 1);
    // No blending, writes off on target 0: only the write mask changes; the mode stays.
    const u32 modeBefore = m_device->m_blendMode[0];
    const u64 plain = 0;
    EXPECT_EQ(Record([&] { ApplyBlendStateWord(m_device, &plain); }),
              std::vector<u32>{MakeToken(dl::SetColorWriteMask, 0x0000)});
    EXPECT_EQ(m_device->m_blendMode[0], modeBefore);

    // Blending and writes on for target 0 with fields A..F = 1..6.
    const u64 blend =
        1ull << 8 | 1ull << 56 | 1ull << 16 | 2ull << 24 | 3ull << 32 | 4ull << 36 | 5ull << 44 | 6ull << 52;
    const u32 mode = PackBlendMode(blend);
    EXPECT_EQ(mode, ((((((5u << 4) | 2u) << 4 | 4u) << 4 | 1u) << 4 | 6u) << 4) | 3u);
    const std::vector<u32> recorded = Record([&] { ApplyBlendStateWord(m_device, &blend); });
    const std::vector<u32> expected = {MakeToken(dl::SetBlendEnable, 0x100),
                                       MakeToken(dl::SetColorWriteMask, 0x1700),
                                       MakeToken(dl::SetBlendMode, 255), mode};
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(m_device->m_blendMode[7], mode);
    EXPECT_TRUE(Record([&] { ApplyBlendStateWord(m_device, &blend); }).empty());
    m_device->PopRenderTargets(0);
    target->Release();
}

} // namespace
} // namespace qhgl::test
