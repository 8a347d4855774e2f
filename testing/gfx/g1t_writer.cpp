// Texture container writer for tests.
#include "testing/gfx/g1t_writer.h"

#include <algorithm>

namespace qhgl::test {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void Fill(std::vector<uint8_t>& out, uint64_t bytes, uint8_t value) {
    out.insert(out.end(), size_t(bytes), value);
}

} // namespace

uint32_t MakeG1TVersion(const char digits[4]) {
    return uint32_t(uint8_t(digits[0])) | uint32_t(uint8_t(digits[1])) << 8 |
           uint32_t(uint8_t(digits[2])) << 16 | uint32_t(uint8_t(digits[3])) << 24;
}

std::vector<uint8_t> GenerateG1TData(const S_G1T_TEXTURE_SPEC& t) {
    std::vector<uint8_t> out;
    const bool sized = t.extended && t.ext.size >= 20;
    const uint32_t w0 = sized ? t.ext.width : 1u << t.log2Width;
    const uint32_t h0 = sized ? t.ext.height : 1u << t.log2Height;
    const uint32_t edge0 = 1u << t.log2Width;
    const uint32_t d0 = 1u << t.log2Depth;
    const uint32_t slices = std::max<uint32_t>(1, G1TSliceCount(t.ext));
    for (uint32_t level = 0; level < t.mips; ++level) {
        const uint32_t w = std::max<uint32_t>(1, w0 >> level), h = std::max<uint32_t>(1, h0 >> level);
        switch (t.kind) {
        case 0:
            Fill(out, G1T2DLevelSize(t.format, w, h).fileBytes, G1TFillByte(level, 0));
            break;
        case 3:
            for (uint32_t s = 0; s < slices; ++s)
                Fill(out, G1T2DLevelSize(t.format, w, h).fileBytes, G1TFillByte(level, s));
            break;
        case 1:
        case 4: {
            const uint32_t cubes = t.kind == 4 ? slices : 1;
            const uint32_t e = std::max<uint32_t>(1, edge0 >> level);
            for (uint32_t f = 0; f < 6 * cubes; ++f)
                Fill(out, G1TFaceLevelSize(t.format, e).fileBytes, G1TFillByte(level, f));
            break;
        }
        case 2: {
            const uint32_t d = std::max<uint32_t>(1, d0 >> level);
            for (uint32_t z = 0; z < d; ++z)
                Fill(out, G1TVolumeSliceSize(t.format, w, h).fileBytes, G1TFillByte(level, z));
            break;
        }
        default:
            break;
        }
    }
    return out;
}

std::vector<uint8_t> WriteG1T(const S_G1T_FILE_SPEC& file) {
    const bool wide = file.version >= kG1TVersion0500;
    const uint32_t fixed = wide ? 28 : 20;
    const uint32_t n = uint32_t(file.textures.size());
    std::vector<uint8_t> extra;
    std::vector<std::vector<uint8_t>> bodies;
    for (const S_G1T_TEXTURE_SPEC& t : file.textures) {
        for (const S_G1T_EXTRA_RECORD& r : t.extraRecords) {
            extra.push_back(uint8_t(r.id));
            extra.push_back(uint8_t(uint16_t(r.id) >> 8));
            extra.push_back(uint8_t(r.words.size()));
            extra.push_back(0xEE); // the loader overwrites the last-record flag
            for (uint32_t w : r.words)
                Put32(extra, w);
        }
        std::vector<uint8_t> body;
        const uint32_t h0 = (t.kind & 0xF) | (t.mips & 0xF) << 4 | (uint32_t(t.format) & 0xFF) << 8 |
                            (t.log2Width & 0xF) << 16 | (t.log2Height & 0xF) << 20 |
                            (t.log2Depth & 0xF) << 24 | uint32_t(t.extraRecords.size() & 0xF) << 28;
        Put32(body, h0);
        Put32(body, t.h1 | (t.extended ? 1u << 28 : 0u));
        if (t.extended) {
            Put32(body, t.ext.size);
            Put32(body, t.ext.lodBiasWord);
            Put32(body, t.ext.x);
            if (t.ext.size >= 20) {
                Put32(body, t.ext.width);
                Put32(body, t.ext.height);
            }
            for (uint32_t i = std::min<uint32_t>(t.ext.size, t.ext.size >= 20 ? 20 : 12); i < t.ext.size; ++i)
                body.push_back(0);
        }
        const std::vector<uint8_t> data = t.data.empty() ? GenerateG1TData(t) : t.data;
        body.insert(body.end(), data.begin(), data.end());
        bodies.push_back(std::move(body));
    }
    std::vector<uint8_t> out;
    Put32(out, kG1TMagic);
    Put32(out, file.version);
    Put32(out, 0);
    Put32(out, fixed + file.headerPadding);
    Put32(out, n);
    if (wide) {
        Put32(out, file.platform);
        Put32(out, uint32_t(extra.size()));
    }
    Fill(out, file.headerPadding, 0);
    // Offsets from the container start; older versions carry no extra block.
    uint32_t at = uint32_t(out.size()) + 4 * n + (wide ? uint32_t(extra.size()) : 0);
    for (const auto& body : bodies) {
        Put32(out, at);
        at += uint32_t(body.size());
    }
    if (wide)
        out.insert(out.end(), extra.begin(), extra.end());
    for (const auto& body : bodies)
        out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace qhgl::test
