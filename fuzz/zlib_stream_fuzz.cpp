// Fuzz target: the block-framed zlib stream: whatever the framing and the compressed blocks hold, reads
// end (with or without an error) inside the output they asked for. Started once; the workers are joined
// at exit.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/core/io/zlib_input_stream.h"
#include "engine/core/system.h"
#include "testing/core/test_allocator.h"

namespace {

constexpr std::uint32_t kBlock = 16384;

struct S_STATE {
    qhgl::CSystem* system = nullptr;
    qhgl::test::CTestAllocator heap;
    qhgl::CZlibInputStream stream;
};
S_STATE* g_state = nullptr;

void Stop() {
    g_state->stream.Shutdown();
    g_state->system->Release();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_state = new S_STATE;
    g_state->system = qhgl::AcquireSystem(nullptr, nullptr);
    if (g_state->system == nullptr || !g_state->stream.Initialize(kBlock, 2, &g_state->heap, nullptr)) {
        std::abort();
    }
    std::atexit(&Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::CMemoryInputStream source;
    if (!source.Open(data, 0, size) || !g_state->stream.Open(&source)) {
        return 0;
    }
    std::vector<std::uint8_t> out(4099);
    // Reads of odd sizes and a skip, bounded so an endless stream cannot hold the run.
    for (int round = 0; round < 64; ++round) {
        const std::uint64_t asked = round % 3 == 2 ? out.size() : 1 + round * 37 % out.size();
        if (round % 5 == 4) {
            if (g_state->stream.Skip(asked) == 0) {
                break;
            }
        } else if (g_state->stream.Read(out.data(), 0, asked) == 0) {
            break;
        }
    }
    g_state->stream.Close();
    return 0;
}
