// Bus format acceptance and send matrices.
#include "engine/sound/output/bus_routing.h"

#include <algorithm>

namespace qhgl {
namespace {

constexpr float kHalfPower = 0.7071f;

} // namespace

QHSLResult QHSLCheckBusFormat(EQHSLBusKind kind, std::uint32_t variant, const QHSLBusFormat& format) {
    if (format.sampleRate != kQHSLBusSampleRate) {
        return kQHSLBadSource;
    }
    const std::uint32_t c = format.channels;
    const bool channelsOk = kind == EQHSLBusKind::ActivityDetector ? c == 1 : (c == 2 || c == 6 || c == 8);
    if (!channelsOk) {
        return kQHSLBadSource;
    }
    if (kind == EQHSLBusKind::Mix) {
        const bool keySource = variant == 2 || variant == 3 || variant == 5;
        if ((format.option[0] != 0) != keySource) {
            return kQHSLBadSource;
        }
    }
    return kQHSLOk;
}

void QHSLBuildSendMatrix(std::uint32_t s, std::uint32_t d, float level, float lfeFoldDownGain, float* out) {
    std::fill(out, out + static_cast<std::size_t>(s) * d, 0.0f);
    auto at = [&](std::uint32_t destination, std::uint32_t source) -> float& {
        return out[destination * s + source];
    };
    if (level == 0.0f) {
        return;
    }
    if (d >= s) {
        for (std::uint32_t i = 0; i < s; ++i) {
            at(i, i) = level;
        }
        return;
    }
    if (d == 1) {
        for (std::uint32_t i = 0; i < s; ++i) {
            at(0, i) = i == 3 ? 0.0f : level;
        }
        return;
    }
    if (d == 2) {
        const float half = level * kHalfPower;
        const float lfe = level * kHalfPower * lfeFoldDownGain;
        at(0, 0) = level;
        at(1, 1) = level;
        at(0, 2) = half;
        at(1, 2) = half;
        at(0, 3) = lfe;
        at(1, 3) = lfe;
        at(0, 4) = half;
        at(1, 5) = half;
        if (s >= 8) {
            at(0, 6) = half;
            at(1, 7) = half;
        }
        return;
    }
    // Eight sources into six: the back pair adds into the surround pair.
    for (std::uint32_t i = 0; i < 6; ++i) {
        at(i, i) = level;
    }
    at(4, 6) += level;
    at(5, 7) += level;
}

} // namespace qhgl
