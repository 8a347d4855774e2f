// Tests of the render-value table: interning and sharing, the copy and release rules of the counted
// kinds, the B-tree under many insertions and erasures, racing threads and memory failures.
#include "engine/gfx/renderer/render_value_table.h"

#include "engine/gfx/renderer/deferred_release.h"
#include "engine/gfx/renderer/test_render_device.h"
#include "testing/core/test_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

using test::CCountedObject;

struct CTableFixture : ::testing::Test {
    CTableFixture() { releases.nodeAllocator = &allocator; }
    ~CTableFixture() override { FlushDeferredReleases(&releases, nullptr); }

    SRenderValue* AcquireWords(std::uint32_t kind, std::vector<std::uint32_t> words) {
        const std::uint32_t size = RenderValueElementSize(kind);
        const SRenderValueKey key{0, MakeRenderValueType(kind, std::uint32_t(words.size() * 4 / size)),
                                  words.data()};
        return table.Acquire(nullptr, key);
    }

    qhgl::test::CTestAllocator allocator;
    SDeferredReleaseList releases;
    CRenderValueTable table{&allocator, 100, &releases};
};

TEST_F(CTableFixture, EqualValuesShareOneEntry) {
    EXPECT_EQ(table.NodesReserved(), (100u + 8) / 9 + 4);
    SRenderValue* a = AcquireWords(1, {7});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_typeWord, MakeRenderValueType(1, 1) | kRenderValueInternedBit);
    EXPECT_EQ(AcquireWords(1, {7}), a);
    EXPECT_EQ(a->m_referenceCount.load(), 2u);
    EXPECT_EQ(table.EntryCount(), 1u);
    // A key with bit 7 set (an arena value) finds the same entry.
    std::uint32_t word = 7;
    EXPECT_EQ(table.Acquire(nullptr, {0, MakeRenderValueType(1, 1) | kRenderValueArenaBit, &word}), a);
    // Same kind, different counts: different values.
    SRenderValue* two = AcquireWords(1, {7, 7});
    EXPECT_NE(two, a);
    EXPECT_EQ(table.Release(nullptr, a), 2u);
    EXPECT_EQ(table.Release(nullptr, a), 1u);
    EXPECT_EQ(table.Release(nullptr, a), 0u);
    EXPECT_EQ(table.EntryCount(), 1u);
    SRenderValue* again = AcquireWords(1, {7});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_referenceCount.load(), 1u);
    EXPECT_EQ(table.Release(nullptr, again), 0u);
    EXPECT_EQ(table.Release(nullptr, two), 0u);
    EXPECT_EQ(table.EntryCount(), 0u);
    EXPECT_TRUE(table.Validate());
}

TEST_F(CTableFixture, CountedElementsLiveWithTheValue) {
    std::atomic<int> destroyed{0};
    auto* buffer = new CCountedObject(&destroyed);
    CCountedObject* pointer = buffer;
    const SRenderValueKey key{0, MakeRenderValueType(E_RENDER_VALUE_INDEX_BUFFER, 1), &pointer};
    SRenderValue* value = table.Acquire(nullptr, key);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(buffer->GetReferenceCount(), 2);
    buffer->Release(); // the value alone holds it now
    EXPECT_EQ(table.Release(nullptr, value), 0u);
    // Queued, not released in place: two drains later it goes.
    EXPECT_EQ(destroyed.load(), 0);
    DrainDeferredReleases(&releases, nullptr);
    DrainDeferredReleases(&releases, nullptr);
    EXPECT_EQ(destroyed.load(), 0);
    DrainDeferredReleases(&releases, nullptr);
    EXPECT_EQ(destroyed.load(), 1);
}

TEST_F(CTableFixture, OwnedObjectIsNotCountedButQueued) {
    std::atomic<int> destroyed{0};
    struct {
        CCountedObject* object;
        std::uint32_t word;
        std::uint32_t pad;
    } element{new CCountedObject(&destroyed), 5, 0};
    SRenderValue* value =
        table.Acquire(nullptr, {0, MakeRenderValueType(E_RENDER_VALUE_OWNED_OBJECT, 1), &element});
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(element.object->GetReferenceCount(), 1); // the caller's reference went to the table
    table.Release(nullptr, value);
    FlushDeferredReleases(&releases, nullptr);
    EXPECT_EQ(destroyed.load(), 1);
}

TEST_F(CTableFixture, NestedValuesAreHeldAndReleasedOnce) {
    std::uint32_t w1 = 1, w2 = 2;
    SRenderValueKey inner1{0, MakeRenderValueType(1, 1), &w1};
    SRenderValueKey inner2{0, MakeRenderValueType(1, 1), &w2};
    SRenderValueKey* nested[2] = {&inner1, &inner2};
    SRenderValue* outer = table.Acquire(nullptr, {0, MakeRenderValueType(E_RENDER_VALUE_NESTED, 2), nested});
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(table.EntryCount(), 3u);
    SRenderValue* one = table.Acquire(nullptr, inner1);
    EXPECT_EQ(one->m_referenceCount.load(), 2u);
    EXPECT_EQ(table.Release(nullptr, outer), 0u);
    EXPECT_EQ(one->m_referenceCount.load(), 1u);
    EXPECT_EQ(table.EntryCount(), 1u);
    table.Release(nullptr, one);
    EXPECT_EQ(table.EntryCount(), 0u);
}

TEST_F(CTableFixture, DrawRecordKeysAreNormalisedOnInsertion) {
    std::uint8_t record[kDrawRecordElementSize] = {};
    record[8] = 42;
    SRenderValue* first =
        table.Acquire(nullptr, {0, MakeRenderValueType(E_RENDER_VALUE_DRAW_RECORD, 1), record});
    ASSERT_NE(first, nullptr);
    // A key whose first word and cached object are set misses the read-locked look-up, is refused by the
    // insertion and answers the existing entry.
    record[0] = 9;
    record[50] = 1;
    SRenderValue* second =
        table.Acquire(nullptr, {0, MakeRenderValueType(E_RENDER_VALUE_DRAW_RECORD, 1), record});
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->m_referenceCount.load(), 2u);
    EXPECT_EQ(table.EntryCount(), 1u);
    table.Release(nullptr, first);
    table.Release(nullptr, first);
}

TEST_F(CTableFixture, ManyValuesKeepTheTreeSound) {
    std::mt19937 random(12);
    std::vector<std::uint32_t> keys(3000);
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        keys[i] = i * 7919u;
    }
    std::shuffle(keys.begin(), keys.end(), random);
    std::vector<SRenderValue*> held;
    for (std::uint32_t key : keys) {
        held.push_back(AcquireWords(1, {key}));
        ASSERT_NE(held.back(), nullptr);
    }
    EXPECT_EQ(table.EntryCount(), keys.size());
    EXPECT_TRUE(table.Validate());
    // The pool grew beyond its first reservation.
    EXPECT_GT(table.NodesReserved(), (100u + 8) / 9 + 4);
    std::vector<std::uint32_t> order(held.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), random);
    for (std::uint32_t n = 0; n < order.size(); ++n) {
        ASSERT_EQ(table.Release(nullptr, held[order[n]]), 0u);
        if (n % 97 == 0) {
            ASSERT_TRUE(table.Validate()) << n;
        }
    }
    EXPECT_EQ(table.EntryCount(), 0u);
    EXPECT_TRUE(table.Validate());
    EXPECT_EQ(table.NodesFree(), table.NodesReserved());
}

TEST_F(CTableFixture, RacingThreadsInternOnce) {
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::atomic<bool> mismatch{false};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 300; ++round) {
                std::vector<SRenderValue*> mine;
                for (std::uint32_t k = 0; k < 20; ++k) {
                    mine.push_back(AcquireWords(2, {k, std::uint32_t(round % 3)}));
                }
                for (std::uint32_t k = 0; k < 20; ++k) {
                    const std::uint32_t* words = static_cast<const std::uint32_t*>(mine[k]->m_elements);
                    if (words[0] != k) {
                        mismatch = true;
                    }
                    table.Release(nullptr, mine[k]);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(mismatch.load());
    EXPECT_EQ(table.EntryCount(), 0u);
    EXPECT_TRUE(table.Validate());
}

TEST_F(CTableFixture, AllocationFailureLeavesTheTableUnchanged) {
    SRenderValue* kept = AcquireWords(1, {1});
    for (std::int64_t granted : {0, 1}) { // the entry, then its data block
        allocator.FailAfter(granted);
        EXPECT_EQ(AcquireWords(1, {2}), nullptr);
        EXPECT_TRUE(allocator.Failed());
    }
    allocator.FailAfter(-1);
    EXPECT_EQ(table.EntryCount(), 1u);
    // A nested value whose second inner value cannot be made gives back the first.
    std::uint32_t w1 = 10, w2 = 11;
    SRenderValueKey inner1{0, MakeRenderValueType(1, 1), &w1};
    SRenderValueKey inner2{0, MakeRenderValueType(1, 1), &w2};
    SRenderValueKey* nested[2] = {&inner1, &inner2};
    allocator.FailAfter(4); // outer entry, outer data, inner 1 entry and data; inner 2 fails
    EXPECT_EQ(table.Acquire(nullptr, {0, MakeRenderValueType(E_RENDER_VALUE_NESTED, 2), nested}), nullptr);
    allocator.FailAfter(-1);
    EXPECT_EQ(table.EntryCount(), 1u);
    table.Release(nullptr, kept);
    EXPECT_TRUE(table.Validate());
}

} // namespace
} // namespace wexo::impl_qhgl
