// BMP image writer: file header, information header, palette and rows in the order a reader takes them.
#include "testing/filepath/bmp_image_writer.h"

namespace qhgl::test {

namespace {

void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

} // namespace

std::vector<std::uint8_t> WriteBmpImage(const S_BMP_IMAGE_DESC& image) {
    const std::uint64_t rowBytes =
        (std::uint64_t{image.bitCount} * static_cast<std::uint32_t>(image.width) + 31) / 32 * 4;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put(out, 0, 4); // file size, filled in below
    Put(out, 0, 2);
    Put(out, 0, 2);
    Put(out, static_cast<std::uint32_t>(14 + 40 + image.palette.size() * 4), 4);
    Put(out, 40, 4);
    Put(out, static_cast<std::uint32_t>(image.width), 4);
    Put(out, static_cast<std::uint32_t>(image.height), 4);
    Put(out, 1, 2);
    Put(out, image.bitCount, 2);
    Put(out, 0, 4); // no compression
    Put(out, static_cast<std::uint32_t>(rowBytes * static_cast<std::uint32_t>(image.height)), 4);
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, image.coloursUsed, 4);
    Put(out, 0, 4);
    for (const std::uint32_t colour : image.palette) {
        Put(out, colour, 4);
    }
    for (std::int32_t stored = 0; stored < image.height; ++stored) {
        const std::int32_t row = image.height - 1 - stored;
        std::vector<std::uint8_t> bits(rowBytes, 0);
        for (std::int32_t x = 0; x < image.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(row) * image.width + x;
            const std::uint32_t v = at < image.pixels.size() ? image.pixels[at] : 0;
            if (image.bitCount == 32) {
                for (int b = 0; b < 4; ++b) {
                    bits[std::size_t(x) * 4 + b] = static_cast<std::uint8_t>(v >> (8 * b));
                }
            } else if (image.bitCount == 8) {
                bits[std::size_t(x)] = static_cast<std::uint8_t>(v);
            }
        }
        out.insert(out.end(), bits.begin(), bits.end());
    }
    const auto size = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) {
        out[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    return out;
}

} // namespace qhgl::test
