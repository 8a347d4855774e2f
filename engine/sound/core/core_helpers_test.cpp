// Tests of the shared helpers: range tests at their edges, track-node attachment order, port memory and
// the memory data source's reads and releases.
#include "engine/sound/core/core_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>

#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

TEST(SoundCoreHelpers, RangeTestsAtTheirEdges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(QHSLIsFrequency(0.0f));
    EXPECT_TRUE(QHSLIsFrequency(23500.0f));
    EXPECT_FALSE(QHSLIsFrequency(19.9f));
    EXPECT_FALSE(QHSLIsFrequency(nan));
    EXPECT_TRUE(QHSLIsUnitLevel(1.0f));
    EXPECT_FALSE(QHSLIsUnitLevel(-0.01f));
    EXPECT_FALSE(QHSLIsUnitLevel(nan));
    EXPECT_TRUE(QHSLIsSignedUnit(-1.0f));
    EXPECT_FALSE(QHSLIsSignedUnit(1.01f));
    EXPECT_FALSE(QHSLIsSignedUnit(nan));
    EXPECT_TRUE(QHSLIsPlatform256(256));
    EXPECT_EQ(QHSLGetIdentityMatrix()[5], 1.0f);
    EXPECT_EQ(QHSLGetIdentityMatrix()[4], 0.0f);
    EXPECT_EQ(QHSLGetZeroMatrix()[15], 0.0f);
    EXPECT_EQ(QHSLGetPortMemory(2), 152u + 24u + 768u);
    EXPECT_EQ(QHSLGetPortMemory(0), 0u);
    EXPECT_EQ(QHSLGetPortMemory(5), 0u);
}

TEST(SoundCoreHelpers, TrackNodesAttachInOrderAndOnlyOnce) {
    QHSLTrackNodeLinks* container = nullptr;
    QHSLTrackNodeLinks top, a, b, c, second;
    ASSERT_TRUE(QHSLAttachTrackNode(&container, nullptr, &top));
    ASSERT_TRUE(QHSLAttachTrackNode(&container, nullptr, &second));
    EXPECT_EQ(container, &top);
    EXPECT_EQ(top.nextSibling, &second);
    EXPECT_EQ(second.parent, nullptr);
    for (QHSLTrackNodeLinks* node : {&a, &b, &c}) {
        ASSERT_TRUE(QHSLAttachTrackNode(&container, &top, node));
    }
    EXPECT_EQ(top.firstChild, &a);
    EXPECT_EQ(a.nextSibling, &b);
    EXPECT_EQ(c.previousSibling, &b);
    EXPECT_EQ(c.parent, &top);
    EXPECT_FALSE(QHSLAttachTrackNode(&container, &second, &b));
    EXPECT_EQ(second.firstChild, nullptr);
    EXPECT_FALSE(QHSLAttachTrackNode(&container, &top, nullptr));
}

TEST(SoundCoreHelpers, MemoryDataSourceReadsWithinItsBlockAndFreesItsOwnBlock) {
    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CQHSLMemoryDataSource plain(data, 8, nullptr);
    std::uint8_t out[10] = {};
    std::uint64_t read = 0;
    EXPECT_EQ(plain.ReadAt(6, out, 10, &read), kQHSLOk);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(plain.ReadAt(8, out, 1, &read), kQHSLBadArgument);
    EXPECT_EQ(plain.Request(nullptr, nullptr, nullptr), kQHSLUnsupported);
    EXPECT_EQ(plain.Kind(), 2);

    test::CTestSoundHeap heap;
    QHSLResult result = kQHSLOk;
    auto* owned = new (heap.Allocate(sizeof(CQHSLMemoryDataSource), 8, true, &result))
        CQHSLMemoryDataSource(data, 8, &heap);
    EXPECT_EQ(owned->AddRef(), 2u);
    EXPECT_EQ(owned->Release(), 1u);
    EXPECT_EQ(heap.LiveBlocks(), 1u);
    EXPECT_EQ(owned->Release(), 0u);
    EXPECT_EQ(heap.LiveBlocks(), 0u);
}

} // namespace
} // namespace qhgl
