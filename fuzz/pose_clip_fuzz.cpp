// Fuzz target: "PAC0" pose clips loaded and sampled forward and back over a small pose set of both layouts,
// into joints and into matrices, with a remap that includes absent joints.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/scene/pose_clip.h"
#include "testing/core/test_allocator.h"

namespace {

std::vector<std::uint8_t> Joints(std::size_t recordBytes, std::uint32_t count) {
    std::vector<std::uint8_t> bytes(recordBytes * count, 0);
    for (std::uint32_t j = 0; j < count; ++j) {
        const std::uint16_t id = static_cast<std::uint16_t>(j * 3); // some ids beyond the remap
        std::memcpy(bytes.data() + recordBytes * j + 12, &id, 2);
        const float w = 1.0f;
        std::memcpy(bytes.data() + recordBytes * j + recordBytes - 4, &w, 4);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CTestAllocator allocator;
    qhgl::CMemoryInputStream stream;
    if (!stream.Open(data, 0, size)) {
        return 0;
    }
    qhgl::CPoseClip* clip = qhgl::CPoseClip::Load(&stream, &allocator);
    if (clip == nullptr) {
        return 0;
    }
    const std::vector<std::uint8_t> scaled = Joints(48, 4);
    const std::vector<std::uint8_t> unscaled = Joints(32, 3);
    const qhgl::S_POSE poses[4] = {{qhgl::kPoseKindUnscaled, 3, unscaled.data()},
                                   {qhgl::kPoseKindUnscaled, 3, unscaled.data()},
                                   {qhgl::kPoseKindScaled, 4, scaled.data()},
                                   {qhgl::kPoseKindScaled, 4, scaled.data()}};
    const std::int16_t remap[6 + 8] = {0, 0, 0, 8, 0, 0, 0, -1, 1, 2, 3, 40, -7, 0};
    const qhgl::S_POSE_CLIP_OUTPUT output{remap, 4};
    qhgl::S_POSE_CLIP_JOINT joints[4] = {};
    qhgl::S_MATRIX matrices[4] = {};
    qhgl::S_POSE_CLIP_TRACK tracks[3];
    qhgl::CPoseClip::ResetTracks(tracks);
    const float length = clip->GetLength();
    for (const float t : {0.0f, length * 0.5f, length, length * 2.0f, length * 0.25f, -1.0f}) {
        clip->Sample(tracks, joints, output, qhgl::S_POSE_SET{poses, 4}, t);
        clip->SampleToMatrices(tracks, matrices, output, qhgl::S_POSE_SET{poses, 4}, t);
    }
    clip->Release();
    return 0;
}
