// Bus voices: submix voices of the output graph with the library's effect chains, their routing to other
// buses through send matrices, and the master bus that feeds the mastering voice. This holds the base and
// the mix and master kinds.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/sound/core/result.h"
#include "engine/sound/dsp/meter_effects.h"
#include "engine/sound/dsp/utility_effects.h"
#include "engine/sound/output/bus_parameters.h"
#include "engine/sound/output/bus_routing.h"
#include "platform/audio/audio_engine.h"
#include "platform/kernel/critical_section.h"

namespace qhgl {

class CQHSLXAudio2Engine;
class CQHSLMSFilterCompressorEffect;

// A node of the output configuration (64 bytes as stored).
struct QHSLBusNodeDesc {
    char name[32];
    std::uint32_t kind;
    std::uint32_t variant;
    std::uint32_t value;
    std::uint32_t outputCount;
    std::int32_t outputs[4];
};
static_assert(sizeof(QHSLBusNodeDesc) == 64, "bus node record");

// The capture ring of a bus (written by its capture effect on the processing thread) with the reader's own
// position: 2 slots, each room for one 10 ms block of up to 8 float channels and the slot header.
class CQHSLBusCapture {
public:
    static constexpr std::uint32_t kSlotCount = 2;
    static constexpr std::uint32_t kSlotSize = kQHSLBusSampleRate * 8 * 4 / 100 + 24;
    static constexpr std::uint32_t kStorage = kSlotCount * kSlotSize;

    explicit CQHSLBusCapture(std::uint8_t* slots);
    QHSLCaptureRing* Ring() { return &m_ring; }
    // Takes the oldest block: channels and frames 0 when none waits; with a destination its samples (zeros
    // for a silent block), -7 when the capacity is too small. The block is consumed in every case.
    QHSLResult Read(std::uint32_t* channels, std::uint32_t* frames, void* destination,
                    std::uint32_t capacity);

private:
    QHSLCaptureRing m_ring;
    std::uint16_t m_readIndex = 0;
};

class CQHSLBusVoice {
public:
    virtual ~CQHSLBusVoice();
    CQHSLBusVoice(const CQHSLBusVoice&) = delete;
    CQHSLBusVoice& operator=(const CQHSLBusVoice&) = delete;

    QHSLResult GetNodeRecord(QHSLBusNodeDesc* out) const;
    std::uint32_t GetChannels() const { return m_channels; }
    std::uint32_t GetOutputChannels() const { return m_outputChannels; }
    QHSLResult GetSendLevel(std::uint32_t index, float* out) const;
    // Index -1 applies to every connected output; the level is kept only when the send took it.
    virtual QHSLResult SetSendLevel(std::int32_t index, float level);
    // Destroys the submix voice, hands back the storage and ends the bus in place (its storage stays the
    // caller's).
    static QHSLResult Destroy(CQHSLBusVoice* bus, void** storage);
    // Walk a chain of parameter blocks: -1 for an empty chain; each block is handled and the first error
    // stands (-18 or -20 for an id that is not a bus id, -19 or -21 for one this kind does not handle, -1 for
    // a block shorter than its id's minimum).
    QHSLResult GetParameters(QHSLParameterBlock* chain) { return WalkBlocks(EQHSLBlockAccess::Get, chain); }
    QHSLResult SetParameters(QHSLParameterBlock* chain) { return WalkBlocks(EQHSLBlockAccess::Set, chain); }
    QHSLResult ReadStatus(QHSLParameterBlock* chain) { return WalkBlocks(EQHSLBlockAccess::Status, chain); }
    virtual QHSLResult PreCommit(std::uint32_t) { return kQHSLOk; }
    virtual QHSLResult PostCommit() { return kQHSLOk; }
    // Sends to 1 to 4 buses at level 1.0 each.
    virtual QHSLResult SetOutputs(std::uint32_t count, CQHSLBusVoice* const* buses);
    virtual QHSLResult ClearOutputs();

    virtual EQHSLBusKind Kind() const = 0;
    // The compressor a key source may drive: set only on keyed compressor and gated-compressor buses.
    virtual CQHSLMSFilterCompressorEffect* KeyedCompressor() const { return nullptr; }
    // An activity detector's request that a gated compressor work at its next commit.
    virtual void RequestActivation() {}

    plat::IXAudio2SubmixVoice* Voice() const { return m_voice; }
    std::uint32_t ProcessingStage() const { return m_stage; }
    CQHSLBusVoice* Output(std::uint32_t index) const { return index < 4 ? m_outputs[index] : nullptr; }

protected:
    CQHSLBusVoice(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                  std::uint32_t channels, std::uint32_t outputChannels);
    // Creates the submix voice at the format's stage and sets the chain (none when count is 0); -5 on
    // failure.
    QHSLResult CreateVoice(const QHSLBusFormat& format, const plat::S_XAUDIO2_EFFECT_DESCRIPTOR* chain,
                           std::uint32_t count);
    QHSLResult ApplySendLevel(std::uint32_t index, float level);
    QHSLResult WalkBlocks(EQHSLBlockAccess access, QHSLParameterBlock* chain);
    // One block of a bus id; *stop ends the walk after it.
    virtual QHSLResult HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool* stop);
    static QHSLResult Unhandled(EQHSLBlockAccess access) {
        return access == EQHSLBlockAccess::Status ? kQHSLStatusUnlistedType : kQHSLUnlistedType;
    }
    // The voice goes before the effect instances it holds.
    void DestroyVoice();

    QHSLBusNodeDesc m_node;
    void* m_storage;
    CQHSLXAudio2Engine* m_engine;
    plat::IXAudio2SubmixVoice* m_voice = nullptr;
    std::uint32_t m_channels;
    std::uint32_t m_outputChannels;
    std::uint32_t m_stage = 0;
    CQHSLBusVoice* m_outputs[4] = {};
    float m_lfeFoldDownGain;
    float m_sendLevels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// Kind 0: a plain or metered mix bus (variants 0 and 1), or a key source (variants 2 and 3) whose peak
// feeds keyed compressor buses instead of carrying audio.
class CQHSLMixBus final : public CQHSLBusVoice {
public:
    // Bytes of storage a bus of this format needs; -24 when the format is not accepted.
    static std::int32_t QuerySize(std::uint32_t variant, const QHSLBusFormat& format);
    // -24 for a format or variant not taken, -1 for null storage, engine or out, -5 for a platform failure.
    // The callback and its context serve the user effect of variants 6 and 7 (the host's bus callback).
    static QHSLResult Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                             CQHSLXAudio2Engine* engine, CQHSLMixBus** out,
                             QHSLUserFxCallback callback = nullptr, void* context = nullptr);
    ~CQHSLMixBus() override;
    EQHSLBusKind Kind() const override { return EQHSLBusKind::Mix; }
    // A key source's outputs must all be keyed compressor buses (-15 otherwise, none is touched).
    QHSLResult SetOutputs(std::uint32_t count, CQHSLBusVoice* const* buses) override;
    // A key source first takes its peak back from the compressors it drives.
    QHSLResult ClearOutputs() override;
    QHSLResult SetSendLevel(std::int32_t index, float level) override;
    bool IsKeySource() const { return m_peakIndex >= 0; }
    // The peak the detector writes (processing thread), -1 for an invalid block.
    float Peak() const { return m_peak; }
    // The meter's newest block; false when the bus is not metered.
    bool ReadMeter(QHSLLevelMeterBlock* out) const;
    // The 64-byte block the user effect hands its callback; -4 without a user effect.
    QHSLResult SetUserParameters(const void* block);
    QHSLResult GetUserParameters(void* block) const;
    // -4 without a capture.
    QHSLResult ReadCapture(std::uint32_t* channels, std::uint32_t* frames, void* destination,
                           std::uint32_t capacity);
    // Refreshes the meter snapshot that status reads copy.
    QHSLResult PostCommit() override;

private:
    QHSLResult HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool* stop) override;
    CQHSLMixBus(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                std::uint32_t channels);

    CQHSLLevelMeterEffect* m_meter = nullptr;
    CQHSLPeakDetectorEffect* m_peakDetector = nullptr;
    CQHSLUserFxEffect* m_user = nullptr;
    CQHSLCaptureEffect* m_capture = nullptr;
    CQHSLBusCapture* m_captureRing = nullptr;
    std::uint8_t m_userBlock[64] = {};
    plat::CCriticalSection m_snapshotLock;
    QHSLLevelMeterBlock m_snapshot = {};
    std::int32_t m_meterIndex = -1;
    std::int32_t m_peakIndex = -1;
    float m_peak = 0.0f;
};

// Kind 7: the last stage, sent to the mastering voice with the device's speaker matrix; metered with
// variant 1, captured in external-sync mode, and silenced through its silencer's flag.
class CQHSLMasterBus final : public CQHSLBusVoice {
public:
    static std::int32_t QuerySize(std::uint32_t variant, const QHSLBusFormat& format);
    static QHSLResult Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                             CQHSLXAudio2Engine* engine, CQHSLMasterBus** out);
    ~CQHSLMasterBus() override;
    EQHSLBusKind Kind() const override { return EQHSLBusKind::Master; }
    // The master bus's only output is the mastering voice.
    QHSLResult SetOutputs(std::uint32_t, CQHSLBusVoice* const*) override { return kQHSLBadGraph; }
    void SetSilenced(bool silenced) { m_silenced.store(silenced ? 1 : 0, std::memory_order_release); }
    bool ReadMeter(QHSLLevelMeterBlock* out) const;
    // The blocks captured in external-sync mode (option 1); channels and frames 0 otherwise.
    QHSLResult ReadCapture(std::uint32_t* channels, std::uint32_t* frames, void* destination,
                           std::uint32_t capacity);
    float Gain() const { return m_gain; }

private:
    QHSLResult HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool* stop) override;
    CQHSLMasterBus(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                   std::uint32_t channels);

    std::atomic<std::uint32_t> m_silenced{0};
    CQHSLLevelMeterEffect* m_meter = nullptr;
    CQHSLCaptureEffect* m_capture = nullptr;
    CQHSLBusCapture* m_captureRing = nullptr;
    CQHSLSilencerEffect* m_silencer = nullptr;
    float m_gain = 1.0f;
};

} // namespace qhgl
