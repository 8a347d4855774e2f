// The "HdrOutput" node: mode 1 redirects the frame into an intermediate target at the view's resolution
// scale, mode 3 brings it back to the display target. And the tone curve's white normalisation.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"

namespace qhgl {
class CRenderTarget;
}

namespace wexo::impl_qhgl {

// The white normalisation pair (N0, N1) of tone-map operator `type` with white value `white`; types other
// than 1 to 4 (and -1, no operator declared) give (W, W).
void GetToneMapWhiteNormalization(std::int32_t type, float white, float (&out)[2]);

class CHdrOutputNode final : public CRenderGraphNode {
public:
    static constexpr std::uint32_t kOffscreenDefault = 0x13bf771du;
    static constexpr std::uint32_t kFullscreenCopyDefault = 0x8b18ce44u;

    CHdrOutputNode(std::uint8_t mode, std::uint32_t offscreenHash, std::uint32_t copyHash)
        : m_mode(mode), m_offscreenHash(offscreenHash), m_copyHash(copyHash) {}
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void OnDeviceReset(CEngine* engine) override;
    void ReleaseNodeReferences(CEngine* engine) override;

    std::uint8_t GetMode() const { return m_mode; }
    std::uint32_t GetOffscreenHash() const { return m_offscreenHash; }
    std::uint32_t GetCopyHash() const { return m_copyHash; }
    qhgl::CRenderTarget* GetIntermediate() const { return m_intermediate; }

private:
    void BeginScaledOutput(CRenderGraphRenderer& renderer, float scale);
    void Output(CRenderGraphRenderer& renderer, const CRenderGraphFrameContext& context);

    qhgl::CRenderTarget* m_intermediate = nullptr;
    std::uint8_t m_mode;
    std::uint32_t m_offscreenHash;
    std::uint32_t m_copyHash;
};

class CHdrOutputTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CHdrOutputTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

} // namespace wexo::impl_qhgl
