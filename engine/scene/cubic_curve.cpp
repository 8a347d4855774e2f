// Evaluation of one piecewise cubic curve: a halving search for the segment, then Horner's rule.
#include "engine/scene/cubic_curve.h"

#include <cstring>

namespace qhgl {

float EvaluateCubicCurve(const void* block, u32 index, float time) {
    const auto* bytes = static_cast<const u8*>(block);
    u32 header[2];
    std::memcpy(header, bytes + 4 * (2 * u64(index) + 1), sizeof header);
    const u32 count = header[0];
    if (count == 0) {
        return 0.0f;
    }
    const u8* coefficients = bytes + 16 * u64(header[1]);
    const u8* ends = coefficients + 16 * u64(count);
    auto endTime = [ends](u32 i) {
        float value;
        std::memcpy(&value, ends + 4 * u64(i), sizeof value);
        return value;
    };

    // First segment whose end lies after the time: halve [low, high) from the middle.
    u32 low = 0;
    u32 high = count;
    while (low < high) {
        const u32 middle = low + (high - low) / 2;
        if (endTime(middle) > time) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    u32 segment = low;
    float u;
    if (segment == count) {
        segment = count - 1;
        u = 1.0f;
    } else if (segment == 0) {
        u = time / endTime(0);
    } else {
        const float start = endTime(segment - 1);
        u = (time - start) / (endTime(segment) - start);
    }
    float c[4];
    std::memcpy(c, coefficients + 16 * u64(segment), sizeof c);
    return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
}

} // namespace qhgl
