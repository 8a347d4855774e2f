// Tests of the views' occlusion: a view frame's sphere test against the occluders of its culling manager,
// compared with the frustum and occluder tests on their own over a seeded scene.
#include <gtest/gtest.h>

#include <random>

#include "engine/framework/object.h"
#include "engine/gfx/view/culling_objects.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/scene/occluder_set.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

TEST(ViewOcclusion, SphereTestMatchesFrustumAndOccludersOnASeededScene) {
    qhgl::test::CTestAllocator heap;
    qhgl::COccluderSet* set = qhgl::COccluderSet::Create(8, &heap);
    ASSERT_NE(set, nullptr);
    // Two walls across the view at z = 20 and z = 40.
    const qhgl::S_VECTOR4 near[4] = {{-4, -4, 20, 1}, {4, -4, 20, 1}, {4, 4, 20, 1}, {-4, 4, 20, 1}};
    const qhgl::S_VECTOR4 far[4] = {{2, -2, 40, 1}, {12, -2, 40, 1}, {12, 8, 40, 1}, {2, 8, 40, 1}};
    ASSERT_NE(set->AddQuad(near), qhgl::COccluderSet::kNone);
    ASSERT_NE(set->AddQuad(far), qhgl::COccluderSet::kNone);
    COccluderUnitObject unit;
    unit.m_occluders = set;
    CObject unitObject;
    unitObject.m_instance = &unit;
    CObject* units[1] = {&unitObject};
    COcclusionCullingManagerObject manager(&heap, units, 1, 1, 0);
    manager.m_counting = 1;

    // A camera at the origin looking along +z (clip x = x, y = y, w = z, depth z - 1).
    CWEXOCamera camera;
    camera.Eye = qhgl::S_VECTOR4{0, 0, 0, 1};
    camera.At = qhgl::S_VECTOR4{0, 0, 1, 1};
    camera.Up = qhgl::S_VECTOR4{0, 1, 0, 0};
    camera.ViewProjectionMatrix = qhgl::S_MATRIX{};
    camera.ViewProjectionMatrix.r[0] = qhgl::S_VECTOR4{1, 0, 0, 0};
    camera.ViewProjectionMatrix.r[1] = qhgl::S_VECTOR4{0, 1, 0, 0};
    camera.ViewProjectionMatrix.r[2] = qhgl::S_VECTOR4{0, 0, 1, 1};
    camera.ViewProjectionMatrix.r[3] = qhgl::S_VECTOR4{0, 0, -1, 0};
    camera.NearDistance = 1.0f;
    camera.FarDistance = 1000.0f;
    camera.CameraFlags = 0;
    qhgl::S_OCCLUDER_CAMERA occluderCamera{camera.Eye, camera.At, camera.Up, camera.ViewProjectionMatrix, 0};
    manager.BuildUnits(occluderCamera);
    const CViewFrame withOccluders(camera, 0.0f, nullptr, 0, nullptr, &manager);
    const CViewFrame frustumOnly(camera, 0.0f, nullptr, 0, nullptr, nullptr);

    std::mt19937 random(12393);
    std::uniform_real_distribution<float> lateral(-30.0f, 30.0f);
    std::uniform_real_distribution<float> depth(-5.0f, 80.0f);
    std::uniform_real_distribution<float> size(0.1f, 3.0f);
    int occluded = 0;
    int culled = 0;
    for (int i = 0; i < 2000; ++i) {
        const S_SPHERE_RECORD sphere{lateral(random), lateral(random), depth(random), 0.0f, size(random)};
        const bool outside = frustumOnly.IsSphereHidden(sphere, 0);
        const bool behind = set->IsOccluded(
            qhgl::S_SPHERE{qhgl::S_VECTOR4{sphere.x, sphere.y, sphere.z, 1.0f}, sphere.radius});
        EXPECT_EQ(withOccluders.IsSphereHidden(sphere, 0), outside || behind) << i;
        culled += outside ? 1 : 0;
        occluded += (!outside && behind) ? 1 : 0;
    }
    EXPECT_GT(occluded, 10) << "the scene puts spheres behind the walls";
    EXPECT_GT(culled, 10);
    EXPECT_GT(manager.m_tests.load(), 0u);
    EXPECT_GE(manager.m_hits.load(), static_cast<std::uint32_t>(occluded));
    set->Release();
    manager.m_array = nullptr; // the units array is the test's own
}

} // namespace
} // namespace wexo::impl_qhgl
