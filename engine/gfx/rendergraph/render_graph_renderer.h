// The renderer's side of a render-graph run: the run state that render nodes read and write (work flags,
// view offset, skip regions) and the frame brackets, profiling markers and nested runs they call.
#pragma once

#include <cstdint>

#include "engine/framework/graph_object.h"

namespace qhgl {
class CGraphicsDevice;
}

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;

// `WorkFlags` bit 31: set while a skip region skips; drawing nodes do nothing then.
constexpr std::uint32_t kWorkFlagSkip = 1u << 31;
// `ViewOffset` bit 31: set while a nested graph runs.
constexpr std::uint32_t kViewOffsetNested = 1u << 31;
// `ViewSettingState` bit 3: the view settings or the render size changed this frame.
constexpr std::uint32_t kViewSettingChanged = 1u << 3;
constexpr std::uint32_t kSkipStackDepth = 4;

class CRenderGraphRenderer : public IRenderGraphRenderer {
public:
    explicit CRenderGraphRenderer(qhgl::CGraphicsDevice* device = nullptr) : m_device(device) {}

    // --- Run state ---------------------------------------------------------------------------------------
    std::uint32_t WorkFlags = 0;
    std::uint32_t ViewOffset = 0;
    std::uint32_t SkipDepth = 0;
    std::uint32_t SkipStack[kSkipStackDepth] = {};
    std::uint32_t ViewSettingState = 0;
    std::uint32_t MovieState = 0;

    qhgl::CGraphicsDevice* GetDevice() const { return m_device; }
    void SetDevice(qhgl::CGraphicsDevice* device) { m_device = device; }

    // Nested graph runs of the "RenderGraph" node; a view offset without its nested bit is the view base.
    std::uint32_t GetViewBase() const { return ViewOffset & ~kViewOffsetNested; }

    // Opens a skip region: saves the skip bit (a fifth nesting level keeps no saved bit: its close restores
    // the bit of the fourth). Closing a region that was never opened leaves the bit as it is.
    void PushSkip();
    void PopSkip();

    // --- Frame operations --------------------------------------------------------------------------------
    bool BeginRenderNode(CEngine* engine, std::uint32_t frameNumber, CRenderGraphContext* context) override;
    void EndRenderNode(CEngine* engine, std::uint32_t frameNumber, std::uint32_t workCount,
                       CRenderGraphContext* context) override;
    void Present(CEngine* engine, std::uint32_t frameNumber, CRenderGraphContext* context,
                 bool present) override;
    bool IsSkipping() const override { return (WorkFlags & kWorkFlagSkip) != 0; }
    // Device profiling events named "%s" with the name.
    void BeginProfileMarker(const char* name) override;
    void EndProfileMarker() override;
    // A nested graph's records walked as a run walks them, without the frame brackets.
    virtual void RunNestedRenderGraph(CEngine* engine, std::uint32_t frameNumber,
                                      CRenderGraphContext* context, CGraphContents* graph,
                                      std::uint32_t* workCount);

    // --- Device operations of the nodes (the device's own when one is attached) -------------------------
    virtual void BeginDeviceProfileEvent(const char* text);
    virtual void EndDeviceProfileEvent();
    // The view library's raster-state word (fill, cull and the raster state pair); the view passes that apply
    // it are not in this build, so the base records nothing.
    virtual void ApplyRasterStateWord(std::uint64_t /*word*/) {}
    virtual bool Begin2D();
    virtual void End2D();
    // The renderer's debug message hook: does nothing in this system.
    virtual void ReportRenderError(CEngine* /*engine*/, const char* /*message*/) {}

private:
    qhgl::CGraphicsDevice* m_device;
};

// The engine's renderer when it is a render-graph renderer, else null.
CRenderGraphRenderer* GetRenderGraphRenderer(const CEngine* engine);

} // namespace wexo::impl_qhgl
