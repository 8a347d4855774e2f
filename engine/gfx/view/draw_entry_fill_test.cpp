// Tests of the entry transform and the statistical river entry.
#include "engine/gfx/view/draw_entry_fill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace wexo::impl_qhgl {
namespace {

class CPlaced final : public IPlaceableTransform {
public:
    void GetTranslation(float out[3]) const override { Fill(out, 3, 1.0f); }
    void GetRotation(float out[4]) const override { Fill(out, 4, 10.0f); }
    void GetScale(float out[3]) const override { Fill(out, 3, 100.0f); }
    static void Fill(float* out, int n, float base) {
        for (int i = 0; i < n; ++i) {
            out[i] = base + static_cast<float>(i);
        }
    }
};

TEST(DrawEntryFill, RiverEntryTakesTransformValueAndRecord) {
    CPlaced river;
    auto data = std::make_unique<S_TERRAIN_DRAW_RECORD>();
    std::memset(data->blocks, 0x33, sizeof(data->blocks));
    const std::uint32_t extra[4] = {1, 2, 3, 4};
    data->extra = extra;
    data->extraBytes = sizeof(extra);
    alignas(16) std::uint8_t memory[16];
    S_FRAME_WINDOW window;
    window.Open(memory, sizeof(memory));
    auto entry = std::make_unique<S_STATISTICAL_RIVER_ENTRY>();
    ASSERT_TRUE(FillStatisticalRiverEntry(entry.get(), nullptr, river, window, nullptr, *data, 77));
    EXPECT_EQ(entry->transform.translation[2], 3.0f);
    EXPECT_EQ(entry->transform.rotation[3], 13.0f);
    EXPECT_EQ(entry->transform.scale[0], 100.0f);
    EXPECT_EQ(entry->value, 77u);
    EXPECT_EQ(entry->draw.blocks[0][0], 0x33);
    EXPECT_EQ(entry->draw.extra, memory);
    // The window is full now: the entry is filled but keeps no extra data, and the fill reports it.
    EXPECT_FALSE(FillStatisticalRiverEntry(entry.get(), nullptr, river, window, nullptr, *data, 78));
    EXPECT_EQ(entry->value, 78u);
    EXPECT_EQ(entry->draw.extra, nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
