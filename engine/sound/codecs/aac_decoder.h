// The AAC decoder: AAC LC frames in the library's "QHAC" container, decoded on the decoder's own worker
// thread ("Qhsl2AacDec") through the platform's AAC transform into three PCM buffers that Read empties.
// The worker cuts the output to the exact playable length: it drops the encoder delay, warms the
// transform up with one frame before every seek or loop target, trims the end and stitches loops.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sound/codecs/decoder_base.h"
#include "engine/sound/core/sync.h"
#include "engine/sound/core/thread.h"

namespace plat {
class CAacTransform;
}

namespace qhgl {

struct QHSLAacDecoderDesc {
    std::int32_t priority = 0;
    std::uint32_t flags = 0;
    std::int32_t stackSize = 0; // 0: 16 KiB
    std::uint32_t maxChannels = 2;
};

// What the container parser derives. Samples are core-rate samples counted from the first encoded sample
// (the delay included); frames are compressed frames of 1024 samples.
struct QHSLAacStreamInfo {
    std::uint32_t channels;
    std::uint32_t sampleRate;
    std::uint32_t sbrFactor;
    std::uint32_t frameLength;
    std::uint32_t bytesPerFrame;
    std::uint32_t playableSamples;
    std::uint32_t loopStartSample;
    std::uint32_t loopLength;
    std::uint32_t delay;
    std::uint32_t endTrim;
    std::uint32_t loopStartOffset;
    std::uint32_t loopEndOffset;
    std::uint32_t loopStartFrame;
    std::uint32_t loopEndFrame;
    std::uint32_t dataOffset;
    std::uint32_t dataSize;
    std::uint32_t tableOffset;
    std::uint32_t frameCount;
};

// -1 for null or zero arguments, -44 below 64 bytes, -37 without the "QHAC" magic, else 0.
QHSLResult CheckAacHeader(const std::uint8_t* data, std::uint32_t available, std::uint64_t total);
// The same checks, then (with info) the container's rules; -37 for a container that breaks one.
QHSLResult ParseAacHeader(const std::uint8_t* data, std::uint32_t available, std::uint64_t total,
                          QHSLAacStreamInfo* info);

class CQHSLAacDecoder final : public CQHSLDecoderBase {
public:
    // The object, its alignment and three PCM buffers of 2048 frames of maxChannels 16-bit samples.
    static std::uint32_t GetAacDecoderSize(std::uint32_t maxChannels);
    // -1 for a null block, desc or out, or a block smaller than GetAacDecoderSize(desc->maxChannels); the
    // worker's start result when it cannot start (nothing is left behind).
    static QHSLResult CreateAacDecoder(void* block, std::uint32_t blockSize, const QHSLAacDecoderDesc* desc,
                                       IQHSLDecoder** out);

    CQHSLAacDecoder(void* block, const QHSLAacDecoderDesc& desc);
    ~CQHSLAacDecoder() override;

    QHSLResult Open(IQHSLStream* stream) override;
    IQHSLStream* Close() override;
    std::int32_t Update() override;
    std::uint32_t GetFormat() override;
    std::uint32_t GetChannelCount() override;
    std::uint32_t GetSampleRate() override;
    std::uint32_t GetTrackCount() override;
    std::uint32_t GetFramesPerBlock() override;
    std::uint32_t GetBlockSize() override;
    std::uint32_t GetFrameCount() override;
    QHSLResult GetLoop(std::int32_t* start, std::int32_t* length) override;
    QHSLResult SetLoopEnabled(bool enabled) override;
    bool IsFullyBuffered() override;
    std::uint32_t GetPosition() override;
    QHSLResult Seek(std::uint32_t frame) override;
    std::uint32_t GetReadableFrames(bool* atEnd) override;
    QHSLResult Read(QHSLDecodeRequest* request, bool* atEnd) override;
    QHSLResult GetFormatExtension(void* out, std::uint32_t size) override;
    QHSLResult Release(void** block) override;

private:
    static constexpr std::uint32_t kNoSeek = ~0u;
    struct SWorker;

    std::uint32_t HeaderWait() const override { return 16384; }
    void OnOpen() override;
    QHSLResult Start();
    // States 0 and 3 answer -39, the others as every decoder.
    QHSLResult AacStateError() const;
    // Worker side, all with the lock held; each returns true when the worker must take its exit path.
    static std::int32_t WorkerEntry(void* self);
    std::int32_t WorkerLoop();
    bool OpeningSteps(SWorker& w);
    bool RunningSteps(SWorker& w);
    bool Fail();
    bool StartAt(SWorker& w, std::uint32_t target);
    void FillBuffer(SWorker& w);
    std::uint64_t Prefix(std::uint32_t frames) const;
    std::uint32_t FrameSize(std::uint32_t frame) const;

    CQHSLThreadHolder m_worker;
    std::int32_t m_priority;
    std::uint32_t m_threadFlags;
    QHSLEventHandle m_request = nullptr;
    std::uint32_t m_maxChannels;
    std::uint8_t* m_buffers[3] = {};
    std::uint32_t m_counts[3] = {};
    std::uint32_t m_filled = 0;
    std::uint32_t m_oldest = 0;
    std::uint32_t m_skipFrames = 0;
    QHSLAacStreamInfo m_info = {};
    const std::uint8_t* m_table = nullptr;
    std::uint32_t m_loopStartByte = 0;
    std::uint32_t m_positionBase = 0;
    std::uint32_t m_pendingSeek = kNoSeek;
    std::uint32_t m_currentFrame = 0;
    std::uint64_t m_deliveredSinceBase = 0;
    bool m_loopEnabled = false;
    bool m_endReached = false;
    bool m_workerEnded = false;
};

} // namespace qhgl
