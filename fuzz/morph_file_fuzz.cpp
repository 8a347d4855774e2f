// Fuzz target: morph target files read from a stream with the test blob reader, every mesh prepared
// with a base of its first target's size and blended into a buffer that fits.
#include <cstdint>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/layout/morph_target.h"
#include "testing/layout/morph_file_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qhgl;
    CMemoryInputStream stream;
    if (!stream.Open(data, 0, size)) {
        return 0;
    }
    testing::CTestMorphModelReader reader;
    EMorphRefusal reason = EMorphRefusal::kNone;
    CMorphTargetFile* file = LoadMorphFile(&stream, &reader, false, &reason);
    if (!file) {
        return 0;
    }
    for (u32 m = 0; m < file->GetMeshCount(); ++m) {
        CMorphMesh* mesh = file->GetMesh(m);
        const size_t vertices = mesh->GetTargetCount() ? mesh->GetTarget(0).positions.size() : 0;
        SMorphTargetData base;
        base.positions.assign(vertices, S_VECTOR4{1.0f, 2.0f, 3.0f, 0.0f});
        base.normals.assign(vertices, S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f});
        base.flags = 3;
        if (!mesh->Prepare(base, 24, 0, 12)) {
            continue;
        }
        std::vector<u8> buffer(vertices * 24 + 24);
        std::vector<float> weights(mesh->GetTargetCount(), 0.5f);
        (void)BlendMorphCpu(*mesh, buffer.data(), buffer.size(), weights.data(),
                            static_cast<u32>(weights.size()));
    }
    file->Release();
    return 0;
}
