// The view library's frame context presented to render nodes: each view frame's camera behind the render
// graph's view interface, the frame's view-setting snapshot behind its settings interface, and the frame's
// shader time as the frame time.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_context.h"

namespace wexo::impl_qhgl {

class CRenderGraphContext;
class CViewFrame;
struct S_COMMON_VIEW_SETTING;
struct CWEXOCamera;

// A view frame's camera as the nodes read it. Camera parameters are found by name hash in the camera's
// parameter block (every published field of either camera kind; integers are answered as floats).
class CViewFrameGraphView final : public IRenderGraphView {
public:
    void Attach(const CViewFrame* frame) { m_frame = frame; }
    const CViewFrame* GetFrame() const { return m_frame; }

    float GetCameraParameter(std::uint32_t nameHash) const override;
    // The two unnamed floats of the parameter block: the first directly behind "EdgeDistanceThreshold", the
    // second five words after it.
    float GetEdgeParameter(std::uint32_t index) const override;
    bool IsOrthographic() const override;
    // The camera carries no light mask of its own yet: no light is selected.
    std::uint32_t GetLightMask() const override { return 0; }
    std::int32_t LoadRegisteredLightCountWord() const override;
    std::uint32_t GetRegisteredLightCapacity() const override;
    // The light records of the lights subsystem are not in this build: no registered light has a valid
    // parameter record.
    bool GetRegisteredLight(std::uint32_t index, std::uint32_t* maskWord,
                            float (&lighting)[10]) const override;
    // The view frame keeps no visibility object.
    bool GetVisibilityResultState(std::uint32_t* state) const override;
    float GetTerrainDeformBufferRange() const override;
    void GetNormalizedViewport(float (&rect)[4]) const override;
    void GetCameraVector(std::uint32_t nameHash, float (&value)[4]) const override;
    bool GetCameraGeometry(S_VIEW_CAMERA_GEOMETRY* out) const override;
    std::uint32_t GetCameraParameterElement(std::uint32_t nameHash, std::uint32_t index) const override;

private:
    const CWEXOCamera* Camera() const;
    const CViewFrame* m_frame = nullptr;
};

// The frame's view-setting snapshot: its 32-bit words by the name hash of their parameter names
// ("VisiblityFlag", "SelectedObjectsVisiblityFlag", "FlagEX", "FlagEX2", "ClearSceneColor", ...).
class CCommonViewSettingWords final : public IRenderViewSettings {
public:
    void Attach(const S_COMMON_VIEW_SETTING* settings) { m_settings = settings; }
    std::uint32_t GetFlagWord(std::uint32_t nameHash) const override;

private:
    const S_COMMON_VIEW_SETTING* m_settings = nullptr;
};

// Presents one committed view frame context as the render graph's frame context. The adapter owns the
// presented context and its views; it stays valid until the next Present and must outlive the run.
class CViewFrameContextAdapter {
public:
    // Null for a null source. Slots without a view frame are empty; without a settings snapshot the
    // context has no view settings.
    CRenderGraphFrameContext* Present(const CRenderGraphContext* source);
    CRenderGraphFrameContext& GetContext() { return m_context; }

private:
    CViewFrameGraphView m_views[CRenderGraphFrameContext::kViewSlotCount];
    CCommonViewSettingWords m_settings;
    CRenderGraphFrameContext m_context;
};

} // namespace wexo::impl_qhgl

namespace wexo {
class CEngine;
class CGraphContents;
} // namespace wexo

namespace wexo::impl_qhgl {

// Renders one frame of `graph` for a committed view frame context (null: a frame without views) on the
// engine's renderer, when that renderer draws render graphs. False when there is no such renderer or it
// refused the frame.
bool RenderCommittedFrame(CEngine* engine, CGraphContents* graph, const CRenderGraphContext* committed,
                          std::uint32_t frameNumber, CViewFrameContextAdapter* adapter, bool present = true);

} // namespace wexo::impl_qhgl
