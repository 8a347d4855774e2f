// The atlas packer: strict area bounds, candidate order, overlap with touching edges, the fallback corners
// and reset.
#include "engine/layout/rect_packer.h"

#include <gtest/gtest.h>

namespace qhgl::scl {
namespace {

TEST(RectPacker, PlacesAtCandidatesInOrderOfYThenX) {
    CRectPacker packer;
    packer.Init(100, 100, 0);
    EXPECT_FALSE(packer.Allocate(100, 10)); // must end strictly inside
    EXPECT_TRUE(packer.Placed().empty());

    packer.Init(100, 100, 1);
    ASSERT_TRUE(packer.Allocate(10, 10));
    EXPECT_EQ(packer.GetLastPlaced().x, 0);
    ASSERT_TRUE(packer.Allocate(10, 10));
    EXPECT_EQ(packer.GetLastPlaced().x, 11);
    EXPECT_EQ(packer.GetLastPlaced().y, 0);
    EXPECT_EQ(packer.GetUsedWidth(), 21u);
    EXPECT_EQ(packer.GetUsedHeight(), 10u);
}

TEST(RectPacker, TouchingEdgesOverlapAndTheFallbackCornersAreTried) {
    CRectPacker packer;
    packer.Init(100, 100, 0);
    ASSERT_TRUE(packer.Allocate(10, 10));
    // With gap 0 the next candidates touch the first rectangle's edges, so they are refused; the fallback
    // corners (used width, 0) and (0, used height) touch too but are taken without the overlap test.
    ASSERT_TRUE(packer.Allocate(10, 10));
    EXPECT_EQ(packer.GetLastPlaced().x, 10);
    EXPECT_EQ(packer.GetLastPlaced().y, 0);

    packer.Init(30, 30, 1);
    ASSERT_TRUE(packer.Allocate(20, 20));
    EXPECT_FALSE(packer.Allocate(20, 20)); // nowhere left
    EXPECT_EQ(packer.Placed().size(), 1u);
}

TEST(RectPacker, ResetFailsUntilInitAgain) {
    CRectPacker packer;
    packer.Init(64, 64, 4);
    ASSERT_TRUE(packer.Allocate(8, 8));
    packer.Reset();
    EXPECT_FALSE(packer.Allocate(1, 1));
    packer.Init(64, 64, 4);
    EXPECT_TRUE(packer.Allocate(1, 1));
}

} // namespace
} // namespace qhgl::scl
