// Distance attenuation curves: a point table from the bank or an inverse-distance law turn the distance
// between a source and the listener into a gain and a pair of further distance factors.
#pragma once

#include <cstdint>

namespace qhgl {

class IQHSLDistanceCurve {
public:
    virtual ~IQHSLDistanceCurve() = default;
    // mode 1 is the square-root mode; nearLimit and nearFactor bound its near zone.
    virtual float EvaluateGain(float distance, float scale, std::int32_t mode, float nearLimit,
                               float nearFactor) const = 0;
    // Called only with length > 0; the caller initialises both outputs, which a curve may leave alone.
    virtual void EvaluateDistanceFactors(float distance, float scale, std::int32_t mode, float nearLimit,
                                         float nearFactor, float length, float* first,
                                         float* second) const = 0;
};

// A table of (distance, value) float pairs in ascending distance, behind a uint32 count, in bank data.
class CQHSLTableDistanceCurve final : public IQHSLDistanceCurve {
public:
    // available: bytes readable at table. A table whose count does not fit them is refused: the curve
    // then acts as an empty table (gain 1) and IsValid answers false.
    CQHSLTableDistanceCurve(const std::uint8_t* table, std::uint32_t available);
    bool IsValid() const { return m_valid; }
    float EvaluateGain(float distance, float scale, std::int32_t mode, float nearLimit,
                       float nearFactor) const override;
    void EvaluateDistanceFactors(float distance, float scale, std::int32_t mode, float nearLimit,
                                 float nearFactor, float length, float* first, float* second) const override;

private:
    float Distance(std::uint32_t index) const;
    float Value(std::uint32_t index) const;

    const std::uint8_t* m_table;
    std::uint32_t m_count = 0;
    bool m_valid = false;
};

class CQHSLInverseDistanceCurve final : public IQHSLDistanceCurve {
public:
    float EvaluateGain(float distance, float scale, std::int32_t mode, float nearLimit,
                       float nearFactor) const override;
    void EvaluateDistanceFactors(float distance, float scale, std::int32_t mode, float nearLimit,
                                 float nearFactor, float length, float* first, float* second) const override;

    float minDistance = 1.0f;
    float referenceDistance = 1.0f;
    // Distance at which both further factors are 1; 0 or less turns them off.
    float factorReferenceDistance = 1.0f;
    // Beyond fadeStart (when positive) the gain fades linearly to 0 over fadeLength.
    float fadeStart = 0.0f;
    float fadeLength = 0.0f;

private:
    // True with the near-zone limit when the square-root mode applies.
    bool NearZone(std::int32_t mode, float nearLimit, float nearFactor, float* limit) const;
};

// One evaluation as the effects half passes it: the curve and the inputs of its two operations.
struct QHSLDistanceInput {
    const IQHSLDistanceCurve* curve;
    float distance;
    float gainScale;
    float factorScale;
    std::int32_t mode; // 1: square-root mode
    float nearLimit;
    float nearFactor;
    float length;
};

} // namespace qhgl
