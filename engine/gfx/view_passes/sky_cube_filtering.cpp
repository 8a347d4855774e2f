// Sky cube level filtering: the shared set-up (camera, update value, sky binding, depth and cull states
// recorded only on change) and the two ways through the items.
#include "engine/gfx/view_passes/sky_cube_filtering.h"

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::int32_t kCullNone = 1;

bool SetUp(CRenderGraphContext* context, qhgl::CGraphicsDevice* device, ISkyCubeServices* sky,
           S_SKY_RENDER_CONTEXT* skyContext, std::uint32_t updateValue) {
    if (context == nullptr || context->m_views[0] == nullptr || skyContext == nullptr || sky == nullptr) {
        return false;
    }
    sky->PrepareShaderContext(context->m_views[0]->m_camera);
    if (skyContext->updateValue != updateValue) {
        skyContext->updateValue = updateValue;
        skyContext->firstRecordChanged = true;
    }
    sky->BindRenderContext(skyContext);
    if (device != nullptr) {
        if (device->m_depthWriteEnable != 0) {
            device->WriteCommand(qhgl::dl::SetDepthWriteEnable, 0, nullptr, 0);
            device->m_depthWriteEnable = 0;
        }
        if (device->m_depthTestEnable != 0) {
            device->WriteCommand(qhgl::dl::SetDepthTestEnable, 0, nullptr, 0);
            device->m_depthTestEnable = 0;
        }
        if (device->m_cullMode != kCullNone) {
            device->WriteCommand(qhgl::dl::SetCullMode, kCullNone, nullptr, 0);
            device->m_cullMode = kCullNone;
        }
    }
    return true;
}

} // namespace

std::uint32_t RenderSkyCubeLevelItems(CRenderGraphContext* context, qhgl::CGraphicsDevice* device, void* cube,
                                      ISkyCubeServices* sky, S_SKY_RENDER_CONTEXT* skyContext,
                                      std::uint32_t updateValue, std::uint32_t firstItem,
                                      std::uint32_t budget) {
    if (!SetUp(context, device, sky, skyContext, updateValue)) {
        return 0;
    }
    std::uint32_t done = 0;
    for (std::uint32_t item = firstItem; item < kSkyCubeItems && done < budget; ++item) {
        sky->RenderItem(cube, item / kSkyCubeFaces, item % kSkyCubeFaces);
        ++done;
    }
    sky->UnbindAll();
    return done;
}

std::uint32_t RenderSkyCubeFacesWithLevels(CRenderGraphContext* context, qhgl::CGraphicsDevice* device,
                                           void* cube, ISkyCubeServices* sky,
                                           S_SKY_RENDER_CONTEXT* skyContext, std::uint32_t updateValue) {
    if (!SetUp(context, device, sky, skyContext, updateValue)) {
        return 0;
    }
    for (std::uint32_t face = 0; face < kSkyCubeFaces; ++face) {
        sky->RenderFaceLevels(cube, face, 1.0f);
    }
    sky->UnbindAll();
    return kSkyCubeFaces;
}

} // namespace wexo::impl_qhgl
