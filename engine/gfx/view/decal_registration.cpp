// Decal and road-decal registrations: the view loops, the box item and the parameter and animation records.
#include "engine/gfx/view/decal_registration.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/view/common_view_setting.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<DecalItemWriter> g_parameterWriter{nullptr};
std::atomic<DecalItemWriter> g_animationWriter{nullptr};

constexpr float kDegreesToRadians = 0.017453292f;
constexpr std::int32_t kAnimationEmissive = 1 << 17;
constexpr std::int32_t kAnimationTexture = 1 << 18;
constexpr std::int32_t kAnimationParallax = 1 << 19;
constexpr std::uint32_t kDecalItemArrays = 0xFu;

void PutFloat(std::uint8_t* out, std::uint32_t offset, float value) {
    std::memcpy(out + offset, &value, 4);
}
void PutInt(std::uint8_t* out, std::uint32_t offset, std::int32_t value) {
    std::memcpy(out + offset, &value, 4);
}
void PutFloats(std::uint8_t* out, std::uint32_t offset, std::initializer_list<float> values) {
    for (float value : values) {
        PutFloat(out, offset, value);
        offset += 4;
    }
}

bool IsPhysicallyBased(const S_DECAL_SOURCE& decal) {
    return decal.kind == 2;
}

bool SlotEmpty(const void* const* slots, std::uint32_t channel) {
    return slots == nullptr || slots[channel] == nullptr;
}

// The inverse of the world matrix from scale 2S, rotation Q and translation P.
void InverseWorld(const S_PLACEMENT& placement, float out[16]) {
    const qhgl::S_VECTOR4 scale{2.0f * placement.scale[0], 2.0f * placement.scale[1],
                                2.0f * placement.scale[2], 0.0f};
    qhgl::S_MATRIX world;
    qhgl::MatrixFromScaleQuaternionTranslation(&world, &scale, &placement.rotation, &placement.position);
    const qhgl::S_MATRIX inverse = qhgl::MatrixInverse(world);
    std::memcpy(out, &inverse, sizeof(float) * 16);
}

qhgl::S_VECTOR4 FullSize(const S_PLACEMENT& placement) {
    return {2.0f * placement.scale[0], 2.0f * placement.scale[1], 2.0f * placement.scale[2], 0.0f};
}

std::uint32_t AnimationBits(const CRenderGraphContext* context) {
    const S_COMMON_VIEW_SETTING* settings = context != nullptr ? context->m_settings : nullptr;
    return settings != nullptr
               ? static_cast<std::uint32_t>(settings->VisiblityFlag &
                                            (kAnimationEmissive | kAnimationTexture | kAnimationParallax))
               : 0u;
}

void WriteItems(const std::uint8_t* parameters, const std::uint8_t* animation, bool physicallyBased,
                std::uint8_t* item3, std::uint8_t* item4, std::uint32_t item3Bytes) {
    if (DecalItemWriter writer = g_parameterWriter.load(std::memory_order_acquire)) {
        writer(parameters, physicallyBased, item3);
    } else {
        std::memset(item3, 0, item3Bytes);
    }
    if (item4 == nullptr) {
        return;
    }
    if (DecalItemWriter writer = g_animationWriter.load(std::memory_order_acquire)) {
        writer(animation, physicallyBased, item4);
    } else {
        std::memset(item4, 0, 64);
    }
}

// A list with fewer arrays than a decal needs reserves nothing in the missing ones.
bool HasAllItems(std::uint8_t* const* items) {
    return items[0] != nullptr && items[1] != nullptr && items[2] != nullptr && items[3] != nullptr;
}

} // namespace

void SetDecalItemWriters(DecalItemWriter parameters, DecalItemWriter animation) {
    g_parameterWriter.store(parameters, std::memory_order_release);
    g_animationWriter.store(animation, std::memory_order_release);
}

void WriteDecalBoxItem(std::uint8_t* items, std::uint32_t form, std::uint32_t index,
                       const qhgl::S_VECTOR4& position, const qhgl::S_VECTOR4& fullSize,
                       const qhgl::S_QUATERNION& rotation) {
    std::uint8_t* item = items + 48u * index;
    if (form == 0) {
        PutFloats(item, 0,
                  {position[0], position[1], position[2], 1.0f, fullSize[0], fullSize[1], fullSize[2], 0.0f,
                   rotation[0], rotation[1], rotation[2], rotation[3]});
        return;
    }
    qhgl::S_MATRIX matrix;
    qhgl::MatrixFromQuaternion(&matrix, &rotation);
    PutFloats(item, 0, {position[0], position[1], position[2]});
    for (int axis = 0; axis < 3; ++axis) {
        for (int c = 0; c < 3; ++c) {
            PutFloat(item, 12u + 12u * axis + 4u * c, matrix.r[axis][c] * fullSize[axis]);
        }
    }
}

void BuildDecalParameters(const S_DECAL_SOURCE& decal, const float inverseWorld[16],
                          const void* const* channelSlots, std::uint8_t* out) {
    const float falloff = std::clamp((1.0f - decal.FalloffAlignedYAxis) * 0.5f, 0.0f, 0.5f);
    std::memcpy(out, inverseWorld, 64);
    for (std::uint32_t c = 0; c < 4; ++c) {
        PutFloat(out, 64 + 4 * c, static_cast<float>(decal.textures[c]));
    }
    if (IsPhysicallyBased(decal)) {
        std::memset(out + 80, 0, kDecalParametersPhysicallyBasedBytes - 80);
        PutInt(out, 80, decal.BlendType);
        PutFloats(out, 84,
                  {decal.BlendWeight, decal.AlbedoScaler, decal.AlbedoOverlayScaler, decal.GeometryScaler,
                   decal.BaseNormalScaler, decal.EmissiveScaler, static_cast<float>(decal.emissiveTexture),
                   decal.TextureRepeatU, decal.TextureRepeatV});
        PutFloats(out, 128,
                  {decal.NormalThreshold * kDegreesToRadians, decal.NormalFade * kDegreesToRadians, falloff});
        PutInt(out, 140, decal.AutoHDRScaleExporsure);
        PutInt(out, 144, decal.NormalFade < 0.0f ? 1 : 0);
        if (decal.IsEnableEmissive != 1 || SlotEmpty(channelSlots, DECAL_EMISSIVE)) {
            PutFloats(out, 104, {0.0f, -1.0f});
        }
        switch (decal.BlendType) {
        case 0:
            PutFloat(out, 100, 1.0f);
            break;
        case 1:
        case 2:
            PutFloats(out, 88, {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f});
            break;
        case 5:
            PutFloats(out, 88, {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f});
            break;
        default:
            break;
        }
        return;
    }
    const float weights[4] = {decal.BlendWeightAlbedo, decal.BlendWeightNormal, decal.BlendWeightReflectance,
                              decal.BlendWeightGlossiness};
    for (std::uint32_t c = 0; c < 4; ++c) {
        float weight = decal.textures[c] >= 0 ? weights[c] * decal.BlendWeight : 0.0f;
        if (c == DECAL_ALBEDO && decal.IsEnableEmissive == 1) {
            weight = -weight;
        }
        if (SlotEmpty(channelSlots, c)) {
            weight = 0.0f;
        }
        PutFloat(out, 80 + 4 * c, weight);
    }
    PutFloats(out, 96,
              {decal.TextureRepeatU, decal.TextureRepeatV, 0.0f, 0.0f,
               decal.NormalThreshold * kDegreesToRadians, 3.1415927f, falloff});
    PutInt(out, 124, decal.AutoHDRScaleExporsure);
}

void BuildDecalAnimation(const S_DECAL_SOURCE& decal, std::uint32_t animationBits, std::uint8_t* out) {
    const bool physicallyBased = IsPhysicallyBased(decal);
    std::memset(out, 0, physicallyBased ? kDecalAnimationPhysicallyBasedBytes : kDecalAnimationBasicBytes);
    if ((animationBits & kAnimationEmissive) != 0) {
        PutFloats(out, 0,
                  {decal.EmissiveAnimationFreq, decal.EmissiveAnimationRangeMin,
                   decal.EmissiveAnimationRangeMax, decal.EmissiveAnimationStartPhase});
    }
    if ((animationBits & kAnimationTexture) != 0) {
        PutFloats(out, 16, {decal.TextureAnimationSpeedU, decal.TextureAnimationSpeedV});
        PutInt(out, 24, decal.TextureAnimationFlag);
    }
    if (physicallyBased && (animationBits & kAnimationParallax) != 0) {
        PutFloats(out, 28, {decal.ParallaxScale, decal.ParallaxBias});
    }
}

std::uint32_t RegisterDecalToViews(CViewObject* view, CEngine* /*engine*/, std::uint32_t mask,
                                   const S_DECAL_SOURCE& decal) {
    const S_PLACEMENT& placement = decal.placement;
    const float radius =
        std::sqrt(placement.scale[0] * placement.scale[0] + placement.scale[1] * placement.scale[1] +
                  placement.scale[2] * placement.scale[2]);
    const bool physicallyBased = IsPhysicallyBased(decal);
    float inverse[16];
    InverseWorld(placement, inverse);
    std::uint32_t animationBits = 0;
    bool animationRead = false;
    return ForEachRegisteredView(
        view, mask, [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t) {
            if (!PassesSphereTest(context, frame, placement.position[0], placement.position[1],
                                  placement.position[2], radius)) {
                return false;
            }
            if (!animationRead) {
                animationBits = AnimationBits(context);
                animationRead = true;
            }
            CViewItemList* list = frame->GetList(POOL_DECALS);
            std::uint8_t* items[kMaxItemArrays] = {};
            // A full list leaves the decal out of this view's items; the view still counts.
            if (list == nullptr || !list->ReserveArrays(1, kDecalItemArrays, items) || !HasAllItems(items)) {
                return true;
            }
            WriteDecalBoxItem(items[0], 1, 0, placement.position, FullSize(placement), placement.rotation);
            std::memcpy(items[1], &decal.Priority, 2);
            std::uint8_t parameters[kDecalParametersPhysicallyBasedBytes];
            BuildDecalParameters(decal, inverse, frame->m_decalChannelSlots, parameters);
            std::uint8_t animation[kDecalAnimationPhysicallyBasedBytes];
            BuildDecalAnimation(decal, animationBits, animation);
            WriteItems(parameters, animation, physicallyBased, items[2],
                       animationBits != 0 ? items[3] : nullptr, list->m_itemSizes[2]);
            return true;
        });
}

std::uint32_t RegisterDecalRoadToViews(CViewObject* view, CEngine* /*engine*/, std::uint32_t mask,
                                       const S_DECAL_ROAD_SOURCE& road) {
    const std::uint32_t n = road.segments != nullptr ? road.segmentCount : 0u;
    const bool physicallyBased = IsPhysicallyBased(road.values);
    const std::uint32_t falloffOffset =
        physicallyBased ? kDecalFalloffOffsetPhysicallyBased : kDecalFalloffOffsetBasic;
    return ForEachRegisteredView(view, mask, [&](CViewFrame* frame, CRenderGraphContext*, std::uint32_t) {
        if (n == 0) {
            return true;
        }
        CViewItemList* list = frame->GetList(POOL_DECALS);
        std::uint8_t* items[kMaxItemArrays] = {};
        if (list == nullptr || !list->ReserveArrays(n, kDecalItemArrays, items) || !HasAllItems(items)) {
            return false;
        }
        const std::uint8_t zeroAnimation[kDecalAnimationPhysicallyBasedBytes] = {};
        for (std::uint32_t i = 0; i < n; ++i) {
            const S_PLACEMENT& segment = road.segments[i];
            WriteDecalBoxItem(items[0], 1, i, segment.position, FullSize(segment), segment.rotation);
            std::memcpy(items[1] + 2u * i, &road.values.Priority, 2);
            float inverse[16];
            InverseWorld(segment, inverse);
            std::uint8_t parameters[kDecalParametersPhysicallyBasedBytes];
            BuildDecalParameters(road.values, inverse, frame->m_decalChannelSlots, parameters);
            // The segment's blend value takes the falloff's place: the road's ends blend in and out.
            float blend = 0.5f;
            if (i == 0) {
                blend = 0.5f - road.endBlend * 0.5f;
            } else if (i + 1 == n) {
                blend = 0.5f + road.endBlend * 0.5f;
            }
            PutFloat(parameters, falloffOffset, blend);
            const std::uint32_t item3Bytes = list->m_itemSizes[2];
            WriteItems(parameters, zeroAnimation, physicallyBased, items[2] + item3Bytes * i,
                       items[3] + 64u * i, item3Bytes);
        }
        return true;
    });
}

} // namespace wexo::impl_qhgl
