// Draw item readers: the item count of open and closed lists, kinds and values, and the binding indexes of
// records with and without their own list.
#include "engine/gfx/view/draw_item_access.h"

#include <gtest/gtest.h>

#include "engine/gfx/view/view_frame.h"

namespace wexo::impl_qhgl {
namespace {

TEST(DrawItemAccess, CountsKindsAndBindings) {
    CWEXOCamera camera;
    CViewItemList* lists[kItemListPoolCount] = {};
    CViewFrame frame(camera, 0.0f, nullptr, 0, lists, nullptr);
    S_DRAW_BINDING bindings[8] = {};
    const S_VIEW_DRAW_RECORD shared{nullptr, bindings, nullptr, 6, 1, 0};
    const S_VIEW_DRAW_RECORD own{nullptr, bindings, bindings, 6, 1, 0};
    const S_VIEW_DRAW_ITEM items[2] = {{std::uint64_t{3} << 28 | 0x12345u, &shared}, {0, &own}};
    void* table[2] = {const_cast<S_VIEW_DRAW_ITEM*>(&items[0]), const_cast<S_VIEW_DRAW_ITEM*>(&items[1])};
    frame.m_drawItems = table;
    frame.m_drawItemCapacity = 2;

    frame.m_drawItemCounter = -1;
    EXPECT_EQ(GetDrawItemCount(frame), 0u);
    frame.m_drawItemCounter = -5;
    EXPECT_EQ(GetDrawItemCount(frame), 2u) << "capped by the capacity";
    frame.m_drawItemCounter = 2;

    std::uint32_t kind = 0;
    std::uint32_t value = 0;
    EXPECT_EQ(GetDrawItemKindAndValue(frame, 0, &kind, &value), &shared);
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(value, 0x12345u);
    EXPECT_EQ(GetDrawItemKindAndValue(frame, 2, &kind, &value), nullptr);

    EXPECT_EQ(GetDrawItemBindingA(frame, 0, 1), &bindings[3]);
    EXPECT_EQ(GetDrawItemBindingB(frame, 0, 1), &bindings[4]);
    EXPECT_EQ(GetDrawItemBindingA(frame, 1, 1), &bindings[5]) << "the own list skips two";
    EXPECT_EQ(GetDrawItemBindingB(frame, 1, 1), nullptr) << "index 6 is at the count";
    EXPECT_EQ(GetDrawItemFirstBinding(frame, 0), &bindings[0]);
    EXPECT_EQ(GetDrawItemSecondBinding(frame, 1), &bindings[3]);
    EXPECT_EQ(GetDrawItemListHead(frame, 1, true), &bindings[1]);
}

} // namespace
} // namespace wexo::impl_qhgl
