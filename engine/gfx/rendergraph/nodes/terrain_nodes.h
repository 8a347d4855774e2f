// The terrain nodes: "StaticTerrain" draws a view's static terrain with its lighting into the view's light
// buffers; "TerrainCopyToTextureAtlas" copies a view's terrain into its texture atlas.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"

namespace wexo::impl_qhgl {

class CStaticTerrainNode final : public CRenderGraphNode {
public:
    // Cached objects found on first use: utility maps 1-4 and the work depth.
    static constexpr std::uint32_t kCachedCount = 5;
    static constexpr std::uint32_t kResolved = 1u << 8;
    static constexpr std::uint32_t kLookupFailed = 1u << 9;
    static constexpr std::uint32_t kMapsCleared = 1u << 10;

    struct S_OBJECTS {
        CObject* view;
        CObject* textureSet;
        CObject* lightBuffers[2];
        CObject* shadowMap;
    };

    CStaticTerrainNode(const S_OBJECTS& objects, const std::uint32_t (&cachedHashes)[kCachedCount],
                       std::uint32_t word, std::uint32_t flag2);
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void OnDeviceReset(CEngine* engine) override;
    void ReleaseNodeReferences(CEngine* engine) override;
    std::uint32_t GetWord() const { return m_word; }

private:
    // One resolution attempt; false while a cached object is still building.
    bool ResolveCachedObjects(CEngine* engine);

    S_OBJECTS m_objects;
    CObject* m_cached[kCachedCount] = {};
    std::uint32_t m_cachedHashes[kCachedCount];
    void* m_keptResource = nullptr;
    // Bits 0-7 "Flag", 8 resolved, 9 a lookup failed, 10 utility maps cleared, 24-30 "ViewID".
    std::uint32_t m_word;
    std::uint32_t m_flag2;
};

class CTerrainCopyToTextureAtlasNode final : public CRenderGraphNode {
public:
    CTerrainCopyToTextureAtlasNode(CObject* view, std::uint32_t word) : m_view(view), m_word(word) {}
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void ReleaseNodeReferences(CEngine* engine) override { ReleaseNodeObject(engine, m_view); }
    std::uint32_t GetWord() const { return m_word; }

private:
    CObject* m_view;
    std::uint32_t m_word; // "ViewID" & 7 in bits 24-26
};

class CStaticTerrainTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CStaticTerrainTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class CTerrainCopyToTextureAtlasTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CTerrainCopyToTextureAtlasTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

} // namespace wexo::impl_qhgl
