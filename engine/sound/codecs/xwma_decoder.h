// The xWMA decoder: RIFF "XWMA" files whose packets go to the output still compressed. It computes the
// timing (length, position, seek targets, readable frames) from the file's table of cumulative decoded
// bytes, which it reads through the stream's head block.
#pragma once

#include <cstdint>

#include "engine/sound/codecs/decoder_base.h"

namespace qhgl {

// The format extension of an xWMA stream, as GetFormatExtension writes it (32 bytes).
struct QHSLXwmaFormatExt {
    std::uint16_t formatTag;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
    std::uint16_t samples;
    std::uint32_t averageBytesPerSecond;
    std::uint32_t channelMask;
    std::uint8_t subformat[16];
};
static_assert(sizeof(QHSLXwmaFormatExt) == 32);

// Header checks (data, bytes there, total size): -1 for a null or zero argument, -44 below 12 bytes, -37
// unless the bytes are a RIFF "XWMA" whose RIFF size + 8 fits the total; else 0 (and the RIFF size).
QHSLResult CheckXwmaHeader(const std::uint8_t* data, std::uint32_t available, std::uint64_t total);
QHSLResult GetXwmaRiffSize(const std::uint8_t* data, std::uint32_t available, std::uint64_t total,
                           std::uint32_t* riffSize);

class CQHSLXwmaDecoder final : public CQHSLDecoderBase {
public:
    explicit CQHSLXwmaDecoder(void* block) : CQHSLDecoderBase(block) {}
    static std::uint32_t GetXwmaDecoderSize() { return sizeof(CQHSLXwmaDecoder) + 8; }
    // -1 for a null block, size 0 or null out.
    static QHSLResult CreateXwmaDecoder(void* block, std::uint32_t blockSize, IQHSLDecoder** out);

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
    std::uint32_t GetPosition() override;
    QHSLResult Seek(std::uint32_t frame) override;
    std::uint32_t GetReadableFrames(bool* atEnd) override;
    QHSLResult Read(QHSLDecodeRequest* request, bool* atEnd) override;
    QHSLResult GetFormatExtension(void* out, std::uint32_t size) override;

private:
    enum class EOpenStep : std::uint8_t {
        NotStarted = 0,
        Header = 1,
        LoadTable = 2,
        WaitTable = 3,
        Done = 4
    };

    std::uint32_t HeaderWait() const override { return 16384; }
    void OnOpen() override { m_openStep = EOpenStep::NotStarted; }
    // One step of the opening; 0 when it moved on, -2 when more bytes are needed, else the failure.
    QHSLResult ReadFormat();
    QHSLResult FindDataAndTable();
    QHSLResult TakeTable();
    std::uint16_t FormatField16(std::uint32_t offset) const;
    std::uint32_t FormatField32(std::uint32_t offset) const;
    std::uint32_t Channels() const { return FormatField16(2); }
    std::uint32_t BlockAlign() const { return FormatField16(12); }
    // Bytes of one decoded frame.
    std::uint32_t FrameBytes() const { return FormatField16(14) * Channels() / 8; }
    // Cumulative decoded bytes before packet p.
    std::uint32_t BytesBefore(std::uint32_t p) const;
    std::uint32_t TableAt(std::uint32_t p) const;

    const std::uint8_t* m_table = nullptr;
    std::uint32_t m_riffSize = 0;
    std::uint8_t m_format[40] = {};
    std::uint32_t m_totalFrames = 0;
    std::uint32_t m_packetCount = 0;
    std::uint32_t m_dataOffset = 0;
    std::uint32_t m_dataSize = 0;
    std::uint32_t m_tableOffset = 0;
    std::uint32_t m_tableSize = 0;
    std::uint32_t m_skipFrames = 0;
    bool m_formatRead = false;
    EOpenStep m_openStep = EOpenStep::NotStarted;
};

} // namespace qhgl
