// Tests of the shadow-face pass creation (size, allocator, the absent constructor) and of applying an
// environment surface item to a wrapper.
#include "engine/gfx/drawlist/draw_support.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

void* g_constructedAt = nullptr;
void* Construct(void* memory, qhgl::IMemoryAllocator*, const S_PARAMETER_LAYOUT_COUNTS*) {
    g_constructedAt = memory;
    return memory;
}
void* Refuse(void*, qhgl::IMemoryAllocator*, const S_PARAMETER_LAYOUT_COUNTS*) {
    return nullptr;
}

TEST(ShadowFacePass, SizedByTheLayoutAndMadeOnlyByAnInstalledConstructor) {
    const S_PARAMETER_LAYOUT_COUNTS layout{3, 1};
    EXPECT_EQ(GetShadowFacePassSize(&layout), 2768u);
    EXPECT_EQ(GetShadowFacePassSize(nullptr), 2144u);

    qhgl::test::CTestAllocator heap;
    EXPECT_EQ(CreateShadowFacePass(&heap, &layout), nullptr); // nothing can construct it
    EXPECT_EQ(heap.GetUsedBlockCount(), 0u);

    SetShadowFacePassConstructor(&Construct);
    void* pass = CreateShadowFacePass(&heap, &layout);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass, g_constructedAt);
    EXPECT_GE(heap.GetBlockSize(pass), 2768u);
    heap.Free(pass);

    heap.FailAfter(0);
    EXPECT_EQ(CreateShadowFacePass(&heap, nullptr), nullptr);
    SetShadowFacePassConstructor(&Refuse);
    EXPECT_EQ(CreateShadowFacePass(&heap, nullptr), nullptr);
    EXPECT_EQ(heap.GetUsedBlockCount(), 0u);
    SetShadowFacePassConstructor(nullptr);
}

class CWrapper final : public IEnvironmentShaderWrapper {
public:
    S_VARIATION_CODE_SLOT GetVariationSlot() const override { return kSkyVariationSlot; }
    std::uint32_t GetVariationRowSize() const override { return rowSize; }
    std::uint8_t* GetVariationRecord() override { return record; }
    void ResolveVariation() override { ++resolved; }
    void BindResource(std::uint32_t index, void* resource) override {
        bound.push_back(index);
        resources.push_back(resource);
    }
    std::uint32_t rowSize = 8;
    std::uint8_t record[16] = {};
    int resolved = 0;
    std::vector<std::uint32_t> bound;
    std::vector<void*> resources;
};

TEST(EnvironmentSurfaceItem, StoresTheCodeClearsPendingAndBindsInOrder) {
    int r[7];
    S_ENVIRONMENT_SURFACE_ITEM item{2, {&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6]}, 1, {'B'}};
    CWrapper wrapper;
    ApplyEnvironmentSurfaceItem(&item, &wrapper);
    EXPECT_EQ(wrapper.record[4], 'B');
    EXPECT_EQ(wrapper.resolved, 1);
    EXPECT_EQ(item.pending, 0u);
    EXPECT_EQ(wrapper.bound, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(wrapper.resources[1], nullptr); // mode 2 binds no second resource
    EXPECT_EQ(wrapper.resources[6], &r[6]);

    // A shader whose rows are not the expected size keeps its variation; the rest still happens.
    CWrapper other;
    other.rowSize = 32;
    item.mode = 0;
    item.pending = 1;
    ApplyEnvironmentSurfaceItem(&item, &other);
    EXPECT_EQ(other.record[4], 0u);
    EXPECT_EQ(other.resolved, 0);
    EXPECT_EQ(item.pending, 0u);
    EXPECT_EQ(other.resources[1], &r[1]);
}

} // namespace
} // namespace wexo::impl_qhgl
