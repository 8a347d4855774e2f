// Frame-interval store: base versus current, integer rates.
#include "app/application/frame_interval.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameInterval, BaseSetsBothAndCurrentOnlyItself) {
    EXPECT_EQ(SetBaseFrameInterval(2), 30.0f);
    EXPECT_EQ(GetBaseFrameInterval(), 2u);
    EXPECT_EQ(GetFrameRate(), 30u);
    EXPECT_EQ(SetFrameInterval(7), 8.0f); // 60 / 7 in integer division
    EXPECT_EQ(GetFrameInterval(), 7u);
    EXPECT_EQ(GetBaseFrameRate(), 30u);
    EXPECT_EQ(GetBaseFrameRateF(), 30.0f);
    EXPECT_EQ(SetBaseFrameInterval(1), 60.0f);
    EXPECT_EQ(GetFrameRateF(), 60.0f);
}

} // namespace
