// Effects that connect the processing thread with the rest of the program: the silencer (silences while a
// flag is set), the capture effect (copies buffers into a ring the owner drains) and the user effect (hands
// buffers to a callback with a 64-byte parameter block).
#pragma once

#include <atomic>

#include "engine/sound/dsp/effect_frame.h"

namespace qhgl {

class CQHSLSilencerEffect final : public CQHSLPlainEffect {
public:
    explicit CQHSLSilencerEffect(const std::atomic<std::uint32_t>* muteFlag);
    void Process(std::uint32_t inputCount, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                 std::uint32_t outputCount, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                 bool enabled) override;

private:
    const std::atomic<std::uint32_t>* m_muteFlag;
};

// A single-producer, single-consumer ring of capture slots: the effect writes slots the filled count shows
// free and publishes each by raising filled; the consumer reads in order and lowers it.
struct QHSLCaptureRing {
    std::uint8_t* slots = nullptr;
    std::uint32_t slotCount = 0;
    std::uint32_t slotSize = 0;
    std::atomic<std::int32_t> filled{0};
    std::uint16_t writeIndex = 0;
};

// A slot: its header, then the samples (32-bit float, interleaved).
struct QHSLCaptureSlotHeader {
    std::int32_t sequence;
    std::uint32_t byteCount; // 0 for a silent buffer
    std::uint32_t channels;
    std::uint32_t frames;
};
static_assert(sizeof(QHSLCaptureSlotHeader) == 16, "capture slot header");

class CQHSLCaptureEffect final : public CQHSLPlainEffect {
public:
    explicit CQHSLCaptureEffect(QHSLCaptureRing* ring);
    void Process(std::uint32_t inputCount, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                 std::uint32_t outputCount, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                 bool enabled) override;

private:
    QHSLCaptureRing* m_ring;
    std::uint32_t m_sequence = 0;
};

using QHSLUserFxCallback = void (*)(void* user, float* samples, std::uint32_t channels, std::uint32_t frames,
                                    const void* parameters);

class CQHSLUserFxEffect final : public CQHSLParameterEffect<64> {
public:
    CQHSLUserFxEffect(QHSLUserFxCallback callback, void* user);
    void Process(std::uint32_t inputCount, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                 std::uint32_t outputCount, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                 bool enabled) override;

private:
    QHSLUserFxCallback m_callback;
    void* m_user;
};

} // namespace qhgl
