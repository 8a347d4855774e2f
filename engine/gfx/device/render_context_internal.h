// Helpers shared by the render context's source files: float bit patterns, the per-stage entry-point call
// and the clip-plane upload. Private to the render context's implementation.
#pragma once

#include "engine/gfx/device/render_context.h"

#include <bit>

namespace qhgl::render_context_detail {

inline u32 FloatBitsOf(float f) {
    return std::bit_cast<u32>(f);
}
inline float FloatOf(u32 u) {
    return std::bit_cast<float>(u);
}

// Every per-stage bind goes through the entry-point table, indexed by row and stage.
template <class T>
void StageCall(u32 row, d3d::ID3D11DeviceContext* c, u32 stage, u32 first, u32 count, T* const* objects) {
    StageEntryPoints[row][stage](c, first, count, reinterpret_cast<void* const*>(const_cast<T**>(objects)));
}

// Writes the effective clip planes into a program that reads more than minCount of them.
template <class P> void UploadClipPlanesTo(CRenderContext* c, P* program, u32 stage, u32 minCount) {
    if (!program || !program->m_clipPlaneLocation || program->m_clipPlaneCount <= minCount)
        return;
    c->WriteConstant(stage, program->m_clipPlaneLocation & 0xF000FFFFu, c->m_effectiveClipPlanes,
                     16 * program->m_clipPlaneCount);
}

} // namespace qhgl::render_context_detail
