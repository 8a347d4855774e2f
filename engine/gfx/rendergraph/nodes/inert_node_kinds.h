// Node kinds whose passes this build does not have yet: they register under their kind, accept the parameters
// a graph file stores for them and record nothing, so graphs that hold them load and run.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/nodes/table_pass_nodes.h"
#include "engine/gfx/rendergraph/render_graph_node.h"

namespace wexo::impl_qhgl {

class CInertRenderNode final : public CRenderGraphNode {
public:
    bool Execute(CEngine*, std::uint32_t, CRenderGraphContext*) override { return false; }
};

class CInertRenderNodeTypeInfo : public CRenderGraphNodeTypeInfo {
public:
    explicit CInertRenderNodeTypeInfo(E_RENDER_NODE_KIND kind)
        : CRenderGraphNodeTypeInfo(GetRenderNodeKind(kind), nullptr, 0) {}
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

// One type info class per inert kind, so each registration entry owns a static of its own type.
template <E_RENDER_NODE_KIND Kind> class CInertKindTypeInfo final : public CInertRenderNodeTypeInfo {
public:
    CInertKindTypeInfo() : CInertRenderNodeTypeInfo(Kind) {}
};

// "Apply" and "StaticScreenLayout" hold creation settings that they hand to every node they create.
class CApplyTypeInfo final : public CInertRenderNodeTypeInfo {
public:
    CApplyTypeInfo(std::int32_t first = 0, std::int32_t second = 1)
        : CInertRenderNodeTypeInfo(E_RENDER_NODE_APPLY), m_settings{first, second} {}
    std::int32_t GetSetting(std::uint32_t index) const { return index < 2 ? m_settings[index] : 0; }

private:
    std::int32_t m_settings[2];
};

class CStaticScreenLayoutTypeInfo final : public CPassNodeTypeInfo {
public:
    explicit CStaticScreenLayoutTypeInfo(std::int32_t setting = 1)
        : CPassNodeTypeInfo(E_RENDER_NODE_STATICSCREENLAYOUT), m_setting(setting) {}
    std::int32_t GetSetting() const { return m_setting; }

private:
    std::int32_t m_setting;
};

} // namespace wexo::impl_qhgl
