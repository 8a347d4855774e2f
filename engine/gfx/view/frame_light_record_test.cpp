// Tests of the packed light record: defaults, trimming of unlit entries, light scales and the packing.
#include "engine/gfx/view/frame_light_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/view/material_scale_masks.h"

namespace wexo::impl_qhgl {
namespace {

struct S_Record {
    std::vector<float> data;
    S_PACKED_LIGHT_RECORD record;
    explicit S_Record(std::uint32_t capacity) : data(GetPackedLightDataFloats(capacity), -9.0f) {
        record = {capacity, 0xFFFFFFF0u, data.data()};
    }
};

std::vector<std::uint8_t> Block(float key, float sub1, float ambient, float hemisphere, std::uint32_t mask) {
    std::vector<std::uint8_t> block(kMaterialScaleBlockBytes, 0);
    const float values[6] = {key, sub1, 1.0f, 1.0f, ambient, hemisphere};
    std::memcpy(block.data() + kKeyLight0ScaleOffset, values, sizeof(values));
    std::memcpy(block.data() + kMaterialScaleNeutralMaskOffset, &mask, sizeof(mask));
    return block;
}

TEST(FrameLightRecord, PackingOffsets) {
    const std::uint32_t capacity = 3u | 1u << 4 | 2u << 8 | 1u << 12 | 0x8000u;
    EXPECT_EQ(GetPackedHemisphereOffset(capacity), 3u * 8 + 16 + 2u * 24);
    EXPECT_EQ(GetPackedAmbientOffset(capacity), 3u * 8 + 16 + 48 + 12);
    EXPECT_EQ(GetPackedLightDataFloats(capacity), 3u * 8 + 16 + 48 + 12 + 4);
}

TEST(FrameLightRecord, DefaultsWithoutSources) {
    S_Record r(2u | 0x8000u);
    ApplyFrameLightRecord(&r.record, nullptr, nullptr);
    EXPECT_EQ(r.record.used, 0xFFFFFFF1u) << "one entry used, the other packed counts kept";
    EXPECT_FLOAT_EQ(r.data[1], -0.70710677f);
    EXPECT_FLOAT_EQ(r.data[4], 0.85f);
    EXPECT_EQ(r.data[8], -9.0f) << "the second entry is untouched";
    EXPECT_FLOAT_EQ(r.data[16], 0.15f);
    S_Record none(0);
    ApplyFrameLightRecord(&none.record, nullptr, nullptr);
    EXPECT_EQ(none.record.used & 0xFu, 0u) << "no directional room";
    ApplyFrameLightRecord(nullptr, nullptr, nullptr);
}

TEST(FrameLightRecord, TrailingUnlitEntriesAreTrimmedAndScalesApplied) {
    S_LIGHT_SOURCE_ARRAY sources{};
    for (int i = 0; i < 7; ++i) {
        for (int c = 0; c < 4; ++c) {
            sources.entries[i][c] = static_cast<float>(i);
        }
    }
    // Entries 0 and 2 lit, 1 and 3..6 dark: the dark entry between lit ones stays.
    sources.entries[0][4] = 1.0f;
    sources.entries[2][6] = 0.5f;
    sources.ambient[0] = 0.25f;
    const std::uint32_t capacity = 15u | 1u << 12 | 0x8000u; // room for more than the seven sources
    S_Record r(capacity);
    const std::uint32_t hemisphere = GetPackedHemisphereOffset(capacity);
    for (std::uint32_t i = 0; i < 12; ++i) {
        r.data[hemisphere + i] = 1.0f;
    }
    const std::vector<std::uint8_t> block = Block(2.0f, 3.0f, 4.0f, 0.5f, 1u << 13);
    ApplyFrameLightRecord(&r.record, &sources, block.data());
    EXPECT_EQ(r.record.used & 0xFu, 3u);
    EXPECT_EQ(r.data[4], 2.0f) << "key light scaled";
    EXPECT_EQ(r.data[8 + 4], 0.0f) << "a dark entry scales to dark";
    EXPECT_EQ(r.data[16 + 6], 0.5f) << "sub light 2 has factor 1";
    EXPECT_EQ(r.data[24], -9.0f) << "nothing copied past the lit entries";
    EXPECT_EQ(r.data[GetPackedAmbientOffset(capacity)], 1.0f);
    EXPECT_EQ(r.data[hemisphere + 0], 1.0f) << "the hemisphere vector is not a colour";
    EXPECT_EQ(r.data[hemisphere + 4], 0.5f);
    EXPECT_EQ(r.data[hemisphere + 11], 0.5f);

    S_Record neutral(capacity);
    const std::vector<std::uint8_t> neutralBlock = Block(2.0f, 3.0f, 4.0f, 0.5f, (1u << 13) | (1u << 21));
    ApplyFrameLightRecord(&neutral.record, &sources, neutralBlock.data());
    EXPECT_EQ(neutral.data[4], 1.0f) << "a neutral mask skips the scales";
}

} // namespace
} // namespace wexo::impl_qhgl
