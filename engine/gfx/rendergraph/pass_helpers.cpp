// Shared pass helpers of the render-graph node kinds.
#include "engine/gfx/rendergraph/pass_helpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/rendergraph/render_graph_node.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"

namespace wexo::impl_qhgl {

float GetCameraResolutionScale(const IRenderGraphView* view) {
    const float ratio = view != nullptr ? view->GetCameraParameter(kRenderResolutionRatioHash) : 0.0f;
    return ratio > 0.0f && ratio <= 2.0f ? ratio : 1.0f;
}

float CRenderGraphFrameContext::GetViewResolutionScale(std::uint32_t slot) const {
    return GetCameraResolutionScale(GetView(slot));
}

bool CRenderGraphFrameContext::IsViewOwnSlot(std::uint32_t slot) const {
    const IRenderGraphView* view = GetView(slot);
    return view != nullptr && view->GetSlotMask() == (1u << slot);
}

qhgl::CRenderTarget* ApplyViewViewport(const CRenderGraphRenderer* renderer,
                                       const CRenderGraphFrameContext* context, std::uint32_t slot) {
    const IRenderGraphView* view = context != nullptr ? context->GetView(slot) : nullptr;
    qhgl::CGraphicsDevice* device = renderer != nullptr ? renderer->GetDevice() : nullptr;
    if (view == nullptr || device == nullptr) {
        return nullptr;
    }
    float rect[4];
    view->GetNormalizedViewport(rect);
    if ((renderer->WorkFlags & kWorkFlagViewportOffset) == 0) {
        rect[0] = 0.0f;
        rect[1] = 0.0f;
    }
    if (rect[0] == 0.0f && rect[1] == 0.0f && rect[2] == 1.0f && rect[3] == 1.0f) {
        return nullptr;
    }
    qhgl::CRenderTarget* target = device->GetCurrentDepthTarget();
    if (target == nullptr) {
        target = device->GetCurrentRenderTarget(0);
    }
    if (target == nullptr) {
        return nullptr;
    }
    const auto w = static_cast<float>(target->m_width);
    const auto h = static_cast<float>(target->m_height);
    qhgl::S_ENGINE_VIEWPORT viewport = device->GetCurrentViewport();
    viewport.x = static_cast<qhgl::s32>(std::floor(w * rect[0] + 0.5f));
    viewport.y = static_cast<qhgl::s32>(std::floor(h * rect[1] + 0.5f));
    viewport.width = static_cast<qhgl::s32>(std::floor(w * rect[2] + 0.5f));
    viewport.height = static_cast<qhgl::s32>(std::floor(h * rect[3] + 0.5f));
    device->SetViewport(viewport);
    return target;
}

void RestoreFullViewport(qhgl::CGraphicsDevice* device, qhgl::CRenderTarget** target) {
    if (*target != nullptr && device != nullptr) {
        qhgl::S_ENGINE_VIEWPORT viewport = device->GetCurrentViewport();
        viewport.x = 0;
        viewport.y = 0;
        viewport.width = (*target)->m_width;
        viewport.height = (*target)->m_height;
        device->SetViewport(viewport);
    }
    *target = nullptr;
}

// --- Stencil ---------------------------------------------------------------------------------------------

namespace {

void RecordStencilEnable(qhgl::CGraphicsDevice* device, bool on) {
    device->WriteCommand(qhgl::dl::SetStencilEnable, on ? 1u : 0u, nullptr, 0);
    device->m_stencilEnable = on ? 1 : 0;
}

void RecordStencilFunc(qhgl::CGraphicsDevice* device, std::uint32_t function, std::uint32_t reference,
                       std::uint32_t readMask) {
    const std::uint32_t word = function | (reference & 0xFFu) << 8 | (readMask & 0xFFu) << 16;
    device->WriteCommand(qhgl::dl::SetStencilFunc, 0, &word, 1);
    device->m_stencilFunc = static_cast<qhgl::s32>(function);
    device->m_stencilRef = reference;
    device->m_stencilReadMask = readMask;
}

void RecordStencilOps(qhgl::CGraphicsDevice* device, std::uint32_t fail, std::uint32_t depthFail,
                      std::uint32_t pass) {
    const std::uint32_t word = (fail & 0xFFu) | (depthFail & 0xFFu) << 8 | pass << 16;
    device->WriteCommand(qhgl::dl::SetStencilOps, 0, &word, 1);
    device->m_stencilFailOp = static_cast<qhgl::s32>(fail);
    device->m_stencilDepthFailOp = static_cast<qhgl::s32>(depthFail);
    device->m_stencilPassOp = static_cast<qhgl::s32>(pass);
}

void RecordStencilWriteMask(qhgl::CGraphicsDevice* device, std::uint32_t mask) {
    device->WriteCommand(qhgl::dl::SetStencilWriteMask, mask, nullptr, 0);
    device->m_stencilWriteMask = mask;
}

} // namespace

void SetStencilFunction(qhgl::CGraphicsDevice* device, std::uint32_t function, std::uint32_t reference,
                        std::uint32_t readMask) {
    if (static_cast<std::uint32_t>(device->m_stencilFunc) != function || device->m_stencilRef != reference ||
        device->m_stencilReadMask != readMask) {
        RecordStencilFunc(device, function, reference, readMask);
    }
}

S_STENCIL_STATE* InitStencilStateSave(S_STENCIL_STATE* state) {
    state->flags = 0;
    return state;
}

void BeginStencilTest(S_STENCIL_STATE* state, qhgl::CGraphicsDevice* device, std::uint32_t function,
                      std::uint32_t reference, std::uint32_t readMask, std::uint32_t writeMask,
                      std::uint32_t passOp) {
    *state = S_STENCIL_STATE{static_cast<std::uint32_t>(device->m_stencilFailOp),
                             static_cast<std::uint32_t>(device->m_stencilDepthFailOp),
                             static_cast<std::uint32_t>(device->m_stencilPassOp),
                             static_cast<std::uint32_t>(device->m_stencilFunc),
                             device->m_stencilRef,
                             device->m_stencilReadMask,
                             device->m_stencilWriteMask,
                             kStencilStateSaved | (device->m_stencilEnable != 0 ? 1u : 0u)};
    if (device->m_stencilEnable == 0) {
        RecordStencilEnable(device, true);
    }
    if (static_cast<std::uint32_t>(device->m_stencilFunc) != function || device->m_stencilRef != reference ||
        device->m_stencilReadMask != readMask) {
        RecordStencilFunc(device, function, reference, readMask);
    }
    if (device->m_stencilFailOp != 0 || device->m_stencilDepthFailOp != 0 ||
        static_cast<std::uint32_t>(device->m_stencilPassOp) != passOp) {
        RecordStencilOps(device, 0, 0, passOp);
    }
    if (passOp != 0 && device->m_stencilWriteMask != writeMask) {
        RecordStencilWriteMask(device, writeMask);
    }
}

void EndStencilTest(const S_STENCIL_STATE* state, qhgl::CGraphicsDevice* device) {
    if ((state->flags & kStencilStateSaved) == 0) {
        return;
    }
    if (static_cast<std::uint32_t>(device->m_stencilFailOp) != state->failOp ||
        static_cast<std::uint32_t>(device->m_stencilDepthFailOp) != state->depthFailOp ||
        static_cast<std::uint32_t>(device->m_stencilPassOp) != state->passOp) {
        RecordStencilOps(device, state->failOp, state->depthFailOp, state->passOp);
    }
    if (static_cast<std::uint32_t>(device->m_stencilFunc) != state->function ||
        device->m_stencilRef != state->reference || device->m_stencilReadMask != state->readMask) {
        RecordStencilFunc(device, state->function, state->reference, state->readMask);
    }
    if (device->m_stencilWriteMask != state->writeMask) {
        RecordStencilWriteMask(device, state->writeMask);
    }
    const bool enabled = (state->flags & 1u) != 0;
    if ((device->m_stencilEnable != 0) != enabled) {
        RecordStencilEnable(device, enabled);
    }
}

CObject* AcquireBuiltObject(CEngine* engine, std::uint32_t nameHash) {
    CObject* object = ResolveNodeObject(engine, nameHash);
    if (object == nullptr) {
        return nullptr;
    }
    if (IsSuccess(object->Build(nullptr, engine))) {
        return object;
    }
    ReleaseNodeObject(engine, object);
    return nullptr;
}

// --- Size classes ----------------------------------------------------------------------------------------

namespace {

// Entries whose hashes the data set fixes; the others are the name hashes of GetSizeClassResourceName.
struct S_FIXED_ENTRY {
    std::uint32_t index;
    std::uint32_t hash;
};
constexpr S_FIXED_ENTRY kFixedEntries[] = {
    {0, 0x89b98cd5u}, {19, 0xebd48d60u}, {20, 0x5c58d9c6u}, {339, 0xd7def833u}};

} // namespace

bool GetSizeClassResourceName(std::uint32_t index, char (&name)[40]) {
    for (const S_FIXED_ENTRY& fixed : kFixedEntries) {
        if (fixed.index == index) {
            return false;
        }
    }
    struct S_RANGE {
        std::uint32_t first;
        std::uint32_t count;
        const char* stem;
    };
    static constexpr S_RANGE kRanges[] = {
        {0, 4, "PlanarShadowMap"},    {4, 4, "PlanarShadowDepth"},     {8, 6, "CubeShadowMap"},
        {14, 6, "CubeShadowDepth"},   {20, 64, "PlanarShadowArray"},   {84, 64, "PlanarShadowEsmArray"},
        {148, 96, "CubeShadowArray"}, {244, 96, "CubeShadowEsmArray"},
    };
    for (const S_RANGE& range : kRanges) {
        if (index >= range.first && index < range.first + range.count) {
            std::snprintf(name, sizeof name, "%s%u", range.stem, index - range.first);
            return true;
        }
    }
    return false;
}

SIZE_CLASS_RESOURCE_TABLE* InitSizeClassResourceTable(SIZE_CLASS_RESOURCE_TABLE* table) {
    std::memset(table, 0, sizeof *table);
    for (std::uint32_t i = 0; i < kSizeClassResourceCount; ++i) {
        char name[40];
        if (GetSizeClassResourceName(i, name)) {
            table->hashes[i] = TypeHash(name);
        }
    }
    for (const S_FIXED_ENTRY& fixed : kFixedEntries) {
        table->hashes[fixed.index] = fixed.hash;
    }
    return table;
}

const SIZE_CLASS_RESOURCE_TABLE& GetSizeClassResourceTable() {
    static const SIZE_CLASS_RESOURCE_TABLE table = [] {
        SIZE_CLASS_RESOURCE_TABLE filled;
        InitSizeClassResourceTable(&filled);
        return filled;
    }();
    return table;
}

// --- Shader clock ----------------------------------------------------------------------------------------

void AdvanceShaderTime(S_SHADER_CLOCK* clock, std::uint64_t* dirtyMask, float step) {
    float time = clock->time + step;
    float periods = clock->periods;
    if (time > clock->period) {
        time -= clock->period;
        periods += 1.0f;
    }
    // Exact comparisons: a NaN anywhere counts as a change.
    if (clock->set && time == clock->time && periods == clock->periods && step == clock->step) {
        return;
    }
    clock->time = time;
    clock->periods = periods;
    clock->step = step;
    clock->set = true;
    *dirtyMask |= kShaderClockDirtyBit;
}

float SetShaderTime(S_SHADER_CLOCK* clock, std::uint64_t* dirtyMask, float t) {
    const float before = clock->time + clock->periods * clock->period;
    float periods = 0.0f;
    float time = t;
    if (clock->period > 0.0f) {
        periods = std::floor(t / clock->period);
        time = t - periods * clock->period;
    }
    if (!clock->set || time != clock->time || periods != clock->periods || clock->step != 0.0f) {
        *dirtyMask |= kShaderClockDirtyBit;
    }
    clock->time = time;
    clock->periods = periods;
    clock->step = 0.0f;
    clock->set = true;
    return before;
}

bool IsTerrainDeformActive(const CRenderGraphFrameContext* context, std::uint32_t slot) {
    if (context == nullptr || context->ViewSettings == nullptr ||
        (context->ViewSettings->GetFlagWord(TypeHash("FlagEX")) & (1u << 20)) == 0) {
        return false;
    }
    const IRenderGraphView* view = context->GetView(slot);
    return view != nullptr && !view->IsOrthographic() && view->GetTerrainDeformBufferRange() > 0.0f;
}

bool IsRenderTargetTextureKind(const CRenderGraphRenderer* renderer, CObject* object) {
    IRenderGraphObjectAccess* access = renderer != nullptr ? renderer->GetObjectAccess() : nullptr;
    return access != nullptr && object != nullptr && access->IsRenderTargetTexture(object);
}

} // namespace wexo::impl_qhgl
