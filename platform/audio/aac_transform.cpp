// The AAC transform over the system's AAC decoder library: planar float frames are converted to
// interleaved 16-bit PCM here.
#include "platform/audio/aac_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace plat {
namespace {

constexpr std::uint32_t kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                      22050, 16000, 12000, 11025, 8000,  7350};

int RateIndex(std::uint32_t rate) {
    for (int i = 0; i < 13; ++i) {
        if (kRates[i] == rate) {
            return i;
        }
    }
    return -1;
}

class CBitWriter {
public:
    void Put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (m_used % 8 == 0) {
                m_bytes.push_back(0);
            }
            m_bytes.back() =
                static_cast<std::uint8_t>(m_bytes.back() | ((value >> i) & 1u) << (7 - m_used % 8));
            ++m_used;
        }
    }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
    int m_used = 0;
};

std::int16_t ToPcm16(float v) {
    const float scaled = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(std::lrintf(scaled));
}

} // namespace

std::vector<std::uint8_t> BuildAacAudioSpecificConfig(std::uint32_t channels, std::uint32_t coreRate,
                                                      std::uint32_t outputRate) {
    const int core = RateIndex(coreRate);
    const int output = RateIndex(outputRate);
    if (core < 0 || output < 0 || channels == 0 || channels == 7 || channels > 8) {
        return {};
    }
    CBitWriter bits;
    bits.Put(2, 5); // AAC LC
    bits.Put(static_cast<std::uint32_t>(core), 4);
    bits.Put(channels == 8 ? 7 : channels, 4);
    bits.Put(0, 3);
    if (outputRate != coreRate) {
        bits.Put(0x2b7, 11); // sync extension
        bits.Put(5, 5);      // SBR
        bits.Put(1, 1);
        bits.Put(static_cast<std::uint32_t>(output), 4);
        bits.Put(0, 3);
    }
    return bits.Take();
}

struct CAacTransform::SCodec {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~SCodec() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

std::unique_ptr<CAacTransform> CAacTransform::Create(std::uint32_t channels, std::uint32_t coreRate,
                                                     std::uint32_t outputRate) {
    const std::vector<std::uint8_t> config = BuildAacAudioSpecificConfig(channels, coreRate, outputRate);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (config.empty() || codec == nullptr) {
        return nullptr;
    }
    auto state = std::make_unique<SCodec>();
    state->context = avcodec_alloc_context3(codec);
    state->frame = av_frame_alloc();
    state->packet = av_packet_alloc();
    if (state->context == nullptr || state->frame == nullptr || state->packet == nullptr) {
        return nullptr;
    }
    state->context->extradata =
        static_cast<std::uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (state->context->extradata == nullptr) {
        return nullptr;
    }
    std::memcpy(state->context->extradata, config.data(), config.size());
    state->context->extradata_size = static_cast<int>(config.size());
    state->context->sample_rate = static_cast<int>(coreRate);
    av_channel_layout_default(&state->context->ch_layout, static_cast<int>(channels));
    if (avcodec_open2(state->context, codec, nullptr) < 0) {
        return nullptr;
    }
    return std::unique_ptr<CAacTransform>(new CAacTransform(std::move(state), channels));
}

CAacTransform::CAacTransform(std::unique_ptr<SCodec> codec, std::uint32_t channels)
    : m_codec(std::move(codec)), m_channels(channels) {}

CAacTransform::~CAacTransform() = default;

bool CAacTransform::TakeFrame() {
    if (!m_hasFrame && avcodec_receive_frame(m_codec->context, m_codec->frame) == 0) {
        m_hasFrame = true;
    }
    return m_hasFrame;
}

bool CAacTransform::AcceptsInput() {
    return !m_drained && !TakeFrame();
}

EAacStatus CAacTransform::ProcessInput(const std::uint8_t* frame, std::uint32_t size) {
    if (frame == nullptr || size == 0 || !AcceptsInput()) {
        return EAacStatus::Failed;
    }
    // The packet borrows a padded copy: the decoder may read a little past the frame's end.
    if (av_new_packet(m_codec->packet, static_cast<int>(size)) < 0) {
        return EAacStatus::Failed;
    }
    std::memcpy(m_codec->packet->data, frame, size);
    const int result = avcodec_send_packet(m_codec->context, m_codec->packet);
    av_packet_unref(m_codec->packet);
    // A frame the decoder cannot make sense of is dropped by it; only a refusal of the call fails.
    return result == 0 || result == AVERROR_INVALIDDATA ? EAacStatus::Ok : EAacStatus::Failed;
}

EAacStatus CAacTransform::ProcessOutput(std::vector<std::uint8_t>* pcm) {
    if (pcm == nullptr) {
        return EAacStatus::Failed;
    }
    if (!TakeFrame()) {
        return EAacStatus::NeedMoreInput;
    }
    AVFrame* frame = m_codec->frame;
    const int stored = frame->ch_layout.nb_channels;
    const int channels = static_cast<int>(m_channels);
    const int samples = frame->nb_samples;
    if (stored < channels) {
        av_frame_unref(frame);
        m_hasFrame = false;
        return EAacStatus::Failed;
    }
    pcm->assign(static_cast<std::size_t>(channels) * samples * 2, 0);
    auto* out = reinterpret_cast<std::int16_t*>(pcm->data());
    const auto format = static_cast<AVSampleFormat>(frame->format);
    for (int c = 0; c < channels; ++c) {
        for (int i = 0; i < samples; ++i) {
            std::int16_t v = 0;
            if (format == AV_SAMPLE_FMT_FLTP) {
                v = ToPcm16(reinterpret_cast<const float*>(frame->extended_data[c])[i]);
            } else if (format == AV_SAMPLE_FMT_S16P) {
                v = reinterpret_cast<const std::int16_t*>(frame->extended_data[c])[i];
            } else if (format == AV_SAMPLE_FMT_FLT) {
                v = ToPcm16(reinterpret_cast<const float*>(frame->extended_data[0])[i * stored + c]);
            } else if (format == AV_SAMPLE_FMT_S16) {
                v = reinterpret_cast<const std::int16_t*>(frame->extended_data[0])[i * stored + c];
            }
            out[static_cast<std::size_t>(i) * channels + c] = v;
        }
    }
    av_frame_unref(frame);
    m_hasFrame = false;
    return EAacStatus::Ok;
}

bool CAacTransform::Flush() {
    avcodec_flush_buffers(m_codec->context);
    av_frame_unref(m_codec->frame);
    m_hasFrame = false;
    m_drained = false;
    return true;
}

bool CAacTransform::Drain() {
    m_drained = true;
    const int result = avcodec_send_packet(m_codec->context, nullptr);
    return result == 0 || result == AVERROR_EOF;
}

} // namespace plat
