// The culling nodes: "ClusterLightCulling", "TileLightCulling", "ClusterDecalCulling" and
// "ClusterLasmapCulling" choose their view, resolve their textures and shader, keep the GPU buffers that live
// from frame to frame and run the view's culling work.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"

namespace wexo::impl_qhgl {

// `WorkFlags` bits the decal culling sets: decal lists of target type 0, of the second set, of target type 1.
constexpr std::uint32_t kWorkFlagDecals = 1u << 7;
constexpr std::uint32_t kWorkFlagSecondDecals = 1u << 8;
constexpr std::uint32_t kWorkFlagDecals2 = 1u << 9;

class CCullingNode final : public CRenderGraphNode {
public:
    // Object slots in the order the node keeps them.
    enum E_OBJECT : std::uint32_t {
        E_VIEW,
        E_OPAQUE_DEPTH,
        E_ALPHA_DEPTH,
        E_NORMALS,
        E_SHADER,
        E_RAIN_DROP,
        E_COUNT
    };

    CCullingNode(S_CULLING_WORK::E_KIND kind, CObject* const (&objects)[E_COUNT], std::uint32_t word);
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void OnDeviceReset(CEngine* engine) override;
    void ReleaseNodeReferences(CEngine* engine) override;

    std::uint32_t GetWord() const { return m_word; }
    std::int32_t GetLightCount(std::uint32_t index) const { return index < 2 ? m_lightCounts[index] : 0; }

private:
    S_CULLING_WORK::E_KIND m_kind;
    CObject* m_objects[E_COUNT];
    void* m_buffers[3] = {};
    std::int32_t m_lightCounts[2] = {-1, -1};
    // "ViewID" & 7 in bits 24-26; decals: "CullingTargetType" & 3 in bits 8-9.
    std::uint32_t m_word;
};

class CCullingTypeInfo : public CRenderGraphNodeTypeInfo {
public:
    explicit CCullingTypeInfo(S_CULLING_WORK::E_KIND kind);
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;

private:
    S_CULLING_WORK::E_KIND m_cullingKind;
};

// One type info class per kind, so each registration entry owns a static of its own type.
template <S_CULLING_WORK::E_KIND Kind> class CCullingKindTypeInfo final : public CCullingTypeInfo {
public:
    CCullingKindTypeInfo() : CCullingTypeInfo(Kind) {}
};

} // namespace wexo::impl_qhgl
