// Table and inverse-distance attenuation curves.
#include "engine/sound/dsp/distance_curve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qhgl {

CQHSLTableDistanceCurve::CQHSLTableDistanceCurve(const std::uint8_t* table, std::uint32_t available)
    : m_table(table) {
    if (table == nullptr || available < 4) {
        return;
    }
    std::uint32_t count = 0;
    std::memcpy(&count, table, 4);
    if (static_cast<std::uint64_t>(count) * 8 > available - 4) {
        return;
    }
    m_count = count;
    m_valid = true;
}

float CQHSLTableDistanceCurve::Distance(std::uint32_t index) const {
    float value;
    std::memcpy(&value, m_table + 4 + 8 * static_cast<std::size_t>(index), 4);
    return value;
}

float CQHSLTableDistanceCurve::Value(std::uint32_t index) const {
    float value;
    std::memcpy(&value, m_table + 8 + 8 * static_cast<std::size_t>(index), 4);
    return value;
}

float CQHSLTableDistanceCurve::EvaluateGain(float distance, float, std::int32_t mode, float, float) const {
    if (m_count == 0) {
        return 1.0f;
    }
    float value;
    if (distance <= Distance(0)) {
        value = Value(0);
    } else {
        value = Value(m_count - 1);
        for (std::uint32_t i = 1; i < m_count; ++i) {
            const float d = Distance(i);
            if (d > distance) {
                const float d0 = Distance(i - 1);
                const float v0 = Value(i - 1);
                value = v0 + (Value(i) - v0) * (distance - d0) / (d - d0);
                break;
            }
        }
    }
    return mode == 1 ? std::sqrt(value) : value;
}

void CQHSLTableDistanceCurve::EvaluateDistanceFactors(float, float, std::int32_t, float, float, float,
                                                      float* first, float* second) const {
    *first = 1.0f;
    *second = 1.0f;
}

bool CQHSLInverseDistanceCurve::NearZone(std::int32_t mode, float nearLimit, float nearFactor,
                                         float* limit) const {
    if (mode != 1 || nearFactor == 0.0f) {
        return false;
    }
    *limit = nearFactor > 0.0f ? std::min(nearFactor * referenceDistance, nearLimit) : nearLimit;
    return referenceDistance < *limit;
}

float CQHSLInverseDistanceCurve::EvaluateGain(float distance, float scale, std::int32_t mode, float nearLimit,
                                              float nearFactor) const {
    float fade = 1.0f;
    if (fadeStart > 0.0f && distance > fadeStart) {
        const float beyond = distance - fadeStart;
        if (fadeLength <= 0.0f || beyond >= fadeLength) {
            return 0.0f;
        }
        fade = (fadeLength - beyond) / fadeLength;
    }
    const float d = scale != 1.0f ? (distance - referenceDistance) * scale + referenceDistance : distance;
    const float m = std::max(minDistance, d);
    float near = 0.0f;
    if (NearZone(mode, nearLimit, nearFactor, &near)) {
        if (near >= m) {
            return std::sqrt(referenceDistance / m) * fade;
        }
        return std::sqrt(referenceDistance * near) / m * fade;
    }
    return referenceDistance / m * fade;
}

void CQHSLInverseDistanceCurve::EvaluateDistanceFactors(float distance, float scale, std::int32_t mode,
                                                        float nearLimit, float nearFactor, float length,
                                                        float* first, float* second) const {
    const float r = factorReferenceDistance;
    if (r <= 0.0f) {
        *first = 1.0f;
        *second = 1.0f;
        return;
    }
    const float d = scale != 1.0f ? (distance - r) * scale + r : distance;
    const float m = std::max(minDistance, d);
    auto q = [&](float a) { return (a * a * m * m + r * r * m * m) / (a * a * r * r + r * r * m * m); };
    float near = 0.0f;
    if (NearZone(mode, nearLimit, nearFactor, &near)) {
        if (near >= m) {
            *first = std::sqrt(std::sqrt(q(2.0f * length)));
            *second = std::sqrt(std::sqrt(q(4.0f * length)));
            return;
        }
        // Beyond the near zone only the first factor is written; the second keeps the caller's value.
        const float l2 = length * length;
        const float denominator = 16.0f * r * near * near * l2 + r * near * near * m * m;
        if (denominator > 0.0f) {
            *first =
                std::sqrt(m * m * std::sqrt((16.0f * l2 + near * near) * (16.0f * l2 + r * r)) / denominator);
        }
        return;
    }
    *first = std::sqrt(q(2.0f * length));
    *second = std::sqrt(q(4.0f * length));
}

} // namespace qhgl
