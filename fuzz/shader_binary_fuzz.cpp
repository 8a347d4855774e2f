// Fuzz target: shader binaries ("_S2G") of every version: every binary is refused with a reason or loads
// (older versions converted) with every table checked against its bytes; nothing is left allocated.
#include <cstdint>
#include <cstdlib>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/shader/shader_binary.h"
#include "testing/core/test_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CTestAllocator heap;
    qhgl::test::CTestAllocator blocks;
    // A header that claims gigabytes is refused the way a full heap would refuse it.
    heap.RefuseAbove(64u << 20);
    blocks.RefuseAbove(64u << 20);
    {
        qhgl::CMemoryInputStream stream;
        if (!stream.Open(data, 0, size)) {
            return 0;
        }
        qhgl::E_SHADER_BINARY_LOAD reason{};
        if (qhgl::CShaderBinary* binary = qhgl::LoadShaderBinary(&stream, &heap, &blocks, &reason)) {
            binary->Release();
        } else {
            (void)qhgl::DescribeShaderBinaryLoad(reason);
        }
    }
    if (heap.LiveBlocks() != 0 || blocks.LiveBlocks() != 0) {
        std::abort(); // a refused or released binary gives back every block
    }
    return 0;
}
