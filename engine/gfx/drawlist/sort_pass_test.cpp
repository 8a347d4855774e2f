// Tests of the radix sort and the draw-list sort passes.
#include "engine/gfx/drawlist/sort_pass.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/drawlist/draw_list.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

TEST(SortPass, RadixSortIsUnsignedAndStable) {
    std::vector<SDrawEntry> entries = {
        {nullptr, 0x80000000u}, {nullptr, 0x7FFFFFFFu}, {nullptr, 5}, {nullptr, 5}, {nullptr, ~0ull}};
    std::vector<void*> array;
    for (SDrawEntry& e : entries) {
        array.push_back(&e);
    }
    std::vector<void*> scratch(array.size());
    EXPECT_FALSE(RadixSortByKey(array.data(), nullptr, 5, 8, 1));
    EXPECT_EQ(array[0], &entries[0]);
    ASSERT_TRUE(RadixSortByKey(array.data(), scratch.data(), 5, 8, 1));
    EXPECT_EQ(array, (std::vector<void*>{&entries[2], &entries[3], &entries[1], &entries[0], &entries[4]}));
    EXPECT_TRUE(RadixSortByKey(array.data(), scratch.data(), 0, 8, 1));
}

TEST(SortPass, TwoPassesOrderByItemThenKeyInBothForms) {
    int items[3];
    std::vector<SDrawEntry> entries = {
        {&items[2], 1}, {&items[0], 9}, {&items[2], 0}, {&items[0], 3}, {&items[1], 7}};
    std::vector<void*> array;
    std::vector<SDrawEntry*> pointers;
    for (SDrawEntry& e : entries) {
        array.push_back(&e);
        pointers.push_back(&e);
    }
    qhgl::test::CTestAllocator heap;
    const S_SORT_FRAME_CONTEXT frame{&heap};
    GetSortDrawListPass(1, 1)(&frame, 5, array.data());
    GetSortDrawListPass(1, 0)(&frame, 5, array.data());
    const std::vector<void*> expected = {&entries[3], &entries[1], &entries[4], &entries[2], &entries[0]};
    EXPECT_EQ(array, expected);

    std::vector<void*> indirect;
    for (SDrawEntry*& p : pointers) {
        indirect.push_back(&p);
    }
    GetSortDrawListPass(2, 1)(&frame, 5, indirect.data());
    GetSortDrawListPass(2, 0)(&frame, 5, indirect.data());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(*static_cast<SDrawEntry**>(indirect[i]), expected[i]);
    }
    EXPECT_EQ(GetSortDrawListPass(1, 17), nullptr);
    EXPECT_EQ(GetSortDrawListPass(3, 0), nullptr);
}

TEST(SortPass, ScratchComesFromTheStackUpTo2048Elements) {
    for (std::uint32_t n : {2048u, 2049u}) {
        std::vector<SDrawEntry> entries(n);
        std::vector<void*> array(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            entries[i].sortKey = n - i;
            array[i] = &entries[i];
        }
        qhgl::test::CTestAllocator heap;
        heap.FailAfter(0, qhgl::test::CTestAllocator::EFail::FromThenOn);
        const S_SORT_FRAME_CONTEXT frame{&heap};
        GetSortDrawListPass(1, 1)(&frame, n, array.data());
        // Past the stack size the pass asks the frame allocator, which refuses here: the list stays.
        EXPECT_EQ(heap.Failed(), n > kSortStackElements) << n;
        EXPECT_EQ(array[0], n > kSortStackElements ? &entries[0] : &entries[n - 1]) << n;
    }
    // With memory the large list sorts and the scratch is given back.
    std::vector<SDrawEntry> entries(2049);
    std::vector<void*> array(2049);
    for (std::uint32_t i = 0; i < 2049; ++i) {
        entries[i].sortKey = 2049 - i;
        array[i] = &entries[i];
    }
    qhgl::test::CTestAllocator heap;
    const S_SORT_FRAME_CONTEXT frame{&heap};
    GetSortDrawListPass(1, 1)(&frame, 2049, array.data());
    EXPECT_EQ(array[0], &entries[2048]);
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

} // namespace
} // namespace wexo::impl_qhgl
