// The per-view field nodes: "GrassVertexDisplacement" and "Tree2Wind" hand their compute shader to the view
// passes' per-view wind passes, which keep the renderer's ping-pong field buffers up to date; "SnowDeform"
// hands its deformation shader and depth texture to the view's snow-deformation pass.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"

namespace wexo::impl_qhgl {

enum class E_VEGETATION_WIND : std::uint8_t { GRASS, TREE };

class CVegetationWindNode final : public CRenderGraphNode {
public:
    CVegetationWindNode(E_VEGETATION_WIND kind, CObject* view, CObject* shader, std::uint32_t word)
        : m_kind(kind), m_view(view), m_shader(shader), m_word(word) {}
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    // Releases the renderer's buffers of the kind; the next pass makes them again from empty fields.
    void OnDeviceReset(CEngine* engine) override;
    void ReleaseNodeReferences(CEngine* engine) override;
    std::uint32_t GetWord() const { return m_word; }

private:
    E_VEGETATION_WIND m_kind;
    CObject* m_view;
    CObject* m_shader;
    std::uint32_t m_word; // "ViewID" & 7 in bits 24-26
};

class CSnowDeformNode final : public CRenderGraphNode {
public:
    static constexpr std::uint32_t kDepthLookedUp = 1u << 8;
    static constexpr std::uint32_t kDepthMissing = 1u << 9;
    CSnowDeformNode(CObject* view, CObject* shader, std::uint32_t depthHash, std::uint32_t word)
        : m_view(view), m_shader(shader), m_depthHash(depthHash), m_word(word) {}
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    // Lets go of the depth texture (found again on the next frame) and the renderer's two buffers.
    void OnDeviceReset(CEngine* engine) override;
    void ReleaseNodeReferences(CEngine* engine) override;
    std::uint32_t GetWord() const { return m_word; }
    CObject* GetDepth() const { return m_depth; }

private:
    CObject* m_view;
    CObject* m_shader;
    CObject* m_depth = nullptr;
    std::uint32_t m_depthHash;
    std::uint32_t m_word; // "ViewID" & 7 in bits 24-26, the lookup bits 8 and 9
};

class CSnowDeformTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CSnowDeformTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

template <E_VEGETATION_WIND Kind> class CVegetationWindTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CVegetationWindTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};
using CGrassVertexDisplacementTypeInfo = CVegetationWindTypeInfo<E_VEGETATION_WIND::GRASS>;
using CTree2WindTypeInfo = CVegetationWindTypeInfo<E_VEGETATION_WIND::TREE>;

} // namespace wexo::impl_qhgl
