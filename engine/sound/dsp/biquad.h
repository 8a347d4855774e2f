// Second-order IIR sections: the thirteen filter designs that turn a description into coefficients, the
// coefficient record, and the per-channel kernels over interleaved frames.
#pragma once

#include <cstdint>

namespace qhgl {

// Feed-forward coefficients divided by a0; feedback ones divided by a0 and negated, so
// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2].
struct QHSLBiquadCoefficients {
    std::int32_t enabled;
    float b0, b1, b2;
    float a1, a2;
};
static_assert(sizeof(QHSLBiquadCoefficients) == 24, "the record is also an effect parameter block");

enum class EQHSLFilterType : std::uint32_t {
    Pass = 0,
    LowPass = 1,
    HighPass = 2,
    BandPassGain = 3,
    BandPass = 4,
    Notch = 5,
    LowShelf = 6,
    HighShelf = 7,
    Peaking = 8,
    FirstOrderLowPass = 9,
    FirstOrderHighPass = 10,
    AllPass = 11,
    CompensatedLowPass = 12,
};

// f is the frequency over the sample rate. False (record untouched) when an argument is refused: f outside
// (0, 0.5) (values just below 0.5 and 0.5 itself design at 0.49979165), Q outside [0.05, 20] or a gain
// outside (0, 20] where the design uses them, or an unknown type.
bool DesignBiquad(std::uint32_t type, QHSLBiquadCoefficients* out, float f, float q, float gain);
// A band-pass whose peak gain equals Q.
bool DesignBandPassPeakQ(QHSLBiquadCoefficients* out, float f, float q);

inline constexpr std::uint32_t kQHSLBiquadMaxChannels = 12;

// Previous two inputs and outputs per channel, then the coefficients in force.
struct QHSLBiquadSection {
    float x1[kQHSLBiquadMaxChannels];
    float x2[kQHSLBiquadMaxChannels];
    float y1[kQHSLBiquadMaxChannels];
    float y2[kQHSLBiquadMaxChannels];
    QHSLBiquadCoefficients coefficients;
};

void ClearBiquadState(QHSLBiquadSection* section);

// Filters interleaved frames in place. The kernel for 1, 2, 4, 6, 8 or 12 channels is specialised; other
// counts up to 12 take the generic one; more than 12 channels pass unfiltered (false).
using QHSLBiquadKernel = void (*)(QHSLBiquadSection* section, float* samples, std::uint32_t frames);
// Null for channel counts without a specialised kernel.
QHSLBiquadKernel SelectBiquadKernel(std::uint32_t channels);
bool FilterBiquad(QHSLBiquadSection* section, std::uint32_t channels, float* samples, std::uint32_t frames);

} // namespace qhgl
