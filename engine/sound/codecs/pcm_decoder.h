// The two decoders of sound already stored as PCM: RIFF WAVE files and the "VNVS" PCM image of the Vorbis
// cacher. Both read their header once, narrow the stream's range to the samples (with the loop) and copy
// whole blocks out of the stream.
#pragma once

#include <cstdint>

#include "engine/sound/codecs/decoder_base.h"

namespace qhgl {

// Header checks on their own (data, bytes available there, total size): 0 when acceptable.
QHSLResult CheckWaveHeader(const std::uint8_t* data, std::uint32_t available, std::uint64_t total);
QHSLResult CheckPcmStreamHeader(const std::uint8_t* data, std::uint32_t available, std::uint64_t total);

// The PCM layout a header parser fills.
struct QHSLPcmLayout {
    std::uint32_t sampleTypeOrTracks = 0;
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t framesPerBlock = 1;
    std::uint32_t blockSize = 0;
    std::uint32_t totalFrames = 0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;
    std::uint32_t validBitsOrDataOffset = 0;
    std::uint32_t maskOrFlag = 0;
    std::uint32_t dataOffset = 0;
};

// Parsers: 0, -1 (null or empty), -44 (more bytes needed) or -37 (refused).
QHSLResult ParseWaveHeader(const std::uint8_t* data, std::uint32_t available, std::uint64_t total,
                           QHSLPcmLayout* layout);
QHSLResult ParsePcmStreamHeader(const std::uint8_t* data, std::uint32_t available, std::uint64_t total,
                                QHSLPcmLayout* layout);

class CQHSLPcmDecoder : public CQHSLDecoderBase {
public:
    std::int32_t Update() override;
    std::uint32_t GetChannelCount() override;
    std::uint32_t GetSampleRate() override;
    std::uint32_t GetFramesPerBlock() override;
    std::uint32_t GetBlockSize() override;
    std::uint32_t GetFrameCount() override;
    QHSLResult GetLoop(std::int32_t* start, std::int32_t* length) override;
    QHSLResult SetLoopEnabled(bool enabled) override;
    std::uint32_t GetPosition() override;
    QHSLResult Seek(std::uint32_t frame) override;
    std::uint32_t GetReadableFrames(bool* atEnd) override;
    QHSLResult Read(QHSLDecodeRequest* request, bool* atEnd) override;

protected:
    explicit CQHSLPcmDecoder(void* block) : CQHSLDecoderBase(block) {}
    void OnOpen() override {
        m_layout = {};
        m_loopEnabled = false;
    }
    virtual QHSLResult Parse(const std::uint8_t* data, std::uint32_t available, std::uint64_t total) = 0;
    // The range over the samples, with the loop or without it.
    QHSLResult SetSampleRange(bool withLoop);
    QHSLPcmLayout m_layout;
    bool m_loopEnabled = false;
};

class CQHSLWaveDecoder final : public CQHSLPcmDecoder {
public:
    explicit CQHSLWaveDecoder(void* block) : CQHSLPcmDecoder(block) {}
    static std::uint32_t GetWaveDecoderSize() { return sizeof(CQHSLWaveDecoder) + 8; }
    // -1 for a null block, size 0 or null out.
    static QHSLResult CreateWaveDecoder(void* block, std::uint32_t blockSize, IQHSLDecoder** out);
    std::uint32_t GetFormat() override;
    std::uint32_t GetTrackCount() override;
    QHSLResult GetFormatExtension(void* out, std::uint32_t size) override;

private:
    std::uint32_t HeaderWait() const override { return 16384; }
    QHSLResult Parse(const std::uint8_t* data, std::uint32_t available, std::uint64_t total) override;
};

class CQHSLPcmStreamDecoder final : public CQHSLPcmDecoder {
public:
    explicit CQHSLPcmStreamDecoder(void* block) : CQHSLPcmDecoder(block) {}
    static std::uint32_t GetPcmStreamDecoderSize() { return sizeof(CQHSLPcmStreamDecoder) + 8; }
    static QHSLResult CreatePcmStreamDecoder(void* block, std::uint32_t blockSize, IQHSLDecoder** out);
    std::uint32_t GetFormat() override;
    std::uint32_t GetTrackCount() override;
    QHSLResult GetFormatExtension(void* out, std::uint32_t size) override;

private:
    std::uint32_t HeaderWait() const override { return 2048; }
    QHSLResult Parse(const std::uint8_t* data, std::uint32_t available, std::uint64_t total) override;
};

} // namespace qhgl
