// The reverb bus (kind 1): a stereo submix through the platform reverb, delivering two channels on a
// stereo output and six otherwise, with the room values it was last given.
#pragma once

#include <cstdint>

#include "engine/sound/output/bus_voice.h"

namespace plat {
class IXAPO;
struct S_REVERB_PARAMETERS;
} // namespace plat

namespace qhgl {

// The room values of a reverb block, in block order. Levels in millibels, times in seconds, diffusion and
// density in percent.
struct QHSLReverbValues {
    std::int32_t room;        // -10000 to 0
    std::int32_t roomHF;      // -10000 to 0
    float decayTime;          // 0.1 to 20
    float decayHFRatio;       // 0.1 to 2
    std::int32_t reflections; // -10000 to 1000
    float reflectionsDelay;   // 0 to 0.3
    std::int32_t reverb;      // -10000 to 2000
    float reverbDelay;        // 0 to 0.1
    float diffusion;          // 0 to 100
    float density;            // 0 to 100
    float hfReference;        // 20 to 20000
    float roomRolloffFactor;  // 0 to 10
};
static_assert(sizeof(QHSLReverbValues) == 48, "reverb block payload");
// What a new bus sends: no room and no tail, a silent reverb until the bank or the game sets one.
inline constexpr QHSLReverbValues kQHSLSilentReverb{-10000, 0,     1.0f,   0.5f,   -10000,  0.02f,
                                                    -10000, 0.04f, 100.0f, 100.0f, 5000.0f, 0.0f};

// Checks the values and converts them for the platform reverb: wet only, then by variant 1 the tail
// silenced (early reflections only) or 2 the reflections silenced (tail only). -24 for a value out of range.
QHSLResult QHSLBuildReverbRecord(const QHSLReverbValues& values, std::uint32_t variant,
                                 plat::S_REVERB_PARAMETERS* out);

class CQHSLReverbBus final : public CQHSLBusVoice {
public:
    static std::int32_t QuerySize(std::uint32_t variant, const QHSLBusFormat& format);
    // -24 for a format not taken, -1 for null storage, engine or out, -5 when the platform has no reverb or
    // the voice cannot be made.
    static QHSLResult Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                             CQHSLXAudio2Engine* engine, CQHSLReverbBus** out);
    ~CQHSLReverbBus() override;
    EQHSLBusKind Kind() const override { return EQHSLBusKind::Reverb; }
    // Sent in the engine's current operation set; the values are kept once sent.
    QHSLResult SetReverb(const QHSLReverbValues& values);
    const QHSLReverbValues& Reverb() const { return m_values; }

private:
    QHSLResult HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool* stop) override;
    CQHSLReverbBus(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                   std::uint32_t outputChannels);

    plat::IXAPO* m_reverb = nullptr;
    QHSLReverbValues m_values = kQHSLSilentReverb;
};

} // namespace qhgl
