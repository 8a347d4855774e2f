// Tests of the sort-key order lists and the shadow-map sizes of the resolution modes.
#include "engine/gfx/view/light_registration.h"

#include <gtest/gtest.h>

#include "engine/gfx/view/view_services.h"

namespace wexo::impl_qhgl {
namespace {

TEST(SortKeyOrder, InsertsByDescendingPriority) {
    SortKeyOrder<2> two;
    two.Clear();
    EXPECT_EQ(two.words[0], 0x0200);
    two.Set(0, true, 100);
    EXPECT_EQ(two.words[0], 0x2264);
    EXPECT_EQ(two.words[1], 0x0200);
    two.Set(1, false, 5);
    EXPECT_EQ(two.words[1], 0x0200) << "not a member and not enabled: nothing";

    SortKeyOrder<15> order;
    order.Clear();
    order.Set(3, true, 50);
    order.Set(7, true, 80);
    order.Set(1, true, 50); // equal priority goes in front of slot 3
    order.Set(9, true, 10);
    std::uint8_t keys[15];
    ASSERT_EQ(ReadSortKeyChain(order.words, 15, keys), 4u);
    EXPECT_EQ(keys[0], 7);
    EXPECT_EQ(keys[1], 1);
    EXPECT_EQ(keys[2], 3);
    EXPECT_EQ(keys[3], 9);
    order.Set(1, false, 0);
    ASSERT_EQ(ReadSortKeyChain(order.words, 15, keys), 3u);
    EXPECT_EQ(keys[1], 3) << "a disabled slot is unlinked";
    order.Set(9, true, 90); // re-prioritised: moves to the front
    ASSERT_EQ(ReadSortKeyChain(order.words, 15, keys), 3u);
    EXPECT_EQ(keys[0], 9);
}

TEST(ShadowMapSize, ModesAndTheViewDefault) {
    struct S_Case {
        std::int32_t mode, width, height;
    };
    const S_Case cases[] = {{0, 640, 480},   {19, 640, 480},   {1, 1024, 1024}, {6, 1024, 1024},
                            {4, 1024, 2048}, {10, 2048, 4096}, {11, 256, 256},  {13, 256, 512},
                            {18, 512, 1024}, {-3, 640, 480}};
    for (const S_Case& c : cases) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        GetShadowMapSizeForMode(c.mode, 640, 480, &width, &height);
        EXPECT_EQ(width, c.width) << c.mode;
        EXPECT_EQ(height, c.height) << c.mode;
    }
}

} // namespace
} // namespace wexo::impl_qhgl
