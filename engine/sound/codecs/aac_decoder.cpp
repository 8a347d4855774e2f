// The AAC decoder: the "QHAC" container parser, the decoder's interface on the voice's side and its worker,
// which feeds the platform's AAC transform frame by frame and cuts what comes out to the playable samples.
#include "engine/sound/codecs/aac_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/aac_transform.h"

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr std::uint32_t kFramesPerBuffer = 2048;

} // namespace

QHSLResult CheckAacHeader(const std::uint8_t* data, std::uint32_t available, std::uint64_t total) {
    return ParseAacHeader(data, available, total, nullptr);
}

QHSLResult ParseAacHeader(const std::uint8_t* p, std::uint32_t available, std::uint64_t total,
                          QHSLAacStreamInfo* info) {
    if (p == nullptr || available == 0 || total == 0) {
        return kQHSLBadArgument;
    }
    if (std::min<std::uint64_t>(available, total) < 64) {
        return kQHSLNotEnoughData;
    }
    if (std::memcmp(p, "QHAC", 4) != 0) {
        return kQHSLUnsupportedFormat;
    }
    if (info == nullptr) {
        return kQHSLOk;
    }
    const std::uint32_t fileSize = Read32(p + 8);
    const std::uint32_t dataOffset = Read32(p + 12);
    const std::uint32_t dataSize = Read32(p + 16);
    const std::uint32_t flags = Read32(p + 20);
    const std::uint32_t totalSamples = Read32(p + 28);
    const std::uint32_t channels = Read16(p + 32);
    const std::uint32_t delay = Read16(p + 36);
    const std::uint32_t endTrim = Read16(p + 38);
    const std::uint32_t tableOffset = Read32(p + 56);
    const std::uint32_t frameCount = Read32(p + 60);
    if (fileSize > total || static_cast<std::uint64_t>(dataOffset) + dataSize > fileSize ||
        Read16(p + 34) != 1024 || channels == 0 || channels > 6 || totalSamples <= delay + endTrim ||
        tableOffset < 64 || frameCount == 0 ||
        static_cast<std::uint64_t>(frameCount) * 1024 != totalSamples || Read32(p + 24) == 0) {
        return kQHSLUnsupportedFormat;
    }
    QHSLAacStreamInfo out{};
    out.channels = channels;
    out.sampleRate = Read32(p + 24);
    out.sbrFactor = (flags & 1u) != 0 ? 2 : 1;
    out.frameLength = 1024;
    out.playableSamples = totalSamples - delay - endTrim;
    out.delay = delay;
    out.endTrim = endTrim;
    out.dataOffset = dataOffset;
    out.dataSize = dataSize;
    out.tableOffset = tableOffset;
    out.frameCount = frameCount;
    if ((flags & 2u) != 0) {
        out.loopStartFrame = Read32(p + 40);
        out.loopEndFrame = Read32(p + 44);
        out.loopStartOffset = Read16(p + 48);
        out.loopEndOffset = Read16(p + 50);
        const std::uint64_t start = 1024ull * out.loopStartFrame + out.loopStartOffset;
        const std::uint64_t end = (static_cast<std::uint64_t>(out.loopEndFrame) + 1) * 1024;
        // A loop must lie inside the frames and the playable part and be of positive length; the stored
        // fields would otherwise wrap the sample arithmetic.
        if (out.loopEndFrame >= frameCount || start < delay || end < out.loopEndOffset ||
            end - out.loopEndOffset <= start) {
            return kQHSLUnsupportedFormat;
        }
        out.loopStartSample = static_cast<std::uint32_t>(start);
        out.loopLength = static_cast<std::uint32_t>(end - out.loopEndOffset - start);
    } else {
        out.loopStartFrame = delay / 1024;
        out.loopStartOffset = delay % 1024;
        out.loopEndFrame = frameCount - 1;
        out.loopEndOffset = endTrim;
        out.loopStartSample = delay;
        out.loopLength = 0;
    }
    out.loopEndFrame -= std::min(out.loopEndFrame, out.loopEndOffset / 1024);
    out.loopEndOffset %= 1024;
    *info = out;
    return kQHSLOk;
}

// The worker's own state, on its stack for its lifetime.
struct CQHSLAacDecoder::SWorker {
    std::unique_ptr<plat::CAacTransform> transform;
    std::vector<std::uint8_t> output;
    bool haveOutput = false;
    std::vector<std::uint8_t> held;
    bool haveHeld = false;
    std::vector<std::uint8_t> input;
    std::uint64_t counter = 0;
    bool drained = false;
    bool forcedRequest = false;
    bool loopAtFeed = false;
    bool progress = false;
    std::uint64_t chunk = 0;
};

std::uint32_t CQHSLAacDecoder::GetAacDecoderSize(std::uint32_t maxChannels) {
    const std::uint64_t size = sizeof(CQHSLAacDecoder) + 8 + 15 + 3ull * maxChannels * kFramesPerBuffer * 2;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));
}

QHSLResult CQHSLAacDecoder::CreateAacDecoder(void* block, std::uint32_t blockSize,
                                             const QHSLAacDecoderDesc* desc, IQHSLDecoder** out) {
    // The buffers lie behind the object inside the block: a block that cannot hold them is refused rather
    // than written past.
    if (block == nullptr || blockSize == 0 || desc == nullptr || out == nullptr ||
        blockSize < GetAacDecoderSize(desc->maxChannels)) {
        return kQHSLBadArgument;
    }
    void* place = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(block) + 7) & ~std::uintptr_t{7});
    auto* decoder = new (place) CQHSLAacDecoder(block, *desc);
    if (const QHSLResult result = decoder->Start(); result != kQHSLOk) {
        decoder->~CQHSLAacDecoder();
        return result;
    }
    *out = decoder;
    return kQHSLOk;
}

CQHSLAacDecoder::CQHSLAacDecoder(void* block, const QHSLAacDecoderDesc& desc)
    : CQHSLDecoderBase(block), m_worker(desc.stackSize == 0 ? kQHSLThreadMinStack : desc.stackSize),
      m_priority(desc.priority), m_threadFlags(desc.flags), m_maxChannels(desc.maxChannels) {
    QHSLCreateEvent(&m_request, false, false, "AacDecReq");
    const auto end = reinterpret_cast<std::uintptr_t>(this + 1);
    auto* first = reinterpret_cast<std::uint8_t*>((end + 15) & ~std::uintptr_t{15});
    for (std::uint32_t i = 0; i < 3; ++i) {
        m_buffers[i] = first + static_cast<std::size_t>(i) * m_maxChannels * kFramesPerBuffer * 2;
    }
}

CQHSLAacDecoder::~CQHSLAacDecoder() {
    m_lock.Enter();
    const bool running = m_worker.IsRunning();
    if (running) {
        m_state = EQHSLDecoderState::Closing;
        QHSLSetEvent(&m_request);
    }
    m_lock.Leave();
    if (running) {
        m_worker.Release();
    }
    QHSLCloseHandle(&m_request);
}

QHSLResult CQHSLAacDecoder::Start() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_request == nullptr) {
        return kQHSLPlatformFailed;
    }
    const QHSLResult result =
        m_worker.Create(&CQHSLAacDecoder::WorkerEntry, this, m_threadFlags | kQHSLThreadSuspended, m_priority,
                        u"Qhsl2AacDec");
    if (result != kQHSLOk) {
        return result;
    }
    return m_worker.Resume();
}

QHSLResult CQHSLAacDecoder::AacStateError() const {
    return m_state == EQHSLDecoderState::Closing ? kQHSLNotAttached : StateError();
}

void CQHSLAacDecoder::OnOpen() {
    m_positionBase = 0;
    m_pendingSeek = kNoSeek;
    m_currentFrame = 0;
    m_deliveredSinceBase = 0;
    m_loopEnabled = false;
    m_endReached = false;
    m_filled = 0;
    m_oldest = 0;
    m_table = nullptr;
    m_info = {};
}

QHSLResult CQHSLAacDecoder::Open(IQHSLStream* stream) {
    {
        plat::CCriticalSectionGuard guard(m_lock);
        // The worker serves one sound: once it has ended, a new decoder is needed.
        if (m_workerEnded || m_state == EQHSLDecoderState::Closing) {
            return kQHSLWrongState;
        }
    }
    return CQHSLDecoderBase::Open(stream);
}

IQHSLStream* CQHSLAacDecoder::Close() {
    plat::CCriticalSectionGuard guard(m_lock);
    IQHSLStream* stream = m_stream;
    m_stream = nullptr;
    OnOpen();
    m_framesDelivered = 0;
    m_state = m_workerEnded ? EQHSLDecoderState::Closed : EQHSLDecoderState::Closing;
    QHSLSetEvent(&m_request);
    return stream;
}

std::int32_t CQHSLAacDecoder::Update() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_state == EQHSLDecoderState::Opening) {
        if (m_stream->GetStatus() != kQHSLBusy) {
            QHSLSetEvent(&m_request);
        }
    } else if (m_state == EQHSLDecoderState::Ready) {
        QHSLSetEvent(&m_request);
    }
    return static_cast<std::int32_t>(m_state);
}

std::uint32_t CQHSLAacDecoder::GetFormat() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? kQHSLFormatPcm16 : 0;
}
std::uint32_t CQHSLAacDecoder::GetChannelCount() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? m_info.channels : 0;
}
std::uint32_t CQHSLAacDecoder::GetSampleRate() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? m_info.sampleRate * m_info.sbrFactor : 0;
}
std::uint32_t CQHSLAacDecoder::GetTrackCount() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? 1 : 0;
}
std::uint32_t CQHSLAacDecoder::GetFramesPerBlock() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? 1 : 0;
}
std::uint32_t CQHSLAacDecoder::GetBlockSize() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? m_info.channels * 2 : 0;
}
std::uint32_t CQHSLAacDecoder::GetFrameCount() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() ? m_info.playableSamples * m_info.sbrFactor : 0;
}

QHSLResult CQHSLAacDecoder::GetLoop(std::int32_t* start, std::int32_t* length) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult error = AacStateError(); error != kQHSLOk) {
        return error;
    }
    if (start != nullptr) {
        *start = m_info.loopLength != 0
                     ? static_cast<std::int32_t>((m_info.loopStartSample - m_info.delay) * m_info.sbrFactor)
                     : 0;
    }
    if (length != nullptr) {
        *length = static_cast<std::int32_t>(m_info.loopLength * m_info.sbrFactor);
    }
    return kQHSLOk;
}

QHSLResult CQHSLAacDecoder::SetLoopEnabled(bool enabled) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult error = AacStateError(); error != kQHSLOk) {
        return error;
    }
    if (m_info.loopLength == 0) {
        return kQHSLNoLoop;
    }
    m_loopEnabled = enabled;
    return kQHSLOk;
}

bool CQHSLAacDecoder::IsFullyBuffered() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() && m_filled == 3 && m_stream->IsFullyBuffered();
}

std::uint32_t CQHSLAacDecoder::GetPosition() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_pendingSeek != kNoSeek ? m_pendingSeek : m_positionBase;
}

QHSLResult CQHSLAacDecoder::Seek(std::uint32_t frame) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult error = AacStateError(); error != kQHSLOk) {
        return error;
    }
    if (static_cast<std::uint64_t>(frame) >=
        static_cast<std::uint64_t>(m_info.playableSamples) * m_info.sbrFactor) {
        return kQHSLBadArgument;
    }
    m_pendingSeek = frame;
    m_endReached = false;
    m_filled = 0;
    m_oldest = 0;
    QHSLSetEvent(&m_request);
    return kQHSLOk;
}

std::uint64_t CQHSLAacDecoder::Prefix(std::uint32_t frames) const {
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        sum += FrameSize(i);
    }
    return sum;
}

std::uint32_t CQHSLAacDecoder::FrameSize(std::uint32_t frame) const {
    return Read32(m_table + 4ull * frame);
}

std::uint32_t CQHSLAacDecoder::GetReadableFrames(bool* atEnd) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (!IsReady() || m_pendingSeek != kNoSeek) {
        return 0;
    }
    std::uint64_t frames = 0;
    for (std::uint32_t i = 0; i < m_filled; ++i) {
        frames += m_counts[(m_oldest + i) % 3];
    }
    bool end = m_endReached;
    if (m_filled == 3) {
        // What the bytes buffered still hold compressed: a whole frame counts its full output.
        const std::uint64_t perFrame = 1024ull * m_info.sbrFactor;
        const bool loop = m_info.loopLength != 0;
        if (!loop && m_stream->IsFullyBuffered()) {
            const std::uint64_t done = m_positionBase + m_deliveredSinceBase + frames;
            const std::uint64_t all = static_cast<std::uint64_t>(m_info.playableSamples) * m_info.sbrFactor;
            frames += all > done ? all - done : 0;
            end = true;
        } else {
            std::uint64_t left = m_stream->GetAvailable();
            std::uint32_t frame = m_currentFrame;
            bool allFit = true;
            for (std::uint64_t walked = 0; walked <= m_info.frameCount; ++walked) {
                if (frame >= m_info.frameCount || (loop && frame > m_info.loopEndFrame)) {
                    if (!loop || m_info.loopStartFrame > m_info.loopEndFrame) {
                        break;
                    }
                    frame = m_info.loopStartFrame;
                }
                const std::uint32_t size = FrameSize(frame);
                if (size > left) {
                    allFit = false;
                    break;
                }
                left -= size;
                frames += perFrame;
                ++frame;
            }
            if (!loop) {
                end = allFit;
            }
        }
    }
    if (atEnd != nullptr) {
        *atEnd = end;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, UINT32_MAX));
}

QHSLResult CQHSLAacDecoder::Read(QHSLDecodeRequest* request, bool* atEnd) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult checked = CheckRequest(request, kQHSLDecodePcmTag, 32); checked != kQHSLOk) {
        return checked;
    }
    if (const QHSLResult error = AacStateError(); error != kQHSLOk) {
        return error;
    }
    const std::uint32_t b = m_info.channels * 2;
    const std::uint32_t wanted = request->byteCount / b;
    if (request->dest == nullptr || wanted == 0) {
        return kQHSLBadArgument;
    }
    if (m_filled == 0) {
        if (atEnd != nullptr) {
            *atEnd = m_endReached;
        }
        return kQHSLNotEnoughData;
    }
    auto* out = static_cast<std::uint8_t*>(request->dest);
    std::uint32_t copied = 0;
    bool end = false;
    while (copied < wanted) {
        std::uint8_t* buffer = m_buffers[m_oldest];
        std::uint32_t& count = m_counts[m_oldest];
        const std::uint32_t n = std::min(wanted - copied, count);
        std::memcpy(out + static_cast<std::size_t>(copied) * b, buffer, static_cast<std::size_t>(n) * b);
        copied += n;
        if (n < count) {
            std::memmove(buffer, buffer + static_cast<std::size_t>(n) * b,
                         static_cast<std::size_t>(count - n) * b);
            count -= n;
            continue;
        }
        count = 0;
        m_oldest = (m_oldest + 1) % 3;
        --m_filled;
        if (m_filled == 0) {
            end = m_endReached;
            break;
        }
        if (!m_endReached) {
            QHSLSetEvent(&m_request);
        }
    }
    if (m_filled < 3 && !m_endReached) {
        QHSLSetEvent(&m_request);
    }
    m_framesDelivered += copied;
    m_deliveredSinceBase += copied;
    request->byteCount = copied * b;
    if (atEnd != nullptr) {
        *atEnd = end;
    }
    return kQHSLOk;
}

QHSLResult CQHSLAacDecoder::GetFormatExtension(void* out, std::uint32_t size) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (out == nullptr || size != sizeof(QHSLPcmFormatExt)) {
        return kQHSLBadArgument;
    }
    if (const QHSLResult error = AacStateError(); error != kQHSLOk) {
        return error;
    }
    const QHSLPcmFormatExt ext{kQHSLFormatPcm16, 0, 0, 0};
    std::memcpy(out, &ext, sizeof ext);
    return kQHSLOk;
}

QHSLResult CQHSLAacDecoder::Release(void** block) {
    m_lock.Enter();
    if (m_stream != nullptr) {
        m_lock.Leave();
        return kQHSLBusy;
    }
    if (m_worker.IsRunning()) {
        // Also a worker that never saw a stream is told to end: it would otherwise wait for ever.
        if (!m_workerEnded) {
            m_state = EQHSLDecoderState::Closing;
        }
        QHSLSetEvent(&m_request);
        m_lock.Leave();
        m_worker.Release();
        m_lock.Enter();
        m_state = EQHSLDecoderState::Closed;
    }
    if (block != nullptr) {
        *block = m_block;
    }
    m_lock.Leave();
    return kQHSLOk;
}

// ---- worker ----

std::int32_t CQHSLAacDecoder::WorkerEntry(void* self) {
    return static_cast<CQHSLAacDecoder*>(self)->WorkerLoop();
}

bool CQHSLAacDecoder::Fail() {
    m_state = EQHSLDecoderState::Failed;
    return true;
}

std::int32_t CQHSLAacDecoder::WorkerLoop() {
    SWorker w;
    for (;;) {
        QHSLWaitEvent(&m_request, 0);
        m_lock.Enter();
        if (m_state == EQHSLDecoderState::Closing) {
            break;
        }
        if (m_state == EQHSLDecoderState::Opening && OpeningSteps(w)) {
            break;
        }
        if (m_state == EQHSLDecoderState::Ready && RunningSteps(w)) {
            break;
        }
        m_lock.Leave();
    }
    // Exit path, with the lock held: let go of the transform and wait for the close.
    w.transform.reset();
    w.haveOutput = false;
    w.haveHeld = false;
    while (m_state != EQHSLDecoderState::Closing) {
        m_lock.Leave();
        QHSLWaitEvent(&m_request, 0);
        m_lock.Enter();
    }
    m_state = EQHSLDecoderState::Closed;
    m_workerEnded = true;
    m_lock.Leave();
    return 0;
}

bool CQHSLAacDecoder::OpeningSteps(SWorker& w) {
    if (!m_stream->IsFullyBuffered()) {
        const QHSLResult status = m_stream->GetStatus();
        if (status == kQHSLBusy) {
            return false;
        }
        if (status != kQHSLOk) {
            return Fail();
        }
    }
    std::uint32_t count = 0;
    const std::uint8_t* data = m_stream->GetData(&count);
    const std::uint64_t need = HeaderBytes();
    if (data == nullptr || count < need) {
        return false;
    }
    QHSLAacStreamInfo info{};
    if (ParseAacHeader(data, static_cast<std::uint32_t>(need), m_stream->GetTotalSize(), &info) != kQHSLOk ||
        info.channels > m_maxChannels) {
        return Fail();
    }
    if (m_stream->LoadHeadBlock(info.tableOffset, info.frameCount * 4) != kQHSLOk) {
        return Fail();
    }
    m_info = info;
    m_lock.Leave();
    std::unique_ptr<plat::CAacTransform> transform =
        plat::CAacTransform::Create(info.channels, info.sampleRate, info.sampleRate * info.sbrFactor);
    m_lock.Enter();
    if (m_state == EQHSLDecoderState::Closing) {
        return true;
    }
    if (transform == nullptr) {
        return Fail();
    }
    w.transform = std::move(transform);
    // The table arrives through the stream's worker; the wait sleeps outside the lock and never touches a
    // stream that a close may meanwhile have handed back.
    while ((m_table = m_stream->GetHeadBlock()) == nullptr) {
        const QHSLResult status = m_stream->GetStatus();
        if (status != kQHSLOk && status != kQHSLBusy) {
            break;
        }
        m_lock.Leave();
        QHSLSleep(1);
        m_lock.Enter();
        if (m_state == EQHSLDecoderState::Closing) {
            return true;
        }
    }
    if (m_table == nullptr) {
        return Fail();
    }
    // Every frame must have bytes and all of them must lie in the data.
    for (std::uint32_t i = 0; i < m_info.frameCount; ++i) {
        if (FrameSize(i) == 0) {
            return Fail();
        }
    }
    if (Prefix(m_info.frameCount) > m_info.dataSize) {
        return Fail();
    }
    m_info.frameLength = 1;
    m_info.bytesPerFrame = m_info.channels * 2;
    if (m_info.endTrim >= 1024) {
        m_info.frameCount -= m_info.endTrim / 1024;
        m_info.dataSize = static_cast<std::uint32_t>(Prefix(m_info.frameCount));
        m_info.endTrim %= 1024;
    }
    if (m_info.loopLength > 0) {
        m_info.playableSamples = m_info.loopStartSample + m_info.loopLength - m_info.delay;
        m_info.endTrim = m_info.loopEndOffset;
        m_info.frameCount = m_info.loopEndFrame + 1;
        m_info.dataSize = static_cast<std::uint32_t>(Prefix(m_info.frameCount));
        if (m_info.loopStartFrame > 0) {
            --m_info.loopStartFrame;
            m_info.loopStartOffset += 1024;
        }
    }
    m_loopEnabled = m_info.loopLength > 0;
    m_endReached = false;
    QHSLResult result;
    if (m_loopEnabled) {
        m_loopStartByte = static_cast<std::uint32_t>(Prefix(m_info.loopStartFrame));
        result = m_stream->SetRange(m_info.dataOffset, m_info.dataOffset + Prefix(m_info.loopEndFrame + 1),
                                    static_cast<std::uint64_t>(m_info.dataOffset) + m_loopStartByte);
    } else {
        result = m_stream->SetRange(m_info.dataOffset,
                                    static_cast<std::uint64_t>(m_info.dataOffset) + m_info.dataSize,
                                    kQHSLStreamNoLoop);
    }
    if (result != kQHSLOk) {
        return Fail();
    }
    const std::uint32_t target = m_pendingSeek != kNoSeek ? m_pendingSeek : m_positionBase;
    if (!StartAt(w, target)) {
        return Fail();
    }
    m_positionBase = target;
    m_pendingSeek = kNoSeek;
    m_deliveredSinceBase = 0;
    w.chunk = static_cast<std::uint64_t>(m_info.dataSize) * m_info.sampleRate * 3 / m_info.playableSamples;
    m_state = EQHSLDecoderState::Ready;
    return false;
}

bool CQHSLAacDecoder::StartAt(SWorker& w, std::uint32_t target) {
    const std::uint64_t sbr = m_info.sbrFactor;
    const std::uint64_t s = target / sbr + m_info.delay;
    std::uint64_t frame = s / 1024;
    std::uint64_t skip = sbr * (s - frame * 1024);
    std::uint64_t counter = sbr * frame * 1024;
    if (frame > 0) {
        --frame;
        counter -= sbr * 1024;
        skip += sbr * 1024;
    }
    if (frame >= m_info.frameCount || m_stream->Seek(Prefix(static_cast<std::uint32_t>(frame))) != kQHSLOk) {
        return false;
    }
    m_currentFrame = static_cast<std::uint32_t>(frame);
    m_skipFrames = static_cast<std::uint32_t>(skip);
    w.counter = counter;
    w.haveHeld = false;
    return true;
}

bool CQHSLAacDecoder::RunningSteps(SWorker& w) {
    w.progress = false;
    // 1. Read-ahead.
    if (!m_stream->IsFullyBuffered()) {
        const QHSLResult status = m_stream->GetStatus();
        if (status == kQHSLOk) {
            if (w.forcedRequest || m_stream->GetAvailable() * 4 < m_stream->GetCapacity()) {
                w.forcedRequest = false;
                m_stream->Request(m_info.dataSize,
                                  static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                      std::max<std::uint64_t>(131072, w.chunk), UINT32_MAX)));
            }
        } else if (status != kQHSLBusy) {
            return Fail();
        }
    }
    // 2. A pending seek.
    if (m_pendingSeek != kNoSeek) {
        w.haveOutput = false;
        if (!w.transform->Flush() || !StartAt(w, m_pendingSeek)) {
            return Fail();
        }
        w.forcedRequest = true;
        w.drained = false;
        m_positionBase = m_pendingSeek;
        m_pendingSeek = kNoSeek;
        m_deliveredSinceBase = 0;
        m_filled = 0;
        m_oldest = 0;
    }
    // 3. Input: one compressed frame.
    if (!w.drained && m_currentFrame < m_info.frameCount && w.transform->AcceptsInput()) {
        const std::uint32_t frame = m_currentFrame;
        const std::uint32_t size = FrameSize(frame);
        if (w.haveHeld || m_stream->GetAvailable() >= size) {
            bool fed = false;
            if (w.haveHeld) {
                m_lock.Leave();
                fed = w.transform->ProcessInput(w.held.data(), static_cast<std::uint32_t>(w.held.size())) ==
                      plat::EAacStatus::Ok;
                m_lock.Enter();
                w.haveHeld = false;
            } else {
                // The frame's bytes are copied under the lock: a close may hand the stream back at any time.
                w.input.resize(size);
                std::uint32_t copied = 0;
                while (copied < size) {
                    std::uint32_t n = 0;
                    const std::uint8_t* data = m_stream->GetData(&n);
                    if (data == nullptr || n == 0) {
                        return Fail();
                    }
                    n = std::min(n, size - copied);
                    std::memcpy(w.input.data() + copied, data, n);
                    if (m_stream->Consume(n) != kQHSLOk) {
                        return Fail();
                    }
                    copied += n;
                }
                const bool loopNow = m_loopEnabled;
                m_lock.Leave();
                fed = w.transform->ProcessInput(w.input.data(), size) == plat::EAacStatus::Ok;
                m_lock.Enter();
                if (fed && !loopNow && frame + 1 >= m_info.frameCount) {
                    w.held = w.input;
                    w.haveHeld = true;
                }
            }
            if (m_state == EQHSLDecoderState::Closing) {
                return true;
            }
            if (!fed) {
                return Fail();
            }
            w.progress = true;
            if (m_pendingSeek != kNoSeek && !m_endReached) {
                QHSLSetEvent(&m_request);
                return false;
            }
            if (!w.haveHeld) {
                m_currentFrame = frame + 1;
                w.loopAtFeed = m_loopEnabled;
                if (w.loopAtFeed && m_currentFrame > m_info.loopEndFrame) {
                    m_currentFrame = m_info.loopStartFrame;
                }
                if (m_currentFrame >= m_info.frameCount && !w.loopAtFeed) {
                    w.drained = true;
                    if (!w.transform->Drain()) {
                        return Fail();
                    }
                }
            }
        }
    }
    // 4. Output.
    if (!m_endReached && !w.haveOutput) {
        m_lock.Leave();
        const plat::EAacStatus status = w.transform->ProcessOutput(&w.output);
        m_lock.Enter();
        if (m_state == EQHSLDecoderState::Closing) {
            return true;
        }
        if (status == plat::EAacStatus::Failed) {
            return Fail();
        }
        w.progress = true;
        w.haveOutput = status == plat::EAacStatus::Ok;
        if (m_pendingSeek != kNoSeek) {
            QHSLSetEvent(&m_request);
            return false;
        }
    }
    // 5. Buffer fill.
    if (m_filled < 3 && w.haveOutput) {
        FillBuffer(w);
    }
    if (!m_endReached && m_filled < 3 && w.progress) {
        QHSLSetEvent(&m_request);
    }
    return false;
}

void CQHSLAacDecoder::FillBuffer(SWorker& w) {
    w.haveOutput = false;
    const std::uint64_t b = m_info.bytesPerFrame;
    const std::uint64_t total = w.output.size() / b;
    if (total == 0) {
        return;
    }
    if (m_skipFrames >= total) {
        w.counter += total;
        m_skipFrames -= static_cast<std::uint32_t>(total);
        return;
    }
    const std::uint64_t first = m_skipFrames;
    std::uint64_t n = total - first;
    m_skipFrames = 0;
    w.counter += total;
    const std::uint64_t sbr = m_info.sbrFactor;
    if (!w.loopAtFeed) {
        const std::uint64_t end = (static_cast<std::uint64_t>(m_info.delay) + m_info.playableSamples) * sbr;
        if (w.counter >= end) {
            n -= std::min(n, w.counter - end);
            m_endReached = true;
            w.counter = end;
        }
    } else {
        const std::uint64_t loopEnd =
            (static_cast<std::uint64_t>(m_info.loopStartSample) + m_info.loopLength) * sbr;
        if (w.counter >= loopEnd) {
            n -= std::min(n, w.counter - loopEnd);
            m_skipFrames = static_cast<std::uint32_t>(m_info.loopStartOffset * sbr);
            w.counter = static_cast<std::uint64_t>(m_info.loopStartFrame) * 1024 * sbr;
        }
    }
    n = std::min<std::uint64_t>(n, kFramesPerBuffer);
    if (n == 0) {
        return;
    }
    const std::uint32_t slot = (m_oldest + m_filled) % 3;
    std::memcpy(m_buffers[slot], w.output.data() + first * b, n * b);
    m_counts[slot] = static_cast<std::uint32_t>(n);
    ++m_filled;
}

} // namespace qhgl
