// The scene target nodes: "BeginScene" pushes the colour and depth targets its parameters name, "EndScene"
// pops them (with an optional stencil write-back) and "ClearScene" clears the current targets, draws a scene
// texture over them and clears invalid values from one colour target.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"

namespace wexo::impl_qhgl {

// The render-resource kind that stands for the current colour target.
constexpr std::uint32_t kCurrentColorTargetKindHash = 0x7db88a91u;
// Format codes of depth surfaces.
bool IsSceneDepthFormat(std::int32_t format);

class CBeginSceneNode final : public CRenderGraphNode {
public:
    // Word bits: 0-7 colour entry count, 25 refresh the size-bound caches, 26 invalid, 29 resolved, 30 has a
    // depth entry (entry 0), 31 full-target viewport.
    static constexpr std::uint32_t kRefreshCaches = 1u << 25;
    static constexpr std::uint32_t kInvalid = 1u << 26;
    static constexpr std::uint32_t kResolved = 1u << 29;
    static constexpr std::uint32_t kHasDepth = 1u << 30;
    static constexpr std::uint32_t kFullTarget = 1u << 31;
    static constexpr std::uint32_t kMaxColorTargets = 8;

    struct S_ENTRY {
        CObject* object;
        std::uint32_t surface;
        std::uint32_t nameHash;
    };

    explicit CBeginSceneNode(std::uint32_t word) : m_word(word) {}
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void OnDeviceReset(CEngine* engine) override;
    void ReleaseNodeReferences(CEngine* engine) override { OnDeviceReset(engine); }

    std::uint32_t GetWord() const { return m_word; }
    std::uint32_t EntryCount() const { return (m_word & 0xFFu) + ((m_word & kHasDepth) != 0 ? 1u : 0u); }
    S_ENTRY* Entries() { return reinterpret_cast<S_ENTRY*>(this + 1); }

private:
    // One resolution step; false while an object is still building (the next frame continues).
    bool Resolve(CEngine* engine, CRenderGraphRenderer* renderer, float scale);

    std::uint32_t m_word;
};

class CEndSceneNode final : public CRenderGraphNode {
public:
    explicit CEndSceneNode(std::uint32_t writeBackMask) : m_writeBackMask(writeBackMask) {}
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;

private:
    std::uint32_t m_writeBackMask;
};

class CClearSceneNode final : public CRenderGraphNode {
public:
    struct S_PARAMETERS {
        std::int32_t target;
        std::uint32_t colour; // red in the lowest byte
        float depth;
        std::int32_t stencil;
        std::uint32_t flag;
        std::int32_t clearInvalidTarget; // -1 none
    };
    CClearSceneNode(const S_PARAMETERS& parameters, CObject* sceneTexture)
        : m_parameters(parameters), m_sceneTexture(sceneTexture) {}
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void ReleaseNodeReferences(CEngine* engine) override;

private:
    S_PARAMETERS m_parameters;
    CObject* m_sceneTexture;
};

class CBeginSceneTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CBeginSceneTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class CEndSceneTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CEndSceneTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class CClearSceneTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CClearSceneTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

} // namespace wexo::impl_qhgl
