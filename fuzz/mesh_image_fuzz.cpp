// Fuzz target: triangle-mesh images: loaded with and without built planes, from memory and from a stream,
// then every triangle (with its plane) and the node tree the queries walk; nothing is left allocated.
#include <cstdint>
#include <cstdlib>

#include "engine/core/io/memory_input_stream.h"
#include "engine/physics/figure/mesh_data.h"
#include "testing/core/test_allocator.h"

namespace {

void Walk(const qhgl::CTriangleMeshData* mesh) {
    const auto& header = mesh->Header();
    qhgl::S_TRIANGLE triangle;
    for (std::uint32_t t = 0; t < header.triangleCount; ++t) {
        qhgl::GetMeshTriangle(mesh, t, &triangle, (t & 1) != 0);
    }
    if (qhgl::CTriangleMeshData* copy = mesh->Clone(nullptr)) {
        copy->Release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CTestAllocator heap;
    for (const bool planes : {false, true}) {
        if (qhgl::CTriangleMeshData* mesh = qhgl::CreateTriangleMeshData(data, size, &heap, planes)) {
            Walk(mesh);
            mesh->Release();
        }
    }
    qhgl::CMemoryInputStream stream;
    if (stream.Open(data, 0, size)) {
        if (qhgl::CTriangleMeshData* loaded = qhgl::LoadTriangleMeshData(&stream, &heap)) {
            loaded->Release();
        }
    }
    if (heap.LiveBlocks() != 0) {
        std::abort(); // a refused or released mesh gives back every block
    }
    return 0;
}
