// The dynamics and filter bus kinds: compressor (kind 2), equaliser (3), activity detector (4), gated
// compressor (5) and channel strip (6), with the conversions of their user values into the parameter
// records of their effects.
#pragma once

#include <cstdint>

#include "engine/sound/dsp/biquad.h"
#include "engine/sound/dsp/compressor_effect.h"
#include "engine/sound/output/bus_voice.h"

namespace qhgl {

class CQHSLParametricEqualizerEffect;
class CQHSLLevelDetectorEffect;

// The user's compressor values: threshold 0 to 1 (linear), slope 0 to 1 (1: no compression), knee 0 to 10
// dB, attack and release 0 to 10 s, make-up gain 0 to 2.
struct QHSLCompressorValues {
    float threshold;
    float slope;
    float knee;
    float attack;
    float release;
    float gain;
};
inline constexpr QHSLCompressorValues kQHSLTransparentCompressor{1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// One equaliser band: a filter type of the biquad designs with its frequency in Hz, q and gain.
struct QHSLEqualizerBand {
    std::uint32_t type;
    float frequency;
    float q;
    float gain;
};
inline constexpr QHSLEqualizerBand kQHSLFlatBand{0, 1000.0f, 1.0f, 1.0f};

// -24 for a value outside its range; else the compressor's record with pass-through filters.
QHSLResult QHSLBuildCompressorRecord(const QHSLCompressorValues& values, QHSLCompressorParameters* out);
// The same with a low-pass (filter A) and a high-pass (filter B), q 0.707, for the filter mode; -24 when
// either design is refused.
QHSLResult QHSLBuildFilterCompressorRecord(const QHSLCompressorValues& values, float lowPassHz,
                                           float highPassHz, QHSLCompressorParameters* out);
// -24 when any band's design is refused (frequencies are divided by the bus rate).
QHSLResult QHSLBuildEqualizerRecords(const QHSLEqualizerBand bands[4], QHSLBiquadCoefficients out[4]);

// Kind 2: an optional meter and the compressor; options: 0 keyed by a key source, 1 filter mode, 2 meter.
class CQHSLCompressorBus : public CQHSLBusVoice {
public:
    static std::int32_t QuerySize(std::uint32_t variant, const QHSLBusFormat& format);
    static QHSLResult Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                             CQHSLXAudio2Engine* engine, CQHSLCompressorBus** out);
    ~CQHSLCompressorBus() override;
    EQHSLBusKind Kind() const override { return EQHSLBusKind::Compressor; }
    CQHSLMSFilterCompressorEffect* KeyedCompressor() const override {
        return m_keyed ? m_compressor : nullptr;
    }

    // -24 for values out of range (nothing sent); -5 when the platform refuses; the values are kept only
    // once sent.
    QHSLResult SetCompressor(const QHSLCompressorValues& values);
    // -19 outside the filter mode.
    QHSLResult SetFilterCompressor(const QHSLCompressorValues& values, float lowPassHz, float highPassHz);
    const QHSLCompressorValues& Compressor() const { return m_values; }
    bool IsFilterMode() const { return m_filterMode; }
    // The gain the compressor applied last (written by the processing thread).
    float CurrentGain() const { return m_gain; }
    bool ReadMeter(QHSLLevelMeterBlock* out) const;

protected:
    QHSLResult HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool* stop) override;
    CQHSLCompressorBus(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                       const QHSLBusFormat& format);
    template <class T>
    static QHSLResult Build(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                            CQHSLXAudio2Engine* engine, T** out);
    // Sends a record to the compressor; the gated bus sends at once and with slope 1 while inactive.
    virtual QHSLResult Send(const QHSLCompressorParameters& record);
    QHSLResult Resend();

    CQHSLLevelMeterEffect* m_meter = nullptr;
    CQHSLMSFilterCompressorEffect* m_compressor = nullptr;
    std::int32_t m_compressorIndex = 0;
    bool m_keyed;
    bool m_filterMode;
    float m_gain = 1.0f;
    QHSLCompressorValues m_values = kQHSLTransparentCompressor;
    float m_lowPassHz = 300.0f;
    float m_highPassHz = 3000.0f;
};

// Kind 5: a compressor that only compresses while an activity detector routed to it reports activity.
class CQHSLGatedCompressorBus final : public CQHSLCompressorBus {
public:
    static std::int32_t QuerySize(std::uint32_t variant, const QHSLBusFormat& format);
    static QHSLResult Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                             CQHSLXAudio2Engine* engine, CQHSLGatedCompressorBus** out);
    EQHSLBusKind Kind() const override { return EQHSLBusKind::GatedCompressor; }
    void RequestActivation() override { m_request = true; }
    // Takes the detectors' request; a change of state re-sends the compressor record at once.
    QHSLResult PostCommit() override;
    bool IsActive() const { return m_active; }

private:
    friend class CQHSLCompressorBus;
    using CQHSLCompressorBus::CQHSLCompressorBus;
    QHSLResult Send(const QHSLCompressorParameters& record) override;

    bool m_request = false;
    bool m_active = false;
};

// Kind 3: the four-band equaliser.
class CQHSLEqualizerBus final : public CQHSLBusVoice {
public:
    static std::int32_t QuerySize(std::uint32_t variant, const QHSLBusFormat& format);
    static QHSLResult Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                             CQHSLXAudio2Engine* engine, CQHSLEqualizerBus** out);
    ~CQHSLEqualizerBus() override;
    EQHSLBusKind Kind() const override { return EQHSLBusKind::Equalizer; }
    QHSLResult SetEqualizer(const QHSLEqualizerBand bands[4]);
    const QHSLEqualizerBand* Equalizer() const { return m_bands; }

private:
    QHSLResult HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool* stop) override;
    CQHSLEqualizerBus(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                      std::uint32_t channels);
    CQHSLParametricEqualizerEffect* m_equalizer = nullptr;
    QHSLEqualizerBand m_bands[4] = {kQHSLFlatBand, kQHSLFlatBand, kQHSLFlatBand, kQHSLFlatBand};
};

// Kind 4: a mono detector of activity above a threshold with a hold time; it carries no audio and may only
// be routed to gated compressor buses, which it asks to work while it is active.
class CQHSLActivityDetectorBus final : public CQHSLBusVoice {
public:
    static std::int32_t QuerySize(std::uint32_t variant, const QHSLBusFormat& format);
    static QHSLResult Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                             CQHSLXAudio2Engine* engine, CQHSLActivityDetectorBus** out);
    ~CQHSLActivityDetectorBus() override;
    EQHSLBusKind Kind() const override { return EQHSLBusKind::ActivityDetector; }
    // -1 unless every output is a gated compressor bus; outputs are only stored.
    QHSLResult SetOutputs(std::uint32_t count, CQHSLBusVoice* const* buses) override;
    QHSLResult ClearOutputs() override;
    QHSLResult SetSendLevel(std::int32_t index, float level) override;
    // Reads the detector's signed level: active while its sign is clear.
    QHSLResult PreCommit(std::uint32_t index) override;
    // Threshold 0 to 1 and hold 0 to 10 s, else -24.
    QHSLResult SetDetector(float threshold, float holdSeconds);
    bool IsActive() const { return m_active; }
    float Level() const { return m_magnitude; }

private:
    QHSLResult HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool* stop) override;
    CQHSLActivityDetectorBus(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine);
    CQHSLLevelDetectorEffect* m_detector = nullptr;
    float m_level = 0.0f;
    float m_magnitude = 0.0f;
    bool m_active = false;
    float m_threshold = 1.0f;
    float m_hold = 0.0f;
};

// Kind 6: the equaliser, an optional meter (option 0) and the compressor.
class CQHSLChannelStripBus final : public CQHSLBusVoice {
public:
    static std::int32_t QuerySize(std::uint32_t variant, const QHSLBusFormat& format);
    static QHSLResult Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                             CQHSLXAudio2Engine* engine, CQHSLChannelStripBus** out);
    ~CQHSLChannelStripBus() override;
    EQHSLBusKind Kind() const override { return EQHSLBusKind::ChannelStrip; }
    QHSLResult SetEqualizer(const QHSLEqualizerBand bands[4]);
    QHSLResult SetCompressor(const QHSLCompressorValues& values);
    float CurrentGain() const { return m_gain; }
    bool ReadMeter(QHSLLevelMeterBlock* out) const;

private:
    QHSLResult HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool* stop) override;
    CQHSLChannelStripBus(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                         std::uint32_t channels);
    CQHSLParametricEqualizerEffect* m_equalizer = nullptr;
    CQHSLLevelMeterEffect* m_meter = nullptr;
    CQHSLMSFilterCompressorEffect* m_compressor = nullptr;
    std::int32_t m_compressorIndex = 1;
    float m_gain = 1.0f;
    QHSLEqualizerBand m_bands[4] = {kQHSLFlatBand, kQHSLFlatBand, kQHSLFlatBand, kQHSLFlatBand};
    QHSLCompressorValues m_values = kQHSLTransparentCompressor;
};

} // namespace qhgl
