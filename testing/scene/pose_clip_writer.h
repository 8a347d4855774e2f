// Writer of "PAC0" pose-clip files for tests and fuzz seeds: three tracks of (pose, weight, duration) keys.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qhgl::test {

struct S_POSE_CLIP_KEY {
    std::uint8_t pose;
    std::uint8_t weight; // 0 to 127
    std::uint8_t duration;
};

struct S_POSE_CLIP_DESC {
    std::uint32_t lengthFrames = 0;
    std::uint16_t frameRateField = 30;
    std::array<std::uint8_t, 3> basePoses{};
    std::array<std::vector<S_POSE_CLIP_KEY>, 3> tracks;
};

inline std::vector<std::uint8_t> WritePoseClip(const S_POSE_CLIP_DESC& desc) {
    std::vector<std::uint8_t> bytes(32, 0);
    std::memcpy(bytes.data(), "PAC0", 4);
    std::memcpy(bytes.data() + 4, "2_00", 4);
    std::memcpy(bytes.data() + 12, &desc.lengthFrames, 4);
    for (int t = 0; t < 3; ++t) {
        const auto count = static_cast<std::uint16_t>(desc.tracks[t].size());
        std::memcpy(bytes.data() + 16 + 2 * t, &count, 2);
        bytes[28 + t] = desc.basePoses[t];
    }
    std::memcpy(bytes.data() + 22, &desc.frameRateField, 2);
    for (const auto& track : desc.tracks) {
        for (const S_POSE_CLIP_KEY& key : track) {
            bytes.push_back(key.pose);
            bytes.push_back(key.weight);
            bytes.push_back(key.duration);
        }
    }
    return bytes;
}

} // namespace qhgl::test
