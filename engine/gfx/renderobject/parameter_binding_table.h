// Parameter binding tables: the entry value that lists named shader parameters with their values, the name
// hash of each and the index of each in every stage of the entry's shader, resolved once at build time so
// that setting a parameter at draw time needs no name search.
#pragma once

#include <cstdint>
#include <span>

namespace qhgl {
class CShader;
}

namespace wexo {
class CEngine;
class CWorkerContext;
struct S_RENDER_RESOURCE;
} // namespace wexo

namespace wexo::impl_qhgl {

class CRenderer;

// One parameter: its name, value kind and count (render-value element kind, e.g. 1 one float, 5 one
// 32-bit word), the index to try first in a stage, and its value.
struct S_BINDING_PARAMETER {
    const char* name;
    std::uint32_t kind;
    std::uint32_t count;
    std::int32_t indexHint;
    const void* value;
};

// At most this many stages of a shader value take part.
inline constexpr std::uint32_t kMaxBindingStages = 23;

// The stages of a shader value: its elements when it is a list of stages (element kind 16), else none.
std::uint32_t GetShaderStages(const S_RENDER_RESOURCE* shaderValue, qhgl::CShader* const** stages);

// The index of `name` in a stage's parameter directory: the hint first, then a search by name; -1 when the
// stage has no directory or no such parameter.
std::int32_t FindStageParameter(const qhgl::CShader* stage, std::int32_t hint, const char* name);

// Element kind of the table: N + 2 interned values [indexes (N x S, stage-major), name hashes (N), value 0,
// ..., value N - 1]. Answers the table with one reference, or null when the renderer is missing or a value
// cannot be interned (nothing is then left counted).
inline constexpr std::uint32_t kBindingTableKind = 21;
S_RENDER_RESOURCE* MakeParameterBindingTable(CRenderer* renderer, CEngine* engine, CWorkerContext* context,
                                             const S_RENDER_RESOURCE* shaderValue,
                                             std::span<const S_BINDING_PARAMETER> parameters);

} // namespace wexo::impl_qhgl
