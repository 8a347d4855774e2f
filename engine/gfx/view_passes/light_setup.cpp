// The light set-up of a standard material draw.
#include "engine/gfx/view_passes/light_setup.h"

#include <cstring>

#include "engine/gfx/view/frame_light_record.h"
#include "engine/gfx/view/frame_parameters.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kParameterKindFloatValue = 25;
constexpr std::uint32_t kFrameParallelShadows = 1u << 30;
// The light-scale group and the key-light scale group of the first neutral mask.
constexpr std::uint32_t kLightScalesNeutral = (1u << 13) | (1u << 21);
constexpr std::uint32_t kSubLightScaleOffset = 420; // "SubLight1Scale" to "SubLight3Scale"

// Overwritten by the next parallel set-up that scales: a light set built from it is valid until then.
S_LIGHT_STATE g_scratchLightState;
float g_parallelVector[4];

bool HasColour(const float colour[4]) {
    return colour[0] > 0.0f || colour[1] > 0.0f || colour[2] > 0.0f;
}

float ReadBlockFloat(const std::uint8_t* block, std::uint32_t offset) {
    float value;
    std::memcpy(&value, block + offset, 4);
    return value;
}
std::uint32_t ReadBlockWord(const std::uint8_t* block, std::uint32_t offset) {
    std::uint32_t value;
    std::memcpy(&value, block + offset, 4);
    return value;
}

void Scale(float* colour, std::uint32_t count, float factor) {
    if (factor == 1.0f)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
        colour[i] *= factor;
}

std::uint32_t LightSetMode(const float (*vectors)[4]) {
    std::uint32_t mode;
    std::memcpy(&mode, vectors[1], 4);
    return mode;
}

// The key state's shadow type as a spot light takes it (point lights narrow it further).
std::uint32_t SpotShadowType(std::uint32_t type, const S_LIGHT_STATE& light, std::uint32_t* flags) {
    if (type == 108) {
        *flags |= kShadowSelectionSoftType;
        return 8;
    }
    if (type == 8 || type == 9)
        return light.lightSize > 0.0f ? 8 : 1;
    return type;
}

std::uint32_t NormalisedShadowmapType(std::int32_t type) {
    if (type == 0 || type == 9 || type == 10 || type == 11 || type > 18)
        return 11;
    if (type == 1 || type == 6 || type == 7 || type == 8)
        return 8;
    return static_cast<std::uint32_t>(type);
}

} // namespace

std::uint32_t CountLitDirectionalEntries(const S_LIGHT_STATE& state, std::uint32_t limit) {
    std::uint32_t n = limit > 7 ? 7 : limit;
    while (n > 1 && !HasColour(state.directional[n - 1].colour))
        --n;
    return n;
}

void SetupLightForDraw(const S_LIGHT_SETUP_VIEW& view, ILightSetContext& context,
                       const S_LIGHT_SETUP_ARGS& args) {
    LightSetRecord* t = args.extended != nullptr ? &args.extended->base : args.lightSet;
    LightShadowSelection& sel = *args.selection;
    const CameraParameterBlock& camera = view.camera->Params;
    const std::uint32_t kind = args.light != nullptr ? args.light->kind : 0;
    const S_LIGHT_STATE* q = args.light != nullptr ? args.light->state : nullptr;
    if (q == nullptr && kind != 0)
        return;

    sel.flags = 0;
    sel.shadowType = 0;
    sel.shadowLayout = 0;
    sel.shadowBias = 0;
    sel.last = 3;
    const bool clearConstants = args.clearConstants && kind != kLightKindParallel;
    const std::uint32_t previous = *args.lightStateWord;
    bool changed = previous == kNoLightYet || previous != kind || t->shadowObject != nullptr;
    if (!changed && clearConstants) {
        const std::uint32_t mode = LightSetMode(t->lightSetVectors);
        if (mode == 4)
            changed = t->lightSetVectors[1][3] != 0.0f || t->lightSetVectors[2][3] != 0.0f;
        else if (mode != 0)
            changed = t->lightSetVectors[0][0] != 0.0f || t->lightSetVectors[0][1] != 0.0f ||
                      t->lightSetVectors[0][2] != 0.0f || t->lightSetVectors[0][3] != 0.0f;
    }
    t->shadowObject = nullptr;
    if (args.outputBlock != nullptr)
        *args.outputBlock = nullptr;
    const float(*vectors)[4] = view.defaultVectors;
    std::uint32_t n = 0;
    bool hemisphere = false;
    std::uint32_t mode = 0;

    const bool keyShadow = args.light != nullptr && args.light->shadowHolder != nullptr &&
                           args.keyState != nullptr && *args.keyState != nullptr && !args.noShadow;
    if (kind == kLightKindSpot || kind == kLightKindPoint) {
        args.drawRecord->shadowTextureA = nullptr;
        sel.shadowLayout = kind == kLightKindSpot ? 1 : 2;
        if (keyShadow) {
            const S_LIGHT_STATE& key = **args.keyState;
            std::uint32_t type = key.shadowType;
            if (type != 0) {
                type = SpotShadowType(type, *q, &sel.flags);
                // A point light samples only the cube kinds 2 and 3 and the soft kind 8 (with a light size).
                if (kind == kLightKindPoint && type != 2 && type != 3)
                    type = type == 8 && q->lightSize > 0.0f ? 8 : 1;
            }
            sel.shadowType = type;
            sel.shadowLayout = kind == kLightKindSpot ? 0 : ((q->flags & 8) != 0 ? 3 : 2);
            sel.shadowBias = key.shadowBias;
            if (kind == kLightKindSpot && type <= 3)
                sel.flags |= kShadowSelectionLowType;
            sel.flags |= kShadowSelectionInUse;
            t->shadowObject = args.light->shadowHolder;
            changed = true;
        }
        if (args.extended != nullptr)
            args.extended->kindVectors[kind == kLightKindPoint ? 1 : 2] = args.light->vector;
    } else if (kind == kLightKindParallel) {
        const std::uint8_t* own = q->materialScaleBlock;
        const bool neutral = (ReadBlockWord(own, kMaterialScaleNeutralMaskOffset) | 0xF00u) == 0xFFFFFFFFu &&
                             (ReadBlockWord(own, kMaterialScaleNeutralMask2Offset) & 0x1FFu) == 0x1FFu;
        if (args.outputBlock != nullptr)
            *args.outputBlock = neutral ? nullptr : own;
        const std::uint8_t* w = args.blockOverride != nullptr ? args.blockOverride : own;
        const bool scales =
            (ReadBlockWord(w, kMaterialScaleNeutralMaskOffset) & kLightScalesNeutral) != kLightScalesNeutral;
        if (scales || args.noAmbient) {
            if (&g_scratchLightState != q)
                g_scratchLightState = *q;
            S_LIGHT_STATE& c = g_scratchLightState;
            if (scales) {
                Scale(c.directional[0].colour, 4, ReadBlockFloat(w, kKeyLight0ScaleOffset));
                for (std::uint32_t i = 1; i < 4; ++i)
                    Scale(c.directional[i].colour, 4, ReadBlockFloat(w, kSubLightScaleOffset + 4 * (i - 1)));
                Scale(c.ambient, 4, ReadBlockFloat(w, kAmbientLightScaleOffset));
                const float hemisphereScale = ReadBlockFloat(w, kHemisphereLightScaleOffset);
                for (S_LIGHT_HEMISPHERE& h : c.hemisphere) {
                    Scale(h.sky, 4, hemisphereScale);
                    Scale(h.ground, 4, hemisphereScale);
                }
            }
            if (args.noAmbient)
                std::memset(c.ambient, 0, sizeof(c.ambient));
            q = &c;
        }
        n = CountLitDirectionalEntries(*q, args.directionalLimit);
        hemisphere = HasColour(q->hemisphere[0].sky) || HasColour(q->hemisphere[0].ground);
        *args.drawRecord = q->shadowBlock;
        if (args.keyState != nullptr)
            *args.keyState = q;
        vectors = q->lightSetVectors;
        mode = LightSetMode(vectors);
        if (LightSetMode(t->lightSetVectors) != 0 || mode != 0)
            changed = true;
        if (camera.ShadowLightGroupID > 0 && (view.frameFlags & kFrameParallelShadows) != 0 &&
            !args.noShadow) {
            std::uint32_t type = q->shadowType;
            if (type != 0) {
                if (type == 108) {
                    sel.flags |= kShadowSelectionSoftType;
                    type = 8;
                }
                if ((type == 8 || type == 9) && !(camera.ShadowLightSize > 0.0f))
                    type = 1;
            }
            sel.shadowType = type;
            sel.shadowLayout = NormalisedShadowmapType(camera.ShadowmapType);
            sel.shadowBias = q->shadowBias;
            if (type <= 3)
                sel.flags |= kShadowSelectionLowType;
            sel.flags |= kShadowSelectionInUse;
            t->shadowObject = view.shadowObject;
            changed = true;
        }
        if (args.oneLight)
            n = mode == 4 ? (n < 1 ? n : 1) : 0;
        if (args.extended != nullptr) {
            std::memcpy(g_parallelVector, q->directional[4].direction, sizeof(g_parallelVector));
            args.extended->kindVectors[0] = g_parallelVector;
        }
    }

    if (changed || (previous == kLightKindParallel &&
                    (n != t->parallelCount || (hemisphere ? 1u : 0u) != t->hemisphereFlag))) {
        t->parallelCount = t->pointCount = t->spotCount = t->hemisphereFlag = 0;
        t->parallel = t->point = t->spot = nullptr;
        t->hemisphere = nullptr;
        std::memset(t->ambient, 0, sizeof(t->ambient));
        if (vectors != nullptr)
            std::memcpy(t->lightSetVectors, vectors, sizeof(t->lightSetVectors));
        t->cameraLink = view.cameraLink;
        if (clearConstants) {
            if (LightSetMode(t->lightSetVectors) == 4) {
                t->lightSetVectors[1][3] = 0.0f;
                t->lightSetVectors[2][3] = 0.0f;
            } else {
                std::memset(t->lightSetVectors[0], 0, sizeof(t->lightSetVectors[0]));
            }
        }
        if (kind == kLightKindParallel) {
            t->parallelCount = n;
            t->parallel = q;
            std::memcpy(t->ambient, q->ambient, sizeof(t->ambient));
            if (hemisphere) {
                t->hemisphereFlag = 1;
                t->hemisphere = &q->hemisphere[1];
            }
        } else if (kind == kLightKindPoint) {
            t->pointCount = 1;
            t->point = q;
        } else if (kind == kLightKindSpot) {
            t->spotCount = 1;
            t->spot = q;
        }
        context.SetLightSet(t, args.extended != nullptr);
        if (sel.shadowType != context.GetShadowType())
            context.SetShadowType(sel.shadowType);
        if (sel.shadowBias != context.GetShadowBias())
            context.SetShadowBias(sel.shadowBias);
        float erase[2];
        context.GetShadowEraseRange(erase);
        const float wanted[2] = {camera.ShadowEraseFarStart, camera.ShadowEraseFarEnd};
        if (erase[0] != wanted[0] || erase[1] != wanted[1])
            context.SetShadowEraseRange(wanted);
    } else if (kind == kLightKindParallel) {
        t->parallel = q;
        context.UpdateParallelCount(n);
        context.SetAmbient(q->ambient);
        std::memcpy(t->ambient, q->ambient, sizeof(t->ambient));
        if (hemisphere) {
            t->hemisphere = &q->hemisphere[1];
            context.UpdateHemisphereCount(1);
        }
    } else if (kind == kLightKindPoint) {
        t->point = q;
        context.UpdatePointCount(1);
    } else if (kind == kLightKindSpot) {
        t->spot = q;
        context.UpdateSpotCount(1);
    }

    *args.lightStateWord = kind;
    sel.parallelCount = t->parallelCount;
    sel.pointCount = t->pointCount;
    sel.spotCount = t->spotCount;
    sel.hemisphereFlag = t->hemisphereFlag;
    sel.kind = kind == kLightKindParallel && t->parallelCount == 0 ? 0 : kind;
    sel.mode = LightSetMode(t->lightSetVectors);
    sel.modeClass = sel.mode == 7 ? 2 : 1;
    if (args.outputValue != nullptr) {
        const SParameterValue* p = args.parameterValue;
        float value = 0.0f;
        if (p != nullptr && p->Kind() == kParameterKindFloatValue && p->data != nullptr)
            std::memcpy(&value, p->data, 4);
        *args.outputValue = value;
    }
}

} // namespace wexo::impl_qhgl
