// The render-graph node model: the node base, the per-kind type info with its property list, and what every
// kind shares (parameter reading, referenced objects, view addressing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "engine/framework/engine.h"
#include "engine/framework/graph_node.h"
#include "engine/framework/object.h"
#include "engine/gfx/rendergraph/render_graph_context.h"
#include "engine/gfx/rendergraph/render_node_kinds.h"

namespace wexo::impl_qhgl {

class CRenderGraphRenderer;

class CRenderGraphNode : public IGraphNode {
public:
    // Records the node's work for one frame; true when GPU work was recorded. `context` may be null.
    virtual bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) = 0;
    // Releases the node's references and separately allocated arrays before its destruction.
    virtual void ReleaseNodeReferences(CEngine*) {}

    bool ExecuteFrame(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) final {
        return Execute(engine, frameNumber, context);
    }
    // A task-graph style call: the engine's frame number, no context.
    void Execute(CWorkerContext* context, CEngine* engine) final;
};

// A property of a node kind as its property list describes it.
struct S_RENDER_NODE_PROPERTY {
    std::uint32_t typeCode;
    const char* name;
};

class CRenderGraphNodeTypeInfo : public INodeTypeInfo {
public:
    CRenderGraphNodeTypeInfo(const S_RENDER_NODE_KIND& kind, const S_RENDER_NODE_PROPERTY* properties,
                             std::uint32_t propertyCount)
        : m_kind(kind), m_properties(properties), m_propertyCount(propertyCount) {}

    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return m_kind.name; }
    std::uint32_t GetTypeHash() const override { return m_kind.typeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? m_kind.categoryHash : 0;
    }
    IGraphNode* CreateNode(CEngine* engine, const CParameterList* list) final {
        return CreateRenderNode(engine, list);
    }
    void ReleaseNode(CEngine* engine, IGraphNode* node) final {
        DestroyNode(engine, static_cast<CRenderGraphNode*>(node));
    }

    // Null when the node cannot be built (a missing required object, a failed allocation, a kind's check).
    virtual CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) = 0;
    // Releases the node's references, destroys it and frees its block through the engine allocator.
    static void DestroyNode(CEngine* engine, CRenderGraphNode* node);

    const S_RENDER_NODE_KIND& GetKind() const { return m_kind; }

    // Copies the leading `count` properties' values out of `list` (see IObjectTypeInfo::CopyPropertyValues).
    std::uint32_t ReadParameters(void* const* destinations, const std::uint32_t* sizes, std::uint32_t count,
                                 const CParameterList* list) const {
        return IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, count, list);
    }

private:
    S_RENDER_NODE_KIND m_kind;
    const S_RENDER_NODE_PROPERTY* m_properties;
    std::uint32_t m_propertyCount;
};

// --- Shared helpers of the kinds --------------------------------------------------------------------------

// A node block of `size` bytes from the engine allocator (tag 0x3069), constructed with `args`; `extra`
// bytes behind the node hold its trailing arrays. Null when the allocation fails.
void* AllocateNodeMemory(CEngine* engine, std::size_t size, bool cleared);
template <class Node, class... Args> Node* AllocateNode(CEngine* engine, std::size_t extra, Args&&... args) {
    void* memory = AllocateNodeMemory(engine, sizeof(Node) + extra, true);
    return memory != nullptr ? new (memory) Node(std::forward<Args>(args)...) : nullptr;
}

// The object named `nameHash` with one strong reference taken for the node, or null (also for hash 0).
CObject* ResolveNodeObject(CEngine* engine, std::uint32_t nameHash);
// Drops a reference that ResolveNodeObject took; null does nothing.
void ReleaseNodeObject(CEngine* engine, CObject* object);
// One build step on each object in order: true once every one is completely built. Null objects count as
// built. `*failed` is set when an object finished building without contents and `contentsRequired`.
bool PrepareNodeObjects(CEngine* engine, CObject* const* objects, std::size_t count, bool* failed = nullptr,
                        bool contentsRequired = false);

// Packed view word: "ViewID" in bits 24-30 (7 bits, or 3 bits in the narrow kinds), bit 31 a per-node flag,
// the low 24 bits the kind's small parameters.
constexpr std::uint32_t kViewWordFlag = 1u << 31;
constexpr std::uint32_t PackViewWord(std::uint32_t viewId, bool narrow, std::uint32_t low = 0) {
    return ((viewId & (narrow ? 7u : 0x7Fu)) << 24) | (low & 0x00FFFFFFu);
}
constexpr std::uint32_t GetViewId(std::uint32_t word) {
    return (word >> 24) & 0x7Fu;
}

// The slot a node works on: its "ViewID" plus the renderer's view offset (bits 0-30).
std::uint32_t GetViewSlot(const CRenderGraphRenderer* renderer, std::uint32_t viewWord);
// The view a node works on, or null when there is no context, the slot is 32 or more, or it is empty.
IRenderGraphView* ResolveNodeView(const CRenderGraphRenderer* renderer,
                                  const CRenderGraphFrameContext* context, std::uint32_t viewWord);

} // namespace wexo::impl_qhgl
