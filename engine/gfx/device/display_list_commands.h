// Display-list command format: opcodes, token layout, command sizes, and the executor table that
// replays each command on a render context.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

class CRenderContext;

enum E_DL_OPCODE : u32 {
    E_DL_BEGIN_SCENE = 0,
    E_DL_END_SCENE,
    E_DL_PUSH_RENDER_TARGET_SET,
    E_DL_POP_RENDER_TARGETS,
    E_DL_CLEAR,
    E_DL_SET_VIEWPORTS,
    E_DL_SET_DEPTH_WRITE_ENABLE,
    E_DL_SET_COLOR_WRITE_MASK,
    E_DL_SET_MULTISAMPLE_ENABLE,
    E_DL_SET_ANTIALIASED_LINE_ENABLE,
    E_DL_SET_BLEND_MODE,
    E_DL_SET_BLEND_ENABLE,
    E_DL_SET_FILL_MODE,
    E_DL_SET_VERTEX_SHADER,
    E_DL_SET_PIXEL_SHADER,
    E_DL_SET_GEOMETRY_SHADER,
    E_DL_SET_HULL_SHADER,
    E_DL_SET_DOMAIN_SHADER,
    E_DL_SET_COMPUTE_SHADER,
    E_DL_SET_SCISSOR_ENABLE,
    E_DL_SET_SCISSOR_RECTS,
    E_DL_SET_DEPTH_TEST_ENABLE,
    E_DL_SET_DEPTH_FUNC,
    E_DL_SET_ALPHA_TEST_ENABLE,
    E_DL_SET_ALPHA_TEST_FUNC,
    E_DL_SET_STENCIL_ENABLE,
    E_DL_SET_STENCIL_FUNC,
    E_DL_SET_STENCIL_OPS,
    E_DL_SET_STENCIL_WRITE_MASK,
    E_DL_SET_CULL_MODE,
    E_DL_SET_TEXTURE_AND_SAMPLER,
    E_DL_SET_OUTPUT_UAV,
    E_DL_SET_COMPUTE_UAV,
    E_DL_SET_SHADER_RESOURCE,
    E_DL_SET_DEPTH_BIAS_ENABLE,
    E_DL_SET_DEPTH_BIAS,
    E_DL_SET_CLIP_PLANE_MASK,
    E_DL_SET_CLIP_PLANE,
    E_DL_SET_POINT_SPRITE_ENABLE,
    E_DL_SET_POINT_SIZE,
    E_DL_SET_VERTEX_BUFFER,
    E_DL_SET_INDEX_BUFFER,
    E_DL_SET_VERTEX_DECLARATION,
    E_DL_SET_STREAM_OUTPUT_TARGET,
    E_DL_SET_CONSTANT_BUFFER,
    E_DL_DRAW,
    E_DL_DRAW_INDEXED,
    E_DL_DRAW_INDEXED_ALL_INSTANCED,
    E_DL_DRAW_INDEXED_INSTANCED,
    E_DL_DRAW_INSTANCED,
    E_DL_DRAW_INSTANCED_INDIRECT,
    E_DL_DRAW_AUTO,
    E_DL_DRAW_USER_PRIMITIVE,
    E_DL_BEGIN_COMPUTE_SECTION,
    E_DL_END_COMPUTE_SECTION,
    E_DL_DISPATCH,
    E_DL_SET_VERTEX_CONSTANTS,
    E_DL_SET_PIXEL_CONSTANTS,
    E_DL_SET_GEOMETRY_CONSTANTS,
    E_DL_SET_HULL_CONSTANTS,
    E_DL_SET_DOMAIN_CONSTANTS,
    E_DL_SET_COMPUTE_CONSTANTS,
    E_DL_SET_VERTEX_CONSTANT_ROWS,
    E_DL_SET_PIXEL_CONSTANT_ROWS,
    E_DL_SET_GEOMETRY_CONSTANT_ROWS,
    E_DL_SET_HULL_CONSTANT_ROWS,
    E_DL_SET_DOMAIN_CONSTANT_ROWS,
    E_DL_SET_COMPUTE_CONSTANT_ROWS,
    E_DL_BEGIN_2D,
    E_DL_END_2D,
    E_DL_SET_2D_VERTEX_FORMAT,
    E_DL_SET_2D_VERTEX_SHADER,
    E_DL_DRAW_2D_VERTEX_BUFFER,
    E_DL_STRETCH_RECT,
    E_DL_DRAW_2D_QUAD,
    E_DL_DRAW_2D_QUAD_EX,
    E_DL_DRAW_2D_TRIANGLE,
    E_DL_DRAW_2D_TRIANGLE_EX,
    E_DL_DRAW_2D_LINE,
    E_DL_COPY_RENDER_TARGET_TO_TEXTURE,
    E_DL_COPY_RESOURCE,
    E_DL_SET_PROFILE_EVENTS_ENABLE,
    E_DL_BEGIN_PROFILE_EVENT,
    E_DL_END_PROFILE_EVENT,
    E_DL_FENCE_SIGNAL,
    E_DL_REAPPLY_STATE,
    E_DL_CALLBACK,
    E_DL_SKIP,
    E_DL_SET_ALPHA_TO_COVERAGE_ENABLE,
    E_DL_BEGIN_SAMPLER_UPDATE,
    E_DL_END_SAMPLER_UPDATE,
    E_DL_SET_SAMPLER_ADDRESS_MODES,
    E_DL_SET_SAMPLER_FILTER,
    E_DL_SET_SAMPLER_MIP_LOD_BIAS,
    E_DL_SET_SAMPLER_MIN_LOD,
    E_DL_SET_SAMPLER_MAX_ANISOTROPY,
    E_DL_END_QUERY,
    E_DL_END_FRAME_QUERY,
    E_DL_SET_2D_SCREEN_SIZE,
    E_DL_FLUSH_2D_BATCH,
    E_DL_SET_2D_COLOR_SCALE,
    E_DL_SET_TEXTURE,
    E_DL_DRAW_INDEXED_INSTANCED_INDIRECT,
    E_DL_BEGIN_OR_END_QUERY,
    E_DL_COPY_DEPTH_TARGET_TO_TEXTURE,
    E_DL_OPCODE_COUNT
};
static_assert(E_DL_OPCODE_COUNT == 105);

constexpr u32 MakeToken(u32 opcode, u32 argument) { return (opcode & 0xFFFF) | (argument & 0xFFFF) << 16; }
constexpr u32 TokenOpcode(u32 token) { return token & 0xFFFF; }
constexpr u32 TokenArgument(u32 token) { return token >> 16; }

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
using DisplayListExecutor = const u32* (*)(CRenderContext* context, const u32* position, u32 token, u32 opcode);
extern const DisplayListExecutor kDisplayListExecutors[E_DL_OPCODE_COUNT];

// Replays [start, end): each token selects its executor. Stops at an unknown opcode or a command that
// does not fit in the range and returns false then.
bool ReplayDisplayList(CRenderContext* context, const u32* start, const u32* end);

// Helpers for 64-bit values split over two words, low word first.
inline u64 ReadU64(const u32* words) { return u64(words[0]) | u64(words[1]) << 32; }
template <class T>
T* ReadPointer(const u32* words) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(ReadU64(words)));
}
inline void WriteU64(u32* words, u64 value) {
    words[0] = u32(value);
    words[1] = u32(value >> 32);
}
inline void WritePointer(u32* words, const void* pointer) { WriteU64(words, u64(reinterpret_cast<uintptr_t>(pointer))); }

} // namespace qhgl
