// Tests of the frame draw data: bump allocation, list appends from many workers, light record layout and
// sort keys.
#include "engine/gfx/drawlist/draw_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

struct S_List {
    explicit S_List(std::uint32_t capacity) : storage(capacity, nullptr) {
        list.Create(storage.data(), capacity);
    }
    std::vector<void*> storage;
    SDrawList list;
};

TEST(DrawList, CommandBufferBumpAllocation) {
    alignas(16) std::uint8_t bytes[160];
    CDrawCommandBuffer buffer;
    buffer.base = bytes;
    buffer.capacity = 160;
    EXPECT_EQ(buffer.Allocate(160), bytes);
    EXPECT_EQ(buffer.used.load(), 160);
    EXPECT_EQ(buffer.Allocate(16), nullptr);
    EXPECT_EQ(buffer.used.load(), 160);
    buffer.used = 0;
    EXPECT_EQ(buffer.Allocate(32), bytes);
    EXPECT_EQ(buffer.Allocate(48), bytes + 32);
    // A size that would wrap when rounded is refused, not turned into a small block.
    buffer.used = 0;
    EXPECT_EQ(buffer.Allocate(0xFFFFFFF8u), nullptr);
    EXPECT_EQ(buffer.used.load(), 0);
    // Sizes round up to 16 bytes.
    buffer.capacity = 16;
    buffer.used = 0;
    EXPECT_EQ(buffer.Allocate(1), bytes);
    EXPECT_EQ(buffer.used.load(), 16);
    EXPECT_EQ(buffer.Allocate(1), nullptr);
}

TEST(DrawList, RecordHeaderPublishesItsListGroups) {
    alignas(16) std::uint8_t slots[2 * 64 + 32 + 2 * 48] = {};
    SDrawList lists[5];
    SDrawRecord record;
    std::memset(&record, 0xCD, sizeof(record));
    SDrawList* none = nullptr;
    const SDrawRecord::S_LIST_GROUPS groups{2, 64, 32, 48, 8, 4, 6};
    int volume = 0;
    SDrawRecord::InitHeader(&record, 5, 1, nullptr, lists, slots, &none, &volume, groups, 0x10, 1, 2, 3,
                            kLightKindPoint, nullptr, nullptr);
    EXPECT_EQ(record.listArrayRef, &record.lists);
    EXPECT_EQ(record.reserved[5], 0u);
    EXPECT_EQ(record.nextRsmLight, nullptr);
    EXPECT_EQ(record.kind, kLightKindPoint);
    const std::uint32_t capacities[5] = {8, 8, 4, 6, 6};
    const std::size_t offsets[5] = {0, 64, 128, 160, 208};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lists[i].capacity, capacities[i]) << i;
        EXPECT_EQ(reinterpret_cast<std::uint8_t*>(lists[i].slots), slots + offsets[i]) << i;
        EXPECT_EQ(lists[i].counter.load(), -1) << i;
    }
    EXPECT_EQ(GetFaceListIndex(record, 0), 2);
    SDrawList* shared = lists;
    SDrawRecord::InitHeader(&record, 0, 0, nullptr, nullptr, slots, &shared, nullptr, groups, 0, 0, 0, 0,
                            kLightKindParallel, nullptr, nullptr);
    EXPECT_EQ(record.listArrayRef, &shared);
}

TEST(DrawList, SphereBoxOverlapIsStrict) {
    const S_QUERY_BOX box{{0, 0, 0, 0}, {1, 1, 1}};
    EXPECT_FALSE(SphereOverlapsBox(S_LIGHT_SPHERE{{2, 0, 0, 1}, 1.0f}, box));
    EXPECT_TRUE(SphereOverlapsBox(S_LIGHT_SPHERE{{1.999f, 0, 0, 1}, 1.0f}, box));
    EXPECT_FALSE(SphereOverlapsBox(S_LIGHT_SPHERE{{0, 0, 0, 1}, -1.0f}, box));
    const float query[12] = {1.5f, 0, 0, 1, 0, 0, 0, 0, 1.0f, 0, 0, 0};
    EXPECT_TRUE(ExtendedSphereOverlapsBox(query, box));
    S_INT_PAIR pair;
    EXPECT_EQ(SetIntPair(&pair, 0x7FFFFFFF, 2)->second, 2);
    const CDrawStateCursor cursor(nullptr, nullptr, true, 3);
    EXPECT_EQ(cursor.mode, 7);
    EXPECT_EQ(cursor.lastKeyB, 0x7FFFFFFFFFFFFFFFull);
}

TEST(DrawList, AppendKeepsOneSpareSlotAndClosedListsRefuse) {
    S_List l(4);
    SDrawEntry entries[4] = {};
    EXPECT_EQ(l.list.CountEntries(), 0u);
    EXPECT_TRUE(l.list.AppendEntries(&entries[0], 1));
    EXPECT_TRUE(l.list.AppendEntries(&entries[1], 1));
    EXPECT_FALSE(l.list.AppendEntries(&entries[2], 2)); // 2 + 2 is not below 4
    EXPECT_EQ(l.list.counter.load(), ~2);
    EXPECT_TRUE(l.list.AppendEntries(&entries[2], 1));
    EXPECT_FALSE(l.list.AppendEntries(&entries[3], 1));
    EXPECT_EQ(l.list.CountEntries(), 3u);
    EXPECT_EQ(l.storage[2], &entries[2]);
    EXPECT_EQ(l.list.Close(), 3u);
    EXPECT_EQ(l.list.counter.load(), 3);
    EXPECT_FALSE(l.list.AppendEntries(&entries[3], 1));
    EXPECT_EQ(l.list.CountEntries(), 3u);
    EXPECT_EQ(l.list.Close(), 3u);
}

// Eight workers submit blocks of entries to two lists at once; every block lands whole in both lists, and
// what does not fit is refused without corrupting anything.
TEST(DrawList, ConcurrentSubmissionsFromWorkers) {
    constexpr int kWorkers = 8;
    constexpr int kSubmissions = 400;
    constexpr std::uint32_t kEntriesPer = 3;
    std::vector<std::uint8_t> memory(kWorkers * kSubmissions * kEntriesPer * 16 + 16);
    CDrawCommandBuffer buffer;
    buffer.base = memory.data();
    buffer.capacity = static_cast<std::int32_t>(memory.size() - 16);
    S_List opaque(kWorkers * kSubmissions * kEntriesPer + 1);
    S_List small(1000);
    std::atomic<int> refused{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int s = 0; s < kSubmissions; ++s) {
                auto* entries = static_cast<SDrawEntry*>(buffer.Allocate(kEntriesPer * 16));
                ASSERT_NE(entries, nullptr);
                for (std::uint32_t i = 0; i < kEntriesPer; ++i) {
                    entries[i] = SDrawEntry{entries, static_cast<std::uint64_t>(w * 100000 + s * 10 + i)};
                }
                EXPECT_TRUE(opaque.list.AppendEntries(entries, kEntriesPer));
                if (!small.list.AppendEntries(entries, kEntriesPer)) {
                    refused.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(buffer.Allocate(16), nullptr);
    EXPECT_EQ(opaque.list.Close(), kWorkers * kSubmissions * kEntriesPer);
    EXPECT_EQ(small.list.Close(), 999u);
    EXPECT_EQ(refused.load(), kWorkers * kSubmissions - 333);
    for (S_List* l : {&opaque, &small}) {
        const std::uint32_t n = l->list.CountEntries();
        std::set<void*> seen(l->storage.begin(), l->storage.begin() + n);
        EXPECT_EQ(seen.size(), n);
        // Blocks stay whole: every entry is followed by its block's next entry.
        for (std::uint32_t i = 0; i < n; i += kEntriesPer) {
            const auto* first = static_cast<const SDrawEntry*>(l->storage[i]);
            EXPECT_EQ(first->item, first);
            EXPECT_EQ(l->storage[i + 1], first + 1);
            EXPECT_EQ(l->storage[i + 2], first + 2);
        }
    }
}

TEST(DrawList, LightRecordLayouts) {
    const S_LIGHT_RECORD_LAYOUT point = ComputeLightRecordLayout(kLightKindPoint, 208, false, 512, 6, 256, 4);
    EXPECT_EQ(point.listCount, 8u);
    EXPECT_EQ(point.blockSize, 144u + 208 + 128 + 2 * 4096 + 6 * 2048);
    const S_LIGHT_RECORD_LAYOUT parallel =
        ComputeLightRecordLayout(kLightKindParallel, 4224, true, 40000, 0, 0, 4);
    EXPECT_EQ(parallel.cascadeLists, 8u);
    EXPECT_EQ(parallel.cascadeCapacity, 156u);
    EXPECT_EQ(parallel.listCount, 8u);
    EXPECT_EQ(ComputeLightRecordLayout(kLightKindParallel, 4224, true, 4000, 0, 0, 4).cascadeCapacity, 64u);

    SDrawRecord record{};
    record.listArrayRef = &record.lists;
    record.listCount = 8;
    EXPECT_EQ(GetFaceListIndex(record, 0), 2);
    EXPECT_EQ(GetFaceListIndex(record, 6), -1);
    SDrawList* external = nullptr;
    record.listArrayRef = &external;
    EXPECT_EQ(GetFaceListIndex(record, 0), 0);
    EXPECT_EQ(GetLightListKind(MakeLightListKey(kLightKindSpot, 700)), kLightKindSpot);
}

TEST(DrawList, SortKeys) {
    EXPECT_EQ(MakeDepthSortKey(-100.0f), 0u);
    EXPECT_EQ(MakeDepthSortKey(-101.0f), ~0ull - 99);
    EXPECT_LT(MakeDepthSortKey(1.0f), MakeDepthSortKey(2.0f));
    // An object at depth 0 of a 1000-unit range lands in the middle of the key range.
    const float range = 1000.0f;
    const float scale = 18446744073709551616.0f / (2.0f * range);
    EXPECT_EQ(MakeOpaqueSortKey(0.0f, 0.0f, range, scale), 1ull << 63);
    EXPECT_EQ(MakeOpaqueSortKey(-2000.0f, 0.0f, range, scale), 0u);
    EXPECT_LT(MakeOpaqueSortKey(10.0f, 0.0f, range, scale), MakeOpaqueSortKey(20.0f, 0.0f, range, scale));
    // Far items first in the second list.
    EXPECT_GT(MakeSecondListSortKey(10.0f, 1.0f), MakeSecondListSortKey(20.0f, 1.0f));
    EXPECT_EQ(MakeSecondListSortKey(-5.0f, 0.0f), ~0ull);
    EXPECT_EQ(MakeSecondListSortKey(1.0f, 0.0f), ~100ull);
}

} // namespace
} // namespace wexo::impl_qhgl
