// Display-list command format: opcodes, token layout, command sizes, and the executor table that
// replays each command on a render context.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

class CRenderContext;

namespace dl {
// Opcodes, named after the commands they carry.
enum E_DL_OPCODE : u32 {
    BeginScene = 0,
    EndScene,
    PushRenderTargetSet,
    PopRenderTargets,
    Clear,
    SetViewports,
    SetDepthWriteEnable,
    SetColorWriteMask,
    SetMultisampleEnable,
    SetAntialiasedLineEnable,
    SetBlendMode,
    SetBlendEnable,
    SetFillMode,
    SetVertexShader,
    SetPixelShader,
    SetGeometryShader,
    SetHullShader,
    SetDomainShader,
    SetComputeShader,
    SetScissorEnable,
    SetScissorRects,
    SetDepthTestEnable,
    SetDepthFunc,
    SetAlphaTestEnable,
    SetAlphaTestFunc,
    SetStencilEnable,
    SetStencilFunc,
    SetStencilOps,
    SetStencilWriteMask,
    SetCullMode,
    SetTextureAndSampler,
    SetOutputUAV,
    SetComputeUAV,
    SetShaderResource,
    SetDepthBiasEnable,
    SetDepthBias,
    SetClipPlaneMask,
    SetClipPlane,
    SetPointSpriteEnable,
    SetPointSize,
    SetVertexBuffer,
    SetIndexBuffer,
    SetVertexDeclaration,
    SetStreamOutputTarget,
    SetConstantBuffer,
    Draw,
    DrawIndexed,
    DrawIndexedAllInstanced,
    DrawIndexedInstanced,
    DrawInstanced,
    DrawInstancedIndirect,
    DrawAuto,
    DrawUserPrimitive,
    BeginComputeSection,
    EndComputeSection,
    Dispatch,
    SetVertexConstants,
    SetPixelConstants,
    SetGeometryConstants,
    SetHullConstants,
    SetDomainConstants,
    SetComputeConstants,
    SetVertexConstantRows,
    SetPixelConstantRows,
    SetGeometryConstantRows,
    SetHullConstantRows,
    SetDomainConstantRows,
    SetComputeConstantRows,
    Begin2D,
    End2D,
    Set2DVertexFormat,
    Set2DVertexShader,
    Draw2DVertexBuffer,
    StretchRect,
    Draw2DQuad,
    Draw2DQuadEx,
    Draw2DTriangle,
    Draw2DTriangleEx,
    Draw2DLine,
    CopyRenderTargetToTexture,
    CopyResource,
    SetProfileEventsEnable,
    BeginProfileEvent,
    EndProfileEvent,
    FenceSignal,
    ReapplyState,
    Callback,
    Skip,
    SetAlphaToCoverageEnable,
    BeginSamplerUpdate,
    EndSamplerUpdate,
    SetSamplerAddressModes,
    SetSamplerFilter,
    SetSamplerMipLODBias,
    SetSamplerMinLOD,
    SetSamplerMaxAnisotropy,
    EndQuery,
    EndFrameQuery,
    Set2DScreenSize,
    Flush2DBatch,
    Set2DColorScale,
    SetTexture,
    DrawIndexedInstancedIndirect,
    BeginOrEndQuery,
    CopyDepthTargetToTexture,
    kOpcodeCount
};
} // namespace dl
static_assert(dl::kOpcodeCount == 105);

constexpr u32 MakeToken(u32 opcode, u32 argument) {
    return (opcode & 0xFFFF) | (argument & 0xFFFF) << 16;
}
constexpr u32 TokenOpcode(u32 token) {
    return token & 0xFFFF;
}
constexpr u32 TokenArgument(u32 token) {
    return token >> 16;
}

// Record passed to a callback command: the Direct3D context and the render context replaying the list.
struct S_CALLBACK_CONTEXT {
    void* d3dContext;
    CRenderContext* renderContext;
};
using DisplayListCallback = void (*)(const S_CALLBACK_CONTEXT* context, u64 argument);

// Words of the command that starts at `command` (token included), read within [command, end); 0 when the
// opcode is unknown or the command does not fit. Inline constant-buffer sizes are read from the buffer.
u32 GetCommandSize(const u32* command, const u32* end);

// An executor decodes the command at `position` and returns the position after it.
using DisplayListExecutor = const u32* (*)(CRenderContext* context, const u32* position, u32 token,
                                           u32 opcode);
extern const DisplayListExecutor kDisplayListExecutors[dl::kOpcodeCount];

// Replays [start, end): each token selects its executor. Stops at an unknown opcode or a command that
// does not fit in the range and returns false then, with the position of that command in stoppedAt.
bool ReplayDisplayList(CRenderContext* context, const u32* start, const u32* end,
                       const u32** stoppedAt = nullptr);

// Helpers for 64-bit values split over two words, low word first.
inline u64 ReadU64(const u32* words) {
    return u64(words[0]) | u64(words[1]) << 32;
}
template <class T> T* ReadPointer(const u32* words) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(ReadU64(words)));
}
inline void WriteU64(u32* words, u64 value) {
    words[0] = u32(value);
    words[1] = u32(value >> 32);
}
inline void WritePointer(u32* words, const void* pointer) {
    WriteU64(words, u64(reinterpret_cast<uintptr_t>(pointer)));
}

} // namespace qhgl
