// Parameter binding tables built from a parameter list and a shader value.
#include "engine/gfx/renderobject/parameter_binding_table.h"

#include <algorithm>
#include <vector>

#include "engine/core/hash.h"
#include "engine/gfx/renderer/render_value.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shader_state/render_resource.h"

namespace wexo::impl_qhgl {

namespace {
constexpr std::uint32_t kStageListKind = 16;
constexpr std::uint32_t kWordKind = 5;
} // namespace

std::uint32_t GetShaderStages(const S_RENDER_RESOURCE* shaderValue, qhgl::CShader* const** stages) {
    *stages = nullptr;
    if (shaderValue == nullptr || RenderValueKind(shaderValue->m_typeWord) != kStageListKind) {
        return 0;
    }
    *stages = static_cast<qhgl::CShader* const*>(shaderValue->m_elements);
    return std::min(RenderValueCount(shaderValue->m_typeWord), kMaxBindingStages);
}

std::int32_t FindStageParameter(const qhgl::CShader* stage, std::int32_t hint, const char* name) {
    const qhgl::CShaderParameterBlock* directory = stage != nullptr ? stage->m_mainParameters : nullptr;
    if (directory == nullptr || name == nullptr) {
        return -1;
    }
    const std::int32_t hinted = directory->FindParameterIndexWithHint(hint, name);
    return hinted >= 0 ? hinted : directory->FindParameter(name);
}

S_RENDER_RESOURCE* MakeParameterBindingTable(CRenderer* renderer, CEngine* engine, CWorkerContext* context,
                                             const S_RENDER_RESOURCE* shaderValue,
                                             std::span<const S_BINDING_PARAMETER> parameters) {
    if (renderer == nullptr) {
        return nullptr;
    }
    qhgl::CShader* const* stages = nullptr;
    const std::uint32_t stageCount = GetShaderStages(shaderValue, &stages);
    const auto n = std::uint32_t(parameters.size());
    std::vector<std::int32_t> indexes(std::size_t(n) * stageCount, -1);
    std::vector<std::uint32_t> hashes(n);
    std::vector<S_RENDER_RESOURCE*> values(std::size_t(n) + 2, nullptr);
    const auto acquire = [&](std::uint32_t kind, std::uint32_t count, const void* data) {
        const S_RENDER_RESOURCE_VALUE key{0, MakeRenderValueType(kind, count), const_cast<void*>(data)};
        return renderer->AcquireRenderResource(engine, context, key);
    };
    bool complete = true;
    for (std::uint32_t i = 0; i < n; ++i) {
        const S_BINDING_PARAMETER& parameter = parameters[i];
        hashes[i] = parameter.name != nullptr ? qhgl::ComputeNameHash(parameter.name) : 0u;
        for (std::uint32_t s = 0; s < stageCount; ++s) {
            indexes[std::size_t(s) * n + i] =
                FindStageParameter(stages[s], parameter.indexHint, parameter.name);
        }
        values[i + 2] = acquire(parameter.kind, parameter.count, parameter.value);
        complete = complete && values[i + 2] != nullptr;
    }
    values[0] = acquire(kWordKind, n * stageCount, indexes.data());
    values[1] = acquire(kWordKind, n, hashes.data());
    complete = complete && values[0] != nullptr && values[1] != nullptr;
    S_RENDER_RESOURCE* table = complete ? acquire(kBindingTableKind, n + 2, values.data()) : nullptr;
    // The table holds its own reference on each element.
    for (S_RENDER_RESOURCE* value : values) {
        if (value != nullptr) {
            renderer->ReleaseRenderResource(engine, context, value);
        }
    }
    return table;
}

} // namespace wexo::impl_qhgl
