// Piece proximity: unit cubes side by side or apart as polyhedron pieces, box pieces and rigid bodies.
#include "engine/physics/rigid/fracture_proximity.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine_heap.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/rigid/fracture_cells.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

using coll::V4;

class PieceProximity : public testsupport::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        GetPhysEntityDefaults() = S_PHYS_ENTITY_DEFAULTS{};
    }
    void TearDown() override {
        m_scene.reset();
        for (CCollisionObject* object : m_objects) {
            object->Release();
        }
        CollisionFixture::TearDown();
    }
    // A unit cube (side 1) as a polyhedron collision object centred at `centre`.
    CCollisionObject* Cube(const S_VECTOR4& centre) {
        S_VECTOR4 corners[8];
        for (int i = 0; i < 8; ++i) {
            corners[i] =
                S_VECTOR4{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f, 1.0f};
        }
        const std::uint16_t faces[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                         2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
        CCollisionHullData* data =
            CreatePolyhedronFromMesh(&CEngineHeap::Get(), corners, 8, faces, 36, false, 0, 72);
        CCollisionObject* object = data != nullptr ? m_manager->CreateConvexHullFromData(data) : nullptr;
        if (data != nullptr) {
            data->Release();
        }
        if (object != nullptr) {
            object->SetPosition(&centre);
            m_objects.push_back(object);
        }
        return object;
    }
    CPhysEntity* Body(CCollisionObject* shape, const S_VECTOR4& position) {
        S_PHYS_ENTITY_DESC desc{};
        desc.position = position;
        desc.orientation = S_QUATERNION{0, 0, 0, 1};
        desc.massOrientation = S_QUATERNION{0, 0, 0, 1};
        desc.massPosition = S_VECTOR4{0, 0, 0, 1};
        desc.inertia[0] = desc.inertia[1] = desc.inertia[2] = 1.0f;
        desc.mass = 1.0f;
        desc.massFrameIsLocal = 1;
        desc.massIsGiven = 1;
        desc.shape = shape;
        return m_scene->CreateEntity(desc);
    }
    static S_CLUSTER_PIECE Piece(CCollisionObject* shape, float x) {
        return S_CLUSTER_PIECE{S_VECTOR4{x, 0, 0, 1}, S_QUATERNION{0, 0, 0, 1}, shape};
    }

    test::CTestAllocator m_heap;
    std::unique_ptr<CPhysScene> m_scene = std::make_unique<CPhysScene>(&m_heap);
    std::vector<CCollisionObject*> m_objects;
};

TEST_F(PieceProximity, CubesSideBySideTouchAndApartDependOnTheDistance) {
    CCollisionObject* a = Cube(V4(0, 0, 0));
    CCollisionObject* b = Cube(V4(0, 0, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(AreCollisionShapesWithin(Piece(a, 0.0f), Piece(b, 1.0f), 0.01f));
    EXPECT_FALSE(AreCollisionShapesWithin(Piece(a, 0.0f), Piece(b, 1.5f), 0.4f));
    EXPECT_TRUE(AreCollisionShapesWithin(Piece(a, 0.0f), Piece(b, 1.5f), 0.6f));
    EXPECT_FALSE(AreCollisionShapesWithin(Piece(a, 0.0f), Piece(b, 9.0f), 0.6f)) << "the spheres are apart";

    // A box piece of half extent 0.5 stands for the same cube.
    CCollisionObject* box = Box(V4(0, 0, 0), V4(0.5f, 0.5f, 0.5f));
    ASSERT_NE(box, nullptr);
    m_objects.push_back(box);
    EXPECT_TRUE(AreCollisionShapesWithin(Piece(a, 0.0f), Piece(box, 1.5f), 0.6f));
    EXPECT_FALSE(AreCollisionShapesWithin(Piece(a, 0.0f), Piece(box, 1.5f), 0.4f));
    S_MATRIX m{};
    FractureMatrixFromCollisionObject(&m, Piece(box, 2.0f));
    EXPECT_FLOAT_EQ(m.r[0].x, 0.5f);
    EXPECT_FLOAT_EQ(m.r[3].x, 2.0f);

    // Another shape kind has no triangles.
    CCollisionObject* sphere = Sphere(V4(0, 0, 0), 0.5f);
    m_objects.push_back(sphere);
    EXPECT_FALSE(AreCollisionShapesWithin(Piece(a, 0.0f), Piece(sphere, 1.0f), 0.6f));
    S_FRACTURE_MESH mesh;
    FractureMeshFromCollisionObject(&mesh, Piece(sphere, 0.0f));
    EXPECT_EQ(mesh.indexCount, 0u);
    EXPECT_EQ(mesh.flags, FRACTURE_MESH_POSITIONS);
}

TEST_F(PieceProximity, BodiesTouchAndLieFaceToFace) {
    CPhysEntity* a = Body(Cube(V4(0, 0, 0)), S_VECTOR4{0, 0, 0, 1});
    CPhysEntity* b = Body(Cube(V4(1, 0, 0)), S_VECTOR4{1, 0, 0, 1});
    CPhysEntity* far = Body(Cube(V4(1.5f, 0, 0)), S_VECTOR4{1.5f, 0, 0, 1});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(AreMeshCollisionObjectsWithin(a, b, 0.01f));
    EXPECT_TRUE(HaveOpposedCoplanarFaces(a, b, 0.01f));
    EXPECT_FALSE(AreMeshCollisionObjectsWithin(a, far, 0.4f));
    EXPECT_TRUE(AreMeshCollisionObjectsWithin(a, far, 0.6f));
    EXPECT_FALSE(HaveOpposedCoplanarFaces(a, far, 0.4f));
    EXPECT_TRUE(HaveOpposedCoplanarFaces(a, far, 0.6f));
}

} // namespace
} // namespace qhgl
