// The counted reference list: growth, duplicates, removal order, releases and allocation failure.
#include "engine/physics/cloth/cloth_ref_list.h"

#include <gtest/gtest.h>

#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

// A resource that counts its final releases instead of freeing itself.
class CCountedItem final : public CResource {
public:
    CCountedItem() { SetReferenceCount(1); }
    void DeleteThis() override { ++finalReleases; }
    int finalReleases = 0;
};

struct ClothRefListTest : ::testing::Test {
    test::CTestAllocator allocator;
    CCountedItem items[6];
};

TEST_F(ClothRefListTest, GrowsByDoublingAndKeepsOrder) {
    CClothRefList* list = CClothRefList::Create(5, &allocator);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetReferenceCount(), 1);
    EXPECT_EQ(allocator.LastTag(), 8u);
    for (auto& item : items) {
        ASSERT_TRUE(list->Add(&item));
    }
    EXPECT_EQ(list->GetCount(), 6u);
    EXPECT_EQ(list->GetCapacity(), 10u);
    for (u32 i = 0; i < 6; ++i) {
        EXPECT_EQ(list->GetItems()[i], &items[i]);
        EXPECT_EQ(items[i].GetReferenceCount(), 2);
    }
    EXPECT_EQ(list->GetItems()[6], nullptr);
    list->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    for (auto& item : items) {
        EXPECT_EQ(item.GetReferenceCount(), 1);
        EXPECT_EQ(item.finalReleases, 0);
    }
}

TEST_F(ClothRefListTest, DuplicatesCountTwiceAndRemoveTakesEveryOccurrence) {
    CClothRefList* list = CClothRefList::Create(5, &allocator);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Add(&items[0]));
    ASSERT_TRUE(list->Add(&items[1]));
    ASSERT_TRUE(list->Add(&items[1]));
    ASSERT_TRUE(list->Add(&items[2]));
    EXPECT_EQ(items[1].GetReferenceCount(), 3);

    EXPECT_FALSE(list->Remove(&items[3]));
    EXPECT_EQ(list->GetCount(), 4u);

    // Two neighbouring slots hold the same item: both go.
    EXPECT_TRUE(list->Remove(&items[1]));
    EXPECT_EQ(items[1].GetReferenceCount(), 1);
    ASSERT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(list->GetItems()[0], &items[0]);
    EXPECT_EQ(list->GetItems()[1], &items[2]);
    EXPECT_EQ(list->GetItems()[2], nullptr);
    EXPECT_EQ(list->GetItems()[3], nullptr);
    list->Release();
}

TEST_F(ClothRefListTest, LastReleaseOfListReleasesItemsOncePerSlot) {
    CClothRefList* list = CClothRefList::Create(5, &allocator);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Add(&items[0]));
    ASSERT_TRUE(list->Add(&items[0]));
    items[0].Release(); // the list holds the only two references now
    EXPECT_EQ(items[0].GetReferenceCount(), 2);
    list->Release();
    EXPECT_EQ(items[0].finalReleases, 1);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST_F(ClothRefListTest, RefusalsChangeNothing) {
    CClothRefList* list = CClothRefList::Create(1, &allocator);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->Add(nullptr));
    ASSERT_TRUE(list->Add(&items[0]));
    allocator.FailAfter(0);
    EXPECT_FALSE(list->Add(&items[1]));
    EXPECT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(list->GetCapacity(), 1u);
    EXPECT_EQ(items[1].GetReferenceCount(), 1);
    list->Release();

    // Failing either of the two blocks of Create leaves nothing behind.
    for (int granted = 0; granted < 2; ++granted) {
        allocator.FailAfter(granted);
        EXPECT_EQ(CClothRefList::Create(5, &allocator), nullptr);
        EXPECT_EQ(allocator.LiveBlocks(), 0);
    }
}

TEST_F(ClothRefListTest, ListBuiltInPlaceGrowsAndLeavesItsMemoryToTheCaller) {
    alignas(CClothRefList) unsigned char storage[sizeof(CClothRefList)];
    auto* list = new (storage) CClothRefList(&allocator);
    EXPECT_FALSE(list->Remove(&items[0]));
    ASSERT_TRUE(list->Add(&items[0]));
    EXPECT_EQ(list->GetCapacity(), 4u);
    list->DeleteThis();
    EXPECT_EQ(items[0].GetReferenceCount(), 1);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

} // namespace
} // namespace qhgl
