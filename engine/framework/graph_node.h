// Nodes of task and render graphs and the type infos that make them.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"
#include "engine/framework/type_info.h"

namespace wexo {

namespace impl_qhgl {
class CRenderGraphFrameContext;
}

class IGraphNode {
public:
    virtual ~IGraphNode() = default;
    // Called until it answers low byte 1; setting *failed fails the graph's build.
    virtual ResultWord Prepare(CWorkerContext*, CEngine*, bool* /*failed*/) { return MakeResult(true); }
    virtual void Execute(CWorkerContext* context, CEngine* engine) = 0;
    // Control nodes order work without doing any of their own.
    virtual bool IsControlNode() const { return false; }
    virtual void OnDeviceReset(CEngine*) {}
    // One frame of a render graph: the frame's 8-bit number and its context (may be null). True when the
    // node recorded work. Nodes that are no render nodes run their task body.
    virtual bool ExecuteFrame(CEngine* engine, std::uint32_t /*frameNumber*/,
                              impl_qhgl::CRenderGraphFrameContext* /*context*/) {
        Execute(nullptr, engine);
        return true;
    }
};

// Type info of task and render nodes: operation 11 creates a node from its creation parameters (null on
// failure), operation 12 releases it.
class INodeTypeInfo : public ITypeInfo {
public:
    virtual IGraphNode* CreateNode(CEngine* engine, const CParameterList* list) = 0;
    virtual void ReleaseNode(CEngine* engine, IGraphNode* node) = 0;
};

} // namespace wexo
