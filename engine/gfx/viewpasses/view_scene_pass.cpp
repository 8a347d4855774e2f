// The view scene pass: settings check, colour state, and the three ways of walking a view's draw groups.
#include "engine/gfx/viewpasses/view_scene_pass.h"

#include <algorithm>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/view_passes/pass_helpers.h"
#include "engine/gfx/viewpasses/pass_state_recorders.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kPassCodeTagged = 15;
constexpr std::int32_t kCompareAlways = 7;

bool Bit(std::uint32_t word, std::uint32_t bit) {
    return ((word >> bit) & 1u) != 0;
}

// Paths B and C draw non-negative masks when `drawGroups` is set and negative ones when it is not.
bool SignSelected(std::int32_t mask, bool drawGroups) {
    return drawGroups ? mask >= 0 : mask < 0;
}

struct S_PASS {
    IViewScenePassServices& services;
    qhgl::CGraphicsDevice* device;
    const S_VIEW_SCENE_SETTINGS* settings;
    const S_VIEW_SCENE_PASS_INPUTS& in;
    std::uint32_t groupCount;

    bool MainList(std::uint32_t index, S_VIEW_DRAW_LIST* list) const {
        const std::uint32_t selector = in.listSelector != 0 ? 1u : 0u;
        if (in.useBlurLayerLists) {
            const auto layer = static_cast<std::int32_t>(in.blurLayerTag >> 24) - 1;
            if (layer >= 0 && services.GetGroupList(in.viewSlot, index, selector, layer, list)) {
                return list->count != 0;
            }
        }
        return services.GetGroupList(in.viewSlot, index, selector, -1, list) && list->count != 0;
    }

    std::uint32_t Draw(std::uint32_t index, const S_VIEW_DRAW_LIST& list, bool secondaryLights) const {
        const S_VIEW_SCENE_DRAW draw{in.viewSlot,
                                     index,
                                     &list,
                                     in.passCode,
                                     in.renderType,
                                     in.alphaTestOff,
                                     in.renderType == 1 && in.renderTypeOneSwitch,
                                     secondaryLights,
                                     in.passThrough};
        return services.DrawListItems(draw);
    }

    std::uint32_t LightGroupDrawing() const {
        // The matched group: the first group whose mask is the asked group's bit, before any other kind.
        std::int32_t matched = -1;
        if (in.lightGroup != 0 && in.lightGroup <= 32) {
            const auto bit = static_cast<std::int32_t>(1u << (in.lightGroup - 1));
            for (std::uint32_t i = 0; i < groupCount; ++i) {
                S_VIEW_DRAW_GROUP group;
                if (!services.GetGroup(in.viewSlot, i, &group) || !group.IsLightGroup()) {
                    break;
                }
                if (group.lightGroupMask == bit) {
                    matched = static_cast<std::int32_t>(i);
                    break;
                }
            }
        }
        if (settings != nullptr) {
            services.ApplyClipPlanes(true);
        }
        services.BeginLightGroupShading(in.viewSlot, in.passThrough);
        const std::int32_t savedFunction = device != nullptr ? device->m_stencilFunc : kCompareAlways;
        const std::uint32_t savedReference = device != nullptr ? device->m_stencilRef : 0;
        const std::uint32_t savedReadMask = device != nullptr ? device->m_stencilReadMask : 0xFFu;
        std::uint32_t drawn = 0;
        bool switched = in.colourState;
        const std::uint64_t switchingWord = MakeSwitchingColourStateWord(in.renderType);
        for (std::uint32_t g = 0; in.drawGroups && g < groupCount; ++g) {
            S_VIEW_DRAW_GROUP group;
            S_VIEW_DRAW_LIST list;
            if (!services.GetGroup(in.viewSlot, g, &group) || !MainList(g, &list)) {
                continue;
            }
            bool matchedAllowed = true;
            if (g >= 1 && !switched && !(in.keepColourOnLightGroups && group.IsLightGroup())) {
                services.SetColorTargetWriteState(switchingWord);
                switched = true;
                matchedAllowed = in.matchedOnSwitch;
            }
            if (device != nullptr) {
                RecordStencilFunction(device, kCompareAlways,
                                      static_cast<std::uint32_t>(group.lightGroupMask) | savedReference,
                                      savedReadMask);
            }
            const bool useMatched = matched >= 0 && matchedAllowed;
            const void* light =
                useMatched && settings != nullptr && settings->mainLightGroup != 0 ? group.light : nullptr;
            const std::uint32_t restore = services.SetupShadingEnvironment(
                in.viewSlot, useMatched ? static_cast<std::uint32_t>(matched) : g, light, false,
                in.passThrough);
            drawn += Draw(g, list, g == 0);
            services.ResetShadingEnvironment(in.viewSlot, restore);
            if (device != nullptr) {
                RecordStencilFunction(device, savedFunction, savedReference, savedReadMask);
            }
        }
        services.EndLightGroupShading(in.viewSlot);
        return drawn;
    }

    std::uint32_t GroupWalk() const {
        const void* skyLight = services.FindSkyGroupLight(in.viewSlot);
        if (settings != nullptr) {
            services.ApplyClipPlanes(true);
        }
        std::uint32_t drawn = 0;
        for (std::uint32_t g = 0; g < groupCount; ++g) {
            S_VIEW_DRAW_GROUP group;
            if (!services.GetGroup(in.viewSlot, g, &group) || !group.IsLightGroup()) {
                break;
            }
            S_VIEW_DRAW_LIST list;
            if (!SignSelected(group.lightGroupMask, in.drawGroups) || !MainList(g, &list)) {
                continue;
            }
            const void* light = skyLight != nullptr ? group.light : nullptr;
            const std::uint32_t restore =
                services.SetupShadingEnvironment(in.viewSlot, g, light, false, in.passThrough);
            drawn += Draw(g, list, false);
            services.ResetShadingEnvironment(in.viewSlot, restore);
        }
        return drawn;
    }

    std::uint32_t StencilTags() const {
        if (settings != nullptr && Bit(settings->selectedObjectsVisiblityFlag, 25) && in.modeFlag34) {
            return 0;
        }
        std::uint32_t tag = 0;
        if (in.passCode == kPassCodeTagged) {
            if (device != nullptr) {
                RecordStencilEnable(device, 0);
            }
        } else {
            if (device != nullptr) {
                RecordStencilEnable(device, in.stencilOff ? 0 : 1);
                RecordStencilOperations(device, 0, 0, 2);
            }
            if (settings != nullptr) {
                services.ApplyClipPlanes(true);
                const std::int32_t b = settings->forceSpecialAlphaLightGroup;
                tag = b >= 1 && b <= 32 ? 1u << (b - 1) : 0u;
            }
        }
        const std::uint32_t tagBits = in.shadowOnlyMode ? 0x60u : 0x80u;
        const std::uint64_t plainWord = std::uint64_t{in.colourWriteMask} << 56;
        std::uint32_t drawn = 0;
        for (std::uint32_t g = 0; g < groupCount; ++g) {
            S_VIEW_DRAW_GROUP group;
            if (!services.GetGroup(in.viewSlot, g, &group) || !group.IsLightGroup()) {
                break;
            }
            std::uint32_t reference = 0;
            if (!SignSelected(group.lightGroupMask, in.drawGroups) ||
                !ComputeStencilTagReference(group.lightGroupMask, tag, tagBits, in.tagSelect,
                                            in.shadowOnlyTag, in.shadowOnlyMode, &reference)) {
                continue;
            }
            if (device != nullptr) {
                RecordStencilFunction(device, kCompareAlways, reference, 0xFFu);
                RecordStencilWriteMask(device, 0xFFu);
            }
            bool colourChanged = false;
            const std::int32_t index = StencilTagColourMaskIndex(group.lightGroupMask);
            if (settings != nullptr && index >= 0 && index < 4 &&
                settings->colourMasks[index] != 0xFFFFFFFFu) {
                services.SetColorTargetWriteState(
                    std::uint64_t{settings->colourMasks[index] & in.colourWriteMask} << 56);
                colourChanged = true;
            }
            S_VIEW_DRAW_LIST list;
            if (MainList(g, &list)) {
                const void* skyShading = services.GetSkyLightShading(in.viewSlot);
                const std::uint32_t restore = services.SetupShadingEnvironment(
                    in.viewSlot, g, skyShading != nullptr ? skyShading : group.light,
                    in.stencilTagEnvironment, in.passThrough);
                drawn += Draw(g, list, false);
                services.ResetShadingEnvironment(in.viewSlot, restore);
            }
            if (colourChanged) {
                services.SetColorTargetWriteState(plainWord);
            }
        }
        if (in.passCode == kPassCodeTagged && drawn != 0) {
            services.SetRendererStateBit4();
        } else if (device != nullptr) {
            RecordStencilEnable(device, 0);
        }
        return drawn;
    }
};

} // namespace

std::uint32_t ReadPublishedCount(std::atomic<std::int32_t>& word, std::uint32_t capacity) {
    std::int32_t value = 0;
    word.compare_exchange_strong(value, 0, std::memory_order_acq_rel);
    if (value >= 0) {
        return static_cast<std::uint32_t>(value);
    }
    const auto closed = static_cast<std::uint32_t>(-(static_cast<std::int64_t>(value) + 1));
    return std::min(closed, capacity);
}

void GetIndexedRampSelectors(std::int32_t m, std::int32_t* first, std::int32_t* second) {
    switch (m) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
        *first = m;
        *second = 3;
        break;
    case 4:
        *first = 4;
        *second = 4;
        break;
    case 8:
    case 9:
        *first = 3;
        *second = m;
        break;
    default:
        *first = 0;
        *second = 3;
        break;
    }
}

std::uint64_t MakeSwitchingColourStateWord(std::uint32_t renderType) {
    const std::uint64_t c = renderType == 0 ? 1u : 4u;
    return 0x0100100001000100ull | c << 16 | c << 36;
}

std::uint64_t SelectSceneColourStateWord(const S_VIEW_SCENE_PASS_INPUTS& in,
                                         const S_VIEW_SCENE_SETTINGS* settings, bool* plainWrites) {
    *plainWrites = false;
    if (in.colourState) {
        return MakeSwitchingColourStateWord(in.renderType);
    }
    if (in.renderType == 0 || in.renderType == 2 || (in.stencilTag && !in.stencilTagEnvironment)) {
        *plainWrites = true;
        return std::uint64_t{in.colourWriteMask} << 56;
    }
    if (in.forceBlendWord) {
        return 0x0100500005040100ull;
    }
    std::uint64_t a = 1;
    std::uint64_t b = 4;
    if (!in.useBlurLayerLists && settings != nullptr) {
        if (settings->alphaStorageType == 0) {
            a = 0;
            b = 0;
        } else if (settings->alphaStorageType == 2) {
            b = 0;
        }
    }
    return 0x0100001005040100ull | a << 44 | b << 52;
}

bool ComputeStencilTagReference(std::int32_t mask, std::uint32_t tag, std::uint32_t tagBits, bool tagSelect,
                                bool shadowOnlyTag, bool shadowOnlyMode, std::uint32_t* reference) {
    const auto m = static_cast<std::uint32_t>(mask);
    if (tag == 0) {
        *reference = tagSelect ? m | tagBits : (shadowOnlyTag && shadowOnlyMode ? m | 0xD0u : m);
        return true;
    }
    if (tagSelect) {
        *reference = m | tagBits;
        return true;
    }
    if (m == tag) {
        return false;
    }
    *reference = m;
    return true;
}

std::int32_t StencilTagColourMaskIndex(std::int32_t mask) {
    const auto m = static_cast<std::uint32_t>(mask);
    return static_cast<std::int32_t>(((m >> 2) & 1u) * 3 + ((m >> 3) & 1u) * 4 + (m & 3u)) - 1;
}

std::uint32_t RunViewScenePass(IViewScenePassServices& services, qhgl::CGraphicsDevice* device,
                               const S_VIEW_SCENE_SETTINGS* settings, const S_VIEW_SCENE_PASS_INPUTS& in) {
    bool groupPermission = true;
    bool casterPermission = true;
    if (settings != nullptr) {
        const std::uint32_t v = settings->visiblityFlag;
        if ((in.renderType == 0 && !Bit(v, 0)) || (in.renderType == 1 && !Bit(v, 1)) ||
            (in.renderType == 2 && !Bit(v, 11) && !Bit(v, 12))) {
            return 0;
        }
        groupPermission = Bit(v, 11);
        casterPermission = Bit(v, 12);
        std::int32_t first = 0;
        std::int32_t second = 3;
        GetIndexedRampSelectors(settings->indexedRampType, &first, &second);
        services.SetIndexedRampSelectors(first, second);
    }
    std::atomic<std::int32_t>* countWord = nullptr;
    std::uint32_t capacity = 0;
    if (in.viewSlot >= 32 || !services.GetViewGroups(in.viewSlot, &countWord, &capacity) ||
        countWord == nullptr) {
        return 0;
    }
    const std::uint32_t groupCount = ReadPublishedCount(*countWord, capacity);
    if (groupCount == 0) {
        return 0;
    }
    if (in.depthStencil != nullptr) {
        services.ApplyDepthStencilState(*in.depthStencil);
    }
    bool plainWrites = false;
    services.SetColorTargetWriteState(SelectSceneColourStateWord(in, settings, &plainWrites));

    std::uint32_t drawn = 0;
    if (in.renderType == 2) {
        drawn = services.RenderViewShadowMaps(in.viewSlot, groupPermission, casterPermission, in.passThrough);
    } else {
        const S_PASS pass{services, device, settings, in, groupCount};
        if (in.stencilTag || in.stencilTagEnvironment) {
            drawn = pass.StencilTags();
        } else if (in.groupWalk) {
            drawn = pass.GroupWalk();
        } else {
            drawn = pass.LightGroupDrawing();
        }
        if (settings != nullptr) {
            services.ApplyClipPlanes(false);
        }
    }
    services.ResetGlobalShaderTextures();
    return drawn;
}

} // namespace wexo::impl_qhgl
