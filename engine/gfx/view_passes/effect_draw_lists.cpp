// Effect managers' feature queries and collection, the effect shader variant, and the group and single-list
// effect passes of a view.
#include "engine/gfx/view_passes/effect_draw_lists.h"

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/renderobject/kind_tests.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_rectangle.h"
#include "engine/gfx/view_passes/pass_helpers.h"

namespace wexo::impl_qhgl {

namespace {

bool HasFeature(IViewEffectManager* manager, std::uint32_t which) {
    if (manager == nullptr) {
        return false;
    }
    const std::uint32_t index = manager->GetBufferIndex();
    S_EFFECT_BUFFER_STATE* buffer = manager->GetBuffer(index);
    if (buffer == nullptr) {
        return false;
    }
    if (buffer->features[which] == kEffectFeatureUnknown) {
        buffer->features[which] = manager->ComputeFeature(which, index);
    }
    return buffer->features[which] == kEffectFeaturePresent;
}

bool VisibilityBit(const S_COMMON_VIEW_SETTING* settings, std::uint32_t bit) {
    return settings != nullptr && (static_cast<std::uint32_t>(settings->VisiblityFlag) >> bit & 1u) != 0;
}

// The device states the group pass changes, saved before and put back after.
struct S_SAVED_EFFECT_STATES {
    explicit S_SAVED_EFFECT_STATES(qhgl::CGraphicsDevice* d)
        : device(d), alphaTest(d->m_alphaTestEnable != 0), depthTest(d->m_depthTestEnable != 0),
          stencil(d->m_stencilEnable != 0), depthFunc(d->m_depthFunc), fail(d->m_stencilFailOp),
          depthFail(d->m_stencilDepthFailOp), pass(d->m_stencilPassOp) {}
    void Restore() const {
        device->SetAlphaTestEnable(alphaTest);
        device->SetDepthTestEnable(depthTest);
        RecordDepthCompare(device, depthFunc);
        device->SetStencilEnable(stencil);
        RecordStencilOperations(device, fail, depthFail, pass);
    }
    qhgl::CGraphicsDevice* device;
    bool alphaTest;
    bool depthTest;
    bool stencil;
    std::int32_t depthFunc;
    std::int32_t fail;
    std::int32_t depthFail;
    std::int32_t pass;
};

} // namespace

bool EffectHasFeatureA(IViewEffectManager* manager) {
    return HasFeature(manager, 0);
}

bool EffectHasFeatureB(IViewEffectManager* manager) {
    return HasFeature(manager, 1);
}

bool EffectHasFeatureC(IViewEffectManager* manager) {
    return HasFeature(manager, 2);
}

std::uint32_t CollectEffectManagers(const S_EFFECT_MANAGER_GROUP& group, IViewEffectManager** out,
                                    std::uint32_t capacity) {
    std::uint32_t count = 0;
    auto add = [&](IViewEffectManager* manager) {
        if (manager != nullptr && count < capacity) {
            out[count++] = manager;
        }
    };
    for (std::uint32_t i = 0; group.array != nullptr && i < group.arrayCount; ++i) {
        add(group.array[i]);
    }
    add(group.main);
    add(group.second);
    return count;
}

std::int32_t SelectEffectShaderVariant(std::uint32_t kindHash, std::uint32_t listType,
                                       std::int32_t callerValue) {
    if (kindHash == kPhysicallyBasedEffectTypeHash) {
        return callerValue;
    }
    if (kindHash == kPhysicallyBased2EffectTypeHash) {
        return listType == 4 ? 11 : static_cast<std::int32_t>(listType);
    }
    return -1;
}

std::int32_t SelectLayeredListVariant(bool viewMaterial, bool localAmbientSpecular) {
    const std::int32_t a = viewMaterial ? 1 : 0;
    const std::int32_t b = localAmbientSpecular ? 1 : 0;
    return a + 2 * b + 3 * (a | b);
}

void* GetEffectBufferOfDrawList(const S_EFFECT_DRAW_LIST* list) {
    return list != nullptr && list->manager != nullptr ? list->manager->GetEffectBuffer() : nullptr;
}

std::uint32_t DrawEffectShadowCasters(CRenderGraphContext* context) {
    if (context == nullptr) {
        return 0;
    }
    std::uint32_t drawn = 0;
    for (const S_EFFECT_MANAGER_GROUP& group : context->m_effectGroups) {
        IViewEffectManager* managers[kMaxCollectedEffectManagers];
        const std::uint32_t count = CollectEffectManagers(group, managers, kMaxCollectedEffectManagers);
        for (std::uint32_t i = 0; i < count; ++i) {
            drawn += managers[i]->DrawShadowCasters(context);
        }
    }
    return drawn;
}

bool RunOldEffectGroupsPass(qhgl::CGraphicsDevice* device, IEffectPassHost& host,
                            const S_EFFECT_PASS_VIEW& view) {
    host.RendererFlags() |= kRendererEffectPassBit;
    const S_COMMON_VIEW_SETTING* settings = view.context != nullptr ? view.context->m_settings : nullptr;
    if (settings != nullptr && !VisibilityBit(settings, 2)) {
        return false;
    }
    const std::uint32_t* mode = host.GetViewEffectMode(view.viewIndex);
    if (mode == nullptr || *mode == 0 || (*mode & 0x80u) != 0 || view.context == nullptr ||
        device == nullptr) {
        return false;
    }
    IViewEffectManager* managers[kEffectGroupCount][kMaxCollectedEffectManagers];
    std::uint32_t counts[kEffectGroupCount];
    std::uint32_t total = 0;
    for (std::uint32_t g = 0; g < kEffectGroupCount; ++g) {
        counts[g] =
            CollectEffectManagers(view.context->m_effectGroups[g], managers[g], kMaxCollectedEffectManagers);
        total += counts[g];
    }
    if (total == 0) {
        return true;
    }
    void* drawContext = host.GetEffectDrawContext(view.viewIndex);
    if (drawContext == nullptr) {
        return true;
    }
    const std::uint32_t kind = host.GetEffectShaderKindHash();
    const bool layered = kind == kPhysicallyBased2EffectTypeHash;
    const std::int32_t variant = SelectEffectShaderVariant(kind, view.listType, view.callerVariant);
    if (view.listType == 1 && layered) {
        for (std::uint32_t i = 0; i < counts[1]; ++i) {
            if (EffectHasFeatureB(managers[1][i]) || EffectHasFeatureC(managers[1][i])) {
                host.RendererFlags() |= kRendererEffectFeatureBit;
                break;
            }
        }
        for (std::uint32_t g = 2; g < kEffectGroupCount; ++g) {
            for (std::uint32_t i = 0; i < counts[g]; ++i) {
                managers[g][i]->AddRequests();
            }
        }
    }
    host.BindCameraRows(view.viewIndex, 3);
    host.PrepareEffectPass(drawContext);
    if (layered && view.listType != 3) {
        host.PrepareShaderView(variant);
    }
    host.BindTexture(7);
    host.SetViewMaterialParameters(view.viewIndex);
    host.SetDrawTarget(drawContext, (host.GetTargetFormat() & 0x7Fu) == 1 ? 1u : 3u);

    const S_SAVED_EFFECT_STATES saved(device);
    device->SetAlphaTestEnable(true);
    device->SetDepthTestEnable(true);
    // 6 GREATER_EQUAL with reversed depth, 3 LESS_EQUAL otherwise.
    RecordDepthCompare(device, (host.GetRendererModeWord() & kRendererReversedDepthBit) != 0 ? 6 : 3);
    device->SetStencilEnable(true);
    RecordStencilOperations(device, 0, 0, 2);
    for (std::uint32_t g = 0; g < kEffectGroupCount; ++g) {
        for (std::uint32_t i = 0; i < counts[g]; ++i) {
            host.DrawManager(managers[g][i], drawContext, variant);
        }
    }
    saved.Restore();
    return true;
}

IViewEffectManager* SelectEffectListManager(const CRenderGraphContext* context, std::uint32_t listType,
                                            std::uint32_t column) {
    if (context == nullptr || listType >= kEffectGroupCount) {
        return nullptr;
    }
    const S_EFFECT_MANAGER_GROUP& group = context->m_effectGroups[listType];
    if (column >= 3) {
        return group.main;
    }
    return group.array != nullptr && column < group.arrayCount ? group.array[column] : nullptr;
}

bool RunOldEffectListPass(IEffectPassHost& host, const S_EFFECT_PASS_VIEW& view, std::uint32_t column) {
    IViewEffectManager* manager = SelectEffectListManager(view.context, view.listType, column);
    if (manager == nullptr) {
        return false;
    }
    const S_COMMON_VIEW_SETTING* settings = view.context->m_settings;
    if (!VisibilityBit(settings, 2)) {
        return false;
    }
    bool swapped = false;
    if (host.HasGlobalEffectTarget()) {
        if (host.GetFrameMode() == 1 && (settings->FlagEX & 0x80u) != 0) {
            host.UseSecondGlobalTarget();
        }
        if (VisibilityBit(settings, 24)) {
            host.SwapGlobalEffectTarget();
            swapped = true;
        }
    }
    const std::uint32_t kind = host.GetEffectShaderKindHash();
    std::int32_t variant = SelectEffectShaderVariant(kind, view.listType, view.callerVariant);
    if (kind == kPhysicallyBased2EffectTypeHash) {
        variant = SelectLayeredListVariant(host.GetViewMaterialResult(view.viewIndex),
                                           host.HasLocalAmbientSpecular(view.viewIndex));
    }
    const bool partial = !IsFullViewRectangle(view.context, view.viewIndex, false);
    if (partial) {
        const CViewFrame* frame = view.context->m_views[view.viewIndex < kViewSlotCount ? view.viewIndex : 0];
        if (frame != nullptr) {
            host.SetViewportParameter(frame->m_viewport);
        }
    }
    for (std::uint32_t textureKind : kEffectListTextureKinds) {
        host.BindTexture(textureKind);
    }
    host.DrawManager(manager, host.GetEffectDrawContext(view.viewIndex), variant);
    for (std::uint32_t i = sizeof(kEffectListTextureKinds) / sizeof(kEffectListTextureKinds[0]); i-- > 0;) {
        host.UnbindTexture(kEffectListTextureKinds[i]);
    }
    host.SetViewportParameter(nullptr);
    if (swapped) {
        host.SwapGlobalEffectTarget();
    }
    return true;
}

} // namespace wexo::impl_qhgl
