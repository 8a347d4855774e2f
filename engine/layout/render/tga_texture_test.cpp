// TGA images into device textures on the recording device: size, format word and pixels; refusals.
#include "engine/layout/render/tga_texture.h"

#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/render_context_test_support.h"
#include "engine/gfx/device/texture.h"

namespace qhgl::test {
namespace {

std::vector<u8> TrueColourTga(u8 width, u8 height) {
    std::vector<u8> file(18, 0);
    file[2] = 2; // true colour
    file[12] = width;
    file[14] = height;
    file[16] = 32;
    file[17] = 0x28; // top-left origin, 8 alpha bits
    for (u32 i = 0; i < u32{width} * height; ++i) {
        file.insert(file.end(), {static_cast<u8>(i), 0x20, 0x30, 0xFF});
    }
    return file;
}

class TgaTextureTest : public ContextTest {};

TEST_F(TgaTextureTest, ImagesBecomeTexturesOfTheirSizeWithTheirPixels) {
    const std::vector<u8> file = TrueColourTga(4, 2);
    CMemoryInputStream stream;
    ASSERT_TRUE(stream.Open(file.data(), 0, file.size()));
    CTexture* texture = scl::CreateTextureFromTga(m_device, &stream, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->m_record.width, 4);
    EXPECT_EQ(texture->m_record.height, 2);
    EXPECT_TRUE(texture->m_record.SrgbSelected());
    EXPECT_EQ(texture->m_record.MipCount(), 1u);
    void* pixels = nullptr;
    const u32 pitch = texture->Lock(&pixels, 0, 1);
    ASSERT_GT(pitch, 0u);
    const u8* row1 = static_cast<const u8*>(pixels) + pitch;
    EXPECT_EQ(row1[4 * 1], 5); // pixel 5: second row, second column
    texture->Unlock(0);
    texture->Release();
}

TEST_F(TgaTextureTest, RefusedHeadersAndCutPixelsGiveNoTexture) {
    std::vector<u8> file = TrueColourTga(4, 2);
    file[12] = 0; // no area
    CMemoryInputStream stream;
    ASSERT_TRUE(stream.Open(file.data(), 0, file.size()));
    EXPECT_EQ(scl::CreateTextureFromTga(m_device, &stream, nullptr), nullptr);

    std::vector<u8> cut = TrueColourTga(4, 2);
    cut.resize(cut.size() - 3);
    CMemoryInputStream shortStream;
    ASSERT_TRUE(shortStream.Open(cut.data(), 0, cut.size()));
    EXPECT_EQ(scl::CreateTextureFromTga(m_device, &shortStream, nullptr), nullptr);
    EXPECT_EQ(scl::CreateTextureFromTga(nullptr, &shortStream, nullptr), nullptr);
}

} // namespace
} // namespace qhgl::test
