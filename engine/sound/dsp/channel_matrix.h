// Channel-mapping matrices from speaker-position tables (one row per source channel, one gain per output
// speaker) and the steps that glide a frequency or a millibel level toward its target.
#pragma once

#include <cstdint>

namespace qhgl {

// Speaker position bits.
inline constexpr std::uint8_t kQHSLSpeakerLfe = 0x01;
inline constexpr std::uint8_t kQHSLSpeakerLeft = 0x02;
inline constexpr std::uint8_t kQHSLSpeakerRight = 0x04;
inline constexpr std::uint8_t kQHSLSpeakerCentre = 0x08;
inline constexpr std::uint8_t kQHSLSpeakerFront = 0x10;
inline constexpr std::uint8_t kQHSLSpeakerBack = 0x20;
inline constexpr std::uint8_t kQHSLSpeakerSide = 0x40;

// The speaker positions of an n-speaker output (1 to 8) in interleaved order, or centre-first order.
const std::uint8_t* QHSLSpeakerLayout(std::int32_t speakers, bool centreFirst);

// The matrices take source channels in interleaved order. 1 to 8 speakers use the tables; 0 or fewer
// writes nothing; above 8 (no table row) the block is zeroed.
void BuildChannelMatrix(float* matrix, std::int32_t speakers, std::int32_t sourceChannels, float gain);
void BuildCentreFirstChannelMatrix(float* matrix, std::int32_t speakers, std::int32_t sourceChannels,
                                   float gain);
void BuildUnityChannelMatrix(float* matrix, std::int32_t speakers, std::int32_t sourceChannels);
void BuildFrontChannelMatrix(float* matrix, std::int32_t speakers, std::int32_t sourceChannels, float gain);
void BuildBalancedFrontChannelMatrix(float* matrix, std::int32_t speakers, std::int32_t sourceChannels,
                                     float leftGain, float rightGain);
void BuildIdentityMatrix(float* matrix, std::int32_t columns, std::int32_t rows);

// One step of a frequency toward its target in the log domain (both raised to floor first); never passes it.
float StepLogDomain(float current, float target, float fraction, float floor);
// One step of a level in millibels toward its target, interpolating linear amplitude; never passes it.
float StepMillibels(float current, float target, float fraction);

} // namespace qhgl
