// "QHAC" container writer for tests and sample data.
#include "testing/sound/aac_writer.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace qhgl::test {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Encodes interleaved PCM into raw AAC frames; false when the encoder refuses.
bool Encode(const S_QHAC_DESC& desc, const std::vector<std::int16_t>& pcm,
            std::vector<std::vector<std::uint8_t>>* frames, std::uint32_t* delay) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr) {
        return false;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = context != nullptr && frame != nullptr && packet != nullptr;
    if (ok) {
        context->sample_rate = static_cast<int>(desc.sampleRate);
        context->sample_fmt = AV_SAMPLE_FMT_FLTP;
        context->bit_rate = 64000L * desc.channels;
        av_channel_layout_default(&context->ch_layout, desc.channels);
        ok = avcodec_open2(context, codec, nullptr) >= 0;
    }
    const std::size_t total = desc.channels == 0 ? 0 : pcm.size() / desc.channels;
    auto drain = [&]() {
        while (avcodec_receive_packet(context, packet) == 0) {
            frames->emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    for (std::size_t at = 0; ok && at < total; at += 1024) {
        frame->nb_samples = 1024;
        frame->format = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int c = 0; ok && c < desc.channels; ++c) {
            auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
            for (std::size_t i = 0; i < 1024; ++i) {
                plane[i] = at + i < total ? pcm[(at + i) * desc.channels + c] / 32768.0f : 0.0f;
            }
        }
        frame->nb_samples = static_cast<int>(std::min<std::size_t>(1024, total - at));
        ok = ok && avcodec_send_frame(context, frame) >= 0;
        av_frame_unref(frame);
        drain();
    }
    if (ok) {
        avcodec_send_frame(context, nullptr);
        drain();
        *delay = static_cast<std::uint32_t>(context->initial_padding);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return ok;
}

} // namespace

std::vector<std::uint8_t> WriteQhac(const S_QHAC_DESC& desc, const std::vector<std::int16_t>& interleaved) {
    std::vector<std::vector<std::uint8_t>> frames;
    std::uint32_t delay = 0;
    if (!Encode(desc, interleaved, &frames, &delay) || frames.empty()) {
        return {};
    }
    const auto count = static_cast<std::uint32_t>(frames.size());
    const std::uint32_t playable = static_cast<std::uint32_t>(interleaved.size() / desc.channels);
    const std::uint32_t totalSamples = count * 1024;
    if (totalSamples <= delay + playable) {
        return {};
    }
    const std::uint32_t tableOffset = 64;
    const std::uint32_t dataOffset = tableOffset + 4 * count;
    std::vector<std::uint8_t> out(dataOffset);
    std::memcpy(out.data(), "QHAC", 4);
    std::uint32_t dataSize = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto size = static_cast<std::uint32_t>(frames[i].size());
        Put32(out, tableOffset + 4 * i, size);
        out.insert(out.end(), frames[i].begin(), frames[i].end());
        dataSize += size;
    }
    Put32(out, 8, static_cast<std::uint32_t>(out.size()));
    Put32(out, 12, dataOffset);
    Put32(out, 16, dataSize);
    Put32(out, 20, (desc.sbr ? 1u : 0u) | (desc.loop ? 2u : 0u));
    Put32(out, 24, desc.sampleRate);
    Put32(out, 28, totalSamples);
    Put16(out, 32, desc.channels);
    Put16(out, 34, 1024);
    Put16(out, 36, delay);
    Put16(out, 38, totalSamples - delay - playable);
    if (desc.loop) {
        const std::uint32_t start = delay + desc.loopStart;
        const std::uint32_t end = delay + desc.loopEnd;
        const std::uint32_t endFrame = (end - 1) / 1024;
        Put32(out, 40, start / 1024);
        Put32(out, 44, endFrame);
        Put16(out, 48, start % 1024);
        Put16(out, 50, (endFrame + 1) * 1024 - end);
    }
    Put32(out, 56, tableOffset);
    Put32(out, 60, count);
    return out;
}

std::uint32_t QhacDelay(const std::vector<std::uint8_t>& container) {
    return container.size() < 64 ? 0 : static_cast<std::uint32_t>(container[36] | container[37] << 8);
}

} // namespace qhgl::test
