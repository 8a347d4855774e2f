// Shader-parameter setters, draw-item and octree walkers, lookup buffers and node blocks of the view passes.
#include "engine/gfx/view_passes/pass_parameters.h"

#include <cstring>

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/framework/engine.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/view/draw_item_access.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_kind_support.h"
#include "engine/gfx/view_passes/pass_helpers.h"

namespace wexo::impl_qhgl {

void SetShaderIntParameterA(qhgl::CShaderParameterBlock* block, std::int32_t value) {
    if (block != nullptr) {
        block->SetInt(kShaderIntParameterA, value);
    }
}

void SetShaderIntParameterB(qhgl::CShaderParameterBlock* block, std::int32_t value) {
    if (block != nullptr) {
        block->SetInt(kShaderIntParameterB, value);
    }
}

void SetTimeWrapParameter(qhgl::CShaderParameterBlock* block, std::int32_t n, float t, float period) {
    if (block == nullptr) {
        return;
    }
    float value[4];
    WrapTime(t, period, value);
    block->SetVector4(n, value);
}

void SetVectorParameterW(qhgl::CShaderParameterBlock* block, std::int32_t n, float w) {
    if (block == nullptr || !block->IsValidIndex(n)) {
        return;
    }
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const qhgl::S_SHADER_PARAMETER& record = block->Record(n);
    if (record.source == qhgl::E_SHADER_PARAMETER_SOURCE_INLINE) {
        std::memcpy(value, record.value, sizeof(value));
    }
    value[3] = w;
    block->SetVector4(n, value);
}

bool SetViewRectangleParameter(qhgl::CShaderParameterBlock* block, std::int32_t n, const float rectangle[4]) {
    if (block == nullptr ||
        (rectangle[0] == 1.0f && rectangle[1] == 1.0f && rectangle[2] == 1.0f && rectangle[3] == 1.0f)) {
        return false;
    }
    block->SetVector4(n, rectangle);
    return true;
}

void* GetValueIfActive(const S_ACTIVE_VALUE* object) {
    return object != nullptr && object->activeCount != 0 ? object->value : nullptr;
}

const void* GetDrawItemMaterial(const S_DRAW_ITEM_MATERIAL* item) {
    if (item == nullptr || (item->masks[0] == 0 && item->masks[1] == 0)) {
        return nullptr;
    }
    return item->material;
}

const std::uint32_t* GetLookupBuffer(S_LOOKUP_BUFFER& holder, CEngine* engine, const std::uint32_t* source,
                                     std::uint32_t count) {
    if (holder.entries != nullptr) {
        return holder.entries;
    }
    if (engine == nullptr || (count != 0 && source == nullptr)) {
        return nullptr;
    }
    auto* entries = static_cast<std::uint32_t*>(
        engine->GetObjectAllocator()->Allocate((std::uint64_t{count} + 1) * 4u, &kViewAllocationTag));
    if (entries == nullptr) {
        return nullptr;
    }
    entries[0] = 0;
    if (count != 0) {
        std::memcpy(entries + 1, source, std::uint64_t{count} * 4u);
    }
    holder.entries = entries;
    holder.count = count;
    return entries;
}

void ReleaseLookupBuffer(S_LOOKUP_BUFFER& holder, CEngine* engine) {
    if (holder.entries != nullptr) {
        engine->GetObjectAllocator()->Free(holder.entries);
    }
    holder = S_LOOKUP_BUFFER{};
}

std::uint32_t WalkDrawEntryBatches(DrawEntryWalker walker, void* user, std::uint32_t requested,
                                   bool bounded) {
    if (walker == nullptr) {
        return 0;
    }
    std::uint32_t walked = 0;
    std::uint32_t budget = requested;
    while (walked < requested) {
        const std::uint32_t left = requested - walked;
        const std::uint32_t step = walker(user, bounded ? (budget < left ? budget : left) : 0);
        if (step == 0) {
            break;
        }
        walked += step < left ? step : left;
        budget = budget / 8 > 0 ? budget / 8 : 1;
    }
    return walked;
}

std::uint32_t WalkDrawEntryOctree(std::uint32_t cellCode, std::uint32_t levels, const float rootOrigin[3],
                                  float rootSize, OctreeCellVisitor visit, void* user) {
    if (visit == nullptr) {
        return 0;
    }
    levels = levels < 8 ? levels : 8;
    float origin[3] = {rootOrigin[0], rootOrigin[1], rootOrigin[2]};
    float size = rootSize;
    std::uint32_t index = 0;
    for (std::uint32_t level = 1; level <= levels; ++level) {
        const std::uint32_t octant = (cellCode >> (3u * (8u - level))) & 7u;
        size *= 0.5f;
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            if ((octant >> axis & 1u) != 0) {
                origin[axis] += size;
            }
        }
        index = index * 8u + octant;
        if (!visit(user, level, index, origin, size)) {
            return level;
        }
    }
    return levels;
}

std::int32_t FindFirstVisibleEntry(const CViewFrame* frame, std::uint32_t hiddenMask) {
    if (frame == nullptr) {
        return -1;
    }
    const std::uint32_t count = GetDrawItemCount(*frame);
    for (std::uint32_t j = 0; j < count; ++j) {
        std::uint32_t kind = 0;
        std::uint32_t value = 0;
        if (GetDrawItemKindAndValue(*frame, j, &kind, &value) != nullptr && kind <= 1 &&
            (value & hiddenMask) == 0) {
            return static_cast<std::int32_t>(j);
        }
    }
    return -1;
}

std::int32_t FindFirstVisibleEntry(const CRenderGraphContext* context, std::uint32_t viewIndex,
                                   std::uint32_t hiddenMask) {
    if (context == nullptr || viewIndex >= kViewSlotCount) {
        return -1;
    }
    return FindFirstVisibleEntry(context->m_views[viewIndex], hiddenMask);
}

void ReleaseNodeBlocks(S_RENDER_NODE_BLOCKS& node, CEngine* engine) {
    for (S_NODE_BLOCK& block : node.blocks) {
        if (block.data != nullptr) {
            engine->GetObjectAllocator()->Free(block.data);
        }
        block = S_NODE_BLOCK{nullptr, 0};
    }
}

void ReleaseNodeResource(S_RENDER_NODE_BLOCKS& node, CEngine* engine) {
    if (node.resource != nullptr) {
        node.resource->Release();
        node.resource = nullptr;
    }
    if (node.resourceBlock != nullptr) {
        engine->GetObjectAllocator()->Free(node.resourceBlock);
        node.resourceBlock = nullptr;
    }
}

} // namespace wexo::impl_qhgl
