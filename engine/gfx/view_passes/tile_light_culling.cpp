// Tiled light culling: the checks, the clear value and the order of the compute recording.
#include "engine/gfx/view_passes/tile_light_culling.h"

#include "engine/core/math/matrix.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_item_list.h"

namespace wexo::impl_qhgl {

std::uint32_t GetTileClearValue(std::uint32_t tilesAcross, std::uint32_t tilesDown,
                                std::uint32_t indexBytes) {
    return indexBytes == 0 ? 0 : tilesAcross * tilesDown * (8 / indexBytes);
}

bool RunTileLightCullingPass(CRenderGraphContext* context, CEngine* /*engine*/,
                             ITileCullingRenderer* renderer, std::uint32_t viewIndex, std::uint32_t width,
                             std::uint32_t height, qhgl::CRenderTarget* const targets[3],
                             S_TILE_CULLING_BUFFERS& buffers) {
    if (context == nullptr || renderer == nullptr || viewIndex >= kViewSlotCount ||
        context->m_views[viewIndex] == nullptr || context->m_settings == nullptr || width == 0 ||
        height == 0) {
        return false;
    }
    const CViewFrame& view = *context->m_views[viewIndex];
    const CViewItemList* points = view.GetList(POOL_POINT_LIGHTS);
    const CViewItemList* spots = view.GetList(POOL_SPOT_LIGHTS);
    qhgl::CGPUBuffer* pointData = points != nullptr ? points->m_gpuBuffers[0] : nullptr;
    qhgl::CGPUBuffer* spotData = spots != nullptr ? spots->m_gpuBuffers[0] : nullptr;
    if (pointData == nullptr && spotData == nullptr) {
        return false;
    }
    const std::uint32_t indexBytes = context->m_lightIndexElementSize == 4 ? 4u : 2u;
    std::uint32_t clearLocation = 0;
    void* clearProgram = renderer->GetClearProgram(&clearLocation);
    std::uint32_t locations[kTileCullingConstantCount] = {};
    void* tileProgram = renderer->GetTileProgram(indexBytes, locations);
    if (clearProgram == nullptr || tileProgram == nullptr || clearLocation == 0) {
        return false;
    }
    for (std::uint32_t location : locations) {
        if (location == 0) {
            return false;
        }
    }
    const S_CLUSTER_GRID& grid = context->m_lightGrid;
    const std::uint32_t clearValue = GetTileClearValue(grid.cellsAcross, grid.cellsDown, indexBytes);

    if (buffers.lightIndices1 == nullptr) {
        buffers.lightIndices1 = renderer->CreateIndexBuffer(context->m_lightIndexBufferBytes, indexBytes);
    }
    if (buffers.lightIndices2 == nullptr) {
        buffers.lightIndices2 = renderer->CreateIndexBuffer(context->m_lightIndexBufferBytes, indexBytes);
    }
    if (buffers.counter == nullptr) {
        buffers.counter = renderer->CreateCounterBuffer();
    }

    // The camera values the tile program reads.
    const CWEXOCamera& camera = view.m_camera;
    const qhgl::S_MATRIX inverseProjection = qhgl::MatrixInverse(camera.ProjectionMatrix);
    const std::int32_t size[2] = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    const std::uint32_t pointCount = points != nullptr && pointData != nullptr ? points->m_gpuItemCount : 0;
    const std::uint32_t spotCount = spots != nullptr && spotData != nullptr ? spots->m_gpuItemCount : 0;

    renderer->BeginComputeSection();
    renderer->SelectProgram(clearProgram);
    renderer->SetConstant(clearLocation, &clearValue, 4);
    renderer->BindUnorderedAccess(0, buffers.counter);
    renderer->Dispatch(1, 1, 1);
    renderer->BindUnorderedAccess(0, nullptr);

    renderer->SelectProgram(tileProgram);
    renderer->SetConstant(locations[TILE_TARGET_SIZE], size, sizeof(size));
    renderer->SetConstant(locations[TILE_INVERSE_PROJECTION], &inverseProjection, sizeof(inverseProjection));
    renderer->SetConstant(locations[TILE_VIEW_MATRIX], &camera.ViewMatrix, sizeof(camera.ViewMatrix));
    renderer->SetConstant(locations[TILE_POINT_COUNT], &pointCount, 4);
    renderer->SetConstant(locations[TILE_SPOT_COUNT], &spotCount, 4);
    renderer->BindTexture(0, targets != nullptr ? targets[0] : nullptr);
    renderer->BindTexture(1, targets != nullptr ? targets[1] : nullptr);
    renderer->BindResource(2, pointData);
    renderer->BindResource(3, spotData);
    renderer->BindUnorderedAccess(0, buffers.lightIndices1);
    renderer->BindUnorderedAccess(1, buffers.lightIndices2);
    renderer->BindUnorderedAccess(2, buffers.counter);
    renderer->Dispatch(grid.cellsAcross, grid.cellsDown, 1);
    renderer->BindResource(2, nullptr);
    renderer->BindResource(3, nullptr);
    for (std::uint32_t slot = 0; slot < 3; ++slot) {
        renderer->BindUnorderedAccess(slot, nullptr);
    }
    renderer->SelectProgram(nullptr);
    renderer->EndComputeSection();
    return true;
}

} // namespace wexo::impl_qhgl
