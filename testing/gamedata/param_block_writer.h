// Builds game parameter block files (the integers in order, four little-endian bytes each) and the
// action motion tuning file.
#pragma once

#include <cstdint>
#include <vector>

#include "game/data/game_param_blocks.h"

namespace qhgl::test {

inline std::vector<uint8_t> BuildParamBlock(const std::vector<int32_t>& values) {
    std::vector<uint8_t> bytes;
    bytes.reserve(values.size() * 4);
    for (const int32_t value : values) {
        const auto word = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    return bytes;
}

inline std::vector<uint8_t> BuildActionMotionTuning(const S_ACTION_MOTION_TUNING& values) {
    std::vector<uint8_t> bytes(ActionMotionTuning::kFileSize);
    ActionMotionTuning::Encode(values, bytes.data());
    return bytes;
}

} // namespace qhgl::test
