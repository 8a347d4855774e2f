// Nodes of task and render graphs and the type infos that make them.
#pragma once

#include "engine/framework/result.h"
#include "engine/framework/type_info.h"

namespace wexo {

class IGraphNode {
public:
    virtual ~IGraphNode() = default;
    // Called until it answers low byte 1; setting *failed fails the graph's build.
    virtual ResultWord Prepare(CWorkerContext*, CEngine*, bool* /*failed*/) { return MakeResult(true); }
    virtual void Execute(CWorkerContext* context, CEngine* engine) = 0;
    // Control nodes order work without doing any of their own.
    virtual bool IsControlNode() const { return false; }
    virtual void OnDeviceReset(CEngine*) {}
};

// Type info of task and render nodes: operation 11 creates a node from its creation parameters (null on
// failure), operation 12 releases it.
class INodeTypeInfo : public ITypeInfo {
public:
    virtual IGraphNode* CreateNode(CEngine* engine, const CParameterList* list) = 0;
    virtual void ReleaseNode(CEngine* engine, IGraphNode* node) = 0;
};

} // namespace wexo
