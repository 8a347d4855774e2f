// The mixer step's hand-overs: buffers passed between the engine's threads and the mixer thread by atomic
// pointer exchange, the sample channels the step drives from command buffers and reports on through notice
// buffers, fader changes applied to bus sends, the callback batch and the polled detector buses.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/sound/core/result.h"
#include "engine/sound/core/step_batch.h"

namespace plat {
class CEvent;
}

namespace qhgl {

class CQHSLMixerGraph;
class IQHSLRenderVoice;

// A free slot and a filled slot. A producer takes the free buffer, fills it and publishes it; the consumer
// takes the filled one, uses it and gives it back free. A side finding its slot empty skips its work; a
// give-back only lands in an empty free slot.
template <class T> class CQHSLExchange {
public:
    void Seed(T* buffer) { m_free.store(buffer, std::memory_order_release); }
    T* TakeFree() { return m_free.exchange(nullptr, std::memory_order_acq_rel); }
    void Publish(T* buffer) { m_filled.store(buffer, std::memory_order_release); }
    // Publishes only into an empty filled slot.
    bool PublishIfEmpty(T* buffer) {
        T* expected = nullptr;
        return m_filled.compare_exchange_strong(expected, buffer, std::memory_order_acq_rel);
    }
    T* TakeFilled() { return m_filled.exchange(nullptr, std::memory_order_acq_rel); }
    bool GiveBack(T* buffer) {
        T* expected = nullptr;
        return m_free.compare_exchange_strong(expected, buffer, std::memory_order_acq_rel);
    }

private:
    std::atomic<T*> m_free{nullptr};
    std::atomic<T*> m_filled{nullptr};
};

// One command per sample channel (120 bytes as the engine writes them).
struct QHSLSampleChannelCommand {
    std::uint32_t flags;
    std::uint32_t reserved0;
    std::uint32_t sourceKind; // 4096 MS-ADPCM, 4097 xWMA, else the PCM sample format
    std::uint32_t channels;
    std::uint32_t sampleRate;
    std::uint32_t reserved1;
    const void* data;
    std::uint32_t dataSize;
    std::uint32_t frameCount;
    std::uint32_t startFrame;
    std::uint32_t startOffset; // non-zero asks for a soft start
    std::uint32_t loopStart;
    float fadeIn;
    std::uint32_t reserved2[2];
    std::uint32_t startTime; // the total frame count a delayed start waits for
    std::uint16_t adpcmBlockAlign;
    std::uint16_t adpcmSamplesPerBlock;
    std::uint16_t xwmaStored;
    std::uint16_t xwmaBlockAlign;
    std::uint32_t xwmaBytesPerSecond;
    float fadeOut; // the start's fade-out, or the fade time of a fade-out command
    float frequencyRatio;
    std::uint32_t outputCount;
    std::uint32_t reserved3;
    const void* outputs; // 44-byte records {output id, destination channels, gain, 8 levels}
    std::uint32_t reserved4[2];
    float lowPass;  // 0 or less: off
    float highPass; // 0 or less: off
};
static_assert(sizeof(QHSLSampleChannelCommand) == 120, "sample channel command");

namespace sample_command {
inline constexpr std::uint32_t kStart = 0x1;
inline constexpr std::uint32_t kStop = 0x4;
inline constexpr std::uint32_t kFadeOut = 0x8;
inline constexpr std::uint32_t kPause = 0x10;
inline constexpr std::uint32_t kResume = 0x20;
inline constexpr std::uint32_t kFrequency = 0x80;
inline constexpr std::uint32_t kOutputs = 0x200;
inline constexpr std::uint32_t kLowPass = 0x400;
inline constexpr std::uint32_t kHighPass = 0x800;
inline constexpr std::uint32_t kDelayedStart = 0x100000;
} // namespace sample_command

// One 44-byte output of a command.
struct QHSLChannelOutput {
    std::uint32_t outputId;
    std::uint32_t destinationChannels;
    float gain;
    float levels[8];
};
static_assert(sizeof(QHSLChannelOutput) == 44, "channel output");

// A sample channel's notice: index -1 ends the buffer.
struct QHSLSampleNotice {
    std::int32_t channel;
    std::uint32_t flags; // 1 ended, 2 position valid
    std::uint32_t frameCounter;
    float position;
    float extra;
};
static_assert(sizeof(QHSLSampleNotice) == 20, "sample notice");

struct QHSLSampleChannel {
    IQHSLRenderVoice* voice = nullptr;
    // The client's view, written when notices are applied.
    std::uint8_t busy = 0;
    float position = 0.0f;
    std::uint32_t noticeFrame = 0;
    float extra = 0.0f;
    // The mixer's state.
    std::uint8_t active = 0;
    std::uint8_t playing = 0;
    std::uint8_t finished = 0;
    std::uint8_t paused = 0;
    std::uint32_t startFrame = 0;
    std::uint32_t delay = 0;
    float volumeScale = 1.0f;
    float frequencyRatio = 1.0f;
    float lowPass = 0.0f;
    float highPass = 0.0f;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
};

// The sample channels over the caller's records and buffers (one command and one notice per channel in
// each buffer); nothing is allocated.
class CQHSLSampleChannels {
public:
    // Options: bit 0 low-pass filters enabled, bit 1 high-pass filters enabled. The events are signalled
    // when the command buffer goes back and when notices were sent (either may be null).
    CQHSLSampleChannels(QHSLSampleChannel* channels, std::uint32_t count, std::uint32_t options,
                        plat::CEvent* commandsFree, plat::CEvent* noticesSent);

    CQHSLExchange<QHSLSampleChannelCommand>& Commands() { return m_commands; }
    // Notice buffers hold one notice per channel.
    CQHSLExchange<QHSLSampleNotice>& Notices() { return m_notices; }
    QHSLSampleChannel& Channel(std::uint32_t index) { return m_channels[index]; }
    std::uint32_t Count() const { return m_count; }

    // The mixer's pass over the channels for one step.
    void Process(std::uint32_t totalFrames, std::uint32_t stepFrames);
    // The client's side: takes the sent notices into the channels' view; false when none were sent.
    bool ApplyNotices();

private:
    void StartChannel(std::uint32_t index, QHSLSampleChannel& channel, QHSLSampleChannelCommand& command,
                      std::uint32_t totalFrames);
    void Finish(std::uint32_t index, QHSLSampleChannel& channel, std::uint32_t flags, float position,
                float extra, std::uint32_t totalFrames);
    // False when no notice buffer is at hand (or it is full).
    bool Notify(std::uint32_t index, std::uint32_t flags, std::uint32_t frame, float position, float extra);

    QHSLSampleChannel* m_channels;
    std::uint32_t m_count;
    std::uint32_t m_options;
    plat::CEvent* m_commandsFree;
    plat::CEvent* m_noticesSent;
    CQHSLExchange<QHSLSampleChannelCommand> m_commands;
    CQHSLExchange<QHSLSampleNotice> m_notices; // the filled slot holds the sent buffer
    QHSLSampleNotice* m_writing = nullptr;
    std::uint32_t m_written = 0;
};

// A fader change: the fader's index and its new value.
struct QHSLFaderChange {
    std::uint32_t index;
    float value;
};

// A bus as the fader pass sees it: its base volume and the faders (a bit each, index mod 32) that scale it.
struct QHSLFaderBus {
    std::uint32_t id;
    float baseVolume;
    std::uint32_t faderMask;
    std::uint32_t reserved;
};

// Applies the changes of the filled buffer (up to the fader count, stopping at the first index past it) and
// sets every affected bus's send level to its base volume times its faders; the buffer goes back free.
void QHSLApplyFaderUpdates(CQHSLExchange<QHSLFaderChange>& exchange, std::uint32_t changeCount, float* faders,
                           std::uint32_t faderCount, const QHSLFaderBus* buses, std::uint32_t busCount,
                           CQHSLMixerGraph* graph);

// Calls the filled batch's entries in order (at most `count`), gives it back and signals the event.
void QHSLRunCallbackBatch(CQHSLExchange<QHSLStepCallback>& exchange, std::uint32_t count,
                          CQHSLMixerGraph* graph, plat::CEvent* done);

// Reads the detector status of every bus whose bit is set: bit i of the result is set when bus i answered
// and reported activity.
std::uint32_t QHSLPollRouteBuses(std::uint32_t bits, CQHSLMixerGraph* graph);

} // namespace qhgl
