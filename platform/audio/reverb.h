// The platform's reverb effect: a stereo-in effect whose output is 2 or 6 channels, its native parameter
// block, the room-acoustics parameter set and the conversion from that set to the native block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/xapo.h"

namespace plat {

// The reverb's class identifier (this platform's own value).
extern const S_GUID kCLSID_AudioReverb;

// The native parameter block (52 bytes). Gains are in dB, delays in milliseconds, the decay time in
// seconds; the diffusions run 0 to 15, the equaliser gains and cut-offs 0 to 8 and 0 to 9.
struct S_REVERB_PARAMETERS {
    float wetDryMix; // percent of the output that is reverberation
    std::uint32_t reflectionsDelay;
    std::uint8_t reverbDelay;
    std::uint8_t rearDelay;
    std::uint8_t positionLeft;
    std::uint8_t positionRight;
    std::uint8_t positionMatrixLeft;
    std::uint8_t positionMatrixRight;
    std::uint8_t earlyDiffusion;
    std::uint8_t lateDiffusion;
    std::uint8_t lowEqGain;
    std::uint8_t lowEqCutoff;
    std::uint8_t highEqGain;
    std::uint8_t highEqCutoff;
    float roomFilterFreq;
    float roomFilterMain;
    float roomFilterHF;
    float reflectionsGain;
    float reverbGain;
    float decayTime;
    float density;
    float roomSize;
};
static_assert(sizeof(S_REVERB_PARAMETERS) == 52, "native reverb parameters");

// The room-acoustics set: levels in millibels, times in seconds, diffusion and density in percent.
struct S_REVERB_I3DL2_PARAMETERS {
    float wetDryMix;
    std::int32_t room;
    std::int32_t roomHF;
    float decayTime;
    float decayHFRatio;
    std::int32_t reflections;
    float reflectionsDelay;
    std::int32_t reverb;
    float reverbDelay;
    float diffusion;
    float density;
    float hfReference;
    float roomRolloffFactor;
};

// Fills the native block from a room-acoustics set; values outside the native ranges are clamped into them.
void ReverbConvertI3DL2ToNative(const S_REVERB_I3DL2_PARAMETERS* in, S_REVERB_PARAMETERS* out);
// The native block's ranges; a block outside them is ignored by the effect.
bool IsValidReverbParameters(const S_REVERB_PARAMETERS& p);
// The platform's default block (a medium room).
S_REVERB_PARAMETERS DefaultReverbParameters();

// Creates a reverb the caller holds one reference on; the last Release frees it. kE_INVALIDARG for null.
HRESULT CreateAudioReverb(IXAPO** out);

class CAudioReverb final : public CXapoParametersBase {
public:
    CAudioReverb();
    // Input 2 channels; output 2 or 6 at the input's rate.
    HRESULT LockForProcess(std::uint32_t inputCount, const S_XAPO_LOCKFORPROCESS_PARAMETERS* inputs,
                           std::uint32_t outputCount,
                           const S_XAPO_LOCKFORPROCESS_PARAMETERS* outputs) override;
    HRESULT IsInputFormatSupported(const S_WAVEFORMATEX* output, const S_WAVEFORMATEX* requested,
                                   S_WAVEFORMATEX* supported) override;
    HRESULT IsOutputFormatSupported(const S_WAVEFORMATEX* input, const S_WAVEFORMATEX* requested,
                                    S_WAVEFORMATEX* supported) override;
    void Reset() override;
    void Process(std::uint32_t inputCount, const S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                 std::uint32_t outputCount, S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs, bool enabled) override;

private:
    void OnFinalRelease() override { delete this; }
    void Derive(const S_REVERB_PARAMETERS& p);

    static constexpr int kCombs = 4;
    static constexpr int kAllPasses = 2;
    struct S_LINE {
        std::vector<float> samples;
        std::uint32_t at = 0;
        float Read(std::uint32_t delay) const {
            const auto n = static_cast<std::uint32_t>(samples.size());
            return samples[(at + n - delay) % n];
        }
        void Write(float v) {
            samples[at] = v;
            at = (at + 1) % static_cast<std::uint32_t>(samples.size());
        }
    };
    struct S_SIDE {
        S_LINE combs[kCombs];
        float combState[kCombs] = {};
        S_LINE allPasses[kAllPasses];
    };

    std::uint8_t m_blocks[3 * sizeof(S_REVERB_PARAMETERS)] = {};
    std::uint32_t m_rate = 0;
    std::uint32_t m_outputChannels = 2;
    S_LINE m_input; // the filtered mono input, read at the reflection and reverberation delays
    S_SIDE m_sides[2];
    float m_filterState = 0.0f;
    // Derived per block.
    float m_wet = 0.0f;
    float m_dry = 1.0f;
    float m_roomMain = 1.0f;
    float m_roomHF = 1.0f;
    float m_lowPass = 0.0f;
    float m_earlyGain = 0.0f;
    float m_lateGain = 0.0f;
    std::uint32_t m_earlyDelay[2] = {1, 1};
    std::uint32_t m_lateDelay = 1;
    std::uint32_t m_combLength[2][kCombs] = {};
    float m_combFeedback[2][kCombs] = {};
    float m_damping = 0.0f;
    std::uint32_t m_allPassLength[2][kAllPasses] = {};
    float m_allPassGain = 0.0f;
};

} // namespace plat
