// Channel matrices and parameter steps.
#include "engine/sound/dsp/channel_matrix.h"

#include <algorithm>
#include <cmath>

namespace qhgl {
namespace {

constexpr float kHalfPower = 0.70710677f;

constexpr std::uint8_t kInterleaved[8][8] = {
    {0x18},
    {0x12, 0x14},
    {0x12, 0x14, 0x01},
    {0x12, 0x14, 0x22, 0x24},
    {0x12, 0x14, 0x18, 0x22, 0x24},
    {0x12, 0x14, 0x18, 0x01, 0x22, 0x24},
    {0x12, 0x14, 0x18, 0x01, 0x22, 0x24, 0x48},
    {0x12, 0x14, 0x18, 0x01, 0x22, 0x24, 0x42, 0x44},
};

constexpr std::uint8_t kCentreFirst[8][8] = {
    {0x18},
    {0x12, 0x14},
    {0x18, 0x12, 0x14},
    {0x18, 0x12, 0x14, 0x48},
    {0x18, 0x12, 0x14, 0x22, 0x24},
    {0x18, 0x12, 0x14, 0x22, 0x24, 0x01},
    {0x18, 0x12, 0x14, 0x22, 0x24, 0x42, 0x44},
    {0x18, 0x12, 0x14, 0x22, 0x24, 0x42, 0x44, 0x01},
};

bool Has(std::uint8_t position, std::uint8_t mask) {
    return (position & mask) == mask;
}

using Rule = float (*)(std::uint8_t position, float g);

float Mono(std::uint8_t p, float g) {
    return Has(p, kQHSLSpeakerLfe) ? 0.0f : g;
}
float Left(std::uint8_t p, float g) {
    return Has(p, kQHSLSpeakerLeft) ? g : Has(p, kQHSLSpeakerCentre) ? g * kHalfPower : 0.0f;
}
float Right(std::uint8_t p, float g) {
    return Has(p, kQHSLSpeakerRight) ? g : Has(p, kQHSLSpeakerCentre) ? g * kHalfPower : 0.0f;
}
float Lfe(std::uint8_t p, float g) {
    return Has(p, kQHSLSpeakerLfe) ? g : 0.0f;
}
float FrontLeftShared(std::uint8_t p, float g) {
    return (p & 0x1a) == 0x12 ? g : (p & 0x1a) == 0x18 ? g * kHalfPower : 0.0f;
}
float FrontRightShared(std::uint8_t p, float g) {
    return (p & 0x1c) == 0x14 ? g : (p & 0x1c) == 0x18 ? g * kHalfPower : 0.0f;
}
float RearLeft(std::uint8_t p, float g) {
    return (p & (kQHSLSpeakerBack | kQHSLSpeakerSide)) != 0 ? Left(p, g) : 0.0f;
}
float RearRight(std::uint8_t p, float g) {
    return (p & (kQHSLSpeakerBack | kQHSLSpeakerSide)) != 0 ? Right(p, g) : 0.0f;
}
float FrontLeft(std::uint8_t p, float g) {
    return Has(p, 0x12) ? g : 0.0f;
}
float FrontRight(std::uint8_t p, float g) {
    return Has(p, 0x14) ? g : 0.0f;
}
float Centre(std::uint8_t p, float g) {
    return Has(p, 0x18) ? g : 0.0f;
}
float BackLeft(std::uint8_t p, float g) {
    return Has(p, 0x22) ? g : 0.0f;
}
float BackRight(std::uint8_t p, float g) {
    return Has(p, 0x24) ? g : 0.0f;
}
float CentreSurround(std::uint8_t p, float g) {
    return Has(p, kQHSLSpeakerSide) && (p & (kQHSLSpeakerLeft | kQHSLSpeakerRight | kQHSLSpeakerCentre)) != 0
               ? g
               : 0.0f;
}
float SideLeft(std::uint8_t p, float g) {
    return (p & 0x4a) == 0x42 ? g : (p & 0x4a) == 0x48 ? g * kHalfPower : 0.0f;
}
float SideRight(std::uint8_t p, float g) {
    return (p & 0x4c) == 0x44 ? g : (p & 0x4c) == 0x48 ? g * kHalfPower : 0.0f;
}
float Silent(std::uint8_t, float) {
    return 0.0f;
}

// The rows of the full rules per source channel count (index count - 1).
constexpr Rule kFullRules[8][8] = {
    {Mono},
    {Left, Right},
    {Left, Right, Lfe},
    {FrontLeftShared, FrontRightShared, RearLeft, RearRight},
    {FrontLeft, FrontRight, Centre, RearLeft, RearRight},
    {FrontLeft, FrontRight, Centre, Lfe, RearLeft, RearRight},
    {FrontLeft, FrontRight, Centre, Lfe, BackLeft, BackRight, CentreSurround},
    {FrontLeft, FrontRight, Centre, Lfe, BackLeft, BackRight, SideLeft, SideRight},
};

void ZeroBlock(float* matrix, std::int32_t speakers, std::int32_t channels) {
    if (speakers > 0 && channels > 0) {
        std::fill(matrix, matrix + static_cast<std::int64_t>(speakers) * channels, 0.0f);
    }
}

// Fills rows with the given rules (null rows are silent) over a table row; false when no table row serves.
bool Fill(float* matrix, std::int32_t speakers, std::int32_t channels, const std::uint8_t* layout,
          const Rule* rules, float g) {
    for (std::int32_t ch = 0; ch < channels; ++ch) {
        const Rule rule = rules[ch] != nullptr ? rules[ch] : Silent;
        for (std::int32_t sp = 0; sp < speakers; ++sp) {
            matrix[ch * speakers + sp] = rule(layout[sp], g);
        }
    }
    return true;
}

// The table row for the speaker count, or null (then the block is zeroed, or nothing for no speakers).
const std::uint8_t* LayoutOrZero(float* matrix, std::int32_t speakers, std::int32_t channels,
                                 bool centreFirst) {
    if (speakers <= 0) {
        return nullptr;
    }
    if (speakers > 8 || channels < 1 || channels > 8) {
        ZeroBlock(matrix, speakers, channels);
        return nullptr;
    }
    return QHSLSpeakerLayout(speakers, centreFirst);
}

void Full(float* matrix, std::int32_t speakers, std::int32_t channels, float gain, bool centreFirst) {
    if (const std::uint8_t* layout = LayoutOrZero(matrix, speakers, channels, centreFirst)) {
        Fill(matrix, speakers, channels, layout, kFullRules[channels - 1], gain);
    }
}

} // namespace

const std::uint8_t* QHSLSpeakerLayout(std::int32_t speakers, bool centreFirst) {
    if (speakers < 1 || speakers > 8) {
        return nullptr;
    }
    return centreFirst ? kCentreFirst[speakers - 1] : kInterleaved[speakers - 1];
}

void BuildChannelMatrix(float* matrix, std::int32_t speakers, std::int32_t sourceChannels, float gain) {
    Full(matrix, speakers, sourceChannels, gain, false);
}

void BuildCentreFirstChannelMatrix(float* matrix, std::int32_t speakers, std::int32_t sourceChannels,
                                   float gain) {
    Full(matrix, speakers, sourceChannels, gain, true);
}

void BuildUnityChannelMatrix(float* matrix, std::int32_t speakers, std::int32_t sourceChannels) {
    if (sourceChannels <= 6) {
        return Full(matrix, speakers, sourceChannels, 1.0f, false);
    }
    if (const std::uint8_t* layout = LayoutOrZero(matrix, speakers, sourceChannels, false)) {
        const Rule rules[8] = {FrontLeft, FrontRight, Centre, Lfe, RearLeft, RearRight, nullptr, nullptr};
        Fill(matrix, speakers, sourceChannels, layout, rules, 1.0f);
    }
}

void BuildFrontChannelMatrix(float* matrix, std::int32_t speakers, std::int32_t sourceChannels, float gain) {
    if (const std::uint8_t* layout = LayoutOrZero(matrix, speakers, sourceChannels, false)) {
        Rule rules[8] = {};
        if (sourceChannels == 1) {
            rules[0] = Mono;
        } else if (sourceChannels <= 4) {
            rules[0] = Left;
            rules[1] = Right;
        } else {
            rules[2] = Mono;
        }
        Fill(matrix, speakers, sourceChannels, layout, rules, gain);
    }
}

void BuildBalancedFrontChannelMatrix(float* matrix, std::int32_t speakers, std::int32_t sourceChannels,
                                     float leftGain, float rightGain) {
    const std::uint8_t* layout = LayoutOrZero(matrix, speakers, sourceChannels, false);
    if (layout == nullptr) {
        return;
    }
    if (sourceChannels == 1) {
        const float both = std::sqrt(leftGain * leftGain + rightGain * rightGain);
        for (std::int32_t sp = 0; sp < speakers; ++sp) {
            matrix[sp] = Mono(layout[sp], both);
        }
        return;
    }
    ZeroBlock(matrix, speakers, sourceChannels);
    for (std::int32_t sp = 0; sp < speakers; ++sp) {
        matrix[sp] = Left(layout[sp], leftGain);
        matrix[speakers + sp] = Right(layout[sp], rightGain);
    }
}

void BuildIdentityMatrix(float* matrix, std::int32_t columns, std::int32_t rows) {
    for (std::int32_t i = 0; i < rows; ++i) {
        for (std::int32_t j = 0; j < columns; ++j) {
            matrix[i * columns + j] = i == j ? 1.0f : 0.0f;
        }
    }
}

float StepLogDomain(float current, float target, float fraction, float floor) {
    const float e = std::max(current, floor);
    const float t = std::max(target, floor);
    if (e == t) {
        return e;
    }
    const float v = e * std::pow(2.0f, fraction * std::log10(t / e) / 0.30103f);
    if (t >= e) {
        return e > v ? e : std::min(t, v);
    }
    return t > v ? t : std::min(e, v);
}

float StepMillibels(float current, float target, float fraction) {
    const float c = current / 100.0f;
    const float d = target / 100.0f;
    const float r = std::exp((d - c) * 0.115129255f);
    const float m = (20.0f * std::log10(r * fraction + (1.0f - fraction)) + c) * 100.0f;
    if (target >= current) {
        return current > m ? current : std::min(target, m);
    }
    return target > m ? target : std::min(current, m);
}

} // namespace qhgl
