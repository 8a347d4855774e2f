// Fracture by cells: a cube split in two by two half-space cells (volumes and centroids), a cell far away
// giving no piece, a cell holding the whole cube, scratch memory from its next 16-byte boundary, and the
// capacity factors.
#include "engine/physics/rigid/fracture_by_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/core/math/matrix.h"
#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/figure/mesh_data.h"
#include "engine/physics/rigid/fracture_cells.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

constexpr std::uint16_t kBoxIndices[36] = {0, 1, 2, 2, 3, 0, 4, 7, 6, 6, 5, 4, 0, 3, 7, 7, 4, 0,
                                           1, 5, 2, 5, 6, 2, 3, 2, 6, 6, 7, 3, 0, 4, 5, 5, 1, 0};

CCollisionHullData* BoxHull(float hx, float hy, float hz) {
    const S_VECTOR4 corners[8] = {{-hx, -hy, -hz, 1}, {hx, -hy, -hz, 1}, {hx, -hy, hz, 1}, {-hx, -hy, hz, 1},
                                  {-hx, hy, -hz, 1},  {hx, hy, -hz, 1},  {hx, hy, hz, 1},  {-hx, hy, hz, 1}};
    return CreatePolyhedronFromMesh(&CEngineHeap::Get(), corners, 8, kBoxIndices, 36, false, 0, 72);
}

double Volume(const CCollisionHullData& hull) {
    double v = 0.0;
    for (std::uint32_t f = 0; f < hull.Header().faceCount; ++f) {
        const S_MESH_TRIANGLE& t = *hull.Face(f);
        const S_VECTOR4& a = *hull.Vertex(t.i[0]);
        const S_VECTOR4& b = *hull.Vertex(t.i[1]);
        const S_VECTOR4& c = *hull.Vertex(t.i[2]);
        v += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
              double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
              double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
             6.0;
    }
    return std::fabs(v);
}

S_MATRIX Translation(float x) {
    S_MATRIX m = MatrixIdentity();
    m.r[3].x = x;
    return m;
}

class FractureByCellsTest : public testsupport::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        CCollisionHullData* cube = BoxHull(1, 1, 1);
        ASSERT_NE(cube, nullptr);
        m_object = m_manager->CreateConvexHullFromData(cube);
        cube->Release();
        ASSERT_NE(m_object, nullptr);
        m_half = BoxHull(1, 2, 2);
        m_whole = BoxHull(3, 3, 3);
    }
    void TearDown() override {
        m_half->Release();
        m_whole->Release();
        m_object->Release();
        CollisionFixture::TearDown();
    }
    std::uint32_t Run(const std::vector<CCollisionHullData*>& cells, const std::vector<S_MATRIX>& transforms,
                      void* scratch = nullptr, std::uint64_t scratchSize = 0) {
        S_FRACTURE_BY_CELLS request;
        request.cellCount = static_cast<std::uint32_t>(cells.size());
        request.cells = cells.data();
        request.cellTransforms = transforms.data();
        request.allocator = &m_heap;
        request.scratch = scratch;
        request.scratchSize = scratchSize;
        std::uint32_t count = 99;
        m_shapes.assign(cells.size(), nullptr);
        m_centroids.assign(cells.size(), S_VECTOR4{7, 7, 7, 7});
        FractureByCells(request, m_object, &count, m_shapes.data(), nullptr, m_centroids.data());
        return count;
    }
    void ReleaseShapes(std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            m_shapes[i]->Release();
        }
    }

    test::CTestAllocator m_heap;
    CCollisionObject* m_object = nullptr;
    CCollisionHullData* m_half = nullptr;
    CCollisionHullData* m_whole = nullptr;
    std::vector<CCollisionHullData*> m_shapes;
    std::vector<S_VECTOR4> m_centroids;
};

TEST_F(FractureByCellsTest, TwoHalfSpaceCellsSplitTheCube) {
    const std::uint32_t count =
        Run({m_half, m_half, m_half}, {Translation(-1), Translation(1), Translation(100)});
    ASSERT_EQ(count, 2u) << "the far cell gives no piece";
    EXPECT_NEAR(Volume(*m_shapes[0]) + Volume(*m_shapes[1]), 8.0, 1e-2);
    EXPECT_NEAR(Volume(*m_shapes[0]), 4.0, 1e-2);
    EXPECT_NEAR(m_centroids[0].x, -0.5f, 1e-3f);
    EXPECT_NEAR(m_centroids[1].x, 0.5f, 1e-3f);
    EXPECT_EQ(m_centroids[2].x, 7.0f) << "out slots past the pieces untouched";
    ReleaseShapes(count);
    EXPECT_EQ(m_heap.LiveBlocks(), 0) << "the cutter's block and the face ids went back";
}

TEST_F(FractureByCellsTest, ACellHoldingTheWholeObjectGivesOnePieceInScratch) {
    std::vector<std::uint8_t> scratch(1 << 20);
    const std::uint32_t count = Run({m_whole}, {Translation(0)}, scratch.data() + 3, scratch.size() - 3);
    ASSERT_EQ(count, 1u);
    EXPECT_NEAR(Volume(*m_shapes[0]), 8.0, 1e-2);
    EXPECT_NEAR(m_centroids[0].y, 0.0f, 1e-4f);
    ReleaseShapes(count);
    EXPECT_EQ(m_heap.LiveBlocks(), 0);
}

TEST_F(FractureByCellsTest, ARenderModelThatCannotBeReadGivesNoPiece) {
    S_FRACTURE_BY_CELLS request;
    CCollisionHullData* cells[1] = {m_whole};
    const S_MATRIX transforms[1] = {Translation(0)};
    request.cellCount = 1;
    request.cells = cells;
    request.cellTransforms = transforms;
    request.model = reinterpret_cast<CModelData*>(&request); // any model: its data format is not readable
    std::uint32_t count = 5;
    CCollisionHullData* shapes[1] = {};
    S_VECTOR4 centroids[1] = {};
    FractureByCells(request, m_object, &count, shapes, nullptr, centroids);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(shapes[0], nullptr);
    // Nor can its materials be bound.
    EXPECT_FALSE(BindModelDataShaders(nullptr, request.model, true));
}

TEST(FractureCapacity, SubmeshFactors) {
    struct SCase {
        std::int32_t planes, indices;
        float factor;
    };
    for (const SCase& c : {SCase{6, 12, 1.5f}, SCase{6, 18, 0.5f}, SCase{20, 30, 0.4f * 2.0f},
                           SCase{4, 60, 0.3f}, SCase{3, 9, 1.0f}}) {
        EXPECT_FLOAT_EQ(SubmeshCapacityFactor(c.planes, c.indices), c.factor) << c.planes << " " << c.indices;
    }
}

} // namespace
} // namespace qhgl
