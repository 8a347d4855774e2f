// A stream channel: one streamed sound's stream (a cacher over its source, plain or deciphered), its
// decoder (made by codec identifier or wrapped in a locking proxy), three decode buffers and its stream
// render voice, with the cycle that decodes into free buffers, hands filled ones to the voice and reclaims
// played ones. Also the decoder proxy, the channel sizing, the render commands, stream-channel groups and
// the priority list of the effects half.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/sound/codecs/decoder.h"
#include "engine/sound/codecs/file_cacher.h"
#include "engine/sound/core/decipher_reader.h"
#include "engine/sound/core/registry.h"
#include "engine/sound/output/stream_voice.h"
#include "platform/kernel/critical_section.h"

namespace qhgl {

// Serialises every call into the wrapped decoder; with none wrapped it answers -4 (open, loop, seek), 0 or
// null, and -28 for the last operation.
class CQHSLDecoderProxy final : public IQHSLDecoder {
public:
    explicit CQHSLDecoderProxy(IQHSLDecoder* decoder) : m_decoder(decoder) {}
    QHSLResult Open(IQHSLStream* stream) override;
    IQHSLStream* Close() override;
    std::int32_t GetState() override;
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
    float GetBufferFill() override;
    bool IsFullyBuffered() override;
    std::uint32_t GetPosition() override;
    QHSLResult Seek(std::uint32_t frame) override;
    std::uint32_t GetReadableFrames(bool* atEnd) override;
    QHSLResult Read(QHSLDecodeRequest* request, bool* atEnd) override;
    QHSLResult GetFormatExtension(void*, std::uint32_t) override { return kQHSLNotSupportedByClass; }
    QHSLResult Release(void**) override { return kQHSLNotSupportedByClass; }
    // Hands the wrapped decoder back; the proxy answers with its defaults from then on.
    IQHSLDecoder* Take();

private:
    template <class R, class F> R Call(R none, F&& f);
    plat::CCriticalSection m_lock;
    IQHSLDecoder* m_decoder;
};

// Render-command flags of the per-pass command records.
inline constexpr std::uint32_t kQHSLCommandStop = 0x4;
inline constexpr std::uint32_t kQHSLCommandFadeOut = 0x8;
inline constexpr std::uint32_t kQHSLCommandPause = 0x10;
inline constexpr std::uint32_t kQHSLCommandResume = 0x20;

// The command word and fade time of one channel's command record in the current pass.
struct QHSLCommandTarget {
    std::uint32_t* flags;
    float* fadeTime;
};

// What a channel (or a sample channel's link) remembers of the commands sent in its life.
struct QHSLChannelCommandState {
    bool active = false;
    bool stopSent = false;
    bool paused = false;
    bool fadeSent = false;
};

void QHSLFadeOutChannel(QHSLChannelCommandState* channel, QHSLCommandTarget command, float seconds);
void QHSLStopChannel(QHSLChannelCommandState* channel, QHSLCommandTarget command);
void QHSLPauseChannel(QHSLChannelCommandState* channel, QHSLCommandTarget command);
void QHSLResumeChannel(QHSLChannelCommandState* channel, QHSLCommandTarget command);

// Bytes of a channel's three decode buffers: 98304 (more for wide streams with option bit 3 or 2), times
// the tracks from 2, rounded up to 2048, times 3.
std::uint32_t QHSLGetChannelBufferBytes(std::uint32_t channels, std::uint32_t tracks, std::uint32_t options);
// The largest decoder a channel may hold (the AAC decoder for 6 channels).
std::uint32_t QHSLGetChannelDecoderBytes();

struct QHSLStreamChannelGroup;

class CQHSLStreamChannel {
public:
    static constexpr std::uint32_t kBuffers = 3;

    // The channel's stream and voice are the caller's; the decoder lives in the given block, the three
    // buffers in the given bytes (split in three).
    CQHSLStreamChannel(CQHSLFileCacher* stream, CQHSLStreamVoice* voice, void* decoderBlock,
                       std::uint32_t decoderBlockSize, std::uint8_t* buffers, std::uint32_t bufferBytes);
    ~CQHSLStreamChannel();
    CQHSLStreamChannel(const CQHSLStreamChannel&) = delete;
    CQHSLStreamChannel& operator=(const CQHSLStreamChannel&) = delete;

    // -4 when a decoder is bound or the chunk kind names no codec, -37 for an unknown codec identifier; an
    // open that fails destroys the decoder again and is returned.
    QHSLResult CreateDecoder(const std::uint8_t* entryChunk, std::uint32_t chunkSize);
    QHSLResult BindDecoderProxy(IQHSLDecoder* decoder);
    // -2 while the decoder is still closing or a fetch is pending (try again); 0 once all is released.
    QHSLResult ReleaseDecoder();
    QHSLResult AttachStream(IQHSLStreamSource* source, std::uint64_t offset, std::uint64_t length,
                            std::uint32_t prefetch);
    QHSLResult AttachEncipheredStream(IQHSLStreamSource* source, std::uint64_t offset, std::uint64_t length,
                                      std::uint32_t prefetch, std::uint64_t paddedLength,
                                      const QHSLBlowfishKey* key);
    // -2 opening, 0 ready, -52 failed; -4 without a decoder.
    QHSLResult GetDecoderState();
    QHSLResult DisableLoop();
    QHSLResult Seek(std::uint32_t frame);
    // -2 while buffering (less than two seconds readable, below 70% and not fully buffered) or not primed.
    QHSLResult IsReady();
    QHSLResult IsPrimed() const;
    QHSLResult FillBuffers();
    // Returns the buffers the voice has played to the free side, then queues every filled one.
    std::uint32_t SubmitBuffers(std::uint32_t queuedAtVoice);
    std::uint32_t ResetBuffers();

    void SetActive(bool active) { m_commands.active = active; }
    void SetPrimed(bool primed) { m_primed = primed; }
    QHSLChannelCommandState* Commands() { return &m_commands; }
    IQHSLDecoder* Decoder() const { return m_decoder; }
    // The wrapped decoder of a proxy (which then answers with its defaults); null otherwise.
    IQHSLDecoder* TakeProxiedDecoder();
    bool IsAttached() const { return m_attached; }
    bool EndSubmitted() const { return m_endSubmitted; }
    std::uint32_t FilledCount() const { return m_filled.load(std::memory_order_acquire); }
    std::uint32_t FreeCount() const { return m_free.load(std::memory_order_acquire); }

    QHSLListLinks<CQHSLStreamChannel> m_groupLinks;
    bool m_linked = false;

private:
    struct SBuffer {
        QHSLDecodeRequest request;
        std::uint8_t* data;
        std::uint32_t size;
        bool end;
    };

    CQHSLFileCacher* m_stream;
    CQHSLStreamVoice* m_voice;
    void* m_decoderBlock;
    std::uint32_t m_decoderBlockSize;
    IQHSLDecoder* m_decoder = nullptr;
    bool m_proxy = false;
    QHSLDecipherReader m_reader;
    bool m_attached = false;
    bool m_primed = false;
    bool m_atEnd = false;
    bool m_endSubmitted = false;
    QHSLChannelCommandState m_commands;
    SBuffer m_buffers[kBuffers];
    std::atomic<std::uint32_t> m_filled{0};
    std::atomic<std::uint32_t> m_free{kBuffers};
    std::uint32_t m_outstanding = 0;
    std::uint32_t m_readIndex = 0;
    std::uint32_t m_writeIndex = 0;
};

// A group of stream channels sharing one stream-voice pool.
struct QHSLStreamChannelGroup {
    CQHSLStreamVoicePool* pool = nullptr;
    CQHSLStreamChannel* channels = nullptr;
    std::uint32_t count = 0;
    QHSLList<CQHSLStreamChannel, &CQHSLStreamChannel::m_groupLinks> list;
};

// -38 when a pool is attached; links every channel not yet linked.
QHSLResult QHSLAttachGroupChannels(QHSLStreamChannelGroup* group, CQHSLStreamVoicePool* pool,
                                   CQHSLStreamChannel* channels, std::uint32_t count);
// -39 when no pool is attached.
QHSLResult QHSLDetachGroupChannels(QHSLStreamChannelGroup* group, CQHSLStreamVoicePool** pool,
                                   CQHSLStreamChannel** channels, std::uint32_t* count);

// The effects half's priority-ordered list over caller-given items.
struct QHSLPriorityItem {
    const void* key;
    void* data;
    void* object;
    std::uint32_t order;
    std::int32_t priority;
    float weight;
};

struct QHSLPriorityList {
    QHSLPriorityItem* items;
    std::uint32_t count;
    std::uint32_t capacity;
};

// Higher priority first; at equal priority a negative weight first, else larger weights first; ties of the
// same key keep their order runs (see the key-ordering flag). A full list drops the item.
void QHSLInsertByPriority(QHSLPriorityList* list, const void* key, void* data, void* object,
                          std::uint32_t order, std::int32_t priority, bool keyOrdering, float weight);

// Entries of a voice-reference list: the voice and object they name, then the owner's words.
struct QHSLVoiceRef {
    void* voice;
    void* object;
    std::uint8_t rest[24];
};
static_assert(sizeof(QHSLVoiceRef) == 40, "voice reference entry");

// Remove every entry of the voice (or of the voice and object); later entries move up in order.
void QHSLRemoveVoiceRefs(QHSLVoiceRef* entries, std::uint32_t* count, const void* voice);
void QHSLRemoveVoiceObjectRefs(QHSLVoiceRef* entries, std::uint32_t* count, const void* voice,
                               const void* object);

} // namespace qhgl
