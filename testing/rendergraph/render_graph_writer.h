// Builds render-graph files ("_RGN"): nodes of the render-node kinds with their parameter values, linked in
// run order from the root record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/framework/result.h"
#include "engine/gfx/rendergraph/render_node_kinds.h"
#include "testing/resource/database_writer.h"

namespace qhgl::test {

class CRenderGraphWriter {
public:
    CRenderGraphWriter();

    // Appends a node and links it after the previous one (the root for the first); answers its index.
    std::uint32_t Add(wexo::impl_qhgl::E_RENDER_NODE_KIND kind, std::vector<S_STORED_VALUE> values = {},
                      std::string name = {});
    // A node of any kind hash (unknown kinds for refusal tests), linked the same way.
    std::uint32_t AddRaw(std::uint32_t kindHash, std::vector<S_STORED_VALUE> values = {},
                         std::string name = {});
    // An extra successor link (for branching and cycle tests); `to` need not exist yet.
    void Link(std::uint32_t from, std::uint32_t to);
    // Stops linking new nodes after the previous one: the next Add starts unlinked.
    void Unchain() { m_last = kNone; }

    std::uint32_t NodeCount() const { return static_cast<std::uint32_t>(m_nodes.size()); }
    S_GRAPH_NODE& Node(std::uint32_t index) { return m_nodes[index]; }
    Bytes Write() const;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::vector<S_GRAPH_NODE> m_nodes;
    std::uint32_t m_last = 0;
};

// Parameter values as graph files store them.
S_STORED_VALUE U8Value(const char* name, std::uint8_t value);
S_STORED_VALUE U32Value(const char* name, std::uint32_t value);
S_STORED_VALUE U32Array(const char* name, const std::vector<std::uint32_t>& values);
S_STORED_VALUE TextValue(const char* name, const std::string& text);
S_STORED_VALUE F32Value(const char* name, float value);

// The name hash of the view object that the main deferred path's nodes name ("MainView").
inline constexpr std::uint32_t kMainViewObjectHash = wexo::TypeHash("MainView");

// The main deferred path of one view, as sample data and benchmarks use it: scene open, view settings, view,
// light culling, the light pass and clustered shading, HDR output, post effects, scene close and a 2D layer,
// inside a skip region and between GPU markers.
Bytes WriteMainDeferredRenderGraph();

} // namespace qhgl::test
