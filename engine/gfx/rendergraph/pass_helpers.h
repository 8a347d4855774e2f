// Small operations the passes of many node kinds share: view resolution scale and viewport, a saved stencil
// test, acquiring a built object, the shadow-map resource names by size class and the shader clock.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"
#include "engine/gfx/rendergraph/render_graph_context.h"

namespace qhgl {
class CGraphicsDevice;
class CRenderTarget;
} // namespace qhgl

namespace wexo {
class CEngine;
class CObject;
} // namespace wexo

namespace wexo::impl_qhgl {

class CRenderGraphRenderer;

constexpr std::uint32_t kRenderResolutionRatioHash = TypeHash("RenderResolutionRatio");
// `WorkFlags` bit 5: the view's viewport offset applies (the post-effect node sets it).
constexpr std::uint32_t kWorkFlagViewportOffset = 1u << 5;

// "RenderResolutionRatio" of the camera when it lies in (0, 2], else 1.0.
float GetCameraResolutionScale(const IRenderGraphView* view);

// Sets the viewport of view `slot` on the current depth target (or colour target 0) and answers that target,
// or null when the view covers the whole target, the slot is empty or there is no context.
qhgl::CRenderTarget* ApplyViewViewport(const CRenderGraphRenderer* renderer,
                                       const CRenderGraphFrameContext* context, std::uint32_t slot);
// Sets the whole viewport of *target again (when not null) and clears *target.
void RestoreFullViewport(qhgl::CGraphicsDevice* device, qhgl::CRenderTarget** target);

// The device's stencil state saved by BeginStencilTest: fail, depth-fail and pass operations, function,
// reference, read mask, write mask, then a word whose bit 31 marks the record filled and whose bit 0 holds
// the saved enable flag.
struct S_STENCIL_STATE {
    std::uint32_t failOp;
    std::uint32_t depthFailOp;
    std::uint32_t passOp;
    std::uint32_t function;
    std::uint32_t reference;
    std::uint32_t readMask;
    std::uint32_t writeMask;
    std::uint32_t flags;
};
constexpr std::uint32_t kStencilStateSaved = 1u << 31;

S_STENCIL_STATE* InitStencilStateSave(S_STENCIL_STATE* state);
// Records the stencil function, reference and read mask (command 26) when they differ from the device's.
void SetStencilFunction(qhgl::CGraphicsDevice* device, std::uint32_t function, std::uint32_t reference,
                        std::uint32_t readMask);
// Saves the stencil state and records only what differs: enable (command 25), function, reference and read
// mask (26), operations (0, 0, pass) (27) and, when the pass operation is not 0, the write mask (28).
void BeginStencilTest(S_STENCIL_STATE* state, qhgl::CGraphicsDevice* device, std::uint32_t function,
                      std::uint32_t reference, std::uint32_t readMask, std::uint32_t writeMask,
                      std::uint32_t passOp);
// Records what differs from the saved state back; nothing for a record that was never filled.
void EndStencilTest(const S_STENCIL_STATE* state, qhgl::CGraphicsDevice* device);

// The object named `nameHash` with one strong reference for the caller once one build step reports it built;
// null (no reference left behind) when there is none or it is not built yet.
CObject* AcquireBuiltObject(CEngine* engine, std::uint32_t nameHash);

// Object name hashes of the shadow-map resources by size class: planar textures (0-3) and depth surfaces
// (4-7), cubic textures (8-13) and depth surfaces (14-19), planar arrays (20-83) and their exponential arrays
// (84-147), cubic arrays (148-243) and their exponential arrays (244-339).
constexpr std::uint32_t kSizeClassResourceCount = 340;
struct SIZE_CLASS_RESOURCE_TABLE {
    std::uint32_t hashes[kSizeClassResourceCount];
};
SIZE_CLASS_RESOURCE_TABLE* InitSizeClassResourceTable(SIZE_CLASS_RESOURCE_TABLE* table);
// The table filled once for the process: the hashes never change, and formatting and hashing the 340 names
// costs far more than a frame's node walk.
const SIZE_CLASS_RESOURCE_TABLE& GetSizeClassResourceTable();
// The resource name that entry `index` names (the four entries whose hashes are fixed have no name here and
// answer false); sample data names its shadow-map resources with it.
bool GetSizeClassResourceName(std::uint32_t index, char (&name)[40]);

// A shader clock: the time within the period, the completed periods, the period and the last step.
struct S_SHADER_CLOCK {
    float time;
    float periods;
    float period;
    float step;
    bool set;
};
constexpr std::uint64_t kShaderClockDirtyBit = 1ull << 30;
// Moves the clock on by `step` (one period at most comes off); sets bit 30 of *dirtyMask when it changed.
void AdvanceShaderTime(S_SHADER_CLOCK* clock, std::uint64_t* dirtyMask, float step);
// Sets the clock to time `t`: (t - n P, n, P, 0) with n = floor(t / P) for the clock's period P (a period of
// 0 or less keeps t whole in the first value); sets bit 30 of *dirtyMask when a value changed or the clock
// was never set. Answers the clock's total time before (time + periods x period), for setting it back.
float SetShaderTime(S_SHADER_CLOCK* clock, std::uint64_t* dirtyMask, float t);

// Terrain deformation is active for view `slot` when the frame's view settings have bit 20 of "FlagEX", the
// slot holds a view, its camera is not orthographic and its "TerrainDeformBufferRange" is above 0.
bool IsTerrainDeformActive(const CRenderGraphFrameContext* context, std::uint32_t slot);

// True when `object` is of a render-target texture kind of the renderer's object kinds.
bool IsRenderTargetTextureKind(const CRenderGraphRenderer* renderer, CObject* object);

} // namespace wexo::impl_qhgl
