// Fuzz target: BMP images read from memory with the exact size and with a size that promises more bytes
// than the stream has, then expanded and classified against a small colour table; nothing left allocated.
#include <cstdint>

#include "engine/core/io/memory_input_stream.h"
#include "engine/script/filepath/file_path_2d_map.h"
#include "testing/core/test_allocator.h"

namespace {
volatile std::uint32_t g_sink = 0;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    for (const std::uint64_t claimed : {std::uint64_t{size}, std::uint64_t{size} + 4096}) {
        qhgl::test::CTestAllocator heap;
        {
            qhgl::CMemoryInputStream stream;
            stream.Open(data, 0, size);
            CBmpImage image(&heap);
            if (image.ReadFrom(&stream, claimed)) {
                std::int32_t table[] = {0x000033, 0xFFFFFF};
                CFilePath2DMapObject record;
                record.m_colours = table;
                record.m_colourCount = 2;
                record.m_cellWidth = 1;
                record.m_cellDepth = 1;
                if (BuildClassMap(&record, &heap, image)) {
                    g_sink = record.ClassAt(0.5f, 0.5f) + record.ClassAt(1e30f, -1e30f);
                    heap.Free(record.m_classMap);
                }
                record.m_colours = nullptr;
                record.m_classMap = nullptr;
            }
        }
        if (heap.LiveBlocks() != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
