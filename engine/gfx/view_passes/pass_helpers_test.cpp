// Tests of the pass helpers: recorders record once per change; the small geometric helpers.
#include "engine/gfx/view_passes/pass_helpers.h"

#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

using namespace wexo::impl_qhgl;

class PassHelpers : public DeviceTest {
protected:
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
};

TEST_F(PassHelpers, RecordersRecordChangesOnce) {
    ASSERT_TRUE(Start());
    const std::vector<u32> stencil = Record([&] {
        RecordStencilFunction(m_device, 3, 0x12, 0xF0);
        RecordStencilFunction(m_device, 3, 0x12, 0xF0);
    });
    EXPECT_EQ(stencil, (std::vector<u32>{MakeToken(dl::SetStencilFunc, 0), 3u | 0x12u << 8 | 0xF0u << 16}));
    EXPECT_EQ(Record([&] { RecordStencilWriteMask(m_device, m_device->m_stencilWriteMask); }).size(), 0u);
    EXPECT_EQ(Record([&] { RecordDepthCompare(m_device, 6); }),
              (std::vector<u32>{MakeToken(dl::SetDepthFunc, 6)}));
    EXPECT_EQ(Record([&] { RecordIndexedDraw(m_device, 4, 10, 36); }),
              (std::vector<u32>{MakeToken(dl::DrawIndexed, 4), 10u, 36u}));

    // Fill 2, cull 3, depth bias with slope 0.5 and bias 0.25.
    const u64 word = 2u | 3u << 4 | (u64(0x40000) << 16) | (u64(0x80000) << 40);
    m_device->m_depthBiasEnable = 0;
    S_DEPTH_BIAS_VALUES bias{};
    const std::vector<u32> packed = Record([&] { bias = ApplyPackedRenderState(m_device, word); });
    EXPECT_EQ(packed.back(), MakeToken(dl::SetDepthBiasEnable, 1));
    EXPECT_TRUE(bias.set);
    EXPECT_FLOAT_EQ(bias.slope, 0.5f);
    EXPECT_FLOAT_EQ(bias.bias, 0.25f);
    EXPECT_TRUE(Record([&] { ApplyPackedRenderState(m_device, word); }).empty());
    const std::vector<u32> keep =
        Record([&] { bias = ApplyPackedRenderState(m_device, 2u | 3u << 4 | 0x100u); });
    EXPECT_TRUE(keep.empty()) << "bit 8 leaves the depth bias alone";
    EXPECT_FALSE(bias.set);
}

TEST(PassHelperValues, GeometryAndRuns) {
    float a[2] = {0.6f, 0.8f};
    NormalizeDirection2D(a);
    EXPECT_EQ(a[0], 0.6f);
    float b[2] = {3.0f, 4.0f};
    NormalizeDirection2D(b);
    EXPECT_FLOAT_EQ(b[0], 0.6f);
    EXPECT_FLOAT_EQ(b[1], 0.8f);
    const float minimum[3] = {0, 0, 0};
    const float maximum[3] = {1, 1, 1};
    const float inside[3] = {1.001f, 0.5f, 0.5f};
    const float outside[3] = {1.002f, 0.5f, 0.5f};
    EXPECT_TRUE(IsPointInsideBox(inside, minimum, maximum));
    EXPECT_FALSE(IsPointInsideBox(outside, minimum, maximum));
    float wrapped[4];
    WrapTime(7.5f, 2.0f, wrapped);
    EXPECT_FLOAT_EQ(wrapped[0], 1.5f);
    EXPECT_EQ(wrapped[1], 3.0f);
    const u64 keys[5] = {1, 1, 1, 2, 2};
    EXPECT_EQ(CountRun(keys, 5, 0), 3u);
    EXPECT_EQ(CountRun(keys, 5, 3), 2u);
    EXPECT_EQ(CountRun(keys, 5, 5), 0u);
    float plane[4] = {0, 3, 4, 7};
    NormalizePlane(plane);
    EXPECT_FLOAT_EQ(plane[1], 0.6f);
    EXPECT_EQ(plane[3], 7.0f);
}

} // namespace
} // namespace qhgl::test
