// State-object set cache: built once per key through the index pairs, failures and bounds.
#include "engine/gfx/view_passes/state_object_sets.h"

#include <gtest/gtest.h>

namespace wexo::impl_qhgl {
namespace {

S_STATE_OBJECT_SET g_set;
const void* g_items[3];
int g_creations = 0;

S_STATE_OBJECT_SET* Create(std::uint32_t count, void*) {
    ++g_creations;
    g_set.count = count;
    g_set.items = g_items;
    return &g_set;
}
S_STATE_OBJECT_SET* Refuse(std::uint32_t, void*) {
    return nullptr;
}

TEST(StateObjectSets, BuiltOnceThroughTheIndexPairs) {
    int a = 0, b = 0, c = 0;
    const void* const sourceItems[3] = {&a, &b, &c};
    const S_STATE_OBJECT_SOURCE source{3, sourceItems};
    const std::uint32_t pairs[6] = {2, 0, 0, 0, 9, 0};
    S_STATE_OBJECT_SET* slots[4] = {};
    S_STATE_OBJECT_SET_CACHE cache{slots, 4, &source, pairs, Create};
    g_creations = 0;
    EXPECT_TRUE(GetOrBuildStateObjectSet(&cache, nullptr, 0));
    EXPECT_EQ(g_creations, 0);
    ASSERT_TRUE(GetOrBuildStateObjectSet(&cache, nullptr, 2));
    EXPECT_EQ(slots[2], &g_set);
    EXPECT_EQ(g_items[0], &c);
    EXPECT_EQ(g_items[1], &a);
    EXPECT_EQ(g_items[2], nullptr) << "an index outside the source";
    EXPECT_TRUE(GetOrBuildStateObjectSet(&cache, nullptr, 2));
    EXPECT_EQ(g_creations, 1);
    EXPECT_FALSE(GetOrBuildStateObjectSet(&cache, nullptr, 4));

    cache.create = Refuse;
    EXPECT_FALSE(GetOrBuildStateObjectSet(&cache, nullptr, 3));
    EXPECT_EQ(slots[3], nullptr);
    cache.source = nullptr;
    EXPECT_TRUE(GetOrBuildStateObjectSet(&cache, nullptr, 3));
}

} // namespace
} // namespace wexo::impl_qhgl
