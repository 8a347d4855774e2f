// The 2D bracket: "Begin2D" enters the device's 2D drawing mode and "End2D" leaves it.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"

namespace wexo::impl_qhgl {

// The raster state of 2D drawing: solid fill, no culling, the raster state pair switched on.
constexpr std::uint64_t kBegin2DRasterStateWord = 0x1000000000000013ull;

class CBegin2DNode final : public CRenderGraphNode {
public:
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphContext* context) override;
};

class CEnd2DNode final : public CRenderGraphNode {
public:
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphContext* context) override;
};

class CBegin2DTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CBegin2DTypeInfo() : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_BEGIN2D), nullptr, 0) {}
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class CEnd2DTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CEnd2DTypeInfo() : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_END2D), nullptr, 0) {}
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

} // namespace wexo::impl_qhgl
