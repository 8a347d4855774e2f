// Draw-item ranges: selection, runs by material set, set-up, pass loops and reset.
#include "engine/gfx/view_passes/draw_item_range.h"

#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"

namespace wexo::impl_qhgl {

namespace {

const SParameterValue* MaterialSet(const S_DRAW_ITEM* item) {
    return item != nullptr && item->primitive != nullptr ? item->primitive->slots[SLOT_MATERIAL_SET]
                                                         : nullptr;
}

void* ShaderAt(const SParameterValue* set, std::int32_t slot) {
    if (set == nullptr || set->Kind() != 0x10 || slot < 0 ||
        static_cast<std::uint32_t>(slot) >= set->Count() || set->data == nullptr) {
        return nullptr;
    }
    return static_cast<void* const*>(set->data)[slot];
}

bool StartsWith(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The tag parameter's three floats, searched from the last parameter down.
bool FindTag(const SParameterEntry* primitive, float* out) {
    const SParameterValue* list = primitive->slots[SLOT_NAMED_PARAMETERS];
    if (list == nullptr || list->Kind() != 0x15 || list->Count() < 3 || list->data == nullptr) {
        return false;
    }
    auto* const* elements = static_cast<SParameterValue* const*>(list->data);
    const SParameterValue* hashes = elements[1];
    if (hashes == nullptr || hashes->data == nullptr) {
        return false;
    }
    const std::uint32_t parameters = list->Count() - 2;
    for (std::uint32_t i = parameters; i-- > 0;) {
        if (i < hashes->Count() &&
            static_cast<const std::uint32_t*>(hashes->data)[i] == kDrawTagParameterHash) {
            const SParameterValue* value = elements[i + 2];
            if (out != nullptr && value != nullptr && value->data != nullptr) {
                std::memcpy(out, value->data, 12);
            }
            return true;
        }
    }
    return false;
}

// The render-state tests of the ordinary passes.
bool PassesRenderStateTests(const S_DRAW_ITEM_RANGE& r, IDrawItemRangeServices& s, void* shader,
                            const SParameterValue* set) {
    const S_MATERIAL_RENDER_STATE* state = s.GetRenderState(shader);
    const bool excluded = state != nullptr && (state->firstWord & 1u) != 0;
    if (r.invertedSelection ? !excluded : excluded) {
        return false;
    }
    const S_MATERIAL_RENDER_STATE* record = state;
    if (s.SupportsLightContext(shader)) {
        void* main = ShaderAt(set, 0);
        record = main != nullptr ? s.GetRenderState(main) : nullptr;
    }
    if (record == nullptr) {
        return !r.noDepthWrite; // without a record: the depth-write pass only
    }
    const bool depthWriting = (record->flags & (1u << 8)) != 0;
    return depthWriting == !r.noDepthWrite;
}

bool PassesRefractionMode(const S_DRAW_ITEM_RANGE& r, IDrawItemRangeServices& s, void* shader) {
    const S_MATERIAL_RENDER_STATE* state = s.GetRenderState(shader);
    const bool refraction =
        state != nullptr ? (state->flags & (1u << 2)) != 0 : s.HasFeature(shader, "Refraction");
    const bool b3 = state != nullptr && (state->flags & (1u << 3)) != 0;
    const bool b4 = state != nullptr && (state->flags & (1u << 4)) != 0;
    const bool b9 = state != nullptr && (state->flags & (1u << 9)) != 0;
    const bool w1 = state != nullptr && (state->firstWord & 2u) != 0;
    switch (r.modeWord & 0xFFFFFFu) {
    case 0:
        return refraction || w1 ||
               (s.HasFeature(shader, "IndexedRim") && s.GetFeatureSelection(shader, "IndexedRim") != 0);
    case 1:
        return !refraction;
    case 2:
        return refraction;
    case 3:
        return !refraction && !b3;
    case 4:
        return !refraction && b3 && !b4;
    case 5:
        return b3 && b4;
    case 6:
        return b3 && b9;
    default:
        return false;
    }
}

} // namespace

bool IsCnFamily(const char* name) {
    if (name == nullptr || name[0] != 'C' || name[1] != 'N' || name[2] == '\0') {
        return false;
    }
    return std::strcmp(name, "CNS") == 0 || name[3] == '-';
}

std::uint32_t DrawItemRange(const S_DRAW_ITEM_RANGE& r) {
    if (r.device != nullptr) {
        const std::uint8_t wanted = r.noDepthWrite ? 0 : 1;
        if (r.device->m_depthWriteEnable != wanted) {
            r.device->WriteCommand(qhgl::dl::SetDepthWriteEnable, wanted, nullptr, 0);
            r.device->m_depthWriteEnable = wanted;
        }
    }
    if (r.list == nullptr || r.services == nullptr) {
        return 0;
    }
    IDrawItemRangeServices& s = *r.services;
    const std::uint32_t end = r.first + r.count < r.list->count ? r.first + r.count : r.list->count;
    const SParameterValue* previousSet = nullptr;
    std::uint32_t drawn = 0;
    for (std::uint32_t i = r.first; i < end;) {
        const S_DRAW_ITEM* item = r.list->items[i];
        const SParameterValue* set = MaterialSet(item);
        // Frame features of the light-map family.
        if ((r.slot == 18 || r.slot == -1) && set != nullptr && set != previousSet &&
            (r.rendererMode & 3u) == 1 && r.frameDrawFlags != nullptr) {
            struct S_FEATURE {
                std::int32_t entry;
                std::uint32_t flags;
            };
            static constexpr S_FEATURE kFeatures[] = {
                {15, 0x1000000u}, {19, 0x400u}, {23, 0x40000400u}, {21, 0x2000000u}};
            for (const S_FEATURE& f : kFeatures) {
                if (ShaderAt(set, f.entry) != nullptr) {
                    *r.frameDrawFlags |= f.flags;
                }
            }
        }
        previousSet = set;

        void* shader = r.context != nullptr ? ShaderAt(set, r.slot) : nullptr;
        std::uint32_t passSlot = static_cast<std::uint32_t>(r.slot);
        bool draw = shader != nullptr;
        if (draw) {
            const bool refractionModes = r.refractionSelection || (r.modeWord & 0xFFFFFFu) != 0;
            if (!refractionModes && r.refractionPrePass) {
                draw = s.HasFeature(shader, "RefractionPrePass");
            } else {
                if (refractionModes) {
                    draw = PassesRefractionMode(r, s, shader);
                } else if (r.subsurfaceSelector == 1 && r.slot == 0 && s.HasFeature(shader, "SSSTransmit")) {
                    shader = ShaderAt(set, 10);
                    passSlot = 10;
                    draw = shader != nullptr;
                }
                draw = draw && PassesRenderStateTests(r, s, shader, set);
            }
        }
        if (draw && r.modeWord >= 0x1000000u) {
            draw = FindTag(item->primitive, r.tagOut);
        }
        if (draw && (r.rendererMode & 3u) == 1 && r.slot == 18) {
            const bool lightMap = s.HasFeature(shader, "LightMap");
            draw = r.lightMapOnly ? lightMap : !lightMap;
            if (draw && r.lightMapOnly && r.lightMapSeen != nullptr) {
                *r.lightMapSeen |= 1u;
            }
        }
        const bool cn = draw && IsCnFamily(s.GetKindName(shader));
        if (draw && ((cn && r.cnFamilyExcluded) || (!cn && r.cnFamilyOnly))) {
            draw = false;
        }
        if (draw && r.slot == 15 && StartsWith(s.GetKindName(shader), "OL") != r.outlinePass) {
            draw = false;
        }

        std::uint32_t run = 0;
        if (draw) {
            void* previousContext = nullptr;
            const bool lightContext = s.SupportsLightContext(shader);
            if (lightContext) {
                previousContext = s.ExchangeLightContext(shader, r.lightContext);
            }
            if (s.SetupObjectShader(shader, passSlot, cn)) {
                const std::uint32_t passes = s.GetPassCount(shader);
                if (passes != 0 && !(r.outlinePass && !s.WroteOutlineValues(shader))) {
                    drawn += s.DrawRun(shader, *r.list, i, end, passSlot, passes, &run);
                }
                s.ResetObjectShader(shader);
            }
            if (lightContext) {
                s.ExchangeLightContext(shader, previousContext);
            }
        }
        if (run == 0) {
            // A skipped or undrawn run: this item and every following one of the same material set.
            run = 1;
            while (i + run < end && MaterialSet(r.list->items[i + run]) == set) {
                ++run;
            }
        }
        i += run;
    }
    return drawn;
}

std::uint32_t DrawPrimitiveRecords(S_DRAW_ITEM_RANGE range, const SParameterEntry* base, std::uint32_t first,
                                   std::uint32_t count) {
    std::uint32_t drawn = 0;
    while (count > 0) {
        const std::uint32_t n = count < 32 ? count : 32;
        S_DRAW_ITEM items[32];
        const S_DRAW_ITEM* pointers[32];
        for (std::uint32_t i = 0; i < n; ++i) {
            items[i] = S_DRAW_ITEM{base + first + i, 0};
            pointers[i] = &items[i];
        }
        const S_DRAW_ITEM_LIST list{pointers, n, n};
        range.list = &list;
        range.first = 0;
        range.count = n;
        drawn += DrawItemRange(range);
        first += n;
        count -= n;
    }
    return drawn;
}

} // namespace wexo::impl_qhgl
