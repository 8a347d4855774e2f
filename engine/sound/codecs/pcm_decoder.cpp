// RIFF WAVE and PCM-image decoders: header parsing with every chunk checked against the bytes offered,
// sample ranges with the loop, and block copies out of the stream.
#include "engine/sound/codecs/pcm_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The common tail of the PCM and IEEE-float subformat identifiers of extensible WAVE files.
constexpr std::uint8_t kSubformatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                             0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

} // namespace

QHSLResult ParseWaveHeader(const std::uint8_t* p, std::uint32_t n, std::uint64_t total,
                           QHSLPcmLayout* layout) {
    if (p == nullptr || n == 0 || total == 0) {
        return kQHSLBadArgument;
    }
    const auto m = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, total));
    if (m < 12) {
        return kQHSLNotEnoughData;
    }
    if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0 ||
        static_cast<std::uint64_t>(Read32(p + 4)) + 8 > total || m == 12) {
        return kQHSLUnsupportedFormat;
    }
    QHSLPcmLayout out;
    bool haveFormat = false;
    std::uint32_t at = 12;
    std::uint32_t r = m - 12;
    for (;;) {
        if (r < 8) {
            return kQHSLNotEnoughData;
        }
        const std::uint8_t* chunk = p + at;
        const std::uint32_t size = Read32(chunk + 4);
        r -= 8;
        at += 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size > r) {
                return kQHSLNotEnoughData;
            }
            if (size < 16) {
                return kQHSLUnsupportedFormat;
            }
            const std::uint8_t* f = p + at;
            const std::uint16_t tag = Read16(f);
            const std::uint16_t channels = Read16(f + 2);
            const std::uint16_t align = Read16(f + 12);
            const std::uint16_t bits = Read16(f + 14);
            std::uint32_t type = 0;
            out.validBitsOrDataOffset = 0;
            out.maskOrFlag = 0;
            auto pcmType = [](std::uint32_t b) -> std::uint32_t {
                return b == 8    ? kQHSLFormatPcm8
                       : b == 16 ? kQHSLFormatPcm16
                       : b == 24 ? kQHSLFormatPcm24
                       : b == 32 ? kQHSLFormatPcm32
                                 : 0;
            };
            if (tag == 1) {
                type = bits % 8 == 0 ? pcmType(bits) : 0;
            } else if (tag == 3) {
                type = bits == 32 ? kQHSLFormatFloat : 0;
            } else if (tag == 0xfffe && size >= 40 && Read16(f + 16) == 22 && bits % 8 == 0) {
                const std::uint16_t valid = Read16(f + 18);
                const std::uint8_t* sub = f + 24;
                if (std::memcmp(sub + 4, kSubformatTail, 12) == 0 && Read32(sub) == 1 && valid <= bits) {
                    type = pcmType(bits);
                } else if (std::memcmp(sub + 4, kSubformatTail, 12) == 0 && Read32(sub) == 3 && bits == 32 &&
                           valid == 32) {
                    type = kQHSLFormatFloat;
                }
                out.validBitsOrDataOffset = valid;
                out.maskOrFlag = Read32(f + 20);
            }
            if (type == 0 || align != bits / 8 * channels) {
                return kQHSLUnsupportedFormat;
            }
            out.sampleTypeOrTracks = type;
            out.channels = channels;
            out.sampleRate = Read32(f + 4);
            out.blockSize = static_cast<std::uint32_t>(channels) * (bits / 8);
            haveFormat = true;
        } else if (std::memcmp(chunk, "smpl", 4) == 0) {
            if (size > r) {
                return kQHSLNotEnoughData;
            }
            if (size < 36) {
                return kQHSLUnsupportedFormat;
            }
            const std::uint8_t* s = p + at;
            const std::uint32_t loops = Read32(s + 28);
            if (loops != 0) {
                if (static_cast<std::uint64_t>(size) < 60ull + 24ull * (loops - 1)) {
                    return kQHSLUnsupportedFormat;
                }
                if (Read32(s + 36 + 4) == 0) {
                    const std::uint32_t start = Read32(s + 36 + 8);
                    const std::uint32_t end = Read32(s + 36 + 12);
                    out.loopStart = start;
                    out.loopLength = end >= start ? end - start + 1 : 0;
                }
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || out.channels == 0 || out.sampleRate == 0 || out.blockSize == 0) {
                return kQHSLUnsupportedFormat;
            }
            out.totalFrames = size / out.blockSize;
            if (out.loopLength == 0 || out.loopStart >= out.totalFrames) {
                out.loopStart = 0;
                out.loopLength = 0;
            } else if (static_cast<std::uint64_t>(out.loopStart) + out.loopLength > out.totalFrames) {
                out.loopLength = out.totalFrames - out.loopStart;
            }
            out.dataOffset = at;
            if (layout != nullptr) {
                *layout = out;
            }
            return kQHSLOk;
        }
        const std::uint32_t padded = size + (size & 1);
        if (padded < size || padded > r) {
            return r == 0 ? kQHSLUnsupportedFormat : kQHSLNotEnoughData;
        }
        r -= padded;
        at += padded;
        if (r == 0) {
            return kQHSLUnsupportedFormat;
        }
    }
}

QHSLResult CheckWaveHeader(const std::uint8_t* data, std::uint32_t available, std::uint64_t total) {
    // Acceptable up to and including the first "fmt " chunk: parse with the bytes cut behind it.
    const QHSLResult result = ParseWaveHeader(data, available, total, nullptr);
    if (result == kQHSLOk || result == kQHSLBadArgument) {
        return result;
    }
    if (available >= 12 && result == kQHSLNotEnoughData) {
        return kQHSLOk;
    }
    return result;
}

QHSLResult ParsePcmStreamHeader(const std::uint8_t* p, std::uint32_t n, std::uint64_t,
                                QHSLPcmLayout* layout) {
    if (p == nullptr) {
        return kQHSLBadArgument;
    }
    if (n < 4) {
        return kQHSLNotEnoughData;
    }
    if (std::memcmp(p, "VNVS", 4) != 0 || n < 48) {
        return kQHSLUnsupportedFormat;
    }
    QHSLPcmLayout out;
    out.sampleTypeOrTracks = Read32(p + 12);
    out.channels = Read32(p + 16);
    out.sampleRate = Read32(p + 20);
    out.blockSize = (Read32(p + 24) + 7) / 8 * out.channels * out.sampleTypeOrTracks;
    out.totalFrames = Read32(p + 32);
    out.loopStart = Read32(p + 36);
    out.loopLength = Read32(p + 40);
    out.validBitsOrDataOffset = Read32(p + 8);
    out.maskOrFlag = p[44];
    out.dataOffset = out.validBitsOrDataOffset;
    // A header whose frames come out empty cannot be divided by: refused rather than read.
    if (out.blockSize == 0) {
        return kQHSLUnsupportedFormat;
    }
    if (layout != nullptr) {
        *layout = out;
    }
    return kQHSLOk;
}

QHSLResult CheckPcmStreamHeader(const std::uint8_t* data, std::uint32_t available, std::uint64_t) {
    if (data == nullptr || available < 4) {
        return kQHSLNotEnoughData;
    }
    return std::memcmp(data, "VNVS", 4) == 0 ? kQHSLOk : kQHSLUnsupportedFormat;
}

QHSLResult CQHSLPcmDecoder::SetSampleRange(bool withLoop) {
    const std::uint64_t off = m_layout.dataOffset;
    const std::uint64_t b = m_layout.blockSize;
    const std::uint64_t f = m_layout.framesPerBlock;
    if (withLoop && m_layout.loopLength != 0) {
        m_loopEnabled = true;
        return m_stream->SetRange(
            off, off + (static_cast<std::uint64_t>(m_layout.loopStart) + m_layout.loopLength) / f * b,
            off + m_layout.loopStart / f * b);
    }
    m_loopEnabled = false;
    return m_stream->SetRange(off, off + m_layout.totalFrames / f * b, kQHSLStreamNoLoop);
}

std::int32_t CQHSLPcmDecoder::Update() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_state == EQHSLDecoderState::Opening) {
        const QHSLResult status = m_stream->GetStatus();
        if (status != kQHSLOk && status != kQHSLBusy) {
            m_state = EQHSLDecoderState::Failed;
        } else {
            const std::uint64_t need = HeaderBytes();
            std::uint32_t count = 0;
            const std::uint8_t* data = m_stream->GetData(&count);
            if (data != nullptr && count >= need) {
                // The header must lie within the bytes the wait guarantees, whatever more a stream offers.
                if (Parse(data, static_cast<std::uint32_t>(need), m_stream->GetTotalSize()) != kQHSLOk) {
                    m_state = EQHSLDecoderState::Failed;
                } else {
                    m_state = SetSampleRange(true) == kQHSLOk ? EQHSLDecoderState::Ready
                                                              : EQHSLDecoderState::Failed;
                }
            }
        }
    } else if (m_state == EQHSLDecoderState::Ready) {
        const std::uint64_t b = m_layout.blockSize;
        const std::uint64_t f = m_layout.framesPerBlock;
        KeepReadingAhead(m_layout.totalFrames / f * b,
                         std::max<std::uint64_t>(131072, m_layout.sampleRate * 3ull / f * b));
    }
    return static_cast<std::int32_t>(m_state);
}

std::uint32_t CQHSLPcmDecoder::GetChannelCount() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? m_layout.channels : 0;
}
std::uint32_t CQHSLPcmDecoder::GetSampleRate() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? m_layout.sampleRate : 0;
}
std::uint32_t CQHSLPcmDecoder::GetFramesPerBlock() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? m_layout.framesPerBlock : 0;
}
std::uint32_t CQHSLPcmDecoder::GetBlockSize() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? m_layout.blockSize : 0;
}
std::uint32_t CQHSLPcmDecoder::GetFrameCount() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? m_layout.totalFrames : 0;
}

QHSLResult CQHSLPcmDecoder::GetLoop(std::int32_t* start, std::int32_t* length) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult error = StateError(); error != kQHSLOk) {
        return error;
    }
    if (start != nullptr) {
        *start = m_layout.loopLength != 0 ? static_cast<std::int32_t>(m_layout.loopStart) : 0;
    }
    if (length != nullptr) {
        *length = static_cast<std::int32_t>(m_layout.loopLength);
    }
    return kQHSLOk;
}

QHSLResult CQHSLPcmDecoder::SetLoopEnabled(bool enabled) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult error = StateError(); error != kQHSLOk) {
        return error;
    }
    if (m_layout.loopLength == 0) {
        return kQHSLNoLoop;
    }
    m_loopEnabled = enabled;
    return kQHSLOk;
}

std::uint32_t CQHSLPcmDecoder::GetPosition() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (!IsReady()) {
        return 0;
    }
    return static_cast<std::uint32_t>(m_stream->GetPosition() / m_layout.blockSize * m_layout.framesPerBlock);
}

QHSLResult CQHSLPcmDecoder::Seek(std::uint32_t frame) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult error = StateError(); error != kQHSLOk) {
        return error;
    }
    if (frame >= m_layout.totalFrames) {
        return kQHSLBadArgument;
    }
    if (m_layout.loopLength != 0) {
        const bool inLoop = static_cast<std::uint64_t>(frame) <
                            static_cast<std::uint64_t>(m_layout.loopStart) + m_layout.loopLength;
        if (const QHSLResult result = SetSampleRange(inLoop); result != kQHSLOk) {
            return result;
        }
    }
    return m_stream->Seek(static_cast<std::uint64_t>(frame) / m_layout.framesPerBlock * m_layout.blockSize);
}

std::uint32_t CQHSLPcmDecoder::GetReadableFrames(bool* atEnd) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (!IsReady()) {
        return 0;
    }
    const std::uint64_t b = m_layout.blockSize;
    const std::uint64_t f = m_layout.framesPerBlock;
    const std::uint64_t a = m_stream->GetAvailable() / b * f;
    const std::uint64_t position = m_stream->GetPosition() / b * f;
    bool end = false;
    std::uint64_t frames = a;
    const std::uint64_t loopEnd = static_cast<std::uint64_t>(m_layout.loopStart) + m_layout.loopLength;
    if (m_layout.loopLength == 0) {
        end = a + position >= m_layout.totalFrames;
    } else if (loopEnd < m_layout.totalFrames) {
        frames = 0;
    } else if (!m_loopEnabled && a + position >= loopEnd) {
        end = true;
        frames = loopEnd > position ? loopEnd - position : 0;
    }
    if (atEnd != nullptr) {
        *atEnd = end;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, UINT32_MAX));
}

QHSLResult CQHSLPcmDecoder::Read(QHSLDecodeRequest* request, bool* atEnd) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult checked = CheckRequest(request, kQHSLDecodePcmTag, 32); checked != kQHSLOk) {
        return checked;
    }
    if (const QHSLResult error = StateError(); error != kQHSLOk) {
        return error;
    }
    const std::uint64_t b = m_layout.blockSize;
    const std::uint64_t f = m_layout.framesPerBlock;
    std::uint64_t bytes = request->byteCount / b * b;
    if (request->dest == nullptr || bytes == 0) {
        return kQHSLBadArgument;
    }
    const std::uint64_t loopEnd = static_cast<std::uint64_t>(m_layout.loopStart) + m_layout.loopLength;
    if (m_layout.loopLength != 0 && loopEnd < m_layout.totalFrames) {
        return kQHSLNotEnoughData;
    }
    bool end = false;
    if (m_layout.loopLength == 0 || !m_loopEnabled) {
        const std::uint64_t dataEnd = m_layout.totalFrames / f * b;
        const std::uint64_t position = m_stream->GetPosition();
        if (bytes + position >= dataEnd) {
            bytes = dataEnd > position ? dataEnd - position : 0;
            end = true;
        }
    }
    if (m_stream->GetAvailable() < bytes) {
        return kQHSLNotEnoughData;
    }
    auto* out = static_cast<std::uint8_t*>(request->dest);
    std::uint64_t copied = 0;
    while (copied < bytes) {
        std::uint32_t count = 0;
        const std::uint8_t* data = m_stream->GetData(&count);
        if (data == nullptr || count == 0) {
            break;
        }
        const std::uint64_t n = std::min<std::uint64_t>(count, bytes - copied);
        std::memcpy(out + copied, data, n);
        m_stream->Consume(n);
        copied += n;
    }
    m_framesDelivered += copied / b * f;
    request->byteCount = static_cast<std::uint32_t>(copied);
    if (atEnd != nullptr) {
        *atEnd = end;
    }
    return kQHSLOk;
}

QHSLResult CQHSLWaveDecoder::CreateWaveDecoder(void* block, std::uint32_t blockSize, IQHSLDecoder** out) {
    return Place<CQHSLWaveDecoder>(block, blockSize, out);
}

QHSLResult CQHSLWaveDecoder::Parse(const std::uint8_t* data, std::uint32_t available, std::uint64_t total) {
    return ParseWaveHeader(data, available, total, &m_layout);
}

std::uint32_t CQHSLWaveDecoder::GetFormat() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (!IsReady()) {
        return 0;
    }
    return m_layout.validBitsOrDataOffset != 0 || m_layout.maskOrFlag != 0 ? kQHSLFormatExtended
                                                                           : m_layout.sampleTypeOrTracks;
}

std::uint32_t CQHSLWaveDecoder::GetTrackCount() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? 1 : 0;
}

QHSLResult CQHSLWaveDecoder::GetFormatExtension(void* out, std::uint32_t size) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (out == nullptr || size != sizeof(QHSLPcmFormatExt)) {
        return kQHSLBadArgument;
    }
    if (const QHSLResult error = StateError(); error != kQHSLOk) {
        return error;
    }
    const QHSLPcmFormatExt ext{m_layout.sampleTypeOrTracks, m_layout.validBitsOrDataOffset,
                               m_layout.maskOrFlag, 0};
    std::memcpy(out, &ext, sizeof ext);
    return kQHSLOk;
}

QHSLResult CQHSLPcmStreamDecoder::CreatePcmStreamDecoder(void* block, std::uint32_t blockSize,
                                                         IQHSLDecoder** out) {
    return Place<CQHSLPcmStreamDecoder>(block, blockSize, out);
}

QHSLResult CQHSLPcmStreamDecoder::Parse(const std::uint8_t* data, std::uint32_t available,
                                        std::uint64_t total) {
    return ParsePcmStreamHeader(data, available, total, &m_layout);
}

std::uint32_t CQHSLPcmStreamDecoder::GetFormat() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? kQHSLFormatExtended : 0;
}

std::uint32_t CQHSLPcmStreamDecoder::GetTrackCount() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? m_layout.sampleTypeOrTracks : 0;
}

QHSLResult CQHSLPcmStreamDecoder::GetFormatExtension(void* out, std::uint32_t size) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (out == nullptr || size != sizeof(QHSLPcmFormatExt)) {
        return kQHSLBadArgument;
    }
    if (const QHSLResult error = StateError(); error != kQHSLOk) {
        return error;
    }
    const QHSLPcmFormatExt ext{3, 0, 0, m_layout.maskOrFlag != 0 ? 1u : 0u};
    std::memcpy(out, &ext, sizeof ext);
    return kQHSLOk;
}

} // namespace qhgl
