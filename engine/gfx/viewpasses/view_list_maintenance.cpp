// List maintenance of a view: draw-list task chains, local shadow decisions, face-end pop flags, grid
// queries.
#include "engine/gfx/viewpasses/view_list_maintenance.h"

#include <algorithm>

namespace wexo::impl_qhgl {

void QueueLightDrawListTasks(const void* owner, const S_LIGHT_DRAW_LIST_SET& set, IDrawListTaskSink& sink) {
    if (set.count == 0) {
        return;
    }
    std::uint32_t index = 0;
    if (set.inlineLists) {
        for (; index < 2 && index < set.count; ++index) {
            sink.PushDrawListTask(owner, index, index == 0 ? E_SORT_KEY_CHAIN_A : E_SORT_KEY_CHAIN_B);
        }
    }
    const std::uint32_t plainEnd = std::min(set.count, index + set.plainCount);
    for (; index < plainEnd; ++index) {
        sink.PushDrawListTask(owner, index, E_SORT_KEY_CHAIN_C);
    }
    for (std::uint32_t pair = 0; index < set.count; ++index, ++pair) {
        sink.PushDrawListTask(owner, index, pair % 2 == 0 ? E_SORT_KEY_CHAIN_A : E_SORT_KEY_CHAIN_B);
    }
}

void QueueViewDrawListTasks(const void* owner, const std::int32_t* itemCounts, std::uint32_t listCount,
                            IDrawListTaskSink& sink) {
    const std::uint32_t end = std::min(listCount, 11u);
    for (std::uint32_t index = 2; itemCounts != nullptr && index < end; ++index) {
        if (itemCounts[index] != 0 && itemCounts[index] != -1) {
            sink.PushDrawListTask(owner, index, E_SORT_KEY_CHAIN_C);
        }
    }
}

E_LOCAL_SHADOW ClassifyLocalLightShadow(std::uint8_t shadowFlags, bool shadowListsHoldItems,
                                        bool terrainChanged, bool ownListTest, bool terrainTest) {
    const bool forced = (shadowFlags & 0x20u) != 0;
    const bool reflective = (shadowFlags & 0x40u) != 0;
    if (reflective) {
        return E_LOCAL_SHADOW_REFLECTIVE;
    }
    const bool redraw = forced || (ownListTest && shadowListsHoldItems) || (terrainTest && terrainChanged);
    return redraw ? E_LOCAL_SHADOW_REDRAW : E_LOCAL_SHADOW_REUSE;
}

std::uint32_t ComputeMultiFacePopFlags(std::uint32_t mipCount, bool keepsDepthCopy, std::uint32_t ownFlags) {
    const std::uint32_t levels = std::min(mipCount + 1, 8u);
    const std::uint32_t mipMask = mipCount == 0 ? 1u : std::max((1u << levels) - 1u, 1u);
    return mipMask | (keepsDepthCopy ? 1u << 30 : 0u) | ownFlags;
}

namespace {

bool SphereMeetsBox(const S_GRID_NODE& node, const S_GRID_BOX& box) {
    float distance = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float c = node.centre[i];
        const float d =
            c < box.minimum[i] ? box.minimum[i] - c : (c > box.maximum[i] ? c - box.maximum[i] : 0.0f);
        distance += d * d;
    }
    return distance <= node.radius * node.radius;
}

bool SphereMeetsVolume(const S_GRID_NODE& node, const S_GRID_VOLUME& volume) {
    for (const auto& p : volume.planes) {
        if (p[0] * node.centre[0] + p[1] * node.centre[1] + p[2] * node.centre[2] + p[3] < -node.radius) {
            return false;
        }
    }
    return true;
}

} // namespace

std::uint32_t CObjectCellGrid::Walk(void** objects, std::uint8_t* flags, std::uint16_t* nodes,
                                    std::uint32_t capacity, std::uint32_t cell, std::uint32_t categoryMask,
                                    const S_GRID_BOX* box, const S_GRID_VOLUME* volume,
                                    GridPartialTest partial, void* user) const {
    if (cell >= m_cellCount) {
        return 0;
    }
    const S_GRID_CELL& entry = m_cells[cell];
    if (entry.firstNode == kGridCellEmpty || entry.firstNode == kGridChainEnd ||
        (entry.categoryMask & categoryMask) == 0) {
        return 0;
    }
    std::uint32_t count = 0;
    std::uint32_t steps = 0;
    for (std::uint32_t index = entry.firstNode; index < m_nodeCount && steps < m_nodeCount;
         index = m_nodes[index].next, ++steps) {
        const S_GRID_NODE& node = m_nodes[index];
        if ((node.categoryMask & categoryMask) == 0) {
            continue;
        }
        std::uint8_t flag = 0;
        if (box != nullptr && cell != 0 &&
            (!SphereMeetsBox(node, *box) || !SphereMeetsVolume(node, *volume))) {
            if (partial == nullptr || !partial(node, user)) {
                continue;
            }
            flag = 1;
        }
        if (objects != nullptr) {
            if (count >= capacity) {
                break;
            }
            objects[count] = node.object;
            if (flags != nullptr) {
                flags[count] = flag;
            }
            if (nodes != nullptr) {
                nodes[count] = static_cast<std::uint16_t>(index);
            }
        }
        ++count;
    }
    return count;
}

std::uint32_t CObjectCellGrid::Collect(void** objects, std::uint8_t* flags, std::uint16_t* nodes,
                                       std::uint32_t capacity, std::uint32_t cell,
                                       std::uint32_t categoryMask) const {
    return Walk(objects, flags, nodes, capacity, cell, categoryMask, nullptr, nullptr, nullptr, nullptr);
}

std::uint32_t CObjectCellGrid::CollectVisible(void** objects, std::uint8_t* flags, std::uint16_t* nodes,
                                              std::uint32_t capacity, std::uint32_t cell,
                                              std::uint32_t categoryMask, const S_GRID_BOX& box,
                                              const S_GRID_VOLUME& volume, GridPartialTest partial,
                                              void* user) const {
    return Walk(objects, flags, nodes, capacity, cell, categoryMask, &box, &volume, partial, user);
}

} // namespace wexo::impl_qhgl
