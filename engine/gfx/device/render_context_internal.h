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
    c->UploadClipPlanes(program, stage);
}

// A stage's program setter on the device context, e.g. &ID3D11DeviceContext::PSSetShader.
template <class S>
using ProgramSetter = void (d3d::ID3D11DeviceContext::*)(S*, d3d::ID3D11ClassInstance* const*, d3d::UINT);

// Binds a stage's program unless it is bound already, flushing the 2D batch first. True when the program
// changed to a non-null one: the caller then pushes what that program reads.
template <class P, class S> bool BindProgram(CRenderContext* c, P* program, P*& bound, ProgramSetter<S> set) {
    if (program == bound)
        return false;
    if (c->Is2DBatchOpen())
        c->Flush2DBatch();
    (c->m_d3dContext->*set)(program ? program->GetShader() : nullptr, nullptr, 0);
    bound = program;
    return program != nullptr;
}

// Unbinds a stage's program when one is bound.
template <class P, class S>
void UnbindProgram(d3d::ID3D11DeviceContext* context, P*& bound, ProgramSetter<S> set) {
    if (!bound)
        return;
    (context->*set)(nullptr, nullptr, 0);
    bound = nullptr;
}

} // namespace qhgl::render_context_detail
