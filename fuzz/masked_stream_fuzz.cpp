// Fuzz target: the masked block stream of resource payloads: reads end inside the output they asked for.
// The input starts with the 32-bit seed. The workers start once and are joined at exit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/custom_decompress_stream.h"
#include "engine/framework/result.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"

namespace {

struct S_STATE {
    qhgl::test::CEngineServices services; // the workers are engine threads, which need the system object
    qhgl::test::CTestAllocator heap;
    wexo::CCustomDecompressInputStream stream;
};
S_STATE* g_state = nullptr;

void Stop() {
    g_state->stream.ShutdownWorkers();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_state = new S_STATE;
    if (!wexo::IsSuccess(g_state->stream.StartWorkers(3, &g_state->heap, nullptr))) {
        std::abort();
    }
    std::atexit(&Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    std::uint32_t seed = 0;
    std::memcpy(&seed, data, 4);
    qhgl::CMemoryInputStream source;
    if (!source.Open(data + 4, 0, size - 4)) {
        return 0;
    }
    if (!g_state->stream.OpenMasked(&source, seed)) {
        return 0;
    }
    std::vector<std::uint8_t> out(5003);
    for (int round = 0; round < 64; ++round) {
        const std::uint64_t asked = round % 3 == 2 ? out.size() : 1 + round * 41 % out.size();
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
