// Ghost previews of other collision objects' edits, and BVH objects over mesh data from a written file.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/collision_kinds/bvh_collision_object.h"
#include "engine/physics/collision_kinds/collision_kind_test_support.h"
#include "engine/physics/collision_kinds/collision_shape_objects.h"
#include "engine/physics/collision_kinds/ghost_collision_object.h"
#include "testing/figure/figure_image_writer.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::S_RAY;
using qhgl::S_VECTOR4;
using testsupport::CollisionKindsFixture;
using testsupport::CParams;
using testsupport::CRecordingDrawer;

class GhostAndBVH : public CollisionKindsFixture {};

TEST_F(GhostAndBVH, GhostOfABoxDragsTheFacesOfOneCorner) {
    CParams box;
    box.F3("WorldScale", 2, 2, 2);
    CObject* target = Make(kCollisionBoxTypeHash, box);
    ASSERT_TRUE(Name(target, 0x1001u));
    const int meshesBefore = m_triangleList.created;

    CParams params;
    params.U32("CollisionObjectNameHash", 0x1001u).U32("TargetId", 4);
    CObject* object = Make(kCollisionGhostTypeHash, params);
    ASSERT_NE(object, nullptr);
    auto* ghost = Impl<CGhostCollisionPlaceableObject>(object);
    EXPECT_EQ(ghost->m_targetKind, kCollisionBoxTypeHash);
    EXPECT_EQ(ghost->m_triangleCount, 12u);
    EXPECT_EQ(ghost->m_controlIdCount, 36u);
    EXPECT_EQ(m_triangleList.created, meshesBefore + 1) << "the Box made a mesh for the Ghost";
    EXPECT_FLOAT_EQ(ghost->m_targetHalfExtents.x, 2.0f);
    ASSERT_NE(ghost->m_engineObject, nullptr);

    const std::vector<float> before(ghost->m_positions, ghost->m_positions + 108);
    EXPECT_TRUE(ghost->AddEditOffset(S_VECTOR4{0.5f, 0, 0, 0}));
    CRecordingDrawer drawer;
    drawer.m_entries = 0;
    ghost->Draw(&m_engine, &drawer);
    EXPECT_EQ(std::vector<float>(ghost->m_positions, ghost->m_positions + 108), before)
        << "no view took the mesh: the offset waits";
    EXPECT_TRUE(ghost->AddEditOffset(S_VECTOR4{0.5f, 0, 0, 0}));
    drawer.m_entries = 3;
    ghost->Draw(&m_engine, &drawer);
    ASSERT_EQ(drawer.Count("vertices"), 3u) << "one stream per draw entry";
    EXPECT_EQ(drawer.m_calls.back().count, 36u);
    for (int v = 0; v < 36; ++v) {
        const float moved = ghost->m_positions[v * 3] - before[v * 3];
        // Corner 4 is (+1, +1, +1): every vertex on the +X side moves by the summed offset.
        EXPECT_FLOAT_EQ(moved, before[v * 3] > 0 ? 1.0f : 0.0f) << v;
        EXPECT_EQ(ghost->m_positions[v * 3 + 1], before[v * 3 + 1]);
    }
    const std::vector<float> afterFirst(ghost->m_positions, ghost->m_positions + 108);
    ghost->Draw(&m_engine, &drawer);
    EXPECT_EQ(std::vector<float>(ghost->m_positions, ghost->m_positions + 108), afterFirst)
        << "a second draw without new offsets moves nothing";
    Drop(object);
}

TEST_F(GhostAndBVH, GhostOfALineEdgeMovesBothEnds) {
    CParams line;
    line.FloatArray("PositionArray", {0, 0, 0, 10, 0, 0, 20, 0, 0})
        .U32Array("SegmentIndexArray", {0, 1, 1, 2});
    CObject* target = Make(kCollisionLineTypeHash, line);
    ASSERT_TRUE(Name(target, 0x2002u));
    CParams params;
    params.U32("CollisionObjectNameHash", 0x2002u).U32("OperationFlag", 32).U32("TargetId", 1);
    CObject* object = Make(kCollisionGhostTypeHash, params);
    ASSERT_NE(object, nullptr);
    auto* ghost = Impl<CGhostCollisionPlaceableObject>(object);
    EXPECT_EQ(ghost->m_targetKind, kCollisionLineTypeHash);
    EXPECT_EQ(ghost->m_targetId, 1u);
    EXPECT_EQ(ghost->m_targetId2, 2u);
    EXPECT_EQ(ghost->m_controlIdCount, 4u * 96);

    const std::vector<float> before(ghost->m_positions, ghost->m_positions + ghost->m_controlIdCount * 3);
    ghost->AddEditOffset(S_VECTOR4{0, 3, 0, 0});
    CRecordingDrawer drawer;
    ghost->Draw(&m_engine, &drawer);
    for (std::uint32_t v = 0; v < ghost->m_controlIdCount; ++v) {
        const float expected = ghost->m_controlIds[v] == 0 ? 0.0f : 3.0f;
        EXPECT_FLOAT_EQ(ghost->m_positions[v * 3 + 1] - before[v * 3 + 1], expected);
    }

    // A segment number past the segments selects nothing.
    CParams past;
    past.U32("CollisionObjectNameHash", 0x2002u).U32("OperationFlag", 32).U32("TargetId", 9);
    CObject* other = Make(kCollisionGhostTypeHash, past);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Impl<CGhostCollisionPlaceableObject>(other)->m_targetId, 0xFFFFFFFFu);
    Drop(other);
    Drop(object);
}

TEST_F(GhostAndBVH, GhostOfAPrismEdgeSelectsWrappingEdge) {
    CParams prism;
    prism.FloatArray("PositionArray", {0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 0, 4}).F32("Height", 2.0f);
    CObject* target = Make(kCollisionPrismTypeHash, prism);
    ASSERT_TRUE(Name(target, 0x3003u));
    CParams params;
    params.U32("CollisionObjectNameHash", 0x3003u).U32("OperationFlag", 32).U32("TargetId", 3);
    CObject* object = Make(kCollisionGhostTypeHash, params);
    ASSERT_NE(object, nullptr);
    auto* ghost = Impl<CGhostCollisionPlaceableObject>(object);
    const std::vector<float> before(ghost->m_positions, ghost->m_positions + ghost->m_controlIdCount * 3);
    ghost->AddEditOffset(S_VECTOR4{1, 0, 0, 0});
    CRecordingDrawer drawer;
    ghost->Draw(&m_engine, &drawer);
    for (std::uint32_t v = 0; v < ghost->m_controlIdCount; ++v) {
        const std::uint32_t c = ghost->m_controlIds[v];
        const bool selected = c == 3 || c == 7 || c == 0 || c == 4; // edge 3 -> 0 and its top twin
        EXPECT_FLOAT_EQ(ghost->m_positions[v * 3] - before[v * 3], selected ? 1.0f : 0.0f) << c;
    }
    Drop(object);
}

TEST_F(GhostAndBVH, BVHObjectTestsTheMeshAtItsFileCoordinates) {
    std::vector<S_VECTOR4> vertices;
    std::vector<qhgl::test::S_WRITER_TRIANGLE> faces;
    qhgl::test::MakeBoxGeometry(2, 2, 2, &vertices, &faces);
    const auto image = qhgl::test::WriteTriangleMeshImage(vertices, faces);
    qhgl::CCollisionMeshData* data = m_manager->LoadTriangleMeshData(image.data(), image.size());
    ASSERT_NE(data, nullptr);

    CBVHCollisionPlaceableObject bvh(S_VECTOR4{0, 0, 0, 1}, S_VECTOR4{0, 0, 0, 1}, S_VECTOR4{1, 1, 1, 0},
                                     nullptr);
    S_VECTOR4 hit{};
    S_VECTOR4 normal{};
    const S_RAY ray{S_VECTOR4{0, 0, -10, 1}, S_VECTOR4{0, 0, 1, 0}};
    EXPECT_FALSE(bvh.IsHitRay(&m_engine, &hit, &normal, ray)) << "no resource, no figure";
    EXPECT_EQ(AttachEngineObject(&bvh, bvh.m_localScale, bvh.m_localPosition, bvh.m_localRotation, 1),
              nullptr);

    qhgl::CCollisionMeshData* resource[1] = {data};
    bvh.m_bvhResource = resource;
    ASSERT_NE(AttachEngineObject(&bvh, bvh.m_localScale, bvh.m_localPosition, bvh.m_localRotation, 1),
              nullptr);
    EXPECT_EQ(bvh.m_engineObject->GetShapeKind(), qhgl::kShapeTriangleMesh);
    ASSERT_TRUE(bvh.IsHitRay(&m_engine, &hit, &normal, ray));
    EXPECT_NEAR(hit.z, -2.0f, 1e-4f);

    // Moving the object moves its engine object but not the figure its own tests use.
    bvh.SetWorldPosition(S_VECTOR4{100, 0, 0, 1});
    S_VECTOR4 centre{};
    bvh.m_engineObject->GetCenter(&centre);
    EXPECT_NEAR(centre.x, 100.0f, 1e-3f);
    ASSERT_TRUE(bvh.IsHitRay(&m_engine, &hit, &normal, ray));
    EXPECT_NEAR(hit.x, 0.0f, 1e-4f);
    bvh.SetWorldScale(S_VECTOR4{3, 3, 3, 0});
    EXPECT_EQ(bvh.GetWorldScale().x, 1.0f);
    S_VECTOR4 lo{};
    S_VECTOR4 hi{};
    ASSERT_TRUE(bvh.GetLocalBounds(&m_engine, &lo, &hi));
    EXPECT_NEAR(hi.x, 2.0f, 1e-3f);
    CRecordingDrawer drawer;
    EXPECT_TRUE(bvh.Draw(&m_engine, &drawer));
    EXPECT_TRUE(drawer.m_calls.empty());
    bvh.DrawBoundingFigure(&m_engine, &drawer, 7);
    EXPECT_EQ(drawer.Count("box"), 1u);

    bvh.m_engineObject->Release();
    bvh.m_engineObject = nullptr;
    data->Release();
}

} // namespace
} // namespace wexo::impl_qhgl
