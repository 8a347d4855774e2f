// Bevelled hulls: a cube is its own hull at any scale, a sphere gets all twenty-six faces at its radius.
#include "engine/physics/rigid/kdop_hull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/physics/figure/mesh_data.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

struct SHullFacts {
    double volume = 0;
    std::vector<S_VECTOR4> planes; // distinct unit normals with their distance from the origin in w
    S_VECTOR4 lo{1e9f, 1e9f, 1e9f, 0}, hi{-1e9f, -1e9f, -1e9f, 0};
};

SHullFacts Facts(const CCollisionHullData& hull) {
    SHullFacts facts;
    for (std::uint32_t v = 0; v < hull.Header().vertexCount; ++v) {
        const S_VECTOR4& p = *hull.Vertex(v);
        facts.lo = {std::fmin(facts.lo.x, p.x), std::fmin(facts.lo.y, p.y), std::fmin(facts.lo.z, p.z), 0};
        facts.hi = {std::fmax(facts.hi.x, p.x), std::fmax(facts.hi.y, p.y), std::fmax(facts.hi.z, p.z), 0};
    }
    for (std::uint32_t f = 0; f < hull.Header().faceCount; ++f) {
        const S_MESH_TRIANGLE& t = *hull.Face(f);
        const S_VECTOR4& a = *hull.Vertex(t.i[0]);
        const S_VECTOR4& b = *hull.Vertex(t.i[1]);
        const S_VECTOR4& c = *hull.Vertex(t.i[2]);
        facts.volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                         double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                         double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                        6.0;
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length < 1e-9) {
            continue;
        }
        nx /= length;
        ny /= length;
        nz /= length;
        bool known = false;
        for (const S_VECTOR4& p : facts.planes) {
            known = known || (std::fabs(p.x - nx) + std::fabs(p.y - ny) + std::fabs(p.z - nz) < 1e-3);
        }
        if (!known) {
            facts.planes.push_back(
                S_VECTOR4{float(nx), float(ny), float(nz), float(nx * a.x + ny * a.y + nz * a.z)});
        }
    }
    facts.volume = std::fabs(facts.volume);
    return facts;
}

std::vector<S_VECTOR4> CubeCorners() {
    std::vector<S_VECTOR4> points;
    for (int i = 0; i < 8; ++i) {
        points.push_back(
            S_VECTOR4{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f});
    }
    return points;
}

TEST(KDopHull, ACubeIsItsOwnHullAndScalesPerAxis) {
    const std::vector<S_VECTOR4> cube = CubeCorners();
    struct SCase {
        S_VECTOR4 scale;
        double volume;
    };
    for (const SCase& c : {SCase{{1, 1, 1, 0}, 8.0}, SCase{{2, 1, 1, 0}, 16.0}}) {
        test::CTestAllocator heap;
        CCollisionHullData* hull = BuildKDopHullFromPoints(S_VECTOR4{-1, -1, -1, 1}, S_VECTOR4{1, 1, 1, 1},
                                                           cube.data(), 8, c.scale, &heap);
        ASSERT_NE(hull, nullptr);
        EXPECT_EQ(hull->Header().vertexCount, 8u);
        EXPECT_EQ(hull->Header().faceCount, 12u);
        const SHullFacts facts = Facts(*hull);
        EXPECT_NEAR(facts.volume, c.volume, 1e-4);
        EXPECT_EQ(facts.planes.size(), 6u);
        EXPECT_NEAR(facts.hi.x - facts.lo.x, 2.0f * c.scale.x, 1e-5f);
        hull->Release();
        EXPECT_EQ(heap.LiveBlocks(), 0) << "the cutter's work block went back";
    }
}

TEST(KDopHull, ASphereGetsTwentySixFacesAtItsRadius) {
    std::vector<S_VECTOR4> sphere;
    constexpr int kRings = 48;
    constexpr int kSegments = 96;
    const double pi = std::acos(-1.0);
    for (int r = 0; r <= kRings; ++r) {
        const double theta = pi * r / kRings;
        for (int s = 0; s < kSegments; ++s) {
            const double phi = 2 * pi * s / kSegments;
            sphere.push_back(S_VECTOR4{float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                                       float(std::sin(theta) * std::sin(phi)), 1.0f});
        }
    }
    CCollisionHullData* hull =
        BuildKDopHullFromPoints(S_VECTOR4{-1, -1, -1, 1}, S_VECTOR4{1, 1, 1, 1}, sphere.data(),
                                static_cast<std::uint32_t>(sphere.size()), S_VECTOR4{1, 1, 1, 0}, nullptr);
    ASSERT_NE(hull, nullptr);
    const SHullFacts facts = Facts(*hull);
    EXPECT_EQ(facts.planes.size(), 26u);
    for (const S_VECTOR4& plane : facts.planes) {
        EXPECT_NEAR(plane.w, 1.0f, 0.01f) << plane.x << " " << plane.y << " " << plane.z;
    }
    // Between the sphere (4.19) and the box (8).
    EXPECT_GT(facts.volume, 4.18);
    EXPECT_LT(facts.volume, 8.0);
    hull->Release();
}

TEST(KDopHull, AModelWithoutReadableVerticesGivesNoHull) {
    EXPECT_EQ(BuildKDopHull(nullptr, S_VECTOR4{1, 1, 1, 0}, nullptr), nullptr);
}

} // namespace
} // namespace qhgl
