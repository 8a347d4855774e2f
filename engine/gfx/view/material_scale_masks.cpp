// Neutral masks of a light's material-scale block: a table of every value with its group and neutral value,
// and the two groups (rim entries, material scales) whose rule is more than "every value neutral".
#include "engine/gfx/view/material_scale_masks.h"

#include <bit>
#include <cstring>
#include <initializer_list>

namespace wexo::impl_qhgl {

namespace {

enum E_VALUE_TYPE : std::uint8_t { VALUE_FLOAT, VALUE_INT, VALUE_BYTE };

// Groups 0-31 are bits of the first mask, 32-40 bits of the second; kOwnOfGroup0 holds the values that
// group 0 checks beside groups 8 to 11.
constexpr std::uint8_t kSecond = 32;
constexpr std::uint8_t kOwnOfGroup0 = 63;

struct S_NEUTRAL_RUN {
    std::uint16_t offset;
    std::uint8_t group;
    std::uint8_t type;
    std::uint8_t count; // consecutive 4-byte values (bytes: consecutive bytes)
    float value;
};

constexpr S_NEUTRAL_RUN F(std::uint16_t offset, std::uint8_t group, std::uint8_t count, float value) {
    return {offset, group, VALUE_FLOAT, count, value};
}
constexpr S_NEUTRAL_RUN I(std::uint16_t offset, std::uint8_t group, float value) {
    return {offset, group, VALUE_INT, 1, value};
}
constexpr S_NEUTRAL_RUN B(std::uint16_t offset, std::uint8_t group, float value) {
    return {offset, group, VALUE_BYTE, 1, value};
}
constexpr float Bits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// Every value of the block but the rim entries, with its group and neutral value.
constexpr S_NEUTRAL_RUN kNeutralRuns[] = {
    // Material scales and flags.
    F(0, 8, 3, 1), F(12, 8, 1, 1), F(28, 9, 3, 1), F(40, 9, 1, 1), F(16, 10, 3, 1), F(44, 11, 3, 1),
    F(56, kOwnOfGroup0, 1, 1), I(60, kOwnOfGroup0, -1), I(64, kOwnOfGroup0, 0),
    // Light-map scalers.
    F(76, 1, 3, 0), F(88, 1, 3, 1), F(100, 1, 3, 0), F(112, 1, 3, 1), F(124, 1, 3, 0), F(136, 1, 3, 1),
    F(148, 1, 3, 0), F(160, 1, 3, 0), F(172, 1, 2, 32000), F(180, 1, 2, 1), F(188, 1, 1, 0),
    // Rim, eye, accessory light, translucency, occlusion, indirect light.
    F(192, 2, 1, 0.01f), F(196, 2, 3, 1), F(208, 17, 4, 1), F(224, 3, 4, 0), F(240, 3, 2, 32000),
    F(248, 3, 4, 0), F(272, 4, 1, 0.012f), F(276, 4, 1, 0), F(280, 4, 1, 0.0001f), F(284, 5, 11, 1),
    F(328, 5, 1, 0), F(332, 6, 1, 1), F(336, 7, 17, 1),
    // Glossiness fade, light scales, emission, projection, decals, wind.
    F(404, 12, 2, 0), F(412, 12, 1, 1), F(416, 21, 1, 1), F(420, 13, 5, 1), F(440, 14, 1, 1),
    F(444, 20, 1, 1), F(448, kSecond + 5, 2, 1), F(456, 15, 1, 1), F(460, 16, 2, 1),
    F(468, kSecond + 7, 1, 1),
    // Indexed ramp: twenty values, four rims of (elevation, azimuth, scaler, sharpness, colour), the hair
    // highlight and the rim direction type.
    F(2056, 19, 1, 0), F(2060, 19, 1, 20), F(2064, 19, 1, 45), F(2068, 19, 4, 0), F(2084, 19, 1, 1),
    F(2088, 19, 1, 0), F(2092, 19, 5, 1), F(2112, 19, 1, 0), F(2116, 19, 2, 1), F(2124, 19, 1, 0),
    F(2128, 19, 1, 1), F(2132, 19, 1, 0), F(2136, 19, 2, 0), F(2144, 19, 1, 15), F(2148, 19, 1, 10),
    F(2152, 19, 3, 1), F(2164, 19, 2, 0), F(2172, 19, 1, 15), F(2176, 19, 1, 10), F(2180, 19, 3, 1),
    F(2192, 19, 2, 0), F(2200, 19, 1, 15), F(2204, 19, 1, 10), F(2208, 19, 3, 1), F(2220, 19, 2, 0),
    F(2228, 19, 1, 15), F(2232, 19, 1, 10), F(2236, 19, 3, 1), F(2248, 19, 8, 0), F(2280, 19, 2, 1),
    B(2288, 19, 0),
    // Hatching shadow.
    F(2292, kSecond + 6, 1, 0), F(2296, kSecond + 6, 1, -1), F(2300, kSecond + 6, 4, 0),
    F(2316, kSecond + 6, 1, 0), F(2320, kSecond + 6, 2, 1), F(2328, kSecond + 6, 4, 0),
    // Outline.
    F(2344, 22, 8, 0), F(2376, 22, 4, 1), F(2392, 22, 3, 1), F(2404, 22, 2, 0), F(2412, 22, 1, 350),
    F(2416, 22, 5, 0), B(2436, 22, 0), B(2437, 22, 0), B(2438, 22, 0), B(2439, 22, 1), B(2440, 22, 0),
    B(2441, 22, 0), B(2442, 22, 0),
    // Snow, caustics, shadow mask, fur.
    F(2444, 23, 1, 1), F(2448, 30, 1, 0), F(2452, 24, 1, 0), F(2456, 25, 1, 0),
    // Weathering.
    F(2460, 26, 4, 0), B(2476, 26, 0), F(2480, 26, 5, 0), F(2500, 26, 4, 1), F(2516, 26, 64, 0),
    I(2772, 26, 0), F(2776, 26, 1, 0),
    // Layered BRDF: every scale of the four layers is 1.
    F(2780, 27, 44, 1),
    // Albedo retouch.
    F(2956, 28, 2, Bits(0x40AAAAA4u)), F(2964, 28, 2, Bits(0x41CCCCCDu)), F(2972, 28, 1, Bits(0x3F555550u)),
    F(2976, 28, 1, -0.5f), F(2980, 28, 1, Bits(0xC0E66666u)), F(2984, 28, 1, -12.0f), F(2988, 28, 3, 0.5f),
    F(3000, 28, 6, 1), F(3024, 28, 1, 10), F(3028, 28, 1, 1), F(3032, 28, 1, Bits(0x41C0CCCDu)),
    F(3036, 28, 1, Bits(0xC27D999Au)), B(3040, 28, 0), F(3044, 28, 1, Bits(0x4230CCCDu)),
    F(3048, 28, 1, Bits(0xC2DE999Au)), B(3052, 28, 0), F(3056, 28, 2, 0), B(3064, 28, 0),
    // Environment map, illustration, the values after them, weathering masks, eye twinkle, height ambient.
    F(3068, 29, 3, 1), F(3096, 31, 2, 0), F(3116, 31, 1, 0), F(3120, kSecond + 0, 1, 0),
    F(3124, kSecond + 1, 1, 5000), F(3128, kSecond + 1, 1, 0.5f), F(3132, kSecond + 1, 1, 1),
    F(3136, kSecond + 2, 3, 0), F(3148, kSecond + 3, 24, 1), F(3244, kSecond + 3, 24, 0),
    F(3340, kSecond + 4, 3, 1), F(3352, kSecond + 8, 6, 0)};

float ReadFloat(const std::uint8_t* block, std::uint32_t offset) {
    float value;
    std::memcpy(&value, block + offset, 4);
    return value;
}
std::int32_t ReadInt(const std::uint8_t* block, std::uint32_t offset) {
    std::int32_t value;
    std::memcpy(&value, block + offset, 4);
    return value;
}

bool RunIsNeutral(const std::uint8_t* block, const S_NEUTRAL_RUN& run) {
    for (std::uint32_t i = 0; i < run.count; ++i) {
        bool neutral = false;
        switch (run.type) {
        case VALUE_FLOAT:
            // Ordered comparison: a NaN never equals its neutral value.
            neutral = ReadFloat(block, run.offset + 4 * i) == run.value;
            break;
        case VALUE_INT:
            neutral = ReadInt(block, run.offset + 4 * i) == static_cast<std::int32_t>(run.value);
            break;
        default:
            neutral = block[run.offset + i] == static_cast<std::uint8_t>(run.value);
            break;
        }
        if (!neutral) {
            return false;
        }
    }
    return true;
}

bool FloatsEqual(const std::uint8_t* block, std::uint32_t offset, std::initializer_list<float> values) {
    for (float value : values) {
        if (!(ReadFloat(block, offset) == value)) {
            return false;
        }
        offset += 4;
    }
    return true;
}

// One of the sixteen rim slots; the slots are stored field by field.
bool RimEntryIsNeutral(const std::uint8_t* block, std::uint32_t i) {
    return FloatsEqual(block, 472 + 16 * i, {1, 1, 1, 2}) && block[728 + i] == 0 && block[744 + i] == 2 &&
           block[760 + i] == 255 && FloatsEqual(block, 776 + 16 * i, {0, 0, 0, 0}) &&
           FloatsEqual(block, 1032 + 16 * i, {0, 0, 0, 0}) &&
           FloatsEqual(block, 1288 + 32 * i, {1, 1, 1, 1}) &&
           FloatsEqual(block, 1304 + 32 * i, {1, 1, 1, 1}) && FloatsEqual(block, 1800 + 16 * i, {1, 1, 1, 1});
}

void WriteRun(std::uint8_t* block, const S_NEUTRAL_RUN& run) {
    for (std::uint32_t i = 0; i < run.count; ++i) {
        switch (run.type) {
        case VALUE_FLOAT:
            std::memcpy(block + run.offset + 4 * i, &run.value, 4);
            break;
        case VALUE_INT: {
            const auto value = static_cast<std::int32_t>(run.value);
            std::memcpy(block + run.offset + 4 * i, &value, 4);
            break;
        }
        default:
            block[run.offset + i] = static_cast<std::uint8_t>(run.value);
            break;
        }
    }
}

void WriteFloats(std::uint8_t* block, std::uint32_t offset, std::initializer_list<float> values) {
    for (float value : values) {
        std::memcpy(block + offset, &value, 4);
        offset += 4;
    }
}

constexpr std::uint8_t kIndexedRampGroup = 19;

} // namespace

void WriteMaterialScaleNeutralValues(std::uint8_t* block) {
    std::uint8_t masks[8];
    std::memcpy(masks, block + kMaterialScaleNeutralMaskOffset, sizeof(masks));
    // Bytes that no group reads are zero.
    std::memset(block, 0, kMaterialScaleBlockBytes);
    for (const S_NEUTRAL_RUN& run : kNeutralRuns) {
        WriteRun(block, run);
    }
    for (std::uint32_t i = 0; i < 16; ++i) {
        WriteFloats(block, 472 + 16 * i, {1, 1, 1, 2});
        block[728 + i] = 0;
        block[744 + i] = 2;
        block[760 + i] = 255;
        WriteFloats(block, 776 + 16 * i, {0, 0, 0, 0});
        WriteFloats(block, 1032 + 16 * i, {0, 0, 0, 0});
        WriteFloats(block, 1288 + 32 * i, {1, 1, 1, 1});
        WriteFloats(block, 1304 + 32 * i, {1, 1, 1, 1});
        WriteFloats(block, 1800 + 16 * i, {1, 1, 1, 1});
    }
    std::memcpy(block + kMaterialScaleNeutralMaskOffset, masks, sizeof(masks));
}

void WriteIndexedRampNeutralValues(std::uint8_t* block) {
    for (const S_NEUTRAL_RUN& run : kNeutralRuns) {
        if (run.group == kIndexedRampGroup) {
            WriteRun(block, run);
        }
    }
}

S_MATERIAL_SCALE_MASKS ComputeMaterialScaleNeutralMasks(std::uint8_t* block, std::uint32_t renderMode) {
    std::uint64_t groups = ~std::uint64_t{0};
    for (const S_NEUTRAL_RUN& run : kNeutralRuns) {
        if (!RunIsNeutral(block, run)) {
            groups &= ~(std::uint64_t{1} << run.group);
        }
    }
    std::uint32_t first = static_cast<std::uint32_t>(groups);
    const std::uint32_t second = static_cast<std::uint32_t>(groups >> kSecond) & 0x1FFu;

    // Rim slots: in render mode 1 slot 0 belongs to the renderer and is not examined.
    bool rimsNeutral = true;
    for (std::uint32_t i = (renderMode & 3u) == 1u ? 1u : 0u; i < 16 && rimsNeutral; ++i) {
        rimsNeutral = RimEntryIsNeutral(block, i);
    }
    first = rimsNeutral ? first | kNeutralRimEntries : first & ~kNeutralRimEntries;

    // Material scales as a whole: the four scale groups and the threshold and flag words.
    const std::uint32_t scaleGroups = 0xFu << 8;
    const bool ownNeutral = ((groups >> kOwnOfGroup0) & 1u) != 0;
    first &= ~kNeutralMaterialScales;
    if ((first & scaleGroups) == scaleGroups && ownNeutral) {
        first |= kNeutralMaterialScales;
    }

    std::memcpy(block + kMaterialScaleNeutralMaskOffset, &first, 4);
    std::memcpy(block + kMaterialScaleNeutralMask2Offset, &second, 4);
    return {first, second};
}

} // namespace wexo::impl_qhgl
