// Wave timing from wave tables.
#include "engine/sound/core/wave_timing.h"

#include <cstring>

namespace qhgl {
namespace {

std::uint32_t Word(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// Where an entry kind keeps its four timing words: 20, 24, or 0 for none.
std::uint32_t TimingOffset(std::uint32_t kind) {
    switch (kind) {
    case 0x27052510:
    case 0x2eb6ca6f:
    case 0x36686fce:
    case 0x434b42ab:
    case 0x4ebdfd41:
    case 0xe96fd86a:
    case 0xf973f26f:
    case 0xfa3dd12b:
        return 20;
    case 0x6cfcf4a0:
    case 0x7c002264:
    case 0x7d43d038:
    case 0x8d47ea3d:
    case 0x9f5292df:
    case 0xd71f3a79:
        return 24;
    default:
        return 0;
    }
}

constexpr std::uint32_t kRateOnlyKind = 0x807fd1fb;

} // namespace

QHSLResult QHSLReadWaveTiming(const std::uint8_t* table, std::uint32_t available, QHSLWaveTiming* out) {
    if (table == nullptr || out == nullptr || available < 24) {
        return kQHSLBadArgument;
    }
    if (Word(table + 16) != 1) {
        return kQHSLChunkTooShort;
    }
    const std::uint64_t slot = Word(table + 20);
    if (slot + 4 > available) {
        return kQHSLBadArgument;
    }
    const std::uint64_t entry = Word(table + slot);
    if (entry + 40 > available) {
        return kQHSLBadArgument;
    }
    const std::uint8_t* e = table + entry;
    const std::uint32_t kind = Word(e);
    QHSLWaveTiming timing{};
    timing.channels = Word(e + 12);
    if (kind == kRateOnlyKind) {
        float rate;
        std::memcpy(&rate, e + 20, 4);
        timing.sampleRate = rate > 0.0f && rate < 4294967296.0f ? static_cast<std::uint32_t>(rate) : 0;
        timing.endFrame = 0xffffffff;
        timing.firstFrame = 0;
        timing.loopStart = 0;
    } else if (const std::uint32_t at = TimingOffset(kind); at != 0) {
        timing.sampleRate = Word(e + at);
        timing.endFrame = Word(e + at + 4);
        timing.firstFrame = Word(e + at + 8);
        timing.loopStart = static_cast<std::int32_t>(Word(e + at + 12));
    } else {
        return kQHSLBadVersion;
    }
    *out = timing;
    return kQHSLOk;
}

} // namespace qhgl
