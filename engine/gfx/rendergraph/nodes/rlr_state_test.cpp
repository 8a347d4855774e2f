// The real-time local reflection node's frame decisions over a run of frames.
#include "engine/gfx/rendergraph/nodes/rlr_state.h"

#include <gtest/gtest.h>

namespace wexo::impl_qhgl {
namespace {

// The state word over frames as the node keeps it: answers whether the disabled path cleared this frame.
bool Frame(std::uint32_t* state, std::int32_t samples, std::int32_t resolution) {
    S_RLR_FRAME f = BeginRlrFrame(*state, samples, resolution, 0, 0);
    bool cleared = false;
    if (f.enabled) {
        f.state &= ~kRlrStateCleared;
    } else if (RlrDisabledPathClears(*state, f.reset)) {
        f.state |= kRlrStateCleared;
        cleared = true;
    }
    *state = f.state;
    return cleared;
}

TEST(RlrState, DisabledReflectionsClearOnceAndAgainOnlyAfterAResolutionChangeOnceOn) {
    std::uint32_t state = 0;
    EXPECT_TRUE(Frame(&state, 0, 0)) << "the first disabled frame clears";
    EXPECT_FALSE(Frame(&state, 0, 0));
    EXPECT_FALSE(Frame(&state, 0, 1)) << "a resolution change before reflections were ever on";
    EXPECT_FALSE(Frame(&state, 8, 1)) << "enabled: traced";
    EXPECT_TRUE(Frame(&state, 0, 1)) << "off again: the target is cleared";
    EXPECT_FALSE(Frame(&state, 0, 1));
    EXPECT_TRUE(Frame(&state, 0, 0)) << "resolution change after reflections had been on";
    EXPECT_EQ(state & kRlrStateFullSize, 0u);
}

TEST(RlrState, FlagsSkipMaskCoordinatesAndMode) {
    const S_RLR_FRAME f = BeginRlrFrame(0, 4, 2, 1, 2);
    EXPECT_TRUE(f.enabled);
    EXPECT_TRUE(f.fullSize);
    EXPECT_TRUE(f.marching);
    EXPECT_TRUE(f.distance);
    EXPECT_EQ(f.state, kRlrStateFullSize | kRlrStateWasOn);
    EXPECT_FALSE(BeginRlrFrame(0, 4, 0, 0, 1).distance);

    E_RLR_SKIP_SOURCE source = E_RLR_SKIP_NONE;
    EXPECT_EQ(RlrSkipMaskMode(1, &source), 0x104);
    EXPECT_EQ(source, E_RLR_SKIP_ROUGHNESS);
    EXPECT_EQ(RlrSkipMaskMode(2, &source), 0x83);
    EXPECT_EQ(source, E_RLR_SKIP_NORMAL);
    EXPECT_EQ(RlrSkipMaskMode(3, &source), -1);
    EXPECT_EQ(source, E_RLR_SKIP_NONE);

    float uv[4];
    RlrDepthCopyCoordinates(1920, 1080, uv);
    EXPECT_FLOAT_EQ(uv[0], -0.5f / 1920.0f);
    EXPECT_FLOAT_EQ(uv[3], 1.0f - 0.5f / 1080.0f);

    EXPECT_EQ(RlrModeSwitch(true, 2, false), 0u);
    EXPECT_EQ(RlrModeSwitch(true, 2, true), 2u);
    EXPECT_EQ(RlrModeSwitch(true, 1, false), 1u);
    EXPECT_EQ(RlrModeSwitch(false, 2, true), 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
