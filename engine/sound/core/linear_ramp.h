// A linear ramp that mixer-side records embed: a value gliding from start to target over a length of time
// units, stepped by its owner.
#pragma once

#include <cstdint>

namespace qhgl {

struct QHSLLinearRamp {
    float value = 1.0f;
    float start = 1.0f;
    float target = 1.0f;
    std::uint32_t elapsed = 0;
    std::uint32_t length = 0; // 0: no ramp running

    // Starts a ramp from start to target over length units.
    void Begin(float from, float to, std::uint32_t units) {
        start = from;
        target = to;
        length = units;
        elapsed = 0;
    }
    // Advances by n units and returns the current value; at or past the length the ramp ends on its target.
    float Step(std::uint32_t n) {
        if (length == 0) {
            return value;
        }
        elapsed += n;
        if (elapsed >= length) {
            start = target;
            elapsed = 0;
            length = 0;
            value = target;
            return target;
        }
        value = (target - start) * static_cast<float>(elapsed) / static_cast<float>(length) + start;
        return value;
    }
};

} // namespace qhgl
