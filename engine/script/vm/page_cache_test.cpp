// The page cache: geometry checks, reads across pages, eviction with write-back, and the range end.
#include "engine/script/vm/page_cache.h"

#include "testing/core/test_allocator.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace zop {
namespace {

using qhgl::test::CTestAllocator;

class PageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        backing.resize(1024);
        std::iota(backing.begin(), backing.end(), uint8_t{0});
        begin = reinterpret_cast<uint64_t>(backing.data());
        end = begin + backing.size();
    }
    bool Init(uint8_t setShift, uint64_t pageSize) {
        S_PAGE_CACHE_INIT init{&allocator, CPageCache::SetGeometry(setShift, 5), 4};
        init.m_geometry.m_pageSize = pageSize;
        return cache.Init(init);
    }

    CTestAllocator allocator;
    std::vector<uint8_t> backing;
    uint64_t begin = 0, end = 0;
    CPageCache cache;
};

TEST_F(PageCacheTest, GeometryChecks) {
    EXPECT_FALSE(Init(1, 24));
    EXPECT_FALSE(Init(1, 0));
    EXPECT_TRUE(Init(1, 32));
    S_PAGE_CACHE_INIT empty{&allocator, CPageCache::SetGeometry(1, 5), 4};
    empty.m_geometry.m_setCount = 0;
    EXPECT_FALSE(cache.Init(empty));
    const S_PAGE_CACHE_CONFIG g = CPageCache::SetGeometry(2, 5);
    EXPECT_EQ(g.m_setMask, 3u << 5);
    EXPECT_EQ(g.m_offsetMask, 31u);
    EXPECT_EQ(g.m_pageBaseMask, ~uint64_t{31});
    CPageCache never;
    EXPECT_FALSE(never.Flush());
}

TEST_F(PageCacheTest, ReadsAcrossPagesAndWriteBack) {
    ASSERT_TRUE(Init(1, 32)); // two sets of two ways, 32-byte pages
    uint8_t out[8] = {};
    ASSERT_TRUE(cache.Read(out, begin + 28, 8, begin, end));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[i], 28 + i);
    }
    EXPECT_EQ(cache.GetMissCount(), 2u);

    // Pages 0, 64 and 128 share set 0: the third evicts the least recently used one, written back first.
    const uint8_t value = 0xAB;
    ASSERT_TRUE(cache.Write(begin + 64, &value, 1, begin, end));
    EXPECT_EQ(backing[64], 64); // still only in the cache
    ASSERT_TRUE(cache.Read(out, begin + 128, 1, begin, end));
    ASSERT_TRUE(cache.Read(out, begin + 192, 1, begin, end));
    EXPECT_EQ(backing[64], 0xAB); // evicted and written back
    const uint8_t again = 0xCD;
    ASSERT_TRUE(cache.Write(begin + 200, &again, 1, begin, end));
    ASSERT_TRUE(cache.Flush());
    EXPECT_EQ(backing[200], 0xCD);
    EXPECT_FALSE(cache.Read(out, end, 1, begin, end));
}

TEST_F(PageCacheTest, LastPageStopsAtTheRangeEnd) {
    ASSERT_TRUE(Init(1, 32));
    // A range ending 5 bytes into a page: only those bytes are read and written back.
    const uint64_t rangeEnd = begin + 64 + 5;
    const S_PAGE_SLOT* slot = cache.GetSlot(begin + 64, begin, rangeEnd);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->m_state & S_PAGE_SLOT::kValidMask, 5u);
    const uint8_t value = 0x11;
    ASSERT_TRUE(cache.Write(begin + 66, &value, 1, begin, rangeEnd));
    ASSERT_TRUE(cache.Flush());
    EXPECT_EQ(backing[66], 0x11);
    EXPECT_EQ(backing[69], 69); // beyond the range: untouched
}

// The two remembered pages share the slots: a page evicted through one must not be handed out again
// through the other with another page's bytes in it.
TEST_F(PageCacheTest, RememberedSlotFollowsEviction) {
    ASSERT_TRUE(Init(1, 32));
    ASSERT_NE(cache.GetSecondSlot(begin, begin, end), nullptr);
    ASSERT_NE(cache.GetSlot(begin + 64, begin, end), nullptr);
    ASSERT_NE(cache.GetSlot(begin + 128, begin, end), nullptr); // evicts page 0
    const S_PAGE_SLOT* again = cache.GetSecondSlot(begin, begin, end);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_page[0], 0);
    EXPECT_EQ(again->m_page[31], 31);
}

// Geometries whose masks reach past a page or past the set tables, or whose tables would wrap, are
// refused before anything is allocated.
TEST_F(PageCacheTest, InconsistentGeometryIsRefused) {
    S_PAGE_CACHE_INIT init{&allocator, CPageCache::SetGeometry(1, 5), 4};
    init.m_geometry.m_offsetMask = 63; // offsets beyond the 32-byte page
    EXPECT_FALSE(cache.Init(init));
    init = S_PAGE_CACHE_INIT{&allocator, CPageCache::SetGeometry(3, 5), 4};
    init.m_geometry.m_setCount = 2; // set indexes up to 7
    EXPECT_FALSE(cache.Init(init));
    init = S_PAGE_CACHE_INIT{&allocator, CPageCache::SetGeometry(1, 5), 4};
    init.m_geometry.m_setCount = uint64_t{1} << 62;
    init.m_geometry.m_setMask = 0;
    EXPECT_FALSE(cache.Init(init));
    EXPECT_EQ(CPageCache::SetGeometry(70, 5).m_pageSize, 0u);
    EXPECT_EQ(allocator.TotalRequests(), 0u);
}

TEST_F(PageCacheTest, CopyBetweenCaches) {
    ASSERT_TRUE(Init(1, 32));
    std::vector<uint8_t> other(1024, 0);
    const uint64_t otherBegin = reinterpret_cast<uint64_t>(other.data());
    CPageCache target;
    S_PAGE_CACHE_INIT init{&allocator, CPageCache::SetGeometry(2, 6), 4};
    ASSERT_TRUE(target.Init(init));
    ASSERT_TRUE(target.CopyFrom(otherBegin + 10, 300, otherBegin, otherBegin + other.size(), cache,
                                begin + 100, begin, end));
    ASSERT_TRUE(target.Flush());
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(other[10 + i], static_cast<uint8_t>(100 + i)) << i;
    }
}

} // namespace
} // namespace zop
