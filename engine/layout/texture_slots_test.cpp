// Texture slots: binding notifications, slot sets built, grown and shrunk, and corners kept relative to
// the whole texture across atlas regions.
#include "engine/layout/texture_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

struct SHeard {
    std::vector<std::string> names;
    std::vector<STextureChangeEvent> events;
    std::vector<s32> ids; // old, new for the by-id events
};

void Listen(void* user, const char* name, const STextureChangeEvent* event, void*) {
    auto* heard = static_cast<SHeard*>(user);
    heard->names.push_back(name);
    heard->events.push_back(*event);
    if (std::string(name) == "TextureHandleByID") {
        heard->ids.push_back(*static_cast<const s32*>(event->oldValue));
        heard->ids.push_back(*static_cast<const s32*>(event->newValue));
    }
}

class TextureSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_heap = CAllocatorHolder::CreateWithHeap(&m_allocator, 1 << 16);
        ASSERT_NE(m_heap, nullptr);
        const STexturePoint corners[4] = {{0.5f, 0.25f}, {1.0f, 0.25f}, {0.5f, 0.75f}, {1.0f, 0.75f}};
        m_region =
            CTextureRegion::Create(&m_allocator, "atlas", static_cast<ILayoutTexture*>(nullptr), corners);
        ASSERT_NE(m_region, nullptr);
        m_regionHandle = STextureHandle{STextureHandle::kRegion, m_region, nullptr, 3};
        m_plainHandle = STextureHandle{STextureHandle::kPlain, &m_plainHandle, nullptr, 4};
    }
    void TearDown() override {
        m_set.Release();
        m_region->Release();
        m_heap->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
    }

    test::CTestAllocator m_allocator;
    CAllocatorHolder* m_heap = nullptr;
    CTextureRegion* m_region = nullptr;
    STextureHandle m_regionHandle;
    STextureHandle m_plainHandle;
    SHeard m_heard;
    CTextureSlotSet m_set;
};

TEST_F(TextureSlotsTest, BindingsNotifyTheirListenerWithTheirPositions) {
    m_set.Bind(&m_heard, &Listen, nullptr);
    ASSERT_TRUE(m_set.BuildTextureSlots(2, m_heap));
    ITextureBinding* second = m_set.GetSlot(1);
    ASSERT_NE(second, nullptr);
    second->SetHandle(&m_regionHandle);
    second->SetHandleById(7);
    ASSERT_EQ(m_heard.names, (std::vector<std::string>{"TextureHandle", "TextureHandleByID"}));
    EXPECT_EQ(m_heard.events[0].textureIndex, 1u);
    EXPECT_EQ(m_heard.events[0].oldValue, nullptr);
    EXPECT_EQ(m_heard.events[0].newValue, &m_regionHandle);
    EXPECT_EQ(m_heard.ids, (std::vector<s32>{3, 7}));
    EXPECT_EQ(second->GetHandle(), nullptr);

    SMaterialTextureRecord record;
    second->GetSourceInfo(&record);
    EXPECT_EQ(record.texture, nullptr);
    EXPECT_EQ(record.colorBlend, 4);
    second->AddPattern(&m_plainHandle);
    EXPECT_EQ(second->GetPatternCount(), 1u);
    EXPECT_EQ(second->GetPattern(0), &m_plainHandle);
    EXPECT_EQ(second->GetPattern(1), nullptr);
    EXPECT_EQ(second->GetHeap(), m_heap);

    // Without a listener the handle changes silently.
    CTextureBinding lone;
    lone.SetHandle(&m_plainHandle);
    EXPECT_EQ(lone.GetHandle(), &m_plainHandle);
    EXPECT_EQ(m_heard.names.size(), 2u);
}

TEST_F(TextureSlotsTest, SetsGrowOnlyWhenAllowedAndShrinkByTheActiveCount) {
    m_set.SetActiveTextureCount(2, nullptr); // before the build: the wish
    EXPECT_EQ(m_set.GetWantedCount(), 2);
    ASSERT_TRUE(m_set.BuildTextureSlots(1, m_heap));
    EXPECT_EQ(m_set.GetCreatedCount(), 2);
    m_set.SetActiveTextureCount(1, nullptr);
    EXPECT_EQ(m_set.GetActiveCount(), 1);
    EXPECT_EQ(m_set.GetCreatedCount(), 2);
    EXPECT_EQ(m_set.GetSlot(1), nullptr);
    m_set.SetActiveTextureCount(3, nullptr); // may not grow
    EXPECT_EQ(m_set.GetCreatedCount(), 2);
    EXPECT_EQ(m_set.GetActiveCount(), 1);
    m_set.SetActiveTextureCount(3, m_heap);
    EXPECT_EQ(m_set.GetCreatedCount(), 3);
    EXPECT_EQ(m_set.GetActiveCount(), 3);

    // Coordinates outside the active slots read as the defaults and are not stored.
    m_set.SetActiveTextureCount(1, nullptr);
    m_set.SetTexCoord(2, 1, STexturePoint{0.3f, 0.3f});
    EXPECT_EQ(m_set.GetTexCoord(2, 1).u, 1.0f);

    // Slots laid in a block need room for all of them.
    CTextureSlotSet inBlock;
    alignas(16) static u8 block[4096];
    EXPECT_FALSE(inBlock.BuildTextureSlotsInBlock(block, 64, 2, m_heap));
    ASSERT_TRUE(inBlock.BuildTextureSlotsInBlock(block, sizeof(block), 2, m_heap));
    EXPECT_EQ(inBlock.GetActiveCount(), 2);
    inBlock.Release();

    // No heap with room: the slot is refused.
    CAllocatorHolder* tiny = CAllocatorHolder::CreateWithHeap(&m_allocator, 64);
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(CreateTextureSlot(tiny, nullptr), nullptr);
    tiny->Release();
}

TEST_F(TextureSlotsTest, CornersFollowRegionsInAndOut) {
    ASSERT_TRUE(m_set.BuildTextureSlots(1, m_heap));
    m_set.RemapCorners(0, &m_regionHandle, nullptr, 4);
    EXPECT_EQ(m_set.GetTexCoord(0, 3).u, 1.0f);
    EXPECT_EQ(m_set.GetTexCoord(0, 0).u, 0.5f);
    EXPECT_EQ(m_set.GetTexCoord(0, 2).v, 0.75f);
    m_set.RemapCorners(0, &m_regionHandle, &m_regionHandle, 4); // the same handle: unchanged
    EXPECT_EQ(m_set.GetTexCoord(0, 0).u, 0.5f);
    m_set.RemapCorners(0, &m_plainHandle, &m_regionHandle, 4); // out of the region only
    EXPECT_EQ(m_set.GetTexCoord(0, 0).u, 0.0f);
    EXPECT_EQ(m_set.GetTexCoord(0, 3).v, 1.0f);

    m_set.GetSlot(0)->SetHandle(&m_regionHandle);
    m_set.ApplyAtlasToTexCoords(4);
    EXPECT_EQ(m_set.GetTexCoord(0, 1).v, 0.25f);
    m_set.RemapTexCoordsForTexture(&m_regionHandle, &m_plainHandle, 4);
    EXPECT_EQ(m_set.GetTexCoord(0, 1).v, 0.0f);
    EXPECT_EQ(m_set.GetTexCoord(0, 1).u, 1.0f);
}

} // namespace
} // namespace qhgl::scl
