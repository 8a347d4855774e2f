// The xWMA decoder: the header walk for "fmt ", "data" and "dpds", the packet table taken from the
// stream's head block, and one compressed packet per read with its decoded size and frames to play.
#include "engine/sound/codecs/xwma_decoder.h"

#include <algorithm>
#include <cstring>

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::uint16_t kTagWma2 = 0x161;
constexpr std::uint16_t kTagWmaPro = 0x162;
constexpr std::uint16_t kTagExtensible = 0xfffe;

// Copies count bytes from the stream position (in two pieces when the ring wraps) and moves past them.
bool TakeBytes(IQHSLStream* stream, std::uint8_t* out, std::uint32_t count) {
    std::uint32_t copied = 0;
    while (copied < count) {
        std::uint32_t n = 0;
        const std::uint8_t* data = stream->GetData(&n);
        if (data == nullptr || n == 0) {
            return false;
        }
        n = std::min(n, count - copied);
        std::memcpy(out + copied, data, n);
        if (stream->Consume(n) != kQHSLOk) {
            return false;
        }
        copied += n;
    }
    return true;
}

} // namespace

QHSLResult GetXwmaRiffSize(const std::uint8_t* data, std::uint32_t available, std::uint64_t total,
                           std::uint32_t* riffSize) {
    if (data == nullptr || available == 0 || total == 0) {
        return kQHSLBadArgument;
    }
    if (available < 12) {
        return kQHSLNotEnoughData;
    }
    const std::uint32_t size = Read32(data + 4);
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "XWMA", 4) != 0 ||
        static_cast<std::uint64_t>(size) + 8 > total) {
        return kQHSLUnsupportedFormat;
    }
    if (riffSize != nullptr) {
        *riffSize = size;
    }
    return kQHSLOk;
}

QHSLResult CheckXwmaHeader(const std::uint8_t* data, std::uint32_t available, std::uint64_t total) {
    return GetXwmaRiffSize(data, available, total, nullptr);
}

QHSLResult CQHSLXwmaDecoder::CreateXwmaDecoder(void* block, std::uint32_t blockSize, IQHSLDecoder** out) {
    return Place<CQHSLXwmaDecoder>(block, blockSize, out);
}

std::uint16_t CQHSLXwmaDecoder::FormatField16(std::uint32_t offset) const {
    return static_cast<std::uint16_t>(m_format[offset] | m_format[offset + 1] << 8);
}

std::uint32_t CQHSLXwmaDecoder::FormatField32(std::uint32_t offset) const {
    return Read32(m_format + offset);
}

std::uint32_t CQHSLXwmaDecoder::TableAt(std::uint32_t p) const {
    return Read32(m_table + 4ull * p);
}

std::uint32_t CQHSLXwmaDecoder::BytesBefore(std::uint32_t p) const {
    return p == 0 ? 0 : TableAt(p - 1);
}

QHSLResult CQHSLXwmaDecoder::ReadFormat() {
    const std::uint64_t need = HeaderBytes();
    std::uint32_t count = 0;
    const std::uint8_t* data = m_stream->GetData(&count);
    if (data == nullptr || count < need) {
        return kQHSLBusy;
    }
    const auto offered = static_cast<std::uint32_t>(need);
    if (const QHSLResult result = GetXwmaRiffSize(data, offered, m_stream->GetTotalSize(), &m_riffSize);
        result != kQHSLOk) {
        return result;
    }
    // The chunks behind the RIFF header, within both the RIFF body and the bytes offered.
    const std::uint64_t end =
        12 + std::min<std::uint64_t>(m_riffSize >= 4 ? m_riffSize - 4 : 0, offered - 12);
    std::uint64_t at = 12;
    for (;;) {
        const std::uint64_t left = end - at;
        if (left == 0) {
            return kQHSLUnsupportedFormat;
        }
        if (left < 8) {
            return kQHSLNotEnoughData;
        }
        const std::uint32_t size = Read32(data + at + 4);
        if (size > left - 8) {
            return kQHSLNotEnoughData;
        }
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            if (size > sizeof m_format) {
                return kQHSLUnsupportedFormat;
            }
            std::memset(m_format, 0, sizeof m_format);
            std::memcpy(m_format, data + at + 8, size);
            const std::uint16_t tag =
                FormatField16(0) == kTagExtensible ? FormatField16(24) : FormatField16(0);
            if (tag != kTagWma2 && tag != kTagWmaPro) {
                return kQHSLUnsupportedFormat;
            }
            break;
        }
        at += 8ull + size + (size & 1u);
        if (at > end) {
            return kQHSLNotEnoughData;
        }
    }
    if (const QHSLResult result = m_stream->Consume(12); result != kQHSLOk) {
        return result;
    }
    m_formatRead = true;
    return kQHSLOk;
}

QHSLResult CQHSLXwmaDecoder::FindDataAndTable() {
    while (m_stream->GetPosition() <= m_riffSize) {
        if (m_stream->GetAvailable() < 8) {
            const QHSLResult result = m_stream->Request(8, 8);
            return result != kQHSLOk ? result : kQHSLBusy;
        }
        std::uint8_t header[8];
        if (!TakeBytes(m_stream, header, sizeof header)) {
            return kQHSLNotEnoughData;
        }
        const std::uint64_t body = m_stream->GetPosition();
        const std::uint32_t size = Read32(header + 4);
        const bool isData = std::memcmp(header, "data", 4) == 0;
        const bool isTable = std::memcmp(header, "dpds", 4) == 0;
        if (isData || isTable) {
            std::uint32_t& offset = isData ? m_dataOffset : m_tableOffset;
            if (offset != 0 || size == 0 || body > UINT32_MAX) {
                return kQHSLUnsupportedFormat;
            }
            offset = static_cast<std::uint32_t>(body);
            (isData ? m_dataSize : m_tableSize) = size;
            if (m_dataOffset != 0 && m_tableOffset != 0) {
                break;
            }
        }
        const std::uint64_t skip = static_cast<std::uint64_t>(size) + (size & 1u);
        if (m_stream->Consume(skip) != kQHSLOk) {
            // A body not yet buffered (the data, typically) is passed by seeking; one reaching past the
            // file's end leaves nothing behind it to find.
            if (body + skip >= m_stream->GetTotalSize()) {
                return kQHSLUnsupportedFormat;
            }
            if (const QHSLResult result = m_stream->Seek(body + skip); result != kQHSLOk) {
                return result;
            }
        }
    }
    const std::uint32_t channels = Channels();
    if (m_dataOffset == 0 || m_tableOffset == 0 || m_dataSize == 0 || m_tableSize == 0 || channels < 1 ||
        channels > 6 || FormatField32(4) == 0 || FrameBytes() == 0 ||
        static_cast<std::uint64_t>(m_dataSize) !=
            static_cast<std::uint64_t>(BlockAlign()) * (m_tableSize / 4)) {
        return kQHSLUnsupportedFormat;
    }
    m_packetCount = m_tableSize / 4;
    return kQHSLOk;
}

QHSLResult CQHSLXwmaDecoder::TakeTable() {
    const std::uint8_t* table = m_stream->GetHeadBlock();
    if (table == nullptr) {
        return kQHSLBusy;
    }
    m_table = table;
    // A table that runs backwards would make packet sizes wrap; one with no whole frame has nothing to play.
    for (std::uint32_t p = 1; p < m_packetCount; ++p) {
        if (TableAt(p) < TableAt(p - 1)) {
            return kQHSLUnsupportedFormat;
        }
    }
    m_totalFrames = TableAt(m_packetCount - 1) / FrameBytes();
    if (m_totalFrames == 0) {
        return kQHSLUnsupportedFormat;
    }
    return m_stream->SetRange(m_dataOffset, static_cast<std::uint64_t>(m_dataOffset) + m_dataSize,
                              kQHSLStreamNoLoop);
}

std::int32_t CQHSLXwmaDecoder::Update() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_state == EQHSLDecoderState::Opening) {
        if (m_openStep == EOpenStep::NotStarted) {
            m_table = nullptr;
            m_riffSize = 0;
            std::memset(m_format, 0, sizeof m_format);
            m_totalFrames = m_packetCount = m_dataOffset = m_dataSize = m_tableOffset = m_tableSize = 0;
            m_skipFrames = 0;
            m_formatRead = false;
            m_openStep = EOpenStep::Header;
        }
        const QHSLResult status = m_stream->GetStatus();
        if (status != kQHSLOk && status != kQHSLBusy) {
            m_openStep = EOpenStep::Done;
            m_state = EQHSLDecoderState::Failed;
            return static_cast<std::int32_t>(m_state);
        }
        QHSLResult result = kQHSLOk;
        if (m_openStep == EOpenStep::Header) {
            result = m_formatRead ? kQHSLOk : ReadFormat();
            if (result == kQHSLOk) {
                result = FindDataAndTable();
            }
            if (result == kQHSLOk) {
                m_openStep = EOpenStep::LoadTable;
            }
        }
        if (result == kQHSLOk && m_openStep == EOpenStep::LoadTable) {
            result = m_stream->LoadHeadBlock(m_tableOffset, m_tableSize);
            if (result == kQHSLOk) {
                m_openStep = EOpenStep::WaitTable;
            }
        }
        if (result == kQHSLOk && m_openStep == EOpenStep::WaitTable) {
            result = TakeTable();
            if (result == kQHSLOk) {
                m_openStep = EOpenStep::Done;
                m_state = EQHSLDecoderState::Ready;
            }
        }
        if (result != kQHSLOk && result != kQHSLBusy) {
            m_openStep = EOpenStep::Done;
            m_state = EQHSLDecoderState::Failed;
        }
    } else if (m_state == EQHSLDecoderState::Ready) {
        const std::uint64_t chunk =
            static_cast<std::uint64_t>(m_dataSize) * FormatField32(4) * 3 / m_totalFrames;
        KeepReadingAhead(m_dataSize, std::max<std::uint64_t>(131072, chunk));
    }
    return static_cast<std::int32_t>(m_state);
}

std::uint32_t CQHSLXwmaDecoder::GetFormat() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? kQHSLFormatXwma : 0;
}
std::uint32_t CQHSLXwmaDecoder::GetChannelCount() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? Channels() : 0;
}
std::uint32_t CQHSLXwmaDecoder::GetSampleRate() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? FormatField32(4) : 0;
}
std::uint32_t CQHSLXwmaDecoder::GetBlockSize() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? BlockAlign() : 0;
}
std::uint32_t CQHSLXwmaDecoder::GetTrackCount() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? 1 : 0;
}
std::uint32_t CQHSLXwmaDecoder::GetFramesPerBlock() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? 1 : 0;
}
std::uint32_t CQHSLXwmaDecoder::GetFrameCount() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? m_totalFrames : 0;
}

QHSLResult CQHSLXwmaDecoder::GetLoop(std::int32_t* start, std::int32_t* length) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult error = StateError(); error != kQHSLOk) {
        return error;
    }
    if (start != nullptr) {
        *start = 0;
    }
    if (length != nullptr) {
        *length = 0;
    }
    return kQHSLOk;
}

QHSLResult CQHSLXwmaDecoder::SetLoopEnabled(bool) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult error = StateError(); error != kQHSLOk) {
        return error;
    }
    return kQHSLNoLoop;
}

std::uint32_t CQHSLXwmaDecoder::GetPosition() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (!IsReady()) {
        return 0;
    }
    const auto p = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(m_stream->GetPosition() / BlockAlign(), m_packetCount));
    return BytesBefore(p) / FrameBytes() + m_skipFrames;
}

QHSLResult CQHSLXwmaDecoder::Seek(std::uint32_t frame) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult error = StateError(); error != kQHSLOk) {
        return error;
    }
    if (frame >= m_totalFrames) {
        return kQHSLBadArgument;
    }
    if (m_packetCount == 0) {
        return kQHSLWrongState;
    }
    const std::uint64_t target = static_cast<std::uint64_t>(frame) * FrameBytes();
    std::uint32_t i = 0;
    while (i < m_packetCount && TableAt(i) <= target) {
        ++i;
    }
    if (i == m_packetCount) {
        return kQHSLWrongState;
    }
    const QHSLResult result = m_stream->Seek(static_cast<std::uint64_t>(i) * BlockAlign());
    m_skipFrames = frame - BytesBefore(i) / FrameBytes();
    return result;
}

std::uint32_t CQHSLXwmaDecoder::GetReadableFrames(bool* atEnd) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (!IsReady()) {
        return 0;
    }
    const std::uint64_t p = m_stream->GetPosition() / BlockAlign();
    const std::uint64_t n = std::min<std::uint64_t>(m_stream->GetAvailable() / BlockAlign(),
                                                    p < m_packetCount ? m_packetCount - p : 0);
    const bool end = p + n >= m_packetCount;
    if (atEnd != nullptr) {
        *atEnd = end;
    }
    if (n == 0) {
        return 0;
    }
    const std::uint32_t frames =
        (TableAt(static_cast<std::uint32_t>(p + n - 1)) - BytesBefore(static_cast<std::uint32_t>(p))) /
        FrameBytes();
    return frames > m_skipFrames ? frames - m_skipFrames : 0;
}

QHSLResult CQHSLXwmaDecoder::Read(QHSLDecodeRequest* request, bool* atEnd) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult checked = CheckRequest(request, kQHSLDecodeXwmaTag, 56); checked != kQHSLOk) {
        return checked;
    }
    if (const QHSLResult error = StateError(); error != kQHSLOk) {
        return error;
    }
    const std::uint32_t packet = BlockAlign();
    if (request->dest == nullptr || request->byteCount < packet) {
        return kQHSLBadArgument;
    }
    const std::uint64_t p = m_stream->GetPosition() / packet;
    if (m_stream->GetAvailable() < packet || p >= m_packetCount) {
        return kQHSLNotEnoughData;
    }
    if (!TakeBytes(m_stream, static_cast<std::uint8_t*>(request->dest), packet)) {
        return kQHSLNotEnoughData;
    }
    const auto index = static_cast<std::uint32_t>(p);
    const std::uint32_t decoded = TableAt(index) - BytesBefore(index);
    const std::uint32_t frames = decoded / FrameBytes();
    m_framesDelivered += frames;
    request->byteCount = packet;
    request->playBegin = m_skipFrames;
    request->playLength = frames > m_skipFrames ? frames - m_skipFrames : 0;
    request->packetCount = 1;
    request->decodedBytes = decoded;
    m_skipFrames = 0;
    if (atEnd != nullptr) {
        *atEnd = index + 1 >= m_packetCount;
    }
    return kQHSLOk;
}

QHSLResult CQHSLXwmaDecoder::GetFormatExtension(void* out, std::uint32_t size) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (out == nullptr || size < sizeof(QHSLXwmaFormatExt)) {
        return kQHSLBadArgument;
    }
    if (const QHSLResult error = StateError(); error != kQHSLOk) {
        return error;
    }
    QHSLXwmaFormatExt ext{};
    ext.formatTag = FormatField16(0);
    ext.blockAlign = FormatField16(12);
    ext.bitsPerSample = FormatField16(14);
    ext.samples = FormatField16(18);
    ext.averageBytesPerSecond = FormatField32(8);
    ext.channelMask = FormatField32(20);
    std::memcpy(ext.subformat, m_format + 24, sizeof ext.subformat);
    std::memcpy(out, &ext, sizeof ext);
    return kQHSLOk;
}

} // namespace qhgl
