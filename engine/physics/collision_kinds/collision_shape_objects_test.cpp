// Shape kinds as placed framework objects: transforms and attachments, ray tests, picking, debug geometry
// and drawing.
#include "engine/physics/collision_kinds/collision_shape_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/physics/collision_kinds/collision_debug_mesh.h"
#include "engine/physics/collision_kinds/collision_kind_test_support.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::S_RAY;
using qhgl::S_VECTOR4;
using testsupport::CollisionKindsFixture;
using testsupport::CParams;
using testsupport::CRecordingDrawer;

S_VECTOR4 P(float x, float y, float z) {
    return S_VECTOR4{x, y, z, 1.0f};
}
S_VECTOR4 D(float x, float y, float z) {
    return S_VECTOR4{x, y, z, 0.0f};
}

class CollisionShapes : public CollisionKindsFixture {};

TEST_F(CollisionShapes, AttachmentTransformsLocalValues) {
    CParams none;
    CObject* object = Make(kCollisionBoxTypeHash, none);
    auto* box = Impl<CBoxCollisionPlaceableObject>(object);
    EXPECT_EQ(box->GetAttachmentTranslation().w, 1.0f);
    EXPECT_EQ(box->GetAttachmentScale().x, 1.0f);
    EXPECT_EQ(box->GetAttachmentScale().w, 0.0f);

    EXPECT_FALSE(box->SetAttachment(&m_engine, 0, 0, nullptr));
    const S_VECTOR4 sqt[3] = {D(2, 2, 2), S_VECTOR4{0, 0, 0, 1}, P(10, 0, 0)};
    EXPECT_FALSE(box->SetAttachment(&m_engine, 3, 0, sqt)) << "only fixed attachments";
    EXPECT_EQ(box->m_attachment, nullptr);
    ASSERT_TRUE(box->SetAttachment(&m_engine, -1, 4, sqt));
    box->SetLocalPosition(P(1, 0, 0));
    EXPECT_FLOAT_EQ(box->GetWorldPosition().x, 12.0f);
    qhgl::S_VECTOR4 centre{};
    box->m_engineObject->GetCenter(&centre);
    EXPECT_FLOAT_EQ(centre.x, 12.0f) << "the engine shape follows";
    box->SetWorldPosition(P(12, 0, 0));
    EXPECT_FLOAT_EQ(box->m_localPosition.x, 1.0f);
    box->SetWorldPosition(P(14, 2, 0));
    EXPECT_FLOAT_EQ(box->m_localPosition.x, 2.0f);
    EXPECT_FLOAT_EQ(box->m_localPosition.y, 1.0f);

    // World scale doubles the box's local scale under the attachment; the engine box keeps up.
    box->SetWorldScale(D(4, 4, 4));
    EXPECT_FLOAT_EQ(box->m_localScale.x, 2.0f);
    qhgl::S_VECTOR4 half{};
    box->m_engineObject->GetLocalHalfExtents(&half);
    EXPECT_FLOAT_EQ(half.x, 4.0f);

    // Turning about the world position turns the engine shape about the same point.
    box->SetWorldQuaternion(S_VECTOR4{0, 0.70710678f, 0, 0.70710678f});
    EXPECT_NEAR(box->m_engineObject->m_orientation.y, 0.70710678f, 1e-6f);
    ASSERT_TRUE(box->ClearAttachment(&m_engine));
    EXPECT_EQ(box->m_attachment, nullptr);
    Drop(object);
}

TEST_F(CollisionShapes, SyncClearsFlagsAndPlainCollisionHasNoShape) {
    CParams none;
    CObject* object = Make(kCollisionTypeHash, none);
    auto* plain = Impl<CCollisionPlaceableObject>(object);
    plain->m_state = 3;
    plain->SyncEngineObject(&m_engine);
    EXPECT_EQ(plain->m_state, 0u);
    plain->SetWorldPosition(P(1, 2, 3));
    EXPECT_EQ(plain->GetLocalPosition().y, 2.0f);
    S_VECTOR4 hit{};
    S_VECTOR4 normal{};
    EXPECT_FALSE(plain->IsHitRay(&m_engine, &hit, &normal, S_RAY{P(1, 2, -10), D(0, 0, 1)}));
    EXPECT_FALSE(plain->GetLocalBounds(&m_engine, &hit, &normal));
    Drop(object);
}

TEST_F(CollisionShapes, RayTestsOfEachShape) {
    CParams box;
    box.F3("WorldScale", 1, 2, 3).F3("WorldPosition", 0, 0, 10);
    CParams sphere;
    sphere.F32("Radius", 2.0f).F3("WorldPosition", 0, 0, 10);
    CParams capsule;
    capsule.F32("Radius", 1.0f).F32("HalfHeight", 4.0f).F3("WorldPosition", 0, 0, 10);
    CParams point;
    point.F3("WorldPosition", 0, 0, 100);
    CParams line;
    line.FloatArray("PositionArray", {-50, 0, 0, 50, 0, 0})
        .U32Array("SegmentIndexArray", {0, 1})
        .F3("WorldPosition", 0, 0, 10);
    CParams prism;
    prism.FloatArray("PositionArray", {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1})
        .F32("Height", 3.0f)
        .F3("WorldPosition", 0, 0, 10);
    struct S_CASE {
        std::uint32_t kind;
        CParams* params;
        float hitZ;     // where a ray along +Z from the origin meets the shape
        float sideHitY; // from the side at y = 1.5: hit or not
        bool sideHit;
    };
    S_CASE cases[] = {
        {kCollisionBoxTypeHash, &box, 7.0f, 1.5f, true},
        {kCollisionSphereTypeHash, &sphere, 10.0f - std::sqrt(3.75f), 1.5f, true},
        {kCollisionCapsuleTypeHash, &capsule, 9.0f, 1.5f, true},
        {kCollisionPointTypeHash, &point, 100.0f - std::sqrt(399.75f), 1.5f, false},
        {kCollisionLineTypeHash, &line, 5.0f, 1.5f, true},
        {kCollisionPrismTypeHash, &prism, 9.0f, 1.5f, true},
    };
    for (S_CASE& c : cases) {
        CObject* object = Make(c.kind, *c.params);
        ASSERT_NE(object, nullptr);
        auto* impl = Impl<CCollisionPlaceableObject>(object);
        S_VECTOR4 hit{};
        S_VECTOR4 normal{};
        ASSERT_TRUE(impl->IsHitRay(&m_engine, &hit, &normal, S_RAY{P(0, 0.5f, 0), D(0, 0, 2)})) << c.kind;
        EXPECT_NEAR(hit.z, c.hitZ, 1e-3f) << c.kind;
        EXPECT_EQ(hit.w, 1.0f);
        EXPECT_LT(normal.z, -0.9f) << c.kind;
        EXPECT_EQ(impl->IsHitRay(&m_engine, &hit, &normal, S_RAY{P(-100, c.sideHitY, 10), D(1, 0, 0)}),
                  c.sideHit)
            << c.kind;
        EXPECT_FALSE(impl->IsHitRay(&m_engine, &hit, &normal, S_RAY{P(0, 0, 0), D(0, 0, -1)})) << c.kind;
        Drop(object);
    }
}

TEST_F(CollisionShapes, BoxCornerPicking) {
    CParams params;
    params.F3("WorldScale", 1, 2, 3).F3("WorldPosition", 10, 0, 0);
    CObject* object = Make(kCollisionBoxTypeHash, params);
    auto* box = Impl<CBoxCollisionPlaceableObject>(object);
    S_CONTROL_PICK pick;
    const S_RAY ray{P(11, 2, -20), D(0, 0, 1)}; // passes corners (+1,+1,-3) and (+1,+1,+3)
    EXPECT_FALSE(box->PickControlPoint(&pick, &m_engine, ray, 0, 0.5f)) << "mode 0 finds no corner";
    EXPECT_EQ(pick.flags, 0u);
    ASSERT_TRUE(box->PickControlPoint(&pick, &m_engine, ray, 2, 0.5f));
    EXPECT_EQ(pick.flags, 1u);
    EXPECT_EQ(pick.id, 5u) << "the nearer corner along the ray: (+1, +1, -1)";
    EXPECT_FLOAT_EQ(pick.hitPoint.z, -3.0f);
    EXPECT_FLOAT_EQ(pick.hitPoint.x, 11.0f);
    EXPECT_FALSE(box->PickControlPoint(&pick, &m_engine, S_RAY{P(11.5f, 2, -20), D(0, 0, 1)}, 4, 0.5f));
    Drop(object);
}

TEST_F(CollisionShapes, LineGeometryPickingAndBox) {
    CParams params;
    params.FloatArray("PositionArray", {0, 0, 0, 0, 10, 0, 0, 10, 20})
        .U32Array("SegmentIndexArray", {0, 1, 1, 2});
    CObject* object = Make(kCollisionLineTypeHash, params);
    ASSERT_NE(object, nullptr);
    auto* line = Impl<CLineCollisionPlaceableObject>(object);
    EXPECT_EQ(line->GetDebugTriangleCount(), 128u);
    EXPECT_EQ(line->GetVertexControlIdCount(), 384u);
    std::vector<std::uint32_t> ids(384);
    line->GetVertexControlIds(ids.data());
    EXPECT_EQ(std::set<std::uint32_t>(ids.begin(), ids.begin() + 192), (std::set<std::uint32_t>{0, 1}));
    EXPECT_EQ(std::set<std::uint32_t>(ids.begin() + 192, ids.end()), (std::set<std::uint32_t>{1, 2}));
    auto* mesh = static_cast<testsupport::CPrimitiveTypeInfo::S_INSTANCE*>(line->m_mesh->m_instance);
    EXPECT_EQ(mesh->positions.size(), 2u * 2 * 288);
    EXPECT_EQ(mesh->shader, kDebugMeshShaderHash);

    // Every tube vertex lies at the tube radius from its segment.
    std::vector<float> positions(128 * 9);
    std::vector<float> normals(128 * 9);
    line->BuildDebugTriangles(&m_engine, positions.data(), normals.data(), 128);
    for (std::size_t v = 0; v < 192; ++v) {
        EXPECT_NEAR(std::hypot(positions[v * 3], positions[v * 3 + 2]), 5.0f, 1e-4f);
    }

    // All points share x = 0: the box is as thick as the tube on that axis.
    EXPECT_EQ(line->m_pointsMin.x, line->m_pointsMax.x);
    EXPECT_FLOAT_EQ(line->LineBox().halfExtents.x, 5.0f);
    EXPECT_FLOAT_EQ(line->LineBox().halfExtents.y, 10.0f);

    S_CONTROL_PICK pick;
    ASSERT_TRUE(line->PickControlPoint(&pick, &m_engine, S_RAY{P(-30, 10, 0.2f), D(1, 0, 0)}, 2, 1.0f));
    EXPECT_EQ(pick.flags, 8u);
    EXPECT_EQ(pick.id, 1u);
    ASSERT_TRUE(line->PickControlPoint(&pick, &m_engine, S_RAY{P(-30, 10, 8), D(1, 0, 0)}, 4, 1.0f));
    EXPECT_EQ(pick.flags, 32u);
    EXPECT_EQ(pick.id, 1u) << "the second segment";
    EXPECT_NEAR(pick.hitPoint.z, 8.0f, 1e-4f);
    EXPECT_FALSE(line->PickControlPoint(&pick, &m_engine, S_RAY{P(-30, 10, 8), D(1, 0, 0)}, 2, 1.0f));

    // Rebuilding replaces the tube mesh and gives the old one back.
    const int meshes = m_triangleList.created;
    const int blocks = m_heap.LiveBlocks();
    CObject* old = line->m_mesh;
    CObject* rebuilt = line->RebuildMesh(&m_engine);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, old);
    EXPECT_EQ(line->m_mesh, rebuilt);
    EXPECT_EQ(m_triangleList.created, meshes + 1);
    EXPECT_EQ(m_heap.LiveBlocks(), blocks);

    // Indexes past the points never read past the array.
    CParams stray;
    stray.FloatArray("PositionArray", {0, 0, 0, 0, 10, 0}).U32Array("SegmentIndexArray", {0, 7});
    CObject* strayObject = Make(kCollisionLineTypeHash, stray);
    ASSERT_NE(strayObject, nullptr);
    EXPECT_FALSE(Impl<CLineCollisionPlaceableObject>(strayObject)
                     ->PickControlPoint(&pick, &m_engine, S_RAY{P(-30, 5, 0), D(1, 0, 0)}, 4, 1.0f));
    Drop(strayObject);
    Drop(object);
}

TEST_F(CollisionShapes, PrismTrianglesIdsPointsAndPicking) {
    CParams params;
    params.FloatArray("PositionArray", {0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 0, 4})
        .F32("Height", 2.0f)
        .F3("WorldScale", 2, 2, 2);
    CObject* object = Make(kCollisionPrismTypeHash, params);
    ASSERT_NE(object, nullptr);
    auto* prism = Impl<CPrismCollisionPlaceableObject>(object);
    EXPECT_EQ(prism->GetDebugTriangleCount(), 12u);
    EXPECT_EQ(prism->GetVertexControlIdCount(), 36u);
    std::vector<float> positions(12 * 9);
    std::vector<float> normals(12 * 9);
    EXPECT_EQ(prism->BuildSolid(positions.data(), normals.data(), nullptr, 12), 12u) << "8 walls and 4 caps";
    std::vector<std::uint32_t> ids(36);
    prism->GetVertexControlIds(ids.data());
    EXPECT_EQ(*std::max_element(ids.begin(), ids.end()), 7u);
    // Caps lie on the two levels; each cap triangle's normal is vertical.
    for (int t = 8; t < 12; ++t) {
        EXPECT_NEAR(std::fabs(normals[t * 9 + 1]), 1.0f, 1e-5f);
    }
    auto* wire = static_cast<testsupport::CPrimitiveTypeInfo::S_INSTANCE*>(prism->m_wireMesh->m_instance);
    EXPECT_EQ(wire->positions.size(), 12u * 6);

    S_VECTOR4 p{};
    EXPECT_TRUE(prism->GetWorldPoint(&p, 2, false));
    EXPECT_FLOAT_EQ(p.x, 8.0f);
    EXPECT_FLOAT_EQ(p.y, 4.0f);
    EXPECT_FALSE(prism->GetWorldPoint(&p, 4, true));

    S_VECTOR4 lo{};
    S_VECTOR4 hi{};
    ASSERT_TRUE(prism->GetLocalBounds(&m_engine, &lo, &hi));
    EXPECT_FLOAT_EQ(hi.y, 4.0f);
    EXPECT_FLOAT_EQ(hi.z, 8.0f);

    S_CONTROL_PICK pick;
    ASSERT_TRUE(prism->PickControlPoint(&pick, &m_engine, S_RAY{P(8, 4, -20), D(0, 0, 1)}, 2, 0.5f));
    EXPECT_EQ(pick.flags, 8u);
    EXPECT_EQ(pick.id, 5u) << "top of point 1";
    ASSERT_TRUE(prism->PickControlPoint(&pick, &m_engine, S_RAY{P(4, -20, 0), D(0, 1, 0)}, 0, 0.5f));
    EXPECT_EQ(pick.flags, 32u);
    EXPECT_EQ(pick.id, 0u) << "base edge from point 0";
    Drop(object);
}

TEST_F(CollisionShapes, ConcavePrismCapsStayInsideTheOutline) {
    // An L-shaped outline: six points, four cap triangles per level.
    CParams params;
    params.FloatArray("PositionArray", {0, 0, 0, 4, 0, 0, 4, 0, 1, 1, 0, 1, 1, 0, 4, 0, 0, 4});
    CObject* object = Make(kCollisionPrismTypeHash, params);
    ASSERT_NE(object, nullptr);
    auto* prism = Impl<CPrismCollisionPlaceableObject>(object);
    std::vector<float> positions(prism->GetDebugTriangleCount() * 9);
    EXPECT_EQ(prism->BuildSolid(positions.data(), nullptr, nullptr, prism->GetDebugTriangleCount()), 20u);
    float capArea = 0.0f;
    for (std::uint32_t t = 12; t < 20; t += 2) {
        const float* v = &positions[t * 9];
        capArea += 0.5f * std::fabs((v[3] - v[0]) * (v[8] - v[2]) - (v[5] - v[2]) * (v[6] - v[0]));
    }
    EXPECT_NEAR(capArea, 7.0f, 1e-4f) << "the bottom cap covers the L exactly";
    Drop(object);
}

TEST_F(CollisionShapes, DrawingColoursAndFigures) {
    CRecordingDrawer drawer;
    CParams box;
    CObject* boxObject = Make(kCollisionBoxTypeHash, box);
    auto* b = Impl<CBoxCollisionPlaceableObject>(boxObject);
    b->m_state = 3;
    b->Draw(&m_engine, &drawer);
    EXPECT_EQ(drawer.Count("box"), 1u);
    EXPECT_EQ(drawer.Count("sphere"), 0u) << "point size 0 draws no corner spheres";
    EXPECT_EQ(drawer.m_calls[0].colour, kCollisionColourOutsideWorld);
    EXPECT_EQ(b->m_state, 0u) << "drawing synchronises";
    drawer.m_pointSize = 2.0f;
    b->Draw(&m_engine, &drawer);
    EXPECT_EQ(drawer.Count("sphere"), 8u);
    EXPECT_FLOAT_EQ(drawer.m_calls.back().a, 0.8f);

    CParams prism;
    prism.FloatArray("PositionArray", {0, 0, 0, 4, 0, 0, 4, 0, 4});
    CObject* prismObject = Make(kCollisionPrismTypeHash, prism);
    drawer.m_calls.clear();
    drawer.m_pointSize = 0.0f;
    Impl<CPrismCollisionPlaceableObject>(prismObject)->Draw(&m_engine, &drawer);
    ASSERT_EQ(drawer.Count("mesh"), 2u);
    EXPECT_EQ(drawer.m_calls[0].colour, 0xff000000u) << "solid mesh in opaque black";
    EXPECT_EQ(drawer.m_calls[1].colour, kCollisionColourOutsideWorld) << "wireframe shows the state";

    CParams capsule;
    capsule.F32("Radius", 0.5f);
    CObject* capsuleObject = Make(kCollisionCapsuleTypeHash, capsule);
    drawer.m_calls.clear();
    Impl<CCapsuleCollisionPlaceableObject>(capsuleObject)->Draw(&m_engine, &drawer);
    EXPECT_EQ(drawer.Count("capsule"), 1u);
    EXPECT_EQ(drawer.Count("sphere"), 2u);
    Impl<CCapsuleCollisionPlaceableObject>(capsuleObject)
        ->DrawBoundingFigure(&m_engine, &drawer, 0x12345678u);
    EXPECT_TRUE(drawer.m_calls.back().highlight);
    EXPECT_EQ(drawer.m_calls.back().colour, 0x12345678u);

    CParams point;
    CObject* pointObject = Make(kCollisionPointTypeHash, point);
    drawer.m_calls.clear();
    drawer.m_flags = 1u << 19;
    Impl<CPointCollisionPlaceableObject>(pointObject)->DrawBoundingFigure(&m_engine, &drawer, 1);
    EXPECT_EQ(drawer.Count("item"), 1u);
    for (CObject* o : {boxObject, prismObject, capsuleObject, pointObject}) {
        Drop(o);
    }
}

TEST_F(CollisionShapes, CapsuleAndSphereScaleRules) {
    CParams capsule;
    CObject* c = Make(kCollisionCapsuleTypeHash, capsule);
    auto* cap = Impl<CCapsuleCollisionPlaceableObject>(c);
    cap->SetWorldScale(D(2, 0, 2));
    EXPECT_EQ(cap->m_localScale.y, 1.0f) << "a half-height of 0 keeps 1";
    EXPECT_EQ(cap->m_localScale.x, 2.0f);
    CParams sphere;
    CObject* s = Make(kCollisionSphereTypeHash, sphere);
    auto* sph = Impl<CSphereCollisionPlaceableObject>(s);
    sph->SetWorldScale(D(3, 1, 1));
    S_VECTOR4 half{};
    sph->m_engineObject->GetLocalHalfExtents(&half);
    EXPECT_EQ(half.x, 3.0f);
    EXPECT_EQ(sph->m_localScale.z, 3.0f);
    Drop(c);
    Drop(s);
}

} // namespace
} // namespace wexo::impl_qhgl
