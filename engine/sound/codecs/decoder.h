// The interface every decoder implements so that stream voices treat all codecs alike: open a stream,
// step the state machine, read format and loop, and read blocks of playable data.
#pragma once

#include <cstdint>

#include "engine/sound/codecs/stream.h"
#include "engine/sound/core/name_hash.h"

namespace qhgl {

enum class EQHSLDecoderState : std::int32_t { Closed = 0, Opening = 1, Ready = 2, Closing = 3, Failed = 4 };

// Codec identifiers: the name hashes of the codecs' short names.
inline constexpr std::uint32_t kQHSLCodecWave = QHSLHashName("WAV");
inline constexpr std::uint32_t kQHSLCodecPcmStream = QHSLHashName("NVS");
inline constexpr std::uint32_t kQHSLCodecXwma = QHSLHashName("xWMA");
inline constexpr std::uint32_t kQHSLCodecAac = QHSLHashName("AAC");

// Format codes.
inline constexpr std::uint32_t kQHSLFormatPcm8 = 2;
inline constexpr std::uint32_t kQHSLFormatPcm16 = 5;
inline constexpr std::uint32_t kQHSLFormatPcm24 = 8;
inline constexpr std::uint32_t kQHSLFormatPcm32 = 11;
inline constexpr std::uint32_t kQHSLFormatFloat = 12;
inline constexpr std::uint32_t kQHSLFormatExtended = 4096;
inline constexpr std::uint32_t kQHSLFormatXwma = 4098;

struct QHSLPcmFormatExt {
    std::uint32_t sampleType;
    std::uint32_t validBits;
    std::uint32_t speakerMask;
    std::uint32_t flag;
};

inline constexpr std::uint32_t kQHSLDecodePcmTag = 4096;
inline constexpr std::uint32_t kQHSLDecodeXwmaTag = 8192;

struct QHSLDecodeRequest {
    std::uint32_t tag;
    std::uint32_t size;
    std::uint64_t reserved;
    void* dest;
    std::uint32_t byteCount; // capacity on entry, bytes written on return
    std::uint32_t playBegin;
    std::uint32_t playLength;
    std::uint32_t packetCount;
    std::uint32_t decodedBytes;
    std::uint32_t voiceWords[2];
};

class IQHSLDecoder {
public:
    virtual QHSLResult Open(IQHSLStream* stream) = 0;
    virtual IQHSLStream* Close() = 0;
    virtual std::int32_t GetState() = 0;
    virtual std::int32_t Update() = 0;
    virtual std::uint32_t GetFormat() = 0;
    virtual std::uint32_t GetChannelCount() = 0;
    virtual std::uint32_t GetSampleRate() = 0;
    virtual std::uint32_t GetTrackCount() = 0;
    virtual std::uint32_t GetFramesPerBlock() = 0;
    virtual std::uint32_t GetBlockSize() = 0;
    virtual std::uint32_t GetFrameCount() = 0;
    virtual QHSLResult GetLoop(std::int32_t* start, std::int32_t* length) = 0;
    virtual QHSLResult SetLoopEnabled(bool enabled) = 0;
    virtual float GetBufferFill() = 0;
    virtual bool IsFullyBuffered() = 0;
    virtual std::uint32_t GetPosition() = 0;
    virtual QHSLResult Seek(std::uint32_t frame) = 0;
    virtual std::uint32_t GetReadableFrames(bool* atEnd) = 0;
    virtual QHSLResult Read(QHSLDecodeRequest* request, bool* atEnd) = 0;
    virtual ~IQHSLDecoder() = default;
    virtual QHSLResult GetFormatExtension(void* out, std::uint32_t size) = 0;
    // -2 while a stream is attached; else hands back the caller's block.
    virtual QHSLResult Release(void** block) = 0;
};

// -1 for a null decoder; the decoder's Release result when nonzero (it stays); else ends it in place.
QHSLResult DestroyDecoder(IQHSLDecoder* decoder, void** block);

} // namespace qhgl
