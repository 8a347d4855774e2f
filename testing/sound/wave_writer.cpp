// RIFF WAVE writer for tests.
#include "testing/sound/wave_writer.h"

#include <cstring>

namespace qhgl::test {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}
void Tag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(tag[i]));
    }
}

} // namespace

std::vector<std::uint8_t> WriteWave(const S_WAVE_DESC& d, const std::vector<std::uint8_t>& sampleBytes) {
    std::vector<std::uint8_t> out;
    Tag(out, "RIFF");
    Put32(out, 0);
    Tag(out, "WAVE");
    Tag(out, "fmt ");
    Put32(out, d.extensible ? 40 : 16);
    Put16(out, d.extensible ? 0xfffe : d.floatSamples ? 3 : 1);
    Put16(out, d.channels);
    Put32(out, d.sampleRate);
    const std::uint16_t align = static_cast<std::uint16_t>(d.bitsPerSample / 8 * d.channels);
    Put32(out, d.sampleRate * align);
    Put16(out, align);
    Put16(out, d.bitsPerSample);
    if (d.extensible) {
        Put16(out, 22);
        Put16(out, d.validBits);
        Put32(out, d.channelMask);
        Put32(out, d.floatSamples ? 3 : 1);
        const std::uint8_t tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                       0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        out.insert(out.end(), tail, tail + 12);
    }
    if (d.loop) {
        Tag(out, "smpl");
        Put32(out, 60);
        for (int i = 0; i < 7; ++i) {
            Put32(out, 0);
        }
        Put32(out, 1); // loop count
        Put32(out, 0); // sampler data
        Put32(out, 0); // cue id
        Put32(out, 0); // type: forward
        Put32(out, d.loopStart);
        Put32(out, d.loopEnd);
        Put32(out, 0);
        Put32(out, 0);
    }
    if (d.fillerBytes != 0) {
        Tag(out, "junk");
        Put32(out, d.fillerBytes);
        out.resize(out.size() + d.fillerBytes + (d.fillerBytes & 1), 0);
    }
    Tag(out, "data");
    Put32(out, static_cast<std::uint32_t>(sampleBytes.size()));
    out.insert(out.end(), sampleBytes.begin(), sampleBytes.end());
    const auto riff = static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
}

} // namespace qhgl::test

namespace qhgl::test {

std::vector<std::uint8_t> WriteXwma(const S_XWMA_DESC& d) {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> table;
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < d.decodedBytes.size(); ++i) {
        data.insert(data.end(), d.blockAlign, static_cast<std::uint8_t>(i));
        total += d.decodedBytes[i];
        Put32(table, total);
    }
    std::vector<std::uint8_t> out;
    Tag(out, "RIFF");
    Put32(out, 0);
    Tag(out, "XWMA");
    Tag(out, "fmt ");
    Put32(out, 18);
    Put16(out, d.formatTag);
    Put16(out, d.channels);
    Put32(out, d.sampleRate);
    Put32(out, 20000);
    Put16(out, d.blockAlign);
    Put16(out, d.bitsPerSample);
    Put16(out, 0);
    auto chunk = [&out](const char* tag, const std::vector<std::uint8_t>& body) {
        Tag(out, tag);
        Put32(out, static_cast<std::uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        if (body.size() % 2 != 0) {
            out.push_back(0);
        }
    };
    if (d.tableFirst) {
        chunk("dpds", table);
        chunk("data", data);
    } else {
        chunk("data", data);
        chunk("dpds", table);
    }
    const auto riff = static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
}

} // namespace qhgl::test
