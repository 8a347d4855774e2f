// Stream channels: decoder binding by codec identifier or through a proxy, plain and enciphered stream
// attachment, readiness, the three-buffer decode and submit cycle, render commands, sizing, groups and the
// priority list.
#include "engine/sound/output/stream_channel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/sound/codecs/aac_decoder.h"
#include "engine/sound/codecs/pcm_decoder.h"
#include "engine/sound/codecs/xwma_decoder.h"

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Stream-entry chunk kinds that carry a codec identifier at offset 16.
constexpr std::uint32_t kCodecChunkKinds[] = {0x8d47ea3d, 0x6cfcf4a0, 0x7c002264,
                                              0x7d43d038, 0x9f5292df, 0xd71f3a79};

} // namespace

// --- proxy --------------------------------------------------------------------------------------------

template <class R, class F> R CQHSLDecoderProxy::Call(R none, F&& f) {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_decoder != nullptr ? f(m_decoder) : none;
}

QHSLResult CQHSLDecoderProxy::Open(IQHSLStream* stream) {
    return Call(kQHSLWrongState, [&](IQHSLDecoder* d) { return d->Open(stream); });
}
IQHSLStream* CQHSLDecoderProxy::Close() {
    return Call(static_cast<IQHSLStream*>(nullptr), [](IQHSLDecoder* d) { return d->Close(); });
}
std::int32_t CQHSLDecoderProxy::GetState() {
    return Call(0, [](IQHSLDecoder* d) { return d->GetState(); });
}
std::int32_t CQHSLDecoderProxy::Update() {
    return Call(0, [](IQHSLDecoder* d) { return d->Update(); });
}
std::uint32_t CQHSLDecoderProxy::GetFormat() {
    return Call(0u, [](IQHSLDecoder* d) { return d->GetFormat(); });
}
std::uint32_t CQHSLDecoderProxy::GetChannelCount() {
    return Call(0u, [](IQHSLDecoder* d) { return d->GetChannelCount(); });
}
std::uint32_t CQHSLDecoderProxy::GetSampleRate() {
    return Call(0u, [](IQHSLDecoder* d) { return d->GetSampleRate(); });
}
std::uint32_t CQHSLDecoderProxy::GetTrackCount() {
    return Call(0u, [](IQHSLDecoder* d) { return d->GetTrackCount(); });
}
std::uint32_t CQHSLDecoderProxy::GetFramesPerBlock() {
    return Call(0u, [](IQHSLDecoder* d) { return d->GetFramesPerBlock(); });
}
std::uint32_t CQHSLDecoderProxy::GetBlockSize() {
    return Call(0u, [](IQHSLDecoder* d) { return d->GetBlockSize(); });
}
std::uint32_t CQHSLDecoderProxy::GetFrameCount() {
    return Call(0u, [](IQHSLDecoder* d) { return d->GetFrameCount(); });
}
QHSLResult CQHSLDecoderProxy::GetLoop(std::int32_t* start, std::int32_t* length) {
    return Call(kQHSLWrongState, [&](IQHSLDecoder* d) { return d->GetLoop(start, length); });
}
QHSLResult CQHSLDecoderProxy::SetLoopEnabled(bool enabled) {
    return Call(kQHSLWrongState, [&](IQHSLDecoder* d) { return d->SetLoopEnabled(enabled); });
}
float CQHSLDecoderProxy::GetBufferFill() {
    return Call(0.0f, [](IQHSLDecoder* d) { return d->GetBufferFill(); });
}
bool CQHSLDecoderProxy::IsFullyBuffered() {
    return Call(false, [](IQHSLDecoder* d) { return d->IsFullyBuffered(); });
}
std::uint32_t CQHSLDecoderProxy::GetPosition() {
    return Call(0u, [](IQHSLDecoder* d) { return d->GetPosition(); });
}
QHSLResult CQHSLDecoderProxy::Seek(std::uint32_t frame) {
    return Call(kQHSLWrongState, [&](IQHSLDecoder* d) { return d->Seek(frame); });
}
std::uint32_t CQHSLDecoderProxy::GetReadableFrames(bool* atEnd) {
    return Call(0u, [&](IQHSLDecoder* d) { return d->GetReadableFrames(atEnd); });
}
QHSLResult CQHSLDecoderProxy::Read(QHSLDecodeRequest* request, bool* atEnd) {
    return Call(kQHSLOk, [&](IQHSLDecoder* d) { return d->Read(request, atEnd); });
}

IQHSLDecoder* CQHSLDecoderProxy::Take() {
    plat::CCriticalSectionGuard guard(m_lock);
    IQHSLDecoder* decoder = m_decoder;
    m_decoder = nullptr;
    return decoder;
}

// --- commands, sizing ---------------------------------------------------------------------------------

void QHSLFadeOutChannel(QHSLChannelCommandState* channel, QHSLCommandTarget command, float seconds) {
    if (channel->active && !channel->stopSent && !channel->fadeSent) {
        *command.flags |= kQHSLCommandFadeOut;
        *command.fadeTime = seconds;
        channel->fadeSent = true;
    }
}

void QHSLStopChannel(QHSLChannelCommandState* channel, QHSLCommandTarget command) {
    if (channel->active && !channel->stopSent) {
        *command.flags = kQHSLCommandStop;
        channel->stopSent = true;
    }
}

void QHSLPauseChannel(QHSLChannelCommandState* channel, QHSLCommandTarget command) {
    if (channel->active) {
        *command.flags = (*command.flags & ~kQHSLCommandResume) | kQHSLCommandPause;
        channel->paused = true;
    }
}

void QHSLResumeChannel(QHSLChannelCommandState* channel, QHSLCommandTarget command) {
    if (channel->active) {
        *command.flags = (*command.flags & ~kQHSLCommandPause) | kQHSLCommandResume;
        channel->paused = false;
    }
}

std::uint32_t QHSLGetChannelBufferBytes(std::uint32_t channels, std::uint32_t tracks, std::uint32_t options) {
    std::uint64_t bytes = 98304;
    if ((options & 8u) != 0) {
        bytes = std::max<std::uint64_t>(bytes, 8192ull * channels);
    } else if ((options & 4u) != 0) {
        bytes = std::max<std::uint64_t>(bytes, 4096ull * channels);
    }
    if (tracks >= 2) {
        bytes *= tracks;
    }
    bytes = (bytes + 2047) / 2048 * 2048;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes * 3, UINT32_MAX));
}

std::uint32_t QHSLGetChannelDecoderBytes() {
    return std::max({CQHSLPcmStreamDecoder::GetPcmStreamDecoderSize(), CQHSLWaveDecoder::GetWaveDecoderSize(),
                     CQHSLXwmaDecoder::GetXwmaDecoderSize(), CQHSLAacDecoder::GetAacDecoderSize(6)});
}

// --- channel ------------------------------------------------------------------------------------------

CQHSLStreamChannel::CQHSLStreamChannel(CQHSLFileCacher* stream, CQHSLStreamVoice* voice, void* decoderBlock,
                                       std::uint32_t decoderBlockSize, std::uint8_t* buffers,
                                       std::uint32_t bufferBytes)
    : m_stream(stream), m_voice(voice), m_decoderBlock(decoderBlock), m_decoderBlockSize(decoderBlockSize) {
    const std::uint32_t each = bufferBytes / kBuffers;
    for (std::uint32_t i = 0; i < kBuffers; ++i) {
        m_buffers[i] = SBuffer{{}, buffers + static_cast<std::size_t>(i) * each, each, false};
    }
}

CQHSLStreamChannel::~CQHSLStreamChannel() {
    // A decoder still bound is ended here; its worker (if any) is told to stop and joined.
    if (m_decoder != nullptr) {
        m_decoder->Close();
        if (m_proxy) {
            static_cast<CQHSLDecoderProxy*>(m_decoder)->~CQHSLDecoderProxy();
        } else {
            DestroyDecoder(m_decoder, nullptr);
        }
    }
    if (m_attached && m_stream != nullptr) {
        m_stream->Detach();
    }
    m_reader.Reset();
}

QHSLResult CQHSLStreamChannel::CreateDecoder(const std::uint8_t* chunk, std::uint32_t chunkSize) {
    if (m_decoder != nullptr || chunk == nullptr || chunkSize < 20) {
        return kQHSLWrongState;
    }
    if (std::find(std::begin(kCodecChunkKinds), std::end(kCodecChunkKinds), Read32(chunk)) ==
        std::end(kCodecChunkKinds)) {
        return kQHSLWrongState;
    }
    const std::uint32_t codec = Read32(chunk + 16);
    IQHSLDecoder* decoder = nullptr;
    QHSLResult result;
    if (codec == kQHSLCodecPcmStream) {
        result = CQHSLPcmStreamDecoder::CreatePcmStreamDecoder(m_decoderBlock, m_decoderBlockSize, &decoder);
    } else if (codec == kQHSLCodecXwma) {
        result = CQHSLXwmaDecoder::CreateXwmaDecoder(m_decoderBlock, m_decoderBlockSize, &decoder);
    } else if (codec == kQHSLCodecWave) {
        result = CQHSLWaveDecoder::CreateWaveDecoder(m_decoderBlock, m_decoderBlockSize, &decoder);
    } else if (codec == kQHSLCodecAac) {
        QHSLAacDecoderDesc desc;
        desc.maxChannels = Read32(chunk + 12);
        desc.priority = 1;
        result = CQHSLAacDecoder::CreateAacDecoder(m_decoderBlock, m_decoderBlockSize, &desc, &decoder);
    } else {
        return kQHSLUnsupportedFormat;
    }
    if (result != kQHSLOk) {
        return result;
    }
    if (const QHSLResult opened = decoder->Open(m_stream); opened != kQHSLOk) {
        DestroyDecoder(decoder, nullptr);
        return opened;
    }
    m_decoder = decoder;
    m_proxy = false;
    return kQHSLOk;
}

QHSLResult CQHSLStreamChannel::BindDecoderProxy(IQHSLDecoder* decoder) {
    if (m_decoder != nullptr || m_decoderBlockSize < sizeof(CQHSLDecoderProxy) + 8) {
        return kQHSLWrongState;
    }
    void* place =
        reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(m_decoderBlock) + 7) & ~std::uintptr_t{7});
    m_decoder = new (place) CQHSLDecoderProxy(decoder);
    m_proxy = true;
    return kQHSLOk;
}

IQHSLDecoder* CQHSLStreamChannel::TakeProxiedDecoder() {
    return m_proxy ? static_cast<CQHSLDecoderProxy*>(m_decoder)->Take() : nullptr;
}

QHSLResult CQHSLStreamChannel::ReleaseDecoder() {
    if (m_decoder != nullptr) {
        m_decoder->Close();
        if (m_decoder->Update() != 0) {
            return kQHSLBusy; // the AAC worker needs passes to stop
        }
        if (m_proxy) {
            static_cast<CQHSLDecoderProxy*>(m_decoder)->~CQHSLDecoderProxy();
        } else if (DestroyDecoder(m_decoder, nullptr) != kQHSLOk) {
            return kQHSLBusy;
        }
        m_decoder = nullptr;
        m_proxy = false;
    }
    if (m_attached) {
        if (m_stream->GetStatus() == kQHSLBusy) {
            m_stream->Cancel();
            return kQHSLBusy;
        }
        IQHSLStreamSource* source = m_stream->Detach();
        m_attached = false;
        if (source == &m_reader) {
            m_reader.Reset();
        }
    }
    return kQHSLOk;
}

QHSLResult CQHSLStreamChannel::AttachStream(IQHSLStreamSource* source, std::uint64_t offset,
                                            std::uint64_t length, std::uint32_t prefetch) {
    if (m_attached) {
        return kQHSLWrongState;
    }
    if (const QHSLResult result = m_stream->Attach(source, offset, length); result != kQHSLOk) {
        return result;
    }
    m_attached = true;
    if (prefetch != 0) {
        return m_stream->Request(prefetch, prefetch);
    }
    return kQHSLOk;
}

QHSLResult CQHSLStreamChannel::AttachEncipheredStream(IQHSLStreamSource* source, std::uint64_t offset,
                                                      std::uint64_t length, std::uint32_t prefetch,
                                                      std::uint64_t paddedLength,
                                                      const QHSLBlowfishKey* key) {
    if (m_attached) {
        return kQHSLWrongState;
    }
    if (const QHSLResult result = m_reader.Setup(source, offset, length, paddedLength, key);
        result != kQHSLOk) {
        return result;
    }
    if (const QHSLResult result = AttachStream(&m_reader, 0, length, prefetch); result != kQHSLOk) {
        if (!m_attached) {
            m_reader.Reset();
        }
        return result;
    }
    return kQHSLOk;
}

QHSLResult CQHSLStreamChannel::GetDecoderState() {
    if (m_decoder == nullptr) {
        return kQHSLWrongState;
    }
    const std::int32_t state = m_decoder->Update();
    return state == 1 ? kQHSLBusy : state == 2 ? kQHSLOk : kQHSLInvalidBank;
}

QHSLResult CQHSLStreamChannel::DisableLoop() {
    return m_decoder != nullptr ? m_decoder->SetLoopEnabled(false) : kQHSLWrongState;
}

QHSLResult CQHSLStreamChannel::Seek(std::uint32_t frame) {
    return m_decoder != nullptr ? m_decoder->Seek(frame) : kQHSLWrongState;
}

QHSLResult CQHSLStreamChannel::IsReady() {
    if (!m_commands.active || m_decoder == nullptr) {
        return kQHSLWrongState;
    }
    if (m_decoder->Update() != static_cast<std::int32_t>(EQHSLDecoderState::Ready)) {
        return kQHSLInvalidBank;
    }
    bool atEnd = false;
    const std::uint64_t readable = m_decoder->GetReadableFrames(&atEnd);
    if (!atEnd && readable < 2ull * m_decoder->GetSampleRate() && m_decoder->GetBufferFill() < 0.7f &&
        !m_stream->IsFullyBuffered()) {
        return kQHSLBusy;
    }
    return m_primed ? kQHSLOk : kQHSLBusy;
}

QHSLResult CQHSLStreamChannel::IsPrimed() const {
    if (!m_commands.active) {
        return kQHSLWrongState;
    }
    return m_primed ? kQHSLOk : kQHSLBusy;
}

QHSLResult CQHSLStreamChannel::FillBuffers() {
    if (m_decoder == nullptr || m_decoder->Update() != static_cast<std::int32_t>(EQHSLDecoderState::Ready)) {
        return kQHSLWrongState;
    }
    const std::uint32_t format = m_decoder->GetFormat();
    const std::uint32_t block = m_decoder->GetBlockSize();
    const std::uint32_t framesPerBlock = std::max(m_decoder->GetFramesPerBlock(), 1u);
    while (!m_atEnd && m_free.load(std::memory_order_acquire) > 0) {
        SBuffer& buffer = m_buffers[m_writeIndex];
        buffer.request = {};
        buffer.request.dest = buffer.data;
        if (format == kQHSLFormatXwma) {
            buffer.request.tag = kQHSLDecodeXwmaTag;
            buffer.request.size = 56;
            buffer.request.byteCount = buffer.size;
        } else {
            buffer.request.tag = kQHSLDecodePcmTag;
            buffer.request.size = 32;
            // A buffer never takes more than it holds, whatever the decoder's block says.
            buffer.request.byteCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                static_cast<std::uint64_t>(block) * (2048 / framesPerBlock), buffer.size));
        }
        bool atEnd = false;
        if (m_decoder->Read(&buffer.request, &atEnd) != kQHSLOk) {
            break;
        }
        buffer.end = atEnd;
        m_atEnd = atEnd;
        m_free.fetch_sub(1, std::memory_order_acq_rel);
        m_filled.fetch_add(1, std::memory_order_acq_rel);
        m_writeIndex = (m_writeIndex + 1) % kBuffers;
    }
    return kQHSLOk;
}

std::uint32_t CQHSLStreamChannel::SubmitBuffers(std::uint32_t queuedAtVoice) {
    if (m_outstanding > queuedAtVoice) {
        m_free.fetch_add(m_outstanding - queuedAtVoice, std::memory_order_acq_rel);
        m_outstanding = queuedAtVoice;
    }
    std::uint32_t filled = m_filled.load(std::memory_order_acquire);
    while (filled > 0) {
        SBuffer& buffer = m_buffers[m_readIndex];
        // The decoder's request is the buffer record the voice takes: data and bytes at 16 and 24 for PCM,
        // the whole request (play range, decoded bytes) for xWMA.
        QHSLParamRecord record[4] = {};
        auto* bytes = reinterpret_cast<std::uint8_t*>(record);
        const bool xwma = buffer.request.tag == kQHSLDecodeXwmaTag;
        record[0].id = xwma ? kQHSLRecordPcmFormat : kQHSLRecordSource;
        record[0].size = xwma ? 56 : 32;
        const void* data = buffer.data;
        std::memcpy(bytes + 16, &data, sizeof data);
        std::memcpy(bytes + 24, &buffer.request.byteCount, 4);
        std::memcpy(bytes + 28, &buffer.request.playBegin, 4);
        std::memcpy(bytes + 32, &buffer.request.playLength, 4);
        std::memcpy(bytes + 40, &buffer.request.decodedBytes, 4);
        if (m_voice != nullptr) {
            m_voice->SubmitBuffers(record, buffer.end);
        }
        if (buffer.end) {
            m_endSubmitted = true;
        }
        ++m_outstanding;
        filled = m_filled.fetch_sub(1, std::memory_order_acq_rel) - 1;
        m_readIndex = (m_readIndex + 1) % kBuffers;
    }
    return filled;
}

std::uint32_t CQHSLStreamChannel::ResetBuffers() {
    m_filled.store(0, std::memory_order_release);
    const std::uint32_t previous = m_free.exchange(kBuffers, std::memory_order_acq_rel);
    m_outstanding = 0;
    m_readIndex = 0;
    m_writeIndex = 0;
    m_endSubmitted = false;
    return previous;
}

// --- groups, lists ------------------------------------------------------------------------------------

QHSLResult QHSLAttachGroupChannels(QHSLStreamChannelGroup* group, CQHSLStreamVoicePool* pool,
                                   CQHSLStreamChannel* channels, std::uint32_t count) {
    if (group->pool != nullptr) {
        return kQHSLAlreadyAttached;
    }
    group->pool = pool;
    group->channels = channels;
    group->count = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!channels[i].m_linked) {
            group->list.PushBack(&channels[i]);
            channels[i].m_linked = true;
        }
    }
    return kQHSLOk;
}

QHSLResult QHSLDetachGroupChannels(QHSLStreamChannelGroup* group, CQHSLStreamVoicePool** pool,
                                   CQHSLStreamChannel** channels, std::uint32_t* count) {
    if (group->pool == nullptr) {
        return kQHSLNotAttached;
    }
    *pool = group->pool;
    *channels = group->channels;
    *count = group->count;
    group->pool = nullptr;
    group->channels = nullptr;
    group->count = 0;
    while (CQHSLStreamChannel* channel = group->list.Head()) {
        group->list.Unlink(channel);
        channel->m_groupLinks = {};
        channel->m_linked = false;
    }
    return kQHSLOk;
}

namespace {

// -1 when a ranks before b, 1 when after, 0 for a tie.
int Rank(std::int32_t priority, float weight, const QHSLPriorityItem& other) {
    if (priority != other.priority) {
        return priority > other.priority ? -1 : 1;
    }
    const bool negative = weight < 0.0f;
    const bool otherNegative = other.weight < 0.0f;
    if (negative != otherNegative) {
        return negative ? -1 : 1;
    }
    if (negative || weight == other.weight) {
        return 0;
    }
    return weight > other.weight ? -1 : 1;
}

} // namespace

void QHSLInsertByPriority(QHSLPriorityList* list, const void* key, void* data, void* object,
                          std::uint32_t order, std::int32_t priority, bool keyOrdering, float weight) {
    const QHSLPriorityItem item{key, data, object, order, priority, weight};
    if (list->count >= list->capacity) {
        return;
    }
    std::uint32_t at = 0;
    for (; at < list->count; ++at) {
        const QHSLPriorityItem& other = list->items[at];
        const int rank = Rank(priority, weight, other);
        if (rank < 0) {
            break;
        }
        if (rank > 0) {
            continue;
        }
        if (other.key != key) {
            if (keyOrdering) {
                continue; // passed: ranking goes on behind it
            }
            break;
        }
        // A run of the same key: placed by order within it.
        while (at < list->count && list->items[at].key == key) {
            const std::uint32_t runOrder = list->items[at].order;
            if (keyOrdering ? runOrder > order : runOrder <= order) {
                break;
            }
            ++at;
        }
        break;
    }
    std::copy_backward(list->items + at, list->items + list->count, list->items + list->count + 1);
    list->items[at] = item;
    ++list->count;
}

void QHSLRemoveVoiceRefs(QHSLVoiceRef* entries, std::uint32_t* count, const void* voice) {
    QHSLVoiceRef* end =
        std::remove_if(entries, entries + *count, [&](const QHSLVoiceRef& e) { return e.voice == voice; });
    *count = static_cast<std::uint32_t>(end - entries);
}

void QHSLRemoveVoiceObjectRefs(QHSLVoiceRef* entries, std::uint32_t* count, const void* voice,
                               const void* object) {
    QHSLVoiceRef* end = std::remove_if(entries, entries + *count, [&](const QHSLVoiceRef& e) {
        return e.voice == voice && e.object == object;
    });
    *count = static_cast<std::uint32_t>(end - entries);
}

} // namespace qhgl
