// Fuzz target: occluder files ("_COQ") loaded into an occluder set twice (the second load must fit beside
// the first or be refused), the volumes built for a fixed camera and every query kind asked once.
#include <cstdint>

#include "engine/core/io/memory_input_stream.h"
#include "engine/scene/occluder_set.h"
#include "testing/core/test_allocator.h"

namespace {

// A camera at the origin looking along +z (clip w = z, near plane at z = 1).
qhgl::S_OCCLUDER_CAMERA Camera() {
    qhgl::S_OCCLUDER_CAMERA camera{};
    camera.eye = {0, 0, 0, 1};
    camera.target = {0, 0, 1, 1};
    camera.up = {0, 1, 0, 0};
    camera.viewProjection.r[0] = {1, 0, 0, 0};
    camera.viewProjection.r[1] = {0, 1, 0, 0};
    camera.viewProjection.r[2] = {0, 0, 1, 1};
    camera.viewProjection.r[3] = {0, 0, -1, 0};
    return camera;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CTestAllocator allocator;
    qhgl::COccluderSet* set = qhgl::COccluderSet::Create(64, &allocator);
    if (set == nullptr) {
        return 0;
    }
    for (int load = 0; load < 2; ++load) {
        qhgl::CMemoryInputStream stream;
        if (stream.Open(data, 0, size)) {
            qhgl::E_OCCLUDER_LOAD reason = qhgl::E_OCCLUDER_LOAD::Ok;
            (void)set->LoadFile(&stream, &reason);
        }
    }
    const qhgl::S_OCCLUDER_CAMERA camera = Camera();
    if (set->Build(&camera)) {
        qhgl::S_SPHERE sphere{};
        sphere.centre = {0, 0, 20, 1};
        sphere.radius = 0.5f;
        (void)set->IsOccluded(sphere);
        qhgl::S_AABB box{};
        box.min = {-0.5f, -0.5f, 19, 1};
        box.max = {0.5f, 0.5f, 21, 1};
        (void)set->IsOccluded(box);
    }
    set->Release();
    return 0;
}
