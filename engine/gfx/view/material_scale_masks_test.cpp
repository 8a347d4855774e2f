// Neutral masks of the material-scale block: a block written field after field in the light's own order
// with every neutral value, then single values changed.
#include "engine/gfx/view/material_scale_masks.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

// Writes the block in the light's field order with a cursor, so that a wrong offset in the masks' table
// shows up as a group that is not neutral.
class CBlockWriter {
public:
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kMaterialScaleBlockBytes, 0xCD);
    std::uint32_t at = 0;

    void F(std::initializer_list<float> values) {
        for (float v : values) {
            std::memcpy(&bytes[at], &v, 4);
            at += 4;
        }
    }
    void Fn(std::uint32_t n, float v) {
        for (std::uint32_t i = 0; i < n; ++i) {
            F({v});
        }
    }
    void I(std::int32_t v) {
        std::memcpy(&bytes[at], &v, 4);
        at += 4;
    }
    void B(std::uint8_t v) { bytes[at++] = v; }
    void Bn(std::uint32_t n, std::uint8_t v) {
        for (std::uint32_t i = 0; i < n; ++i) {
            B(v);
        }
    }
    void Align() { at = (at + 3) & ~3u; }
};

std::vector<std::uint8_t> NeutralBlock() {
    CBlockWriter w;
    // Material scales, alpha threshold, flags; the two masks.
    w.Fn(14, 1);
    w.F({1});
    w.I(-1);
    w.I(0);
    w.Fn(2, 0);
    // Light-map scalers.
    for (float v : {0.f, 1.f, 0.f, 1.f, 0.f, 1.f, 0.f, 0.f}) {
        w.Fn(3, v);
    }
    w.F({32000, 32000, 1, 1, 0});
    // Rim and eye scales, accessory light.
    w.F({0.01f, 1, 1, 1, 1, 1, 1, 1});
    w.F({0, 0, 0, 0, 32000, 32000, 0, 0, 0, 0});
    w.F({7, 7}); // light probe values belong to no group
    w.F({0.012f, 0, 0.0001f});
    w.Fn(11, 1);
    w.F({0});
    w.Fn(1 + 17, 1); // IDLScalerOfLPV, the indirect fades and the two values before the LAS scales
    w.F({0, 0, 1});
    w.Fn(6 + 4 + 4, 1);
    EXPECT_EQ(w.at, 472u);
    // Sixteen rim slots, field by field.
    for (int i = 0; i < 16; ++i) {
        w.F({1, 1, 1, 2});
    }
    w.Bn(16, 0);
    w.Bn(16, 2);
    w.Bn(16, 255);
    w.Fn(16 * 4 * 2, 0);
    w.Fn(16 * 8 + 16 * 4, 1);
    EXPECT_EQ(w.at, 2056u);
    // Indexed ramp.
    w.F({0, 20, 45, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 0});
    for (int rim = 0; rim < 4; ++rim) {
        w.F({0, 0, 15, 10, 1, 1, 1});
    }
    w.F({0, 0, 0, 0, 0, 0, 0, 0, 1, 1});
    w.B(0);
    w.Align();
    // Hatching shadow.
    w.F({0, -1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0});
    // Outline, then snow, caustics, shadow mask and fur.
    w.F({0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 350, 0, 0, 0, 0, 0});
    for (std::uint8_t v : {0, 0, 0, 1, 0, 0, 0}) {
        w.B(v);
    }
    w.Align();
    w.F({1, 0, 0, 0});
    // Weathering.
    w.F({0, 0, 0, 0});
    w.B(0);
    w.Align();
    w.F({0, 0, 0, 0, 0, 1, 1, 1, 1});
    w.Fn(64, 0);
    w.I(0);
    w.F({0});
    // Layered BRDF.
    w.Fn(4 + 4 + 12 + 12 + 12, 1);
    // Albedo retouch.
    auto bits = [](std::uint32_t b) { return std::bit_cast<float>(b); };
    w.F({bits(0x40AAAAA4u), bits(0x40AAAAA4u), bits(0x41CCCCCDu), bits(0x41CCCCCDu)});
    w.F({bits(0x3F555550u), -0.5f, bits(0xC0E66666u), -12.0f});
    w.F({0.5f, 0.5f, 0.5f, 1, 1, 1, 1, 1, 1, 10, 1, bits(0x41C0CCCDu), bits(0xC27D999Au)});
    w.B(0);
    w.Align();
    w.F({bits(0x4230CCCDu), bits(0xC2DE999Au)});
    w.B(0);
    w.Align();
    w.F({0, 0});
    w.B(0);
    w.Align();
    EXPECT_EQ(w.at, 3068u);
    w.F({1, 1, 1});
    w.F({9, 9, 9}); // shadow outline values belong to no group
    w.B(9);
    w.Align();
    w.F({0, 0, 9, 9, 9, 0});
    w.F({0, 5000, 0.5f, 1, 0, 0, 0});
    w.Fn(24, 1);
    w.Fn(24, 0);
    w.F({1, 1, 1, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(w.at, kMaterialScaleBlockBytes);
    return w.bytes;
}

void SetFloat(std::vector<std::uint8_t>& block, std::uint32_t offset, float value) {
    std::memcpy(&block[offset], &value, 4);
}

std::uint32_t StoredMask(const std::vector<std::uint8_t>& block, std::uint32_t offset) {
    std::uint32_t value;
    std::memcpy(&value, &block[offset], 4);
    return value;
}

TEST(MaterialScaleMasks, NeutralBlockSetsEveryBitAndStoresTheMasks) {
    std::vector<std::uint8_t> block = NeutralBlock();
    for (std::uint32_t mode : {0u, 1u, 2u}) {
        const S_MATERIAL_SCALE_MASKS masks = ComputeMaterialScaleNeutralMasks(block.data(), mode);
        EXPECT_EQ(masks.first, 0xFFFFFFFFu) << mode;
        EXPECT_EQ(masks.second, 0x1FFu) << mode;
        EXPECT_EQ(StoredMask(block, kMaterialScaleNeutralMaskOffset), masks.first);
        EXPECT_EQ(StoredMask(block, kMaterialScaleNeutralMask2Offset), masks.second);
    }
}

TEST(MaterialScaleMasks, OneChangedValueClearsItsGroupOnly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct S_CASE {
        std::uint32_t offset;
        float value;
        std::uint32_t firstCleared;
        std::uint32_t secondCleared;
    } cases[] = {
        {12, 0.5f, (1u << 0) | (1u << 8), 0},     // transparency
        {44, 2.0f, (1u << 0) | (1u << 11), 0},    // emission
        {56, 0.5f, 1u << 0, 0},                   // alpha threshold only affects the whole
        {172, 1.0f, 1u << 1, 0},                  // light-map scale
        {196, nan, 1u << 2, 0},                   // a NaN is never neutral
        {336, 0.0f, 1u << 7, 0},                  // first of the seventeen
        {400, 0.0f, 1u << 7, 0},                  // last of the seventeen
        {2060, 21.0f, 1u << 19, 0},               // indexed-ramp mask scale
        {2228, 14.0f, 1u << 19, 0},               // fourth rim's scaler
        {2412, 349.0f, 1u << 22, 0},              // outline projection scale
        {2708 + 60, 1.0f, 1u << 26, 0},           // last float of the fourth dirt set
        {2952, 0.0f, 1u << 27, 0},                // last layered-BRDF value
        {3048, -111.0f, 1u << 28, 0},             // albedo-retouch rim azimuth
        {3116, 1.0f, 1u << 31, 0},                // illustration fog
        {388, 0.0f, 1u << 7, 0},                  // unnamed value
        {3128, 0.25f, 0, 1u << 1},                // unnamed triple
        {3244 + 23 * 4, 0.5f, 0, 1u << 3},        // last weathering mask minimum
        {452, 0.0f, 0, 1u << 5},                  // albedo emission pair
        {2296, 0.0f, 0, 1u << 6},                 // hatching ramp fade
        {468, 2.0f, 0, 1u << 7},                  // wind scale
        {3372, 1.0f, 0, 1u << 8},                 // ground colour
        {1304 + 32 * 15 + 12, 0.0f, 1u << 18, 0}, // last rim slot
    };
    for (const S_CASE& c : cases) {
        std::vector<std::uint8_t> block = NeutralBlock();
        SetFloat(block, c.offset, c.value);
        const S_MATERIAL_SCALE_MASKS masks = ComputeMaterialScaleNeutralMasks(block.data(), 0);
        EXPECT_EQ(masks.first, ~c.firstCleared) << c.offset;
        EXPECT_EQ(masks.second, 0x1FFu & ~c.secondCleared) << c.offset;
    }
}

TEST(MaterialScaleMasks, FlagWordsBytesAndRimSlotZeroInRenderModeOne) {
    std::vector<std::uint8_t> block = NeutralBlock();
    const std::int32_t flag = 1;
    std::memcpy(&block[64], &flag, 4);
    EXPECT_EQ(ComputeMaterialScaleNeutralMasks(block.data(), 0).first, ~1u) << "flags (-1, 1)";

    block = NeutralBlock();
    block[2439] = 0; // "OutlineNormalization"
    EXPECT_EQ(ComputeMaterialScaleNeutralMasks(block.data(), 0).first, ~(1u << 22));

    block = NeutralBlock();
    block[728] = 1; // rim slot 0 mode
    EXPECT_EQ(ComputeMaterialScaleNeutralMasks(block.data(), 0).first, ~kNeutralRimEntries);
    EXPECT_EQ(ComputeMaterialScaleNeutralMasks(block.data(), 1).first, 0xFFFFFFFFu) << "slot 0 not examined";
    block[745] = 0; // rim slot 1 target
    EXPECT_EQ(ComputeMaterialScaleNeutralMasks(block.data(), 1).first, ~kNeutralRimEntries);

    // Every bit is recomputed: stale masks in the block do not survive.
    block = NeutralBlock();
    std::memset(&block[kMaterialScaleNeutralMaskOffset], 0, 8);
    EXPECT_EQ(ComputeMaterialScaleNeutralMasks(block.data(), 2).second, 0x1FFu);
}

} // namespace
} // namespace wexo::impl_qhgl
