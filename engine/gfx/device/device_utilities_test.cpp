// Sampler filter translation and index-range scans.
#include "engine/gfx/device/device_utilities.h"

#include <gtest/gtest.h>

namespace qhgl::test {
namespace {

TEST(DeviceUtilities, SamplerFilterTable) {
    constexpr float kFull = 3.4028235e38f;
    struct {
        u32 mag, min, mip;
        bool comparison;
        u32 filter;
        float maxLod;
    } cases[] = {
        {1, 1, 0, false, 0x14, 0.0f},  {2, 0, 2, false, 0x55, kFull}, {0, 1, 1, false, 0x10, kFull},
        {1, 1, 2, true, 0x95, kFull},  {0, 0, 2, false, 0x01, kFull}, {1, 0, 1, false, 0x04, kFull},
        {1, 0, 2, false, 0x05, kFull}, {0, 1, 2, false, 0x11, kFull}, {0, 2, 0, false, 0x55, 0.0f},
        {0, 0, 3, false, 0x00, kFull}, {0, 0, 3, true, 0x80, kFull},  {3, 1, 1, false, 0x00, kFull},
    };
    for (const auto& c : cases) {
        float lod = -1.0f;
        EXPECT_EQ(TranslateSamplerFilter(c.mag, c.min, c.mip, &lod, c.comparison), c.filter)
            << c.mag << " " << c.min << " " << c.mip << " " << c.comparison;
        EXPECT_EQ(lod, c.maxLod) << c.mag << " " << c.min << " " << c.mip;
    }
}

TEST(DeviceUtilities, IndexRanges) {
    u32 lo = 1, hi = 1;
    GetIndexRange16(nullptr, 0, &lo, &hi);
    EXPECT_EQ(lo, 0xFFFFFFFFu);
    EXPECT_EQ(hi, 0u);
    const u16 small[] = {7, 3, 65535, 9};
    GetIndexRange16(small, 4, &lo, &hi);
    EXPECT_EQ(lo, 3u);
    EXPECT_EQ(hi, 65535u);
    const u32 large[] = {0x80000000u, 5, 0xFFFFFFFEu};
    GetIndexRange32(large, 3, &lo, &hi); // compared unsigned
    EXPECT_EQ(lo, 5u);
    EXPECT_EQ(hi, 0xFFFFFFFEu);
}

} // namespace
} // namespace qhgl::test
