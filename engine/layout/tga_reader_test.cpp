// TGA reader: kinds, run-length packets, origin corners, byte orders and damaged images.
#include "engine/layout/tga_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

std::vector<u8> Header(u8 type, s16 width, s16 height, u8 depth, u8 descriptor, u16 mapLength = 0,
                       u8 mapBits = 0) {
    std::vector<u8> h(18, 0);
    h[2] = type;
    h[5] = static_cast<u8>(mapLength);
    h[6] = static_cast<u8>(mapLength >> 8);
    h[7] = mapBits;
    h[12] = static_cast<u8>(width);
    h[13] = static_cast<u8>(static_cast<u16>(width) >> 8);
    h[14] = static_cast<u8>(height);
    h[15] = static_cast<u8>(static_cast<u16>(height) >> 8);
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

struct SDecoded {
    bool ok = false;
    std::vector<u8> pixels;
};

SDecoded Decode(std::vector<u8> file, u32 format = E_TGA_FORMAT_BGRA, s64 pitchExtra = 0) {
    test::CTestAllocator allocator;
    CMemoryInputStream stream;
    stream.Open(file.data(), 0, file.size());
    CTgaReader reader;
    SDecoded result;
    if (!reader.ReadHeader(&stream, false, &allocator)) {
        return result;
    }
    const s64 pitch = reader.GetWidth() * 4 + pitchExtra;
    result.pixels.assign(static_cast<size_t>(pitch * reader.GetHeight()), 0xEE);
    result.ok = reader.ReadPixels(result.pixels.data(), result.pixels.size(), pitch, format);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    return result;
}

std::vector<u8> Cat(std::vector<u8> a, const std::vector<u8>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TgaReader, HeadersWithoutAnAreaAreRefused) {
    for (const auto& header : {Header(2, 0, 2, 32, 0), Header(2, 2, -1, 32, 0)}) {
        EXPECT_FALSE(Decode(header).ok);
    }
    EXPECT_FALSE(Decode(std::vector<u8>(17, 0)).ok);
}

TEST(TgaReader, TrueColourLandsByTheOriginCorner) {
    const std::vector<u8> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const SDecoded top = Decode(Cat(Header(2, 2, 2, 32, 0x28), pixels));
    ASSERT_TRUE(top.ok);
    EXPECT_EQ(top.pixels, pixels);
    const SDecoded bottom = Decode(Cat(Header(2, 2, 2, 32, 0x08), pixels));
    ASSERT_TRUE(bottom.ok);
    EXPECT_EQ(bottom.pixels, (std::vector<u8>{9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}));
    const SDecoded mirrored = Decode(Cat(Header(2, 2, 2, 32, 0x38), pixels));
    EXPECT_EQ(mirrored.pixels, (std::vector<u8>{5, 6, 7, 8, 1, 2, 3, 4, 13, 14, 15, 16, 9, 10, 11, 12}));
    const SDecoded argb = Decode(Cat(Header(2, 1, 1, 32, 0x28), {1, 2, 3, 4}), E_TGA_FORMAT_ARGB);
    EXPECT_EQ(argb.pixels, (std::vector<u8>{4, 3, 2, 1}));
    const SDecoded rgba = Decode(Cat(Header(2, 1, 1, 24, 0x20), {1, 2, 3}), E_TGA_FORMAT_RGBA);
    EXPECT_EQ(rgba.pixels, (std::vector<u8>{3, 2, 1, 255}));
}

TEST(TgaReader, RunLengthPacketsExpand) {
    // 0x83: one pixel four times; 0x03: four literal pixels.
    const SDecoded repeated = Decode(Cat(Header(11, 4, 1, 8, 0x20), {0x83, 0x40}));
    ASSERT_TRUE(repeated.ok);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(repeated.pixels[4 * i], 0x40);
        EXPECT_EQ(repeated.pixels[4 * i + 3], 0xFF);
    }
    const SDecoded literal = Decode(Cat(Header(11, 4, 1, 8, 0x20), {0x03, 1, 2, 3, 4}));
    ASSERT_TRUE(literal.ok);
    EXPECT_EQ(literal.pixels[12], 4);
    // A packet passing the pixel count stops at it.
    EXPECT_TRUE(Decode(Cat(Header(11, 2, 1, 8, 0x20), {0x83, 9})).ok);
}

TEST(TgaReader, ColourMapsAndTheirBounds) {
    // Two 32-bit entries; pixel indices 1 and 5 (past the map: all zero).
    const std::vector<u8> map = {10, 20, 30, 40, 50, 60, 70, 80};
    const SDecoded mapped = Decode(Cat(Cat(Header(1, 2, 1, 8, 0x20, 2, 32), map), {1, 5}));
    ASSERT_TRUE(mapped.ok);
    EXPECT_EQ(mapped.pixels, (std::vector<u8>{50, 60, 70, 80, 0, 0, 0, 0}));
}

TEST(TgaReader, DamagedImagesFailWithoutReadingOrWritingOutside) {
    const struct {
        const char* what;
        std::vector<u8> file;
        s64 pitchExtra;
    } cases[] = {
        {"pixels cut short", Cat(Header(2, 2, 2, 32, 0x20), {1, 2, 3, 4}), 0},
        {"packets cut short", Cat(Header(10, 4, 1, 32, 0x20), {0x83}), 0},
        {"literal packet cut short", Cat(Header(10, 4, 1, 32, 0x20), {0x03, 1, 2, 3, 4}), 0},
        {"colour map cut short", Cat(Header(1, 1, 1, 8, 0x20, 4, 32), {1, 2, 3}), 0},
        {"pixel depth 0", Cat(Header(2, 1, 1, 0, 0x20), {1}), 0},
        {"pixel depth 40", Cat(Header(2, 1, 1, 40, 0x20), {1, 2, 3, 4, 5}), 0},
        {"more data than the image holds", Cat(Header(11, 1, 1, 8, 0x20), std::vector<u8>(64, 0x80)), 0},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Decode(c.file, E_TGA_FORMAT_BGRA, c.pitchExtra).ok) << c.what;
    }
    // A destination too small for the image is refused before anything is written.
    std::vector<u8> file = Cat(Header(2, 2, 2, 32, 0x20), std::vector<u8>(16, 1));
    CMemoryInputStream stream;
    stream.Open(file.data(), 0, file.size());
    test::CTestAllocator allocator;
    CTgaReader reader;
    ASSERT_TRUE(reader.ReadHeader(&stream, false, &allocator));
    std::vector<u8> small(15, 0xEE);
    EXPECT_FALSE(reader.ReadPixels(small.data(), small.size(), 8, E_TGA_FORMAT_BGRA));
    EXPECT_EQ(small[0], 0xEE);
    EXPECT_FALSE(reader.ReadPixels(small.data(), small.size(), 8, 3));
}

} // namespace
} // namespace qhgl::scl

namespace qhgl::scl {
namespace {

TEST(TgaReader, RandomImagesDecodeOrFailInsideTheirBuffers) {
    std::mt19937 random(42);
    const u8 types[] = {1, 2, 3, 9, 10, 11, 0, 7};
    const u8 depths[] = {8, 16, 24, 32, 0, 15, 40};
    for (int round = 0; round < 2000; ++round) {
        std::vector<u8> file =
            Header(types[random() % 8], static_cast<s16>(1 + random() % 6),
                   static_cast<s16>(1 + random() % 6), depths[random() % 7], static_cast<u8>(random()),
                   static_cast<u16>(random() % 5), depths[random() % 7]);
        const size_t body = random() % 200;
        for (size_t i = 0; i < body; ++i) {
            file.push_back(static_cast<u8>(random()));
        }
        Decode(file, random() % 3);
    }
}

} // namespace
} // namespace qhgl::scl
