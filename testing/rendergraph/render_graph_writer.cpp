// Render-graph file writer.
#include "testing/rendergraph/render_graph_writer.h"

#include <cstring>

#include "engine/framework/property.h"
#include "engine/framework/result.h"

namespace qhgl::test {

namespace k = wexo::impl_qhgl;

CRenderGraphWriter::CRenderGraphWriter() {
    m_nodes.emplace_back();
} // the root record, kind 0

std::uint32_t CRenderGraphWriter::Add(k::E_RENDER_NODE_KIND kind, std::vector<S_STORED_VALUE> values,
                                      std::string name) {
    return AddRaw(k::RenderNodeHash(kind), std::move(values), std::move(name));
}

std::uint32_t CRenderGraphWriter::AddRaw(std::uint32_t kindHash, std::vector<S_STORED_VALUE> values,
                                         std::string name) {
    S_GRAPH_NODE node;
    node.kindHash = kindHash;
    node.nameHash = name.empty() ? 0u : wexo::TypeHash(name.c_str());
    node.values = std::move(values);
    node.name = std::move(name);
    const auto index = static_cast<std::uint32_t>(m_nodes.size());
    m_nodes.push_back(std::move(node));
    if (m_last != kNone) {
        Link(m_last, index);
    }
    m_last = index;
    return index;
}

void CRenderGraphWriter::Link(std::uint32_t from, std::uint32_t to) {
    m_nodes[from].successors.push_back(to);
}

Bytes CRenderGraphWriter::Write() const {
    S_GRAPH_FILE file;
    file.tag = 0x4E47525F; // "_RGN"
    for (const S_GRAPH_NODE& node : m_nodes) {
        file.nodes.push_back(WriteGraphNode(node));
    }
    return WriteGraphFile(file);
}

S_STORED_VALUE U8Value(const char* name, std::uint8_t value) {
    return StoredValue<std::uint8_t>(wexo::E_PROPERTY_U8, wexo::TypeHash(name), {value});
}

S_STORED_VALUE U32Value(const char* name, std::uint32_t value) {
    return StoredValue<std::uint32_t>(wexo::E_PROPERTY_U32, wexo::TypeHash(name), {value});
}

S_STORED_VALUE U32Array(const char* name, const std::vector<std::uint32_t>& values) {
    return StoredValue<std::uint32_t>(wexo::E_PROPERTY_U32, wexo::TypeHash(name), values);
}

S_STORED_VALUE TextValue(const char* name, const std::string& text) {
    return StoredValue<char>(wexo::E_PROPERTY_S8, wexo::TypeHash(name),
                             std::vector<char>(text.begin(), text.end()));
}

S_STORED_VALUE F32Value(const char* name, float value) {
    return StoredValue<float>(wexo::E_PROPERTY_F32, wexo::TypeHash(name), {value});
}

Bytes WriteMainDeferredRenderGraph() {
    CRenderGraphWriter graph;
    graph.Add(k::E_RENDER_NODE_PROFILEEVENT, {U8Value("EventType", 1), TextValue("MarkerString", "Scene")});
    graph.Add(k::E_RENDER_NODE_BEGINSCENE, {}, "OpenScene");
    graph.Add(k::E_RENDER_NODE_CLEARSCENE);
    graph.Add(k::E_RENDER_NODE_VIEWSETTING,
              {U32Value("ViewObjectNameHash", kMainViewObjectHash), U8Value("ViewID", 0)});
    graph.Add(k::E_RENDER_NODE_BEGINCHECKSKIP, {U8Value("CheckSkipType", 0), U8Value("ViewID", 0)});
    graph.Add(k::E_RENDER_NODE_VIEW,
              {U32Value("ViewObjectNameHash", kMainViewObjectHash), U8Value("ViewID", 0)}, "MainView");
    graph.Add(k::E_RENDER_NODE_CLUSTERLIGHTCULLING,
              {U32Value("ViewObjectNameHash", kMainViewObjectHash), U8Value("ViewID", 0)});
    graph.Add(k::E_RENDER_NODE_LIGHTPASS,
              {U32Value("ViewObjectNameHash", kMainViewObjectHash), U8Value("ViewID", 0)});
    graph.Add(k::E_RENDER_NODE_CLUSTEREDDEFERREDSHADINGPASS,
              {U32Value("ViewObjectNameHash", kMainViewObjectHash), U8Value("ViewID", 0)});
    graph.Add(k::E_RENDER_NODE_ENDCHECKSKIP);
    graph.Add(k::E_RENDER_NODE_HDROUTPUT, {U8Value("ViewID", 0)});
    graph.Add(k::E_RENDER_NODE_APPLY,
              {U32Value("ViewObjectNameHash", kMainViewObjectHash), U8Value("ViewID", 0)});
    graph.Add(k::E_RENDER_NODE_ENDSCENE);
    graph.Add(k::E_RENDER_NODE_BEGIN2D);
    graph.Add(k::E_RENDER_NODE_END2D);
    graph.Add(k::E_RENDER_NODE_PROFILEEVENT, {U8Value("EventType", 2), TextValue("MarkerString", "")});
    return graph.Write();
}

} // namespace qhgl::test
