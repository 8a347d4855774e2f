// Tests of the item lists and their pools: hand-out order, recycling, capacity changes, reservations.
#include "engine/gfx/view/view_item_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl {
namespace {

struct S_PoolFixture {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CViewItemListPool pool;
    ~S_PoolFixture() {
        pool.SetCapacity(&engine, 0);
        EXPECT_EQ(heap.LiveBlocks(), 0);
    }
};

TEST(ViewItemListPool, ZeroCapacityHandsOutNothing) {
    S_PoolFixture f;
    f.pool.m_kind = POOL_POINT_WINDS;
    EXPECT_EQ(f.pool.Acquire(&f.engine), nullptr);
    EXPECT_EQ(f.pool.GetListCount(), 0u);
}

TEST(ViewItemListPool, ListsAreReusedFrameAfterFrame) {
    S_PoolFixture f;
    f.pool.m_kind = POOL_SPOT_LIGHTS;
    f.pool.SetCapacity(&f.engine, 4);
    CViewItemList* a = f.pool.Acquire(&f.engine);
    CViewItemList* b = f.pool.Acquire(&f.engine);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->m_arrayCount, 4u);
    EXPECT_EQ(a->m_cursors[1].capacity, 4u * 80u);
    std::uint8_t* item = nullptr;
    EXPECT_TRUE(a->Reserve(2, &item));
    EXPECT_EQ(a->GetItemCount(), 2u);

    f.pool.RecycleAll();
    CViewItemList* c = f.pool.Acquire(&f.engine);
    CViewItemList* d = f.pool.Acquire(&f.engine);
    EXPECT_EQ(f.pool.GetListCount(), 2u) << "no new list once two exist";
    EXPECT_TRUE((c == a && d == b) || (c == b && d == a));
    EXPECT_EQ(a->GetItemCount(), 0u) << "a recycled list starts empty";
    f.pool.RecycleAll();
    EXPECT_EQ(f.pool.Acquire(&f.engine), c) << "the same order from then on";
    EXPECT_EQ(f.pool.Acquire(&f.engine), d);

    f.pool.SetCapacity(&f.engine, 8);
    EXPECT_EQ(f.pool.GetListCount(), 0u);
    CViewItemList* resized = f.pool.Acquire(&f.engine);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->m_cursors[0].capacity, 8u * 16u);
}

TEST(ViewItemListPool, FailedCreationLeavesNothing) {
    S_PoolFixture f;
    f.pool.m_kind = POOL_DECALS;
    f.pool.SetCapacity(&f.engine, 16);
    f.heap.FailAfter(2); // the record and the first array
    EXPECT_EQ(f.pool.Acquire(&f.engine), nullptr);
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
    CViewItemList* list = f.pool.Acquire(&f.engine, true);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_itemSizes[2], 128u) << "render mode 1 widens the third array";
}

TEST(ViewItemList, ReservationNeedsRoomInEveryArray) {
    S_PoolFixture f;
    f.pool.m_kind = POOL_GRASS_BODIES;
    f.pool.SetCapacity(&f.engine, 4, 1);
    CViewItemList* list = f.pool.Acquire(&f.engine);
    ASSERT_NE(list, nullptr);
    std::uint8_t* items[kMaxItemArrays] = {};
    EXPECT_TRUE(list->ReserveAll(1, items));
    EXPECT_FALSE(list->ReserveAll(1, items)) << "the capsule array holds one item";
    EXPECT_NE(items[0], nullptr) << "an array with room still yields its item";
    EXPECT_EQ(items[1], nullptr);
    EXPECT_EQ(list->m_cursors[1].used, 48u) << "an array without room keeps its count";
    EXPECT_TRUE(list->ReserveArrays(2, 1u, items)) << "the sphere array alone";
    EXPECT_EQ(list->m_cursors[0].used, 64u);
}

class ViewItemListCommit : public qhgl::test::DeviceTest {};

TEST_F(ViewItemListCommit, FilledEntriesReachTheBuffersAndTheWindowsEmpty) {
    ASSERT_TRUE(Start());
    S_PoolFixture f;
    f.pool.m_kind = POOL_POINT_WINDS; // one array of 48-byte entries
    f.pool.SetCapacity(&f.engine, 4);
    CViewItemList* list = f.pool.Acquire(&f.engine);
    ASSERT_NE(list, nullptr);
    std::uint8_t* items = nullptr;
    ASSERT_TRUE(list->Reserve(3, &items));
    for (int i = 0; i < 3 * 48; ++i) {
        items[i] = static_cast<std::uint8_t>(i);
    }
    EXPECT_EQ(CommitPool(f.pool), 0u) << "no GPU buffer: nothing written";
    EXPECT_EQ(list->m_gpuItemCount, 3u);
    EXPECT_EQ(list->GetItemCount(), 0u) << "the windows are emptied";

    ASSERT_TRUE(list->Reserve(3, &items));
    std::memset(items, 0x5A, 3 * 48);
    // Room for two entries and a half: two are written.
    list->m_gpuBuffers[0] =
        m_device->CreateStructuredBuffer(nullptr, 120, 4, 2, plat::d3d11::D3D11_BIND_SHADER_RESOURCE);
    ASSERT_NE(list->m_gpuBuffers[0], nullptr);
    EXPECT_EQ(CommitPool(f.pool), 1u);
    const std::vector<std::uint8_t> bytes = plat::d3d11::ResourceBytes(list->m_gpuBuffers[0]->m_buffer, 0);
    EXPECT_EQ(bytes[95], 0x5A);
    EXPECT_EQ(bytes[96], 0) << "no partial entry";
    // The pool's release drops the list's buffer with the list.
}

} // namespace
} // namespace wexo::impl_qhgl
