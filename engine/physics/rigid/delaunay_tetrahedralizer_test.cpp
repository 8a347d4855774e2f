// Delaunay tetrahedralisation: neighbours of small site sets, the normalisation, and on random sites the
// properties that matter (empty circumspheres, no degenerate tetrahedra, the cube's volume filled).
#include "engine/physics/rigid/delaunay_tetrahedralizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace qhgl {
namespace {

S_VECTOR4 P(float x, float y, float z) {
    return S_VECTOR4{x, y, z, 1.0f};
}

double SignedVolume(const S_DELAUNAY_TETRAHEDRON& t) {
    const S_VECTOR4& a = t.vertices[0]->position;
    double e[3][3];
    for (int i = 0; i < 3; ++i) {
        const S_VECTOR4& b = t.vertices[i + 1]->position;
        e[i][0] = double(b.x) - a.x;
        e[i][1] = double(b.y) - a.y;
        e[i][2] = double(b.z) - a.z;
    }
    return (e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
            e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
            e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0])) /
           6.0;
}

struct SDelaunay {
    CDelaunayTetrahedralizer* d = CDelaunayTetrahedralizer::Create(nullptr);
    explicit SDelaunay(const std::vector<S_VECTOR4>& sites) {
        EXPECT_TRUE(d->SetSites(sites.data(), static_cast<std::int32_t>(sites.size())));
        d->Build();
    }
    ~SDelaunay() { d->Destroy(); }
    std::vector<std::int32_t> Neighbours(std::int32_t site) {
        std::vector<std::int32_t> out(static_cast<std::size_t>(d->GetVertexCount()));
        out.resize(static_cast<std::size_t>(d->GetNeighbours(site, out.data())));
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST(Delaunay, OneTwoAndFourSitesKnowTheirNeighbours) {
    {
        SDelaunay one({P(1, 2, 3)});
        EXPECT_EQ(one.d->GetNeighbours(0, nullptr), 0);
        EXPECT_GT(one.d->GetNeighbourVertices(0, nullptr), 0) << "only corners around it";
        S_VECTOR4 p{};
        one.d->GetSitePosition(0, &p);
        EXPECT_FLOAT_EQ(p.z, 3.0f) << "back in the site's own coordinates";
    }
    {
        SDelaunay two({P(0, 0, 0), P(1, 0, 0)});
        EXPECT_EQ(two.Neighbours(0), std::vector<std::int32_t>{1});
        EXPECT_EQ(two.Neighbours(1), std::vector<std::int32_t>{0});
    }
    {
        const float s = 1.0f / std::sqrt(2.0f);
        SDelaunay four({P(1, 0, -s), P(-1, 0, -s), P(0, 1, s), P(0, -1, s)});
        for (std::int32_t site = 0; site < 4; ++site) {
            std::vector<std::int32_t> expected;
            for (std::int32_t other = 0; other < 4; ++other) {
                if (other != site) {
                    expected.push_back(other);
                }
            }
            EXPECT_EQ(four.Neighbours(site), expected) << site;
        }
        EXPECT_EQ(four.d->GetNeighbours(4, nullptr), 0) << "out of range";
        EXPECT_EQ(four.d->GetNeighbours(-1, nullptr), 0);
    }
}

TEST(Delaunay, SmallQueriesAndEmptyInput) {
    SDelaunay two({P(-9, 1, 1), P(-3, 1, 1)});
    EXPECT_FALSE(two.d->IsCornerVertex(-1));
    EXPECT_FALSE(two.d->IsCornerVertex(two.d->GetVertexCount()));
    EXPECT_TRUE(two.d->IsCornerVertex(7));
    EXPECT_FALSE(two.d->IsCornerVertex(8));
    EXPECT_FALSE(two.d->IsInteriorTetrahedron(-1));
    // All x negative: normalised by max - min (6), so the cube reaches 5 / (2 / 6) = 15 around the mean -6.
    const S_DELAUNAY_VERTEX* corner = two.d->GetVertex(0);
    EXPECT_NEAR(corner->position.x, -6.0f - 15.0f, 1e-4f);

    S_DELAUNAY_VERTEX a{}, b{}, c{}, x{};
    S_DELAUNAY_VERTEX* first[3] = {&a, &b, &c};
    S_DELAUNAY_VERTEX* rotated[3] = {&c, &a, &b};
    S_DELAUNAY_VERTEX* other[3] = {&a, &b, &x};
    EXPECT_TRUE(IsSameTriangle(first, rotated));
    EXPECT_FALSE(IsSameTriangle(first, other));

    CDelaunayTetrahedralizer empty;
    empty.Initialize(nullptr);
    EXPECT_TRUE(empty.SetSites(nullptr, 0));
    empty.Build();
    EXPECT_EQ(empty.GetVertexCount(), 0);
    empty.Release();
}

TEST(Delaunay, RandomSitesGiveEmptyCircumspheresAndFillTheCube) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    std::vector<S_VECTOR4> sites;
    for (int i = 0; i < 300; ++i) {
        sites.push_back(P(coordinate(random), coordinate(random), coordinate(random)));
    }
    SDelaunay mesh(sites);
    CDelaunayTetrahedralizer& d = *mesh.d;
    double volume = 0.0;
    std::int32_t alive = 0;
    for (std::int32_t i = 0; i < d.GetTetrahedronCapacity(); ++i) {
        const S_DELAUNAY_TETRAHEDRON& t = *d.GetTetrahedron(i);
        if (t.alive == 0) {
            continue;
        }
        ++alive;
        const double v = SignedVolume(t);
        EXPECT_GT(std::fabs(v), 1e-9) << "degenerate tetrahedron " << i;
        volume += std::fabs(v);
        // No vertex lies clearly inside another tetrahedron's circumsphere.
        const float tolerance = 1e-3f * t.radiusSquared;
        for (std::int32_t k = 0; k < d.GetVertexCount(); ++k) {
            const S_DELAUNAY_VERTEX* vertex = d.GetVertex(k);
            if (CDelaunayTetrahedralizer::TetrahedronHasVertex(t, vertex)) {
                continue;
            }
            const S_VECTOR4 dv{vertex->position.x - t.centre.x, vertex->position.y - t.centre.y,
                               vertex->position.z - t.centre.z, 0.0f};
            const float distance = dv.x * dv.x + dv.y * dv.y + dv.z * dv.z;
            ASSERT_GE(distance, t.radiusSquared - tolerance) << "vertex " << k << " inside tetrahedron " << i;
        }
    }
    EXPECT_EQ(alive, d.GetLiveTetrahedronCount());
    // Every site went in and the tetrahedra fill the bounding cube exactly once.
    const S_VECTOR4& lo = d.GetVertex(0)->position;
    const S_VECTOR4& hi = d.GetVertex(6)->position;
    const double cube = double(hi.x - lo.x) * double(hi.y - lo.y) * double(hi.z - lo.z);
    EXPECT_NEAR(volume, cube, cube * 1e-4);
    for (std::int32_t site = 0; site < 300; ++site) {
        EXPECT_GT(d.GetNeighbours(site, nullptr), 0) << site;
    }
}

TEST(Delaunay, AThousandSitesStayWithinTheSlotCapacity) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(0.0f, 10.0f);
    std::vector<S_VECTOR4> sites;
    for (int i = 0; i < 1000; ++i) {
        sites.push_back(P(coordinate(random), coordinate(random), coordinate(random)));
    }
    SDelaunay mesh(sites);
    EXPECT_EQ(mesh.d->GetTetrahedronCapacity(), 10080);
    EXPECT_LE(mesh.d->GetLiveTetrahedronCount(), 10080);
    EXPECT_GT(mesh.d->GetLiveTetrahedronCount(), 1000);
}

} // namespace
} // namespace qhgl
