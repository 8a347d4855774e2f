// Fuzz target: TGA images decoded in every destination byte order, into a buffer that fits and into one a
// row short (which must be refused), with nothing left allocated; images over a million pixels are skipped to
// keep runs quick.
#include <cstdint>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/layout/tga_reader.h"
#include "testing/core/test_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qhgl::scl::CTgaReader;
    for (const qhgl::u32 format :
         {qhgl::scl::E_TGA_FORMAT_BGRA, qhgl::scl::E_TGA_FORMAT_RGBA, qhgl::scl::E_TGA_FORMAT_ARGB}) {
        for (const bool rowShort : {false, true}) {
            qhgl::CMemoryInputStream stream;
            if (!stream.Open(data, 0, size)) {
                return 0;
            }
            qhgl::test::CTestAllocator allocator;
            CTgaReader reader;
            if (!reader.ReadHeader(&stream, false, &allocator)) {
                return 0;
            }
            (void)reader.GetImageDataSize();
            const std::int64_t width = reader.GetWidth();
            const std::int64_t height = reader.GetHeight();
            if (width * height > (1 << 20)) {
                return 0;
            }
            const std::int64_t pitch = width * 4;
            std::vector<std::uint8_t> pixels(
                static_cast<std::size_t>(pitch * (rowShort ? height - 1 : height)));
            const bool read = reader.ReadPixels(pixels.data(), pixels.size(), pitch, format);
            reader.Reset();
            if ((rowShort && read) || allocator.LiveBlocks() != 0) {
                __builtin_trap(); // a short buffer written, or a block kept after the reader was done
            }
        }
    }
    return 0;
}
