// List maintenance: key chains of the draw-list tasks, local shadow decisions, face-end pop flags and the
// spatial grid's queries.
#include "engine/gfx/viewpasses/view_list_maintenance.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

class CTaskLog final : public IDrawListTaskSink {
public:
    void PushDrawListTask(const void*, std::uint32_t index, E_SORT_KEY_CHAIN chain) override {
        tasks.emplace_back(index, chain);
    }
    std::vector<std::pair<std::uint32_t, E_SORT_KEY_CHAIN>> tasks;
};

constexpr auto A = E_SORT_KEY_CHAIN_A;
constexpr auto B = E_SORT_KEY_CHAIN_B;
constexpr auto C = E_SORT_KEY_CHAIN_C;
using Tasks = std::vector<std::pair<std::uint32_t, E_SORT_KEY_CHAIN>>;

TEST(ViewListMaintenance, DrawListTaskChains) {
    CTaskLog log;
    QueueLightDrawListTasks(nullptr, S_LIGHT_DRAW_LIST_SET{true, 7, 2}, log);
    EXPECT_EQ(log.tasks, (Tasks{{0, A}, {1, B}, {2, C}, {3, C}, {4, A}, {5, B}, {6, A}}));
    log.tasks.clear();
    QueueLightDrawListTasks(nullptr, S_LIGHT_DRAW_LIST_SET{false, 4, 1}, log);
    EXPECT_EQ(log.tasks, (Tasks{{0, C}, {1, A}, {2, B}, {3, A}}));
    log.tasks.clear();
    QueueLightDrawListTasks(nullptr, S_LIGHT_DRAW_LIST_SET{true, 0, 3}, log);
    EXPECT_TRUE(log.tasks.empty());

    // Lists 2 to 10 at most, those with items; a closed list's count is its complement.
    const std::int32_t counts[13] = {5, 5, 3, 0, -1, -4, 2, 0, 0, 0, 1, 9, 9};
    QueueViewDrawListTasks(nullptr, counts, 13, log);
    EXPECT_EQ(log.tasks, (Tasks{{2, C}, {5, C}, {6, C}, {10, C}}));
    log.tasks.clear();
    QueueViewDrawListTasks(nullptr, counts, 2, log);
    EXPECT_TRUE(log.tasks.empty()) << "fewer than three lists";
}

TEST(ViewListMaintenance, LocalShadowDecisionsAndPopFlags) {
    EXPECT_EQ(ClassifyLocalLightShadow(0x40, true, true, true, true), E_LOCAL_SHADOW_REFLECTIVE);
    EXPECT_EQ(ClassifyLocalLightShadow(0x20, false, false, false, false), E_LOCAL_SHADOW_REDRAW) << "forced";
    EXPECT_EQ(ClassifyLocalLightShadow(0, true, false, true, true), E_LOCAL_SHADOW_REDRAW);
    EXPECT_EQ(ClassifyLocalLightShadow(0, true, false, false, true), E_LOCAL_SHADOW_REUSE) << "own lists off";
    EXPECT_EQ(ClassifyLocalLightShadow(0, false, true, true, true), E_LOCAL_SHADOW_REDRAW)
        << "terrain changed";
    EXPECT_EQ(ClassifyLocalLightShadow(0, false, true, true, false), E_LOCAL_SHADOW_REUSE);

    EXPECT_EQ(ComputeMultiFacePopFlags(0, false, 0), 1u);
    EXPECT_EQ(ComputeMultiFacePopFlags(1, false, 0), 3u);
    EXPECT_EQ(ComputeMultiFacePopFlags(3, true, 0x100), 0x4000010Fu);
    EXPECT_EQ(ComputeMultiFacePopFlags(12, false, 0), 0xFFu) << "at most eight levels";
}

TEST(ViewListMaintenance, GridQueries) {
    int objects[4];
    // Cell 1 chains nodes 0 -> 2 -> 3; node 1 is alone in cell 2 and points back at itself.
    const S_GRID_NODE nodes[4] = {
        {0x1, 2, {0, 0, 0}, 1.0f, &objects[0]},
        {0x1, 1, {0, 0, 0}, 1.0f, &objects[1]},
        {0x2, 3, {50, 0, 0}, 1.0f, &objects[2]},
        {0x3, kGridChainEnd, {0, 0, 100}, 1.0f, &objects[3]},
    };
    const S_GRID_CELL cells[4] = {{0x3, 0}, {0x3, 0}, {0x1, 1}, {0x0, 0}};
    const CObjectCellGrid grid(cells, 4, nodes, 4);
    void* found[4];
    std::uint8_t flags[4];
    std::uint16_t which[4];
    ASSERT_EQ(grid.Collect(found, flags, which, 4, 1, 0x1), 2u);
    EXPECT_EQ(found[0], &objects[0]);
    EXPECT_EQ(which[1], 3u);
    EXPECT_EQ(grid.Collect(found, flags, which, 1, 1, 0x3), 1u) << "capacity";
    EXPECT_EQ(grid.Collect(nullptr, nullptr, nullptr, 0, 1, 0x3), 3u) << "counting without an array";
    EXPECT_EQ(grid.Collect(found, flags, which, 4, 3, 0x3), 0u) << "the cell's mask";
    EXPECT_EQ(grid.Collect(found, flags, which, 4, 9, 0x3), 0u) << "no such cell";
    EXPECT_EQ(grid.Collect(nullptr, nullptr, nullptr, 0, 2, 0x1), 4u)
        << "a looping chain ends after the table";

    const S_GRID_BOX box{{-10, -10, -10}, {10, 10, 10}};
    S_GRID_VOLUME volume{};
    for (auto& plane : volume.planes) {
        plane[3] = 1.0f; // everything inside
    }
    ASSERT_EQ(grid.CollectVisible(found, flags, which, 4, 1, 0x3, box, volume, nullptr, nullptr), 1u);
    EXPECT_EQ(found[0], &objects[0]) << "the nodes outside the box are dropped";
    const GridPartialTest acceptFar = [](const S_GRID_NODE& node, void*) { return node.centre[2] > 0.0f; };
    ASSERT_EQ(grid.CollectVisible(found, flags, which, 4, 1, 0x3, box, volume, acceptFar, nullptr), 2u);
    EXPECT_EQ(found[1], &objects[3]);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 1) << "partly visible";
    EXPECT_EQ(grid.CollectVisible(found, flags, which, 4, 0, 0x3, box, volume, nullptr, nullptr), 3u)
        << "cell 0 is not tested";
}

} // namespace
} // namespace wexo::impl_qhgl
