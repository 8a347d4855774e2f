// The contour nodes: "EdgePass" detects edges from the G-buffer (and a silhouette mask) in one instance and
// composites the collected edges in a later one; "OutlineAdditionPass" adds each light group's outline term
// over a copy of the scene.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"

namespace qhgl {
class CTexture;
struct S_TEXTURE;
} // namespace qhgl

namespace wexo::impl_qhgl {

// `WorkFlags` bit 4: edges were drawn this frame and wait for their composite.
constexpr std::uint32_t kWorkFlagEdgeCompositePending = 1u << 4;
// `WorkFlags` bit 5: the post effects were applied.
constexpr std::uint32_t kWorkFlagPostEffectsApplied = 1u << 5;

// The target-state word of the edge composite: blending and colour writes on for every one of `targets`
// current colour targets, with the composite's blend fields.
constexpr std::uint64_t EdgeCompositeStateWord(std::uint32_t targets) {
    const std::uint64_t m = targets >= 8 ? 0xFFu : (1u << targets) - 1u;
    return ((m << 48) | m | 0x5040050400ull) << 8;
}

class CEdgePassNode final : public CRenderGraphNode {
public:
    enum E_OBJECT : std::uint32_t {
        E_VIEW,
        E_D1,
        E_NS,
        E_SIL,
        E_SHADER,
        E_SHADER2,
        E_COMPOSITE,
        E_OBJECT_COUNT
    };
    static constexpr std::uint32_t kResolved = 1u << 0;
    static constexpr std::uint32_t kResolveFailed = 1u << 1;

    CEdgePassNode(CObject* const (&objects)[E_OBJECT_COUNT], std::uint32_t word, std::uint32_t compositeHash,
                  std::uint32_t silhouetteHash);
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void OnDeviceReset(CEngine* engine) override;
    void ReleaseNodeReferences(CEngine* engine) override;
    std::uint32_t GetWord() const { return m_word; }
    CObject* GetObject(E_OBJECT index) const { return m_objects[index]; }

private:
    // The composite target and the silhouette texture, found once until a device reset.
    void ResolveEdgeTargets(CEngine* engine);
    bool Composite(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context,
                   const IRenderGraphView& view, const qhgl::S_TEXTURE* exposure);
    bool DrawEdges(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context,
                   const IRenderGraphView& view, const qhgl::S_TEXTURE* exposure);

    CObject* m_objects[E_OBJECT_COUNT];
    qhgl::CTexture* m_workTextures[2] = {};
    std::uint32_t m_word;
    std::uint32_t m_compositeHash;
    std::uint32_t m_silhouetteHash;
};

class COutlineAdditionNode final : public CRenderGraphNode {
public:
    enum E_OBJECT : std::uint32_t { E_VIEW, E_SCENE, E_SHADER, E_SCENE_BUFFER, E_OBJECT_COUNT };
    COutlineAdditionNode(CObject* const (&objects)[E_OBJECT_COUNT], std::uint32_t word);
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void ReleaseNodeReferences(CEngine* engine) override;

private:
    CObject* m_objects[E_OBJECT_COUNT];
    std::uint32_t m_word;
};

class CEdgePassTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CEdgePassTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class COutlineAdditionTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    COutlineAdditionTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

} // namespace wexo::impl_qhgl
