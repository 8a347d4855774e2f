// A view's list maintenance between registration and drawing: which sort-key chain sorts each draw list of a
// light and of the view, the local lights' shadow redraw decision, the pop flags of a multi-face target's
// face end, and the object queries of the view's spatial grid.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// The three sort-key chains of the draw-list tasks.
enum E_SORT_KEY_CHAIN : std::uint32_t { E_SORT_KEY_CHAIN_A, E_SORT_KEY_CHAIN_B, E_SORT_KEY_CHAIN_C };

// Takes one draw-list task: list `index` sorted by `chain` (the frame task graph pushes it to its workers).
class IDrawListTaskSink {
public:
    virtual void PushDrawListTask(const void* owner, std::uint32_t index, E_SORT_KEY_CHAIN chain) = 0;

protected:
    ~IDrawListTaskSink() = default;
};

// A light's draw-list set: `count` lists, inline (the first two are the light's own) or in an external array,
// of which `plainCount` plain lists follow the light's own.
struct S_LIGHT_DRAW_LIST_SET {
    bool inlineLists;
    std::uint32_t count;
    std::uint32_t plainCount;
};
// Inline sets: list 0 chain A, list 1 chain B; then each plain list chain C; the rest in pairs, A then B.
// Nothing for a set without lists.
void QueueLightDrawListTasks(const void* owner, const S_LIGHT_DRAW_LIST_SET& set, IDrawListTaskSink& sink);
// The view's own lists 2 up to (not including) the lower of its list count and 11 that hold items, each with
// chain C. `itemCounts` holds the published count of each list (a negative count is a closed list).
void QueueViewDrawListTasks(const void* owner, const std::int32_t* itemCounts, std::uint32_t listCount,
                            IDrawListTaskSink& sink);

// A local light's shadow for this frame.
enum E_LOCAL_SHADOW : std::uint32_t {
    E_LOCAL_SHADOW_REUSE,
    E_LOCAL_SHADOW_REDRAW,
    E_LOCAL_SHADOW_REFLECTIVE
};
// From the light's shadow flags byte (bit 5 forces a redraw, bit 6 a reflective-shadow-map light), whether
// any of its shadow draw lists holds items, whether the view's terrain set changed, and the view setting's
// two caster tests (bits 11 and 12 of its first flag word; both on without a setting).
E_LOCAL_SHADOW ClassifyLocalLightShadow(std::uint8_t shadowFlags, bool shadowListsHoldItems,
                                        bool terrainChanged, bool ownListTest, bool terrainTest);

// The pop flags of a multi-face target's face end: the mip mask ((2^min(mips + 1, 8)) - 1, 1 for no mips),
// bit 30 when the target keeps a depth copy, and the target's own pop flags.
std::uint32_t ComputeMultiFacePopFlags(std::uint32_t mipCount, bool keepsDepthCopy, std::uint32_t ownFlags);

// The view's spatial grid: cells with a category mask and their first node (0xFFFF empty, 0xFFFE end of
// chain), nodes with a category mask, the next node (0xFFFE ends), a bounding sphere and the object.
constexpr std::uint16_t kGridCellEmpty = 0xFFFF;
constexpr std::uint16_t kGridChainEnd = 0xFFFE;
struct S_GRID_CELL {
    std::uint32_t categoryMask;
    std::uint16_t firstNode;
};
struct S_GRID_NODE {
    std::uint32_t categoryMask;
    std::uint16_t next;
    float centre[3];
    float radius;
    void* object;
};
// An axis-aligned box and a view volume of six planes (inside where a x + b y + c z + d >= 0).
struct S_GRID_BOX {
    float minimum[3];
    float maximum[3];
};
struct S_GRID_VOLUME {
    float planes[6][4];
};
// Accepts a node that failed the box or volume test as partly visible.
using GridPartialTest = bool (*)(const S_GRID_NODE& node, void* user);

class CObjectCellGrid {
public:
    CObjectCellGrid(const S_GRID_CELL* cells, std::uint32_t cellCount, const S_GRID_NODE* nodes,
                    std::uint32_t nodeCount)
        : m_cells(cells), m_cellCount(cellCount), m_nodes(nodes), m_nodeCount(nodeCount) {}

    // The objects of the cell's chain whose mask meets `categoryMask` (flag 0 each), up to `capacity`;
    // without an object array the whole chain's matches are counted. A chain that leaves the node table or
    // runs longer than the table has nodes ends there.
    std::uint32_t Collect(void** objects, std::uint8_t* flags, std::uint16_t* nodes, std::uint32_t capacity,
                          std::uint32_t cell, std::uint32_t categoryMask) const;
    // As Collect; outside cell 0 a node must also meet the box and the view volume, else it is kept (flag 1)
    // only when `partial` accepts it.
    std::uint32_t CollectVisible(void** objects, std::uint8_t* flags, std::uint16_t* nodes,
                                 std::uint32_t capacity, std::uint32_t cell, std::uint32_t categoryMask,
                                 const S_GRID_BOX& box, const S_GRID_VOLUME& volume, GridPartialTest partial,
                                 void* user) const;

private:
    std::uint32_t Walk(void** objects, std::uint8_t* flags, std::uint16_t* nodes, std::uint32_t capacity,
                       std::uint32_t cell, std::uint32_t categoryMask, const S_GRID_BOX* box,
                       const S_GRID_VOLUME* volume, GridPartialTest partial, void* user) const;

    const S_GRID_CELL* m_cells;
    std::uint32_t m_cellCount;
    const S_GRID_NODE* m_nodes;
    std::uint32_t m_nodeCount;
};

} // namespace wexo::impl_qhgl
