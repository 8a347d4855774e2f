// Fracture piece shapes: the offset rule, polyhedron shapes from meshes, Voronoi cell planes, and cells cut
// to a box that fill it exactly.
#include "engine/physics/rigid/fracture_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/physics/rigid/delaunay_tetrahedralizer.h"

namespace qhgl {
namespace {

S_VECTOR4 P(float x, float y, float z) {
    return S_VECTOR4{x, y, z, 1.0f};
}

// Volume of a closed hull from its faces (the sign follows the winding, so the magnitude is taken).
double HullVolume(const CCollisionHullData& hull) {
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

// The box [lo, hi]^3 as a fracture mesh wound counter-clockwise from outside.
struct SBox {
    std::vector<S_VECTOR4> positions;
    std::vector<std::uint16_t> indices;
    std::vector<std::int32_t> ids;
    S_FRACTURE_MESH mesh;
    SBox(float lo, float hi) {
        for (int i = 0; i < 8; ++i) {
            positions.push_back(P((i & 1) ? hi : lo, (i & 2) ? hi : lo, (i & 4) ? hi : lo));
        }
        const std::uint16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
        }
        ids.resize(12);
        mesh.vertexCount = 8;
        mesh.indexCount = 36;
        mesh.flags = FRACTURE_MESH_POSITIONS;
        mesh.positions = positions.data();
        mesh.indices = indices.data();
        mesh.ids = ids.data();
        AssignCoplanarFaceIds(&mesh);
    }
};

TEST(FractureCells, OffsetsShrinkOrGrowButStayAwayFromTheCentre) {
    struct SCase {
        float distance, d, expected;
    } const kCases[] = {{1.0f, -0.05f, 0.95f},
                        {0.12f, -0.05f, 0.1f},
                        {0.05f, -0.05f, 0.1f},
                        {1.0f, 0.25f, 1.25f},
                        {1.0f, 0.00001f, 1.0f}};
    for (const SCase& c : kCases) {
        S_VECTOR4 point = P(0, c.distance, 0);
        OffsetPointsFromCentre(&point, 1, P(0, 0, 0), c.d);
        EXPECT_NEAR(point.y, c.expected, 1e-6f) << c.distance << " " << c.d;
        EXPECT_EQ(point.w, 1.0f);
    }
}

TEST(FractureCells, PolyhedronShapesAreCentredOnTheirVertices) {
    const S_VECTOR4 corners[4] = {S_VECTOR4{1, 1, 1, 7}, S_VECTOR4{3, 1, 1, -2}, S_VECTOR4{1, 3, 1, 0},
                                  S_VECTOR4{1, 1, 3, 5}};
    const std::uint16_t faces[12] = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
    CCollisionHullData* hull =
        CreatePolyhedronFromMesh(&CEngineHeap::Get(), corners, 4, faces, 12, false, 0, 72);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->Header().vertexCount, 4u);
    EXPECT_EQ(hull->Header().faceCount, 4u);
    S_VECTOR4 sum{0, 0, 0, 0};
    for (std::uint32_t i = 0; i < 4; ++i) {
        sum =
            S_VECTOR4{sum.x + hull->Vertex(i)->x, sum.y + hull->Vertex(i)->y, sum.z + hull->Vertex(i)->z, 0};
    }
    EXPECT_NEAR(sum.x, 0.0f, 1e-5f);
    EXPECT_NEAR(sum.z, 0.0f, 1e-5f);
    EXPECT_NEAR(HullVolume(*hull), 8.0 / 6.0, 1e-5);
    hull->Release();
    EXPECT_EQ(CreatePolyhedronFromMesh(nullptr, corners, 4, faces, 12, false, 0, 72), nullptr);
}

TEST(FractureCells, BuilderCentroidIsTheMeanUnlessNearTheOrigin) {
    S_VECTOR4 corners[4] = {S_VECTOR4{1, 1, 1, 7}, S_VECTOR4{3, 1, 1, -2}, S_VECTOR4{1, 3, 1, 0},
                            S_VECTOR4{1, 1, 3, 5}};
    std::uint16_t faces[12] = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
    {
        CPolyhedronBuilder builder(corners, faces, 4, 12, &CEngineHeap::Get());
        const S_VECTOR4 centroid = builder.ComputeCentroid();
        EXPECT_FLOAT_EQ(centroid.x, 1.5f);
        EXPECT_FLOAT_EQ(centroid.y, 1.5f);
        EXPECT_FLOAT_EQ(centroid.z, 1.5f);
    }
    for (S_VECTOR4& corner : corners) {
        corner = S_VECTOR4{corner.x - 1.5f + 0.001f, corner.y - 1.5f, corner.z - 1.5f, 0.0f};
    }
    CPolyhedronBuilder builder(corners, faces, 4, 12, &CEngineHeap::Get());
    const S_VECTOR4 centroid = builder.ComputeCentroid();
    EXPECT_EQ(centroid.x, 0.0f);
    CCollisionHullData* hull = builder.CreateShape(false, 0, 72);
    ASSERT_NE(hull, nullptr);
    EXPECT_NEAR(HullVolume(*hull), 8.0 / 6.0, 1e-5);
    hull->Release();
}

TEST(FractureCells, TwoSitesShareTheirBisector) {
    CDelaunayTetrahedralizer* d = CDelaunayTetrahedralizer::Create(nullptr);
    const S_VECTOR4 sites[2] = {P(0, 0, 0), P(2, 0, 0)};
    ASSERT_TRUE(d->SetSites(sites, 2));
    d->Build();
    CVoronoiCellPlanes* planes = CVoronoiCellPlanes::Create(nullptr);
    ASSERT_TRUE(planes->Build(d));
    ASSERT_EQ(planes->GetSiteCount(), 2);
    for (std::int32_t s = 0; s < 2; ++s) {
        bool bisector = false;
        for (std::int32_t k = 0; k < planes->GetSitePlaneCount(s); ++k) {
            const S_FRACTURE_PLANE& p = planes->GetSitePlanes(s)[k];
            bisector = bisector || (std::fabs(p.point.x - 1.0f) < 1e-5f &&
                                    std::fabs(std::fabs(p.normal.x) - 1.0f) < 1e-5f);
        }
        EXPECT_TRUE(bisector) << s;
        EXPECT_EQ(planes->GetSitePlaneCount(s), d->CountCellPlanes(s));
    }
    planes->Destroy();
    d->Destroy();
}

TEST(FractureCells, CellsCutToABoxFillItExactly) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-0.9f, 0.9f);
    std::vector<S_VECTOR4> sites;
    for (int i = 0; i < 12; ++i) {
        sites.push_back(P(coordinate(random), coordinate(random), coordinate(random)));
    }
    CDelaunayTetrahedralizer* d = CDelaunayTetrahedralizer::Create(nullptr);
    ASSERT_TRUE(d->SetSites(sites.data(), static_cast<std::int32_t>(sites.size())));
    d->Build();
    SBox box(-1.0f, 1.0f);
    double total = 0.0;
    for (std::int32_t s = 0; s < 12; ++s) {
        S_VECTOR4 centre{};
        CCollisionHullData* cell =
            CreateVoronoiCellShape(d, nullptr, s, &centre, &box.mesh, nullptr, 0.0f, nullptr, true);
        ASSERT_NE(cell, nullptr) << s;
        total += HullVolume(*cell);
        cell->Release();
    }
    // Each plane is moved 0.0001 inwards, so the cells leave thin gaps between them.
    EXPECT_NEAR(total, 8.0, 0.02);

    // Shrunk pieces are smaller; a tetrahedron's shape is centred on its corners' mean.
    S_VECTOR4 centre{};
    CCollisionHullData* whole =
        CreateVoronoiCellShape(d, nullptr, 0, &centre, &box.mesh, nullptr, 0.0f, nullptr, true);
    CCollisionHullData* shrunk =
        CreateVoronoiCellShape(d, nullptr, 0, &centre, &box.mesh, nullptr, -0.05f, nullptr, true);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_LT(HullVolume(*shrunk), HullVolume(*whole));
    whole->Release();
    shrunk->Release();
    for (std::int32_t t = 0; t < d->GetTetrahedronCapacity(); ++t) {
        if (d->IsInteriorTetrahedron(t)) {
            CCollisionHullData* piece = CreateTetrahedronShape(d, nullptr, t, &centre, 0.0f);
            ASSERT_NE(piece, nullptr);
            EXPECT_EQ(piece->Header().faceCount, 4u);
            const S_DELAUNAY_TETRAHEDRON& tet = *d->GetTetrahedron(t);
            EXPECT_NEAR(centre.x,
                        (tet.vertices[0]->position.x + tet.vertices[1]->position.x +
                         tet.vertices[2]->position.x + tet.vertices[3]->position.x) /
                            4.0f,
                        1e-5f);
            piece->Release();
            break;
        }
    }
    EXPECT_EQ(CreateTetrahedronShape(d, nullptr, -1, &centre, 0.0f), nullptr);
    d->Destroy();
}

} // namespace
} // namespace qhgl
