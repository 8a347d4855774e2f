// Filling of a shader's packed light record from a view frame's light sources.
#include "engine/gfx/view/frame_light_record.h"

#include <cstring>

#include "engine/gfx/view/material_scale_masks.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kDirectionalFloats = 8;
constexpr std::uint32_t kPointFloats = 16;
constexpr std::uint32_t kSpotFloats = 24;
constexpr std::uint32_t kHemisphereFloats = 12;
// Both bits set: every light scale is 1 and there is nothing to scale.
constexpr std::uint32_t kLightScalesNeutral = (1u << 13) | (1u << 21);

float ReadFloat(const std::uint8_t* block, std::uint32_t offset) {
    float value;
    std::memcpy(&value, block + offset, sizeof(value));
    return value;
}

void Scale(float* colour, std::uint32_t components, float factor) {
    if (factor == 1.0f) {
        return;
    }
    for (std::uint32_t i = 0; i < components; ++i) {
        colour[i] *= factor;
    }
}

} // namespace

std::uint32_t GetPackedHemisphereOffset(std::uint32_t capacity) {
    return GetPackedDirectionalCount(capacity) * kDirectionalFloats +
           GetPackedPointCount(capacity) * kPointFloats + GetPackedSpotCount(capacity) * kSpotFloats;
}

std::uint32_t GetPackedAmbientOffset(std::uint32_t capacity) {
    return GetPackedHemisphereOffset(capacity) + GetPackedHemisphereCount(capacity) * kHemisphereFloats;
}

std::uint32_t GetPackedLightDataFloats(std::uint32_t capacity) {
    return GetPackedAmbientOffset(capacity) + (HasPackedAmbient(capacity) ? 4u : 0u);
}

void ApplyFrameLightRecord(S_PACKED_LIGHT_RECORD* record, const S_LIGHT_SOURCE_ARRAY* sources,
                           const std::uint8_t* block) {
    if (record == nullptr || record->data == nullptr) {
        return;
    }
    const std::uint32_t capacity = GetPackedDirectionalCount(record->capacity);
    const bool ambientSlot = HasPackedAmbient(record->capacity);
    float* const data = record->data;
    float* const ambient = data + GetPackedAmbientOffset(record->capacity);
    std::uint32_t n = 1;
    if (sources == nullptr) {
        static constexpr float kDefault[8] = {0.0f,  -0.70710677f, -0.70710677f, 0.0f,
                                              0.85f, 0.85f,        0.85f,        1.0f};
        static constexpr float kAmbient[4] = {0.15f, 0.15f, 0.15f, 1.0f};
        if (capacity > 0) {
            std::memcpy(data, kDefault, sizeof(kDefault));
        }
        if (ambientSlot) {
            std::memcpy(ambient, kAmbient, sizeof(kAmbient));
        }
    } else {
        // Trailing entries without any positive colour component are not lit; a record with room for more
        // than the seven sources has nothing beyond them.
        n = capacity < 7 ? capacity : 7;
        while (n > 0) {
            const float* colour = &sources->entries[n - 1][4];
            if (colour[0] > 0.0f || colour[1] > 0.0f || colour[2] > 0.0f || colour[3] > 0.0f) {
                break;
            }
            --n;
        }
        std::memcpy(data, sources->entries, n * kDirectionalFloats * sizeof(float));
        if (ambientSlot) {
            std::memcpy(ambient, sources->ambient, sizeof(sources->ambient));
        }
    }
    const std::uint32_t used = n < capacity ? n : capacity;
    if (block != nullptr) {
        std::uint32_t mask;
        std::memcpy(&mask, block + kMaterialScaleNeutralMaskOffset, sizeof(mask));
        if ((mask & kLightScalesNeutral) != kLightScalesNeutral) {
            // Key light, then sub lights 1 to 3; their factors lie one after the other.
            for (std::uint32_t k = 0; k < used && k < 4; ++k) {
                Scale(data + k * kDirectionalFloats + 4, 4, ReadFloat(block, kKeyLight0ScaleOffset + 4 * k));
            }
            if (ambientSlot) {
                Scale(ambient, 4, ReadFloat(block, kAmbientLightScaleOffset));
            }
            if (GetPackedHemisphereCount(record->capacity) > 0) {
                float* hemisphere = data + GetPackedHemisphereOffset(record->capacity);
                Scale(hemisphere + 4, 8, ReadFloat(block, kHemisphereLightScaleOffset));
            }
        }
    }
    record->used = (record->used & ~0xFu) | (used & 0xFu);
}

} // namespace wexo::impl_qhgl
