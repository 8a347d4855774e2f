// Fuzz target: convex-hull images: loaded from memory and from a stream, then every vertex, face and
// octant list the queries read; nothing is left allocated.
#include <cstdint>
#include <cstdlib>

#include "engine/core/io/memory_input_stream.h"
#include "engine/physics/figure/mesh_data.h"
#include "testing/core/test_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CTestAllocator heap;
    qhgl::CConvexHullData* hull = qhgl::CreateConvexHullData(data, size, &heap);
    if (hull != nullptr) {
        const auto& header = hull->Header();
        float sum = 0.0f;
        for (std::uint32_t v = 0; v < header.vertexCount; ++v) {
            sum += hull->Vertex(v)->x;
        }
        for (std::uint32_t f = 0; f < header.faceCount; ++f) {
            sum += static_cast<float>(hull->Face(f)->i[0]);
        }
        for (int octant = 0; octant < 8; ++octant) {
            std::uint32_t count = 0;
            // The lists exist only where the header says so; the queries ask the same way.
            const std::uint16_t* list =
                hull->HasVertexOctants() ? hull->VertexOctantList(octant, &count) : nullptr;
            for (std::uint32_t i = 0; list != nullptr && i < count; ++i) {
                sum += hull->Vertex(list[i])->y;
            }
            list = hull->HasFaceOctants() ? hull->FaceOctantList(octant, &count) : nullptr;
            for (std::uint32_t i = 0; list != nullptr && i < count; ++i) {
                sum += static_cast<float>(hull->Face(list[i])->i[1]);
            }
        }
        (void)sum;
        hull->Release();
    }
    qhgl::CMemoryInputStream stream;
    if (stream.Open(data, 0, size)) {
        if (qhgl::CConvexHullData* loaded = qhgl::LoadConvexHullData(&stream, &heap)) {
            loaded->Release();
        }
    }
    if (heap.LiveBlocks() != 0) {
        std::abort(); // a refused or released hull gives back every block
    }
    return 0;
}
