// Fuzz target: heightfield images: loaded from memory and from a stream, then heights, cells and cell
// triangles at points taken from the input; nothing is left allocated.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/io/memory_input_stream.h"
#include "engine/physics/figure/heightfield_data.h"
#include "testing/core/test_allocator.h"

namespace {

void Query(const qhgl::CHeightfieldData* field, const std::uint8_t* data, std::size_t size) {
    // Points from the input's first bytes (finite or not) and every cell of small fields.
    for (std::size_t at = 0; at + 8 <= size && at < 64; at += 8) {
        float x, z;
        std::memcpy(&x, data + at, 4);
        std::memcpy(&z, data + at + 4, 4);
        (void)field->CalcHeight(x, z);
        std::int32_t column = 0, row = 0;
        field->FindCell(&column, &row, x, z);
    }
    qhgl::S_TRIANGLE triangles[2];
    for (std::int32_t r = 0; r < field->Depth() && r < 16; ++r) {
        for (std::int32_t c = 0; c < field->Width() && c < 16; ++c) {
            field->GetCellTriangles(triangles, c, r);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CTestAllocator heap;
    if (qhgl::CHeightfieldData* field = qhgl::CreateHeightfieldData(data, size, &heap)) {
        Query(field, data, size);
        field->Release();
    }
    qhgl::CMemoryInputStream stream;
    if (stream.Open(data, 0, size)) {
        if (qhgl::CHeightfieldData* loaded = qhgl::LoadHeightfieldData(&stream, &heap)) {
            loaded->Release();
        }
    }
    if (heap.LiveBlocks() != 0) {
        std::abort(); // a refused or released heightfield gives back every block
    }
    return 0;
}
