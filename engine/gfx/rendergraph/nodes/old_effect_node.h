// The "OldEffect" node: draws a view's effect draw lists of one draw timing over the scene (after the sky
// dome for the first timing), then its reduced-resolution effect levels, or hands the view to the typed
// effect drawer.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"

namespace qhgl {
class CRenderTarget;
struct S_TEXTURE;
} // namespace qhgl

namespace wexo::impl_qhgl {

// Engine pixel formats of high-range colour targets (format 107 has a scene texture of its own).
bool IsHighRangePixelFormat(std::int32_t format);
// The resolution factor of an effect reduction level: twice its scale, clamped into [0.1, 1].
float EffectReductionFactor(float scale);
// The render-state index of the effect draws: the offset, plus the view settings' tone curve for draw
// timing 0 (clamped to 0-3 when bit 23 of "VisiblityFlag" is set).
std::int32_t EffectRenderStateIndex(std::uint32_t offset, std::uint32_t drawTiming, bool hasSettings,
                                    std::int32_t toneCurve, std::uint32_t visibilityFlag);

// One view's effect drawing as the node hands it to the view passes' effect drawers.
struct S_OLD_EFFECT_WORK {
    CRenderGraphFrameContext* context;
    CEngine* engine;
    std::uint32_t viewSlot;
    qhgl::CRenderTarget* sceneTarget;
    qhgl::CRenderTarget* depthTarget;
    qhgl::CRenderTarget* normalTarget;
    const qhgl::S_TEXTURE* shadowMap;
    const qhgl::S_TEXTURE* subShadowMap;
    const qhgl::S_TEXTURE* translucentSpecular;
    const qhgl::S_TEXTURE* companion;
    std::int32_t renderStateIndex;
    std::uint32_t drawTiming;
    std::uint32_t renderingType;
};

// An effect reduction level of a view for a draw timing.
struct S_EFFECT_REDUCTION_LEVEL {
    float scale;
    bool flag;
    std::int32_t value;
    bool prepareDepth;
};

class COldEffectNode final : public CRenderGraphNode {
public:
    enum E_OBJECT : std::uint32_t {
        E_VIEW,
        E_SCENE_PLAIN,
        E_SCENE_HIGH,
        E_SCENE_107,
        E_DEPTH,
        E_SHADOW_MAP,
        E_NORMAL,
        E_TRANSLUCENT_0,
        E_TRANSLUCENT_1,
        E_COMPANION,
        E_SUB_SHADOW,                   // four, by size class
        E_REDUCTION = E_SUB_SHADOW + 4, // two
        E_FIXED = E_REDUCTION + 2,
        E_OBJECT_COUNT
    };
    struct S_HASHES {
        std::uint32_t scene[3]; // plain, high-range, format 107
        std::uint32_t subShadow[4];
    };
    COldEffectNode(CObject* const (&objects)[E_OBJECT_COUNT], const S_HASHES& hashes,
                   std::uint32_t drawTiming, std::uint32_t word);
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void OnDeviceReset(CEngine* engine) override;
    void ReleaseNodeReferences(CEngine* engine) override;
    CObject* GetObject(E_OBJECT index) const { return m_objects[index]; }

private:
    // A cached object: found, referenced and built on first need; one that fails its build is dropped.
    CObject* Cached(CEngine* engine, E_OBJECT index, std::uint32_t nameHash, bool* found = nullptr);

    CObject* m_objects[E_OBJECT_COUNT];
    void* m_screenParameters[2] = {};
    S_HASHES m_hashes;
    std::uint32_t m_drawTiming;
    std::uint32_t m_word; // bits 0-3 render-state offset, 4-11 rendering type, 24-30 view id
};

class COldEffectTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    COldEffectTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

} // namespace wexo::impl_qhgl
