// The 2D nodes: "Begin2D" enters the device's 2D drawing mode and "End2D" leaves it, "DrawSprite" draws one
// rectangle or quad with its texture, colours and render states, "Fade" draws a view's scene colour and its
// fade to white or black.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"

namespace wexo::impl_qhgl {

// The raster state of 2D drawing: solid fill, no culling, the raster state pair switched on.
constexpr std::uint64_t kBegin2DRasterStateWord = 0x1000000000000013ull;

class CBegin2DNode final : public CRenderGraphNode {
public:
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
};

class CEnd2DNode final : public CRenderGraphNode {
public:
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
};

class CDrawSpriteNode final : public CRenderGraphNode {
public:
    static constexpr std::uint32_t kTextured = 1u << 31;
    static constexpr std::uint32_t kRectangle = 1u << 30;
    static constexpr std::uint32_t kReady = 1u << 29;

    CDrawSpriteNode(std::uint32_t flags, CObject* texture, CObject* depthStencil, CObject* blend)
        : m_flags(flags), m_texture(texture), m_depthStencil(depthStencil), m_blend(blend) {}
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void ReleaseNodeReferences(CEngine* engine) override;

    bool IsRectangle() const { return (m_flags & kRectangle) != 0; }
    // Four floats in rectangle mode (left, top, right, bottom), else eight (four corners).
    float m_points[8] = {};
    float m_uvs[8] = {};
    // One colour in rectangle mode, else four; bytes red, green, blue, alpha from the low end.
    std::uint32_t m_colours[4] = {};

private:
    std::uint32_t m_flags;
    CObject* m_texture;
    CObject* m_depthStencil;
    CObject* m_blend;
};

// A colour component as the sprite stores it: the low 8 bits of c x 255 truncated toward zero.
std::uint32_t SpriteColourByte(float component);

class CFadeNode final : public CRenderGraphNode {
public:
    CFadeNode(CObject* view, CObject* sceneColour, std::uint32_t viewWord)
        : m_view(view), m_sceneColour(sceneColour), m_viewWord(viewWord) {}
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void ReleaseNodeReferences(CEngine* engine) override;

private:
    CObject* m_view;
    CObject* m_sceneColour;
    std::uint32_t m_viewWord;
};

// The fade colour for a "FadeInOutWeight" f beyond 1/256: white (f > 0) or black with alpha
// trunc(|f| x 256 - 0.5) of f clamped to [-1, 1], bytes red, green, blue, alpha from the low end.
std::uint32_t FadeColour(float weight);

// Copies colour target 0 into a texture: the named one ("SelfTiming" -1) or the view's capture target of
// that number (0 to 3), which the node keeps while the camera names it.
class CCopyColorRenderTargetNode final : public CRenderGraphNode {
public:
    CCopyColorRenderTargetNode(CObject* texture, std::int32_t selfTiming)
        : m_texture(texture), m_selfTiming(selfTiming) {}
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void OnDeviceReset(CEngine* engine) override;
    void ReleaseNodeReferences(CEngine* engine) override;
    CObject* GetCaptureTarget() const { return m_captureTarget; }

private:
    // The capture target the camera of view slot 0 names for this node, kept while the name stays.
    CObject* FindCaptureTarget(CEngine* engine, CRenderGraphRenderer* renderer,
                               const CRenderGraphFrameContext* context);

    CObject* m_texture;
    std::int32_t m_selfTiming;
    CObject* m_captureTarget = nullptr;
    std::uint32_t m_captureHash = 0;
};

class CBegin2DTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CBegin2DTypeInfo() : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_BEGIN2D), nullptr, 0) {}
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class CEnd2DTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CEnd2DTypeInfo() : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_END2D), nullptr, 0) {}
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class CDrawSpriteTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CDrawSpriteTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class CFadeTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CFadeTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class CCopyColorRenderTargetTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CCopyColorRenderTargetTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

} // namespace wexo::impl_qhgl
