// Tests of the pass parameter setters (dirty only on change), the entry walkers, lookup buffers and node
// blocks.
#include "engine/gfx/view_passes/pass_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/resource.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/view/draw_item_access.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_test_support.h"

namespace wexo::impl_qhgl {
namespace {

// A block of 48 parameters: vectors, with integers at the two context slots.
struct S_ParameterBlock {
    std::vector<qhgl::S_SHADER_PARAMETER_DECL> decls;
    qhgl::S_SHADER_PARAMETER_TABLE table{};
    std::vector<qhgl::S_SHADER_PARAMETER> storage;
    qhgl::CShaderParameterBlock* block = nullptr;
    S_ParameterBlock() {
        for (int i = 0; i < 48; ++i) {
            const bool integer = i == kShaderIntParameterA || i == kShaderIntParameterB;
            decls.push_back({"p", qhgl::kParameterStagePixel,
                             integer ? qhgl::E_SHADER_PARAMETER_INT : qhgl::E_SHADER_PARAMETER_FLOAT4, 0});
        }
        table = {nullptr, 0, 48, decls.data()};
        storage.resize(
            qhgl::CShaderParameterBlock::GetStorageSize(&table) / sizeof(qhgl::S_SHADER_PARAMETER) + 1);
        block = qhgl::CShaderParameterBlock::Construct(storage.data(), &table);
    }
    std::uint64_t TakeDirty() {
        const std::uint64_t dirty = block->m_dirtyMask;
        block->m_dirtyMask = 0;
        return dirty;
    }
    const float* Vector(int n) { return reinterpret_cast<const float*>(block->Record(n).value); }
};

TEST(PassParameters, SettersMarkDirtyOnlyOnChange) {
    S_ParameterBlock p;
    SetShaderIntParameterA(p.block, 7);
    SetShaderIntParameterB(p.block, 3);
    EXPECT_EQ(p.TakeDirty(), (std::uint64_t{1} << 41) | (std::uint64_t{1} << 23));
    SetShaderIntParameterA(p.block, 7);
    EXPECT_EQ(p.TakeDirty(), 0u);

    SetTimeWrapParameter(p.block, 5, 7.5f, 2.0f);
    EXPECT_EQ(p.TakeDirty(), std::uint64_t{1} << 5);
    EXPECT_EQ(std::vector<float>(p.Vector(5), p.Vector(5) + 4), (std::vector<float>{1.5f, 3.0f, 2.0f, 0.0f}));
    SetTimeWrapParameter(p.block, 5, 7.5f, 2.0f);
    EXPECT_EQ(p.TakeDirty(), 0u);
    SetTimeWrapParameter(p.block, 6, 7.5f, 0.0f);
    EXPECT_EQ(p.Vector(6)[0], 7.5f) << "a zero period keeps the time whole";
    p.TakeDirty();

    SetVectorParameterW(p.block, 5, 9.0f);
    EXPECT_EQ(std::vector<float>(p.Vector(5), p.Vector(5) + 4), (std::vector<float>{1.5f, 3.0f, 2.0f, 9.0f}));
    EXPECT_EQ(p.TakeDirty(), std::uint64_t{1} << 5);
    SetVectorParameterW(p.block, 5, 9.0f);
    EXPECT_EQ(p.TakeDirty(), 0u);
    SetVectorParameterW(p.block, 100, 1.0f); // outside the block: nothing

    const float whole[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float half[4] = {0.0f, 0.0f, 0.5f, 1.0f};
    EXPECT_FALSE(SetViewRectangleParameter(p.block, 7, whole));
    EXPECT_EQ(p.TakeDirty(), 0u);
    EXPECT_TRUE(SetViewRectangleParameter(p.block, 7, half));
    EXPECT_EQ(p.Vector(7)[2], 0.5f);
    EXPECT_EQ(p.TakeDirty(), std::uint64_t{1} << 7);
    SetVectorParameterW(nullptr, 0, 1.0f);
}

TEST(PassParameters, SmallQueries) {
    int value = 0;
    S_ACTIVE_VALUE active{0, &value};
    EXPECT_EQ(GetValueIfActive(&active), nullptr);
    active.activeCount = 2;
    EXPECT_EQ(GetValueIfActive(&active), &value);
    EXPECT_EQ(GetValueIfActive(nullptr), nullptr);
    S_DRAW_ITEM_MATERIAL item{{0, 0}, &value};
    EXPECT_EQ(GetDrawItemMaterial(&item), nullptr);
    item.masks[1] = 4;
    EXPECT_EQ(GetDrawItemMaterial(&item), &value);
}

TEST(PassParameters, LookupBufferIsMadeOnce) {
    test::S_ViewEngine k;
    S_LOOKUP_BUFFER holder;
    const std::uint32_t source[3] = {10, 20, 30};
    const std::uint32_t* entries = GetLookupBuffer(holder, &k.engine, source, 3);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(entries, entries + 4), (std::vector<std::uint32_t>{0, 10, 20, 30}));
    EXPECT_EQ(GetLookupBuffer(holder, &k.engine, nullptr, 99), entries) << "made on first use only";
    ReleaseLookupBuffer(holder, &k.engine);
    EXPECT_EQ(GetLookupBuffer(holder, &k.engine, nullptr, 2), nullptr) << "entries without a source";
}

TEST(PassParameters, BatchWalkShrinksTheBudget) {
    struct S_Walk {
        std::vector<std::uint32_t> budgets;
        std::uint32_t available;
    };
    auto walker = [](void* user, std::uint32_t budget) -> std::uint32_t {
        auto* w = static_cast<S_Walk*>(user);
        w->budgets.push_back(budget);
        std::uint32_t step = budget == 0 ? w->available : (budget < w->available ? budget : w->available);
        step = step < 100 ? step : 100; // the walker stops early at most every 100 entries
        w->available -= step;
        return step;
    };
    S_Walk bounded{{}, 1000};
    EXPECT_EQ(WalkDrawEntryBatches(walker, &bounded, 700, true), 700u);
    ASSERT_GE(bounded.budgets.size(), 5u);
    EXPECT_EQ(std::vector<std::uint32_t>(bounded.budgets.begin(), bounded.budgets.begin() + 5),
              (std::vector<std::uint32_t>{700, 87, 10, 1, 1}))
        << "each step has 1/8 of the previous budget, never less than 1";
    S_Walk unbounded{{}, 250};
    EXPECT_EQ(WalkDrawEntryBatches(walker, &unbounded, 700, false), 250u) << "stops when the walker runs dry";
    EXPECT_EQ(unbounded.budgets, (std::vector<std::uint32_t>{0, 0, 0, 0}));
}

TEST(PassParameters, OctreeWalkFollowsTheCellCode) {
    struct S_Cell {
        std::uint32_t level;
        std::uint32_t index;
        float origin[3];
        float size;
    };
    std::vector<S_Cell> cells;
    auto visit = [](void* user, std::uint32_t level, std::uint32_t index, const float origin[3],
                    float size) -> bool {
        auto* out = static_cast<std::vector<S_Cell>*>(user);
        out->push_back({level, index, {origin[0], origin[1], origin[2]}, size});
        return level < 3;
    };
    const float root[3] = {0.0f, 0.0f, 0.0f};
    // Octants 5 (x, z), 2 (y), 7 (x, y, z) at levels 1 to 3.
    const std::uint32_t code = (5u << 21) | (2u << 18) | (7u << 15);
    EXPECT_EQ(WalkDrawEntryOctree(code, 8, root, 16.0f, visit, &cells), 3u);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].index, 5u);
    EXPECT_EQ(cells[1].index, 5u * 8 + 2);
    EXPECT_EQ(cells[2].index, (5u * 8 + 2) * 8 + 7);
    EXPECT_EQ(cells[2].size, 2.0f);
    EXPECT_EQ(cells[2].origin[0], 8.0f + 2.0f);
    EXPECT_EQ(cells[2].origin[1], 4.0f + 2.0f);
    EXPECT_EQ(cells[2].origin[2], 8.0f + 2.0f);
}

TEST(PassParameters, FirstVisibleEntryOfTheFirstTwoKinds) {
    CWEXOCamera camera;
    CViewItemList* lists[kItemListPoolCount] = {};
    CViewFrame frame(camera, 0.0f, nullptr, 0, lists, nullptr);
    S_VIEW_DRAW_RECORD record{};
    S_VIEW_DRAW_ITEM items[4] = {{(std::uint64_t{0} << 28) | 0x3, &record},
                                 {(std::uint64_t{2} << 28) | 0x0, &record},
                                 {(std::uint64_t{1} << 28) | 0x4, &record},
                                 {(std::uint64_t{1} << 28) | 0x8, &record}};
    void* table[4] = {&items[0], &items[1], &items[2], &items[3]};
    frame.m_drawItems = table;
    frame.m_drawItemCapacity = 4;
    frame.m_drawItemCounter = 4;
    EXPECT_EQ(FindFirstVisibleEntry(&frame, 0x0), 0);
    EXPECT_EQ(FindFirstVisibleEntry(&frame, 0x1), 2) << "kind 2 never counts";
    EXPECT_EQ(FindFirstVisibleEntry(&frame, 0x7), 3);
    EXPECT_EQ(FindFirstVisibleEntry(&frame, 0xF), -1);
    CRenderGraphContext context;
    context.m_views[3] = &frame;
    EXPECT_EQ(FindFirstVisibleEntry(&context, 3, 0x1), 2);
    EXPECT_EQ(FindFirstVisibleEntry(&context, 4, 0x1), -1);
    EXPECT_EQ(FindFirstVisibleEntry(&context, 40, 0x1), -1);
    context.m_views[3] = nullptr;
}

TEST(PassParameters, NodeBlocksAndResourceGoBack) {
    test::S_ViewEngine k;
    struct CCounted final : qhgl::CResource {
        bool* gone;
        explicit CCounted(bool* g) : gone(g) { SetReferenceCount(1); }
        void DeleteThis() override {
            *gone = true;
            delete this;
        }
    };
    bool gone = false;
    S_RENDER_NODE_BLOCKS node{};
    for (std::uint32_t i = 0; i < 3; ++i) {
        node.blocks[i] = {k.engine.GetObjectAllocator()->Allocate(32, nullptr), 32};
    }
    node.resource = new CCounted(&gone);
    node.resourceBlock = k.engine.GetObjectAllocator()->Allocate(16, nullptr);
    ReleaseNodeBlocks(node, &k.engine);
    for (const S_NODE_BLOCK& block : node.blocks) {
        EXPECT_EQ(block.data, nullptr);
        EXPECT_EQ(block.size, 0u);
    }
    ReleaseNodeResource(node, &k.engine);
    EXPECT_TRUE(gone);
    EXPECT_EQ(node.resourceBlock, nullptr);
    // The test allocator reports leaks when the engine goes.
}

} // namespace
} // namespace wexo::impl_qhgl
