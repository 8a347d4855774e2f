// The engine's pixel format table against the device's own format facts: every code with a device format
// must agree with it on size and compression, or loaders size buffers the device then over-reads.
#include "engine/gfx/device/pixel_format.h"

#include "platform/d3d11/format_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;

TEST(PixelFormats, TableFacts) {
    for (s32 code : {9, 10, 11, 12, 13}) {
        const S_FORMAT_VIEWS a = GetFormatViews(code), b = GetFormatViews(code - 9);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << code;
    }
    for (s32 code = 96; code <= 102; ++code) {
        const S_FORMAT_VIEWS a = GetFormatViews(code), b = GetFormatViews(code - 7);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << code;
    }
    EXPECT_EQ(GetBitsPerPixel(36), 32u); // agrees with its device format (the walk below checks all)
    EXPECT_NE(GetFormatViews(36).resource, 0u);
    EXPECT_EQ(GetFormatViews(5).shaderView, u32(d::DXGI_FORMAT_R24_UNORM_X8_TYPELESS));
    EXPECT_EQ(GetStencilViewFormat(5), u32(d::DXGI_FORMAT_X24_TYPELESS_G8_UINT));
    EXPECT_EQ(GetStencilViewFormat(108), u32(d::DXGI_FORMAT_X32_TYPELESS_G8X24_UINT));
    EXPECT_EQ(GetFormatViews(14).resource, 0u);
    EXPECT_EQ(GetFormatViews(125).resource, 0u);
    EXPECT_EQ(GetFormatViews(-1).resource, 0u);
    EXPECT_EQ(GetBitsPerPixel(27), 16u);
    const s32 depth[] = {5, 19, 20, 21, 31, 32, 47, 48, 74, 75, 78, 79, 108, 109, 110, 121};
    for (s32 code = 0; code < 128; ++code)
        EXPECT_EQ(IsDepthFormat(code), std::find(std::begin(depth), std::end(depth), code) != std::end(depth))
            << code;
    EXPECT_TRUE(IsCompressedFormat(89));
    EXPECT_TRUE(IsCompressedFormat(6));
    EXPECT_TRUE(IsCompressedFormat(102));
    EXPECT_FALSE(IsCompressedFormat(0));
    EXPECT_EQ(GetFormatViews(0).uavView, GetFormatViews(0).shaderView);
}

TEST(PixelFormatTable, EveryCodeAgreesWithItsDeviceFormat) {
    int withDeviceFormat = 0;
    for (s32 code = 0; code < kPixelFormatCount; ++code) {
        const S_FORMAT_VIEWS views = GetFormatViews(code);
        if (!views.resource)
            continue;
        ++withDeviceFormat;
        const d::S_FORMAT_INFO& device = d::FormatInfo(d::DXGI_FORMAT(views.resource));
        ASSERT_TRUE(device.known) << "code " << code;
        EXPECT_EQ(IsCompressedFormat(code), device.compressed) << "code " << code;
        // The device counts bits per 4x4 block for compressed formats, per element otherwise.
        const u32 deviceBitsPerPixel = device.compressed ? device.bits / 16 : device.bits;
        EXPECT_EQ(GetBitsPerPixel(code), deviceBitsPerPixel) << "code " << code;
        for (u32 view : {views.shaderView, views.shaderViewSrgb, views.targetView, views.targetViewSrgb}) {
            if (view) {
                EXPECT_EQ(d::FormatInfo(d::DXGI_FORMAT(view)).bits, device.bits) << "code " << code;
            }
        }
    }
    EXPECT_GT(withDeviceFormat, 60);
    EXPECT_EQ(GetBitsPerPixel(-1), 0u);
    EXPECT_EQ(GetBitsPerPixel(kPixelFormatCount), 0u);
}

} // namespace
} // namespace qhgl::test
