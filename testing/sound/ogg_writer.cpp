// Ogg Vorbis and "NOVS" writers.
#include "testing/sound/ogg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include "engine/sound/codecs/vorbis_cacher.h"

namespace qhgl::test {
namespace {

void Append(std::vector<std::uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

std::vector<std::int16_t> ToneSamples(std::uint32_t frames, int channels, long rate) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * channels);
    for (std::uint32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double hz = 220.0 * (c + 1);
            samples[i * channels + c] = static_cast<std::int16_t>(
                12000.0 * std::sin(2.0 * 3.14159265358979 * hz * i / static_cast<double>(rate)));
        }
    }
    return samples;
}

std::vector<std::uint8_t> WriteOggVorbis(const std::vector<std::int16_t>& samples, int channels, long rate,
                                         const std::vector<std::string>& comments) {
    vorbis_info info;
    vorbis_info_init(&info);
    std::vector<std::uint8_t> out;
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    for (const std::string& text : comments) {
        vorbis_comment_add(&comment, text.c_str());
    }
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
        Append(out, page);
    }
    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    Append(out, page);
                }
            }
        }
    };
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    constexpr std::size_t kBlock = 1024;
    for (std::size_t at = 0; at < frames; at += kBlock) {
        const std::size_t n = std::min(kBlock, frames - at);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) {
                buffer[c][i] = samples[(at + i) * channels + c] / 32768.0f;
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) {
        Append(out, page);
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<std::uint8_t> WriteNovs(const std::vector<std::uint8_t>& ogg, const S_NOVS_HEADER& header) {
    std::vector<std::uint8_t> out(kQHSLNovsHeaderSize + ogg.size(), 0);
    std::memcpy(out.data(), "NOVS", 4);
    Put32(out, 4, static_cast<std::uint32_t>(ogg.size()));
    Put32(out, 8, header.loopStart);
    Put32(out, 12, header.userWord);
    Put32(out, 16, header.flags);
    out[20] = header.trackCount;
    std::copy(ogg.begin(), ogg.end(), out.begin() + kQHSLNovsHeaderSize);
    for (std::size_t i = 0; i < 256 && i < ogg.size(); ++i) {
        out[kQHSLNovsHeaderSize + i] ^= QHSLNovsMask(static_cast<std::uint32_t>(i));
    }
    return out;
}

} // namespace qhgl::test
