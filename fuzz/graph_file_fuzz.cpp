// Fuzz target: graph files read as render-graph and task-graph resources; every node record of a file
// that loads is read to its stored size.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/graph_file.h"
#include "testing/core/test_allocator.h"

namespace {

template <class Kind>
void Load(wexo::CEngine& engine, Kind& kind, const std::uint8_t* data, std::size_t size) {
    qhgl::CMemoryInputStream stream;
    if (!stream.Open(data, 0, size)) {
        return;
    }
    auto* resource = static_cast<wexo::internal::CGraphFileResource*>(kind.CreateResource(engine, &stream));
    if (resource == nullptr) {
        return;
    }
    std::uint8_t sink = 0;
    for (std::uint32_t n = 0; n < resource->m_header.nodeCount; ++n) {
        const std::uint8_t* record = resource->m_nodeTable[n].record;
        std::uint32_t recordSize = 0;
        std::memcpy(&recordSize, record + 8, sizeof recordSize); // every record stores its size at 8
        for (std::uint32_t i = 0; i < recordSize; ++i) {
            sink ^= record[i];
        }
    }
    volatile std::uint8_t keep = sink;
    (void)keep;
    kind.ReleaseResource(engine, resource);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CTestAllocator heap;
    {
        wexo::CEngine engine{wexo::S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
        wexo::internal::CRenderGraphFileTypeInfo render;
        wexo::internal::CTaskGraphFileTypeInfo task;
        Load(engine, render, data, size);
        Load(engine, task, data, size);
    }
    if (heap.LiveBlocks() != 0) {
        std::abort();
    }
    return 0;
}
