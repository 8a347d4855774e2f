// The view library's frame context as the nodes read it: slots, camera parameters by name, the unnamed edge
// parameters, geometry, the light count word and the settings' words.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/framework/type_info.h"
#include "engine/gfx/rendergraph/bridge/view_frame_context.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {
namespace {

TEST(ViewFrameContext, SlotsSettingsAndFrameTimeFollowTheCommittedContext) {
    CWEXOCamera camera;
    SetCameraParameterDefaults(camera.Params);
    CViewFrame frame(camera, 0.0f, nullptr, 0, nullptr, nullptr);
    CRenderGraphContext committed;
    committed.m_views[3] = &frame;
    committed.m_shaderTime = 12.5f;
    CViewFrameContextAdapter adapter;
    CRenderGraphFrameContext* context = adapter.Present(&committed);
    ASSERT_NE(context, nullptr);
    for (std::uint32_t slot = 0; slot < CRenderGraphFrameContext::kViewSlotCount; ++slot) {
        EXPECT_EQ(context->GetView(slot) != nullptr, slot == 3) << slot;
    }
    EXPECT_EQ(context->ViewSettings, nullptr) << "no settings snapshot: no view settings";
    EXPECT_EQ(context->FrameTime, 12.5f);
    EXPECT_EQ(context->FullScreenPrimitive, nullptr);

    S_COMMON_VIEW_SETTING settings;
    settings.FlagEX = 0x00100004u;
    settings.ClearSceneColor[0] = 0x11;
    settings.ClearSceneColor[3] = 0x44;
    committed.m_settings = &settings;
    committed.m_views[3] = nullptr;
    context = adapter.Present(&committed);
    EXPECT_EQ(context->GetView(3), nullptr) << "a slot emptied since the last frame is empty";
    ASSERT_NE(context->ViewSettings, nullptr);
    EXPECT_EQ(context->ViewSettings->GetFlagWord(TypeHash("FlagEX")), 0x00100004u);
    EXPECT_EQ(context->ViewSettings->GetFlagWord(TypeHash("VisiblityFlag")),
              static_cast<std::uint32_t>(settings.VisiblityFlag));
    std::uint32_t colour;
    std::memcpy(&colour, settings.ClearSceneColor, sizeof colour);
    EXPECT_EQ(context->ViewSettings->GetFlagWord(TypeHash("ClearSceneColor")), colour);
    EXPECT_EQ(context->ViewSettings->GetFlagWord(TypeHash("NoSuchWord")), 0u);
    EXPECT_EQ(adapter.Present(nullptr), nullptr);
}

TEST(ViewFrameContext, CameraValuesByNameAndPlace) {
    CWEXOCamera camera;
    SetCameraParameterDefaults(camera.Params);
    camera.Params.EdgeThickness = 2.5f;
    camera.Params.VideoFrames = 30;
    camera.Params.TerrainDeformBufferRange = 40.0f;
    camera.Params.FrameCaptureTarget[2] = 0xABCD0123u;
    camera.Params.HeightFogLayer0Color[0] = 0.25f;
    camera.Params.HeightFogLayer0Color[3] = 0.75f;
    camera.Params.ViewportWidth = 0.5f;
    // The two unnamed floats: directly behind "EdgeDistanceThreshold" and five words after that.
    auto* block = reinterpret_cast<std::uint8_t*>(&camera.Params);
    const std::size_t first = offsetof(CameraParameterBlock, EdgeDistanceThreshold) + 4;
    const float edges[2] = {0.125f, 3.0f};
    std::memcpy(block + first, &edges[0], 4);
    std::memcpy(block + first + 20, &edges[1], 4);
    camera.Eye = qhgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
    camera.FovY = 0.8f;
    camera.CameraFlags = qhgl::kCameraOrthographic;

    void* lights[4] = {};
    CViewFrame frame(camera, 0.0f, lights, 4, nullptr, nullptr);
    ASSERT_TRUE(frame.AppendLight(&lights[0]));
    CViewFrameGraphView view;
    view.Attach(&frame);
    EXPECT_EQ(view.GetCameraParameter(TypeHash("EdgeThickness")), 2.5f);
    EXPECT_EQ(view.GetCameraParameter(TypeHash("VideoFrames")), 30.0f) << "integers answer as floats";
    EXPECT_EQ(view.GetCameraParameter(TypeHash("NoSuchParameter")), 0.0f);
    EXPECT_EQ(view.GetTerrainDeformBufferRange(), 40.0f);
    EXPECT_EQ(view.GetCameraParameterElement(TypeHash("FrameCaptureTarget"), 2), 0xABCD0123u);
    EXPECT_EQ(view.GetCameraParameterElement(TypeHash("FrameCaptureTarget"), 4), 0u) << "past the array";
    float colour[4];
    view.GetCameraVector(TypeHash("HeightFogLayer0Color"), colour);
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(colour[3], 0.75f);
    EXPECT_EQ(view.GetEdgeParameter(0), 0.125f);
    EXPECT_EQ(view.GetEdgeParameter(1), 3.0f);
    EXPECT_EQ(view.GetEdgeParameter(2), 0.0f);
    EXPECT_TRUE(view.IsOrthographic());
    float viewport[4];
    view.GetNormalizedViewport(viewport);
    EXPECT_EQ(viewport[2], 0.5f);
    S_VIEW_CAMERA_GEOMETRY geometry{};
    ASSERT_TRUE(view.GetCameraGeometry(&geometry));
    EXPECT_EQ(geometry.eye[2], 3.0f);
    EXPECT_EQ(geometry.fov, 0.8f);
    // One light appended: the word is the count's complement, as a closed table's word reads.
    EXPECT_EQ(view.LoadRegisteredLightCountWord(), -2);
    EXPECT_EQ(view.GetRegisteredLightCapacity(), 4u);
    std::uint32_t mask = 0;
    float lighting[10];
    EXPECT_FALSE(view.GetRegisteredLight(0, &mask, lighting));

    CViewFrameGraphView empty;
    EXPECT_EQ(empty.GetCameraParameter(TypeHash("EdgeThickness")), 0.0f);
    EXPECT_FALSE(empty.GetCameraGeometry(&geometry));
    EXPECT_EQ(empty.GetRegisteredLightCapacity(), 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
