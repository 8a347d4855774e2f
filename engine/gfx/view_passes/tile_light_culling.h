// Tiled light culling of a view: the renderer's clear and tile programs sort the view's point and spot
// lights into screen tiles, writing two light-index lists and a counter that the lighting reads.
#pragma once

#include <cstdint>

namespace qhgl {
class CGPUBuffer;
class CRenderTarget;
} // namespace qhgl

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;

// The tile program's constants, in the order they are written.
enum E_TILE_CULLING_CONSTANT : std::uint32_t {
    TILE_TARGET_SIZE,
    TILE_INVERSE_PROJECTION,
    TILE_VIEW_MATRIX,
    TILE_POINT_COUNT,
    TILE_SPOT_COUNT,
    kTileCullingConstantCount
};

// What the pass needs of the renderer: its two compute programs with their constant locations (0: the
// program lacks the constant), the node buffers, and the compute recording. The renderer implements it.
class ITileCullingRenderer {
public:
    // The clear program and its "nClearValue" location (0 when it has none); null without the program.
    virtual void* GetClearProgram(std::uint32_t* clearValueLocation) = 0;
    // The tile program for 2- or 4-byte light indices and its five constant locations.
    virtual void* GetTileProgram(std::uint32_t indexBytes,
                                 std::uint32_t locations[kTileCullingConstantCount]) = 0;
    // The node's light-index buffer (typed, `elementBytes` per element, shader read-write) and counter.
    virtual qhgl::CGPUBuffer* CreateIndexBuffer(std::uint32_t bytes, std::uint32_t elementBytes) = 0;
    virtual qhgl::CGPUBuffer* CreateCounterBuffer() = 0;

    virtual void BeginComputeSection() = 0;
    virtual void EndComputeSection() = 0;
    virtual void SelectProgram(void* program) = 0;
    virtual void SetConstant(std::uint32_t location, const void* data, std::uint32_t bytes) = 0;
    virtual void BindUnorderedAccess(std::uint32_t slot, qhgl::CGPUBuffer* buffer) = 0;
    virtual void BindTexture(std::uint32_t slot, qhgl::CRenderTarget* target) = 0;
    virtual void BindResource(std::uint32_t slot, qhgl::CGPUBuffer* buffer) = 0;
    virtual void Dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) = 0;

protected:
    ~ITileCullingRenderer() = default;
};

// The node-owned buffers, created on first use and kept between frames.
struct S_TILE_CULLING_BUFFERS {
    qhgl::CGPUBuffer* lightIndices1 = nullptr;
    qhgl::CGPUBuffer* lightIndices2 = nullptr;
    qhgl::CGPUBuffer* counter = nullptr;
};

// "nClearValue": the 8-byte tile headers of the grid counted in index elements.
std::uint32_t GetTileClearValue(std::uint32_t tilesAcross, std::uint32_t tilesDown, std::uint32_t indexBytes);

// True when it dispatched; false, recording nothing, when the view, the settings, both lists' data, the
// size, a program or one of its constants is missing. The effect lights are the effect system's and are not
// added yet.
bool RunTileLightCullingPass(CRenderGraphContext* context, CEngine* engine, ITileCullingRenderer* renderer,
                             std::uint32_t viewIndex, std::uint32_t width, std::uint32_t height,
                             qhgl::CRenderTarget* const targets[3], S_TILE_CULLING_BUFFERS& buffers);

} // namespace wexo::impl_qhgl
