// The node cloth controller on small rigs: a chain hung between two points settles to the catenary, a
// capsule holds nodes out, the result does not depend on the frame rate, and bad parameters are refused.
#include "engine/physics/cloth/node_cloth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/math/math.h"
#include "engine/physics/cloth/shape_contact.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

// A row of nodes: the two ends fixed (nodes 0 and 1), the free nodes 2.. in between, linked end to end
// along rowNext; laid out straight along x at rest, from -halfSpan to +halfSpan, with the given link length.
struct ChainRig {
    std::vector<S_VECTOR4> rest;
    std::vector<S_CLOTH_NODE_LINK> links;
    s32 start = 0;
    S_CLOTH_NODE_PARAM param{};

    ChainRig(u32 freeNodes, float halfSpan, float linkLength, bool bothEndsFixed) {
        const u32 n = freeNodes + 2;
        rest.resize(n);
        links.assign(n, S_CLOTH_NODE_LINK{-1, -1, -1, -1, 0.0f, 0.0f});
        // Walk order: 0, 2, 3, ..., n-1, 1.
        std::vector<s32> order{0};
        for (u32 i = 2; i < n; ++i) {
            order.push_back(static_cast<s32>(i));
        }
        order.push_back(1);
        const float step = 2.0f * halfSpan / static_cast<float>(n - 1);
        for (u32 k = 0; k < n; ++k) {
            const s32 node = order[k];
            rest[node] = S_VECTOR4{-halfSpan + step * static_cast<float>(k), 0.0f, 0.0f, 1.0f};
            if (k + 1 < n) {
                links[node].rowNext = order[k + 1];
                links[node].rowRest = linkLength;
            }
            if (k > 0) {
                links[node].rowPrev = order[k - 1];
            }
        }
        param.nodeCount = n;
        param.fixedCount = bothEndsFixed ? 2 : 1;
        param.rowChainCount = 1;
        param.gravityScale = 1.0f;
        param.airDrag = 0.1f;
        param.surfaceDrag = 0.1f;
        param.maxStretch = 1.5f;
        param.contactSlide = 0.5f;
        param.rateBase = 60.0f;
        param.rateSteps = 1;
        param.chainStiffness = 1.0f;
        param.restPositions = rest.data();
        param.links = links.data();
        param.chainStarts = &start;
    }
};

CClothNodeController* Build(const S_CLOTH_NODE_PARAM& param, IMemoryAllocator* allocator) {
    EClothBuildError error = EClothBuildError::OutOfMemory;
    CClothNodeController* controller = CClothNodeController::Create(param, allocator, nullptr, false, &error);
    EXPECT_EQ(error, EClothBuildError::None);
    return controller;
}

void RunFor(CClothNodeController* controller, float seconds, float fps) {
    const int frames = static_cast<int>(std::lround(seconds * fps));
    for (int i = 0; i < frames; ++i) {
        controller->Update(1.0f / fps, nullptr);
    }
}

// The catenary parameter a with 2 a sinh(d / a) = length for a span of 2d.
double CatenaryParameter(double halfSpan, double length) {
    double lo = 1e-3;
    double hi = 1e6;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (2.0 * mid * std::sinh(halfSpan / mid) > length) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

TEST(ClothNodeControllerTest, ChainHungAtBothEndsSettlesToTheCatenary) {
    test::CTestAllocator allocator;
    constexpr float kHalfSpan = 50.0f;
    constexpr u32 kFree = 29;
    constexpr float kLink = 4.0f; // 30 links: 120 cm of chain over a 100 cm span
    ChainRig rig(kFree, kHalfSpan, kLink, true);
    CClothNodeController* cloth = Build(rig.param, &allocator);
    ASSERT_NE(cloth, nullptr);
    RunFor(cloth, 12.0f, 60.0f);

    const S_VECTOR4* p = cloth->GetPositions();
    double length = 0.0;
    s32 node = 0;
    while (rig.links[node].rowNext >= 0) {
        const s32 next = rig.links[node].rowNext;
        length += Vector3Length(Vector4Subtract(p[next], p[node]));
        node = next;
    }
    // The links hold their rest length closely...
    EXPECT_NEAR(length, 30.0 * kLink, 0.03 * 30.0 * kLink);
    // ...and the nodes lie on the catenary of that length through the two fixed ends.
    const double a = CatenaryParameter(kHalfSpan, length);
    const double sag = a * (std::cosh(kHalfSpan / a) - 1.0);
    ASSERT_GT(sag, 20.0);
    double worst = 0.0;
    for (u32 i = 2; i < rig.param.nodeCount; ++i) {
        const double x = p[i].x;
        const double expected = a * std::cosh(x / a) - a * std::cosh(kHalfSpan / a);
        worst = std::max(worst, std::fabs(p[i].y - expected));
        EXPECT_NEAR(p[i].z, 0.0f, 1e-3f);
        EXPECT_NEAR(Vector3Length(cloth->GetVelocities()[i]), 0.0f, 0.5f);
    }
    EXPECT_LT(worst, 0.02 * sag);
    cloth->Release();
}

TEST(ClothNodeControllerTest, StepsDoNotDependOnTheFrameRate) {
    test::CTestAllocator allocator;
    ChainRig rig(9, 20.0f, 5.0f, false); // one fixed end: a swinging chain, far from rest
    std::vector<std::vector<S_VECTOR4>> results;
    for (const float fps : {30.0f, 60.0f, 120.0f, 240.0f}) {
        CClothNodeController* cloth = Build(rig.param, &allocator);
        ASSERT_NE(cloth, nullptr);
        // The first update rebuilds the cloth from its rest pose and steps its own frame: the same frame
        // for every rate, so that they start alike.
        cloth->Update(1.0f / 60.0f, nullptr);
        RunFor(cloth, 1.0f, fps);
        results.emplace_back(cloth->GetPositions(), cloth->GetPositions() + rig.param.nodeCount);
        cloth->Release();
    }
    // Every rate ran the same 60 steps of 1/60 s, so the swing matches closely.
    for (size_t r = 1; r < results.size(); ++r) {
        for (u32 i = 0; i < rig.param.nodeCount; ++i) {
            EXPECT_NEAR(Vector3Length(Vector4Subtract(results[r][i], results[0][i])), 0.0f, 0.5f)
                << "rate " << r << " node " << i;
        }
    }
    // And the chain did swing: the free end left its rest place.
    EXPECT_GT(Vector3Length(Vector4Subtract(results[0][1], rig.rest[1])), 10.0f);
}

// A model object of one joint: the capsule hangs on it.
class CStillModel final : public IModelAttachment {
public:
    void GetJointMatrix(u32, S_MATRIX* out) const override { *out = matrix; }
    void GetJointBindMatrix(u32, S_MATRIX* out) const override { *out = MatrixIdentity(); }
    const S_MATRIX* GetJointMatrixPointer(u32) const override { return &matrix; }
    S_MATRIX matrix = MatrixIdentity();
};

TEST(ClothNodeControllerTest, CapsuleHoldsHangingNodesOut) {
    test::CTestAllocator allocator;
    ChainRig rig(19, 40.0f, 5.0f, true);
    CClothNodeController* cloth = Build(rig.param, &allocator);
    ASSERT_NE(cloth, nullptr);
    CStillModel model;
    // A capsule lying along z under the middle of the chain, its top 8 cm below the fixed ends.
    S_CLOTH_SHAPE_RECORD capsule{};
    capsule.kind = kClothColliderCapsule;
    capsule.dimensions = S_VECTOR4{6.0f, 30.0f, 0.0f, 0.0f};
    capsule.local.r[0] = S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f};
    capsule.local.r[1] = S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f}; // the capsule's axis along z
    capsule.local.r[2] = S_VECTOR4{0.0f, -1.0f, 0.0f, 0.0f};
    capsule.local.r[3] = S_VECTOR4{0.0f, -14.0f, 0.0f, 1.0f};
    ASSERT_NE(cloth->AddCollider(&capsule, &model), nullptr);
    RunFor(cloth, 6.0f, 60.0f);

    const S_VECTOR4* p = cloth->GetPositions();
    float lowestNearMiddle = 0.0f;
    for (u32 i = 2; i < rig.param.nodeCount; ++i) {
        // Distance from the capsule's axis (a line along z through (0, -14)).
        const float dx = p[i].x;
        const float dy = p[i].y + 14.0f;
        EXPECT_GE(std::sqrt(dx * dx + dy * dy), 6.0f - 0.05f) << "node " << i;
        if (std::fabs(p[i].x) < 3.0f) {
            lowestNearMiddle = std::min(lowestNearMiddle, p[i].y);
        }
    }
    // Without the capsule the middle would sag far below the capsule's top (-8).
    EXPECT_GT(lowestNearMiddle, -8.5f);
    cloth->Release();
}

TEST(ClothNodeControllerTest, ShapesWithPointTestsHoldHangingNodesOut) {
    // The chain hung at both ends sags onto a plane, a sphere and a box under its middle.
    struct S_CASE {
        u32 kind;
        S_VECTOR4 dimensions;
        S_VECTOR4 at;
    };
    const S_CASE cases[] = {
        {kClothColliderPlane, {}, {0.0f, -8.0f, 0.0f, 1.0f}},
        {kClothColliderSphere, {6.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -14.0f, 0.0f, 1.0f}},
        {kClothColliderBox, {6.0f, 6.0f, 6.0f, 0.0f}, {0.0f, -14.0f, 0.0f, 1.0f}},
    };
    for (const S_CASE& c : cases) {
        test::CTestAllocator allocator;
        ChainRig rig(19, 40.0f, 5.0f, true);
        CClothNodeController* cloth = Build(rig.param, &allocator);
        ASSERT_NE(cloth, nullptr);
        CStillModel model;
        S_CLOTH_SHAPE_RECORD shape{};
        shape.kind = c.kind;
        shape.dimensions = c.dimensions;
        shape.local = MatrixIdentity();
        shape.local.r[3] = c.at;
        ASSERT_NE(cloth->AddCollider(&shape, &model), nullptr);
        RunFor(cloth, 6.0f, 60.0f);
        const S_VECTOR4* p = cloth->GetPositions();
        float lowestNearMiddle = 0.0f;
        for (u32 i = 2; i < rig.param.nodeCount; ++i) {
            S_VECTOR4 local = Vector4Subtract(p[i], c.at);
            local.w = 1.0f;
            S_VECTOR4 surface;
            S_VECTOR4 normal;
            if (ShapeSurface(c.kind, c.dimensions, local, &surface, &normal)) {
                EXPECT_LT(Vector3Length(Vector4Subtract(surface, local)), 0.05f) << c.kind << " node " << i;
            }
            if (std::fabs(p[i].x) < 3.0f) {
                lowestNearMiddle = std::min(lowestNearMiddle, p[i].y);
            }
        }
        EXPECT_GT(lowestNearMiddle, -8.5f) << c.kind;
        EXPECT_EQ(cloth->GetNonFiniteResets(), 0u);
        cloth->Release();
    }
}

TEST(ClothNodeControllerTest, BadParametersAreRefusedWithAReason) {
    test::CTestAllocator allocator;
    struct Case {
        const char* name;
        void (*spoil)(ChainRig&);
        EClothBuildError expected;
    };
    const Case cases[] = {
        {"no nodes", [](ChainRig& r) { r.param.nodeCount = 0; }, EClothBuildError::NoNodes},
        {"fixed > nodes", [](ChainRig& r) { r.param.fixedCount = 99; }, EClothBuildError::FixedCountTooLarge},
        {"no links", [](ChainRig& r) { r.param.links = nullptr; }, EClothBuildError::MissingArray},
        {"link past end", [](ChainRig& r) { r.links[3].child = 40; }, EClothBuildError::LinkOutOfRange},
        {"chain start", [](ChainRig& r) { r.start = -2; }, EClothBuildError::ChainStartOutOfRange},
        {"loop", [](ChainRig& r) { r.links[4].rowNext = 3; }, EClothBuildError::ChainLoop},
        {"zero rate", [](ChainRig& r) { r.param.rateSteps = 0; }, EClothBuildError::BadRate},
        {"nan rest", [](ChainRig& r) { r.rest[2].x = std::numeric_limits<float>::quiet_NaN(); },
         EClothBuildError::BadNumber},
        {"negative length", [](ChainRig& r) { r.links[2].rowRest = -1.0f; }, EClothBuildError::BadNumber},
        {"endless settle",
         [](ChainRig& r) {
             r.param.settleTime = 1.0f;
             r.param.settleStep = 0.0f;
         },
         EClothBuildError::BadNumber},
    };
    for (const Case& c : cases) {
        ChainRig rig(5, 10.0f, 4.0f, true);
        c.spoil(rig);
        EClothBuildError error = EClothBuildError::None;
        EXPECT_EQ(CClothNodeController::Create(rig.param, &allocator, nullptr, false, &error), nullptr)
            << c.name;
        EXPECT_EQ(error, c.expected) << c.name;
    }
}

TEST(ClothNodeControllerTest, NonFiniteStateFallsBackToTheRestPose) {
    test::CTestAllocator allocator;
    ChainRig rig(5, 10.0f, 4.0f, true);
    CClothNodeController* cloth = Build(rig.param, &allocator);
    ASSERT_NE(cloth, nullptr);
    RunFor(cloth, 0.5f, 60.0f);
    // A wind of infinite speed would blow the nodes to infinity.
    cloth->wind = S_VECTOR4{std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 0.0f};
    cloth->Update(1.0f / 60.0f, nullptr);
    EXPECT_EQ(cloth->GetNonFiniteResets(), 1u);
    for (u32 i = 0; i < rig.param.nodeCount; ++i) {
        EXPECT_EQ(cloth->GetPositions()[i].x, rig.rest[i].x);
        EXPECT_EQ(cloth->GetVelocities()[i].x, 0.0f);
    }
    cloth->Release();
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(ClothNodeControllerTest, BendSpringsAreBuiltAtFreeNodesAndRestAtAStraightRow) {
    test::CTestAllocator allocator;
    // One fixed end, nine free nodes along x.
    ChainRig limp(9, 20.0f, 4.0f, false);
    for (auto& rest : limp.rest) {
        rest.y = 0.0f;
    }
    ChainRig stiff = limp;
    stiff.param.restPositions = stiff.rest.data();
    stiff.param.links = stiff.links.data();
    stiff.param.chainStarts = &stiff.start;
    stiff.param.rowBend = 0.5f;
    CClothNodeController* a = Build(limp.param, &allocator);
    CClothNodeController* b = Build(stiff.param, &allocator);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetBendSpringCount(), 0u);
    // Every free node with both row links has a spring: nodes 2 to 10 less the free end (node 1 is the end).
    ASSERT_EQ(b->GetBendSpringCount(), 9u);
    const S_CLOTH_BEND_SPRING& s = b->GetBendSprings()[0];
    const float l = Vector3Length(Vector4Subtract(stiff.rest[s.b], stiff.rest[s.a]));
    EXPECT_NEAR(s.k, 0.5f * 4900.0f / l, 1e-2f);
    EXPECT_NEAR(s.c, std::sqrt(2.0f * s.k), 1e-3f);

    // A straight row at rest feels no spring force: without gravity it stays exactly where it is.
    b->gravity = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    RunFor(b, 0.5f, 60.0f);
    for (u32 i = 0; i < stiff.param.nodeCount; ++i) {
        EXPECT_NEAR(Vector3Length(Vector4Subtract(b->GetPositions()[i], stiff.rest[i])), 0.0f, 1e-3f) << i;
    }
    a->Release();
    b->Release();
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

// The outside force blows like wind at each free node's world position while the callback is installed.
TEST(ClothNodeControllerTest, TheForceCallbackBlowsTheNodesAlong) {
    test::CTestAllocator heap;
    ChainRig rig(6, 15.0f, 5.0f, false);
    CClothNodeController* cloth = Build(rig.param, &heap);
    ASSERT_NE(cloth, nullptr);
    int calls = 0;
    const auto blow = [](const S_VECTOR4& at, u64 user) {
        ++*reinterpret_cast<int*>(user);
        EXPECT_EQ(at.w, 1.0f);
        return S_VECTOR4{0.0f, 0.0f, 200.0f, 0.0f};
    };
    cloth->SetForceCallback(blow, reinterpret_cast<u64>(&calls));
    RunFor(cloth, 1.0f, 60.0f);
    EXPECT_GT(calls, 0);
    float drift = 0.0f;
    for (u32 i = 1; i < cloth->GetNodeCount(); ++i) {
        drift += cloth->GetPositions()[i].z;
    }
    EXPECT_GT(drift, 1.0f);

    // Removed, it is asked no more.
    cloth->SetForceCallback(nullptr, 0);
    const int before = calls;
    RunFor(cloth, 0.2f, 60.0f);
    EXPECT_EQ(calls, before);
    cloth->Release();
}

TEST(ClothNodeControllerTest, GustsScaleTheWindByFacingAndNoise) {
    const S_VECTOR4 wind{0.0f, 0.0f, 10.0f, 0.0f};
    const S_VECTOR4 facing{0.0f, 0.0f, 1.0f, 0.0f};
    const S_VECTOR4 edgeOn{1.0f, 0.0f, 0.0f, 0.0f};
    // The calm side is capped at strength 1: W x (1 - 0.5).
    EXPECT_FLOAT_EQ(ApplyGust(wind, facing, -0.5f, 3.0f).z, 5.0f);
    // The gusty side takes the whole strength: W x (1 + 3 x 0.5).
    EXPECT_FLOAT_EQ(ApplyGust(wind, facing, 0.5f, 3.0f).z, 25.0f);
    // A node edge-on to the wind feels no gusts.
    EXPECT_FLOAT_EQ(ApplyGust(wind, edgeOn, 0.5f, 3.0f).z, 10.0f);
    EXPECT_FLOAT_EQ(ApplyGust(S_VECTOR4{}, facing, 0.5f, 3.0f).z, 0.0f);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(ClothNodeControllerTest, StiffnessFactorFollowsTheCurveOverTheRows) {
    test::CTestAllocator heap;
    ChainRig rig(4, 10.0f, 4.0f, false);
    // Parents along the walk 0, 2, 3, 4, 5, 1; five row chains make the curve's row count.
    const s32 walk[6] = {0, 2, 3, 4, 5, 1};
    for (int k = 1; k < 6; ++k) {
        rig.links[walk[k]].parent = walk[k - 1];
    }
    const s32 starts[5] = {0, 0, 0, 0, 0};
    rig.param.rowChainCount = 5;
    rig.param.chainStarts = starts;
    CClothNodeController* cloth = Build(rig.param, &heap);
    ASSERT_NE(cloth, nullptr);
    cloth->stiffnessScale = 2.0f;
    struct S_CASE {
        s32 node;
        float factor;
    };
    // Depths 1, 3 and 4 (the node counted) against rows - 1 = 4; a negative node is depth 0.
    for (const S_CASE& c :
         {S_CASE{0, 0.5f}, S_CASE{3, 1.5f}, S_CASE{4, 2.0f}, S_CASE{1, 2.0f}, S_CASE{-1, 0.0f}}) {
        EXPECT_FLOAT_EQ(cloth->NodeStiffnessFactor(c.node), c.factor) << c.node;
    }
    const float one = 0.3f;
    cloth->SetStiffnessCurve(&one, 1);
    EXPECT_FLOAT_EQ(cloth->NodeStiffnessFactor(3), 0.6f);
    std::vector<float> many(200, 0.5f);
    cloth->SetStiffnessCurve(many.data(), 200);
    EXPECT_EQ(cloth->curveCount, CClothNodeController::kMaxCurve);

    // A scaled cloth still hangs and stays finite.
    RunFor(cloth, 1.0f, 60.0f);
    EXPECT_EQ(cloth->GetNonFiniteResets(), 0u);
    EXPECT_LT(cloth->GetPositions()[1].y, 0.0f);
    cloth->Release();
}

TEST(ClothNodeControllerTest, FewerThanTwoRowsScaleEveryNodeAlike) {
    test::CTestAllocator heap;
    ChainRig rig(3, 10.0f, 4.0f, false);
    CClothNodeController* cloth = Build(rig.param, &heap);
    ASSERT_NE(cloth, nullptr);
    cloth->stiffnessScale = 0.7f;
    EXPECT_FLOAT_EQ(cloth->NodeStiffnessFactor(2), 0.7f);
    EXPECT_FLOAT_EQ(cloth->NodeStiffnessFactor(-5), 0.7f);
    cloth->Release();
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(ClothNodeControllerTest, BoundsGrowTheNodeBoxByATenth) {
    const S_VECTOR4 points[3] = {{0, 0, 0, 1}, {10, -2, 4, 1}, {5, 8, -6, 1}};
    S_VECTOR4 mn;
    S_VECTOR4 mx;
    S_VECTOR4 size;
    CalcNodeBounds(points, 3, &mn, &mx, &size);
    EXPECT_FLOAT_EQ(size.x, 11.0f);
    EXPECT_FLOAT_EQ(mn.x, -0.5f);
    EXPECT_FLOAT_EQ(mx.x, 10.5f);
    EXPECT_FLOAT_EQ(mn.y, -2.5f);
    EXPECT_FLOAT_EQ(mx.z, 4.5f);
    EXPECT_FLOAT_EQ(mn.w, 1.0f);
    // Carried by a quarter turn about z and a move: x and y trade places.
    S_MATRIX turn = MatrixIdentity();
    turn.r[0] = S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
    turn.r[1] = S_VECTOR4{-1.0f, 0.0f, 0.0f, 0.0f};
    turn.r[3] = S_VECTOR4{100.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 wmn;
    S_VECTOR4 wmx;
    TransformBounds(S_VECTOR4{0, 0, 0, 1}, S_VECTOR4{2, 3, 4, 1}, turn, &wmn, &wmx);
    EXPECT_FLOAT_EQ(wmn.x, 97.0f);
    EXPECT_FLOAT_EQ(wmx.y, 2.0f);
    EXPECT_FLOAT_EQ(wmx.z, 4.0f);

    // Only with the bounds flag does a step move the box.
    test::CTestAllocator heap;
    ChainRig rig(4, 10.0f, 4.0f, false);
    CClothNodeController* cloth = Build(rig.param, &heap);
    ASSERT_NE(cloth, nullptr);
    RunFor(cloth, 0.1f, 60.0f);
    cloth->GetBounds(&mn, &mx, false);
    EXPECT_FLOAT_EQ(mx.x, 0.0f);
    cloth->ChangeFlags(kClothBoundsEachStep, 0);
    RunFor(cloth, 0.1f, 60.0f);
    cloth->GetBounds(&mn, &mx, false);
    EXPECT_GT(mx.x - mn.x, 10.0f);
    EXPECT_LT(mn.y, 0.0f);
    cloth->Release();
}

TEST(ClothNodeControllerTest, ChainBuildersWalkTheirDirection) {
    // Three nodes in a column 0 -> 1 -> 2, and a row 0 -> 2 -> 0 that closes on itself.
    S_CLOTH_NODE_LINK links[3] = {
        {2, 2, -1, 1, 5.0f, 3.0f}, {-1, -1, 0, 2, 0.0f, 4.0f}, {0, 0, 1, -1, 6.0f, 0.0f}};
    std::vector<S_CLOTH_CHAIN> chains;
    std::vector<S_CLOTH_CHAIN_LINK> records;
    const s32 start = 0;
    ASSERT_EQ(BuildColumnChains(&chains, &records, 1, 1, 3, links, &start), EClothBuildError::None);
    ASSERT_EQ(BuildRowChains(&chains, &records, 1, 1, 3, links, &start), EClothBuildError::None);
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(chains[0].linkCount, 3u);
    EXPECT_FLOAT_EQ(records[1].restLength, 4.0f);
    EXPECT_EQ(chains[1].linkCount, 2u);
    EXPECT_NE(chains[1].chainFlags & 0x4u, 0u); // closed
    EXPECT_FLOAT_EQ(records[3].restLength, 5.0f);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

// A 3 x 3 sheet of side 4 hanging in the x-y plane: row 0 (nodes 0 to 2) fixed, rows below free; node
// (r, c) = 3r + c, rows along +x, columns down -y.
struct SheetRig {
    std::vector<S_VECTOR4> rest;
    std::vector<S_CLOTH_NODE_LINK> links;
    std::vector<S_CLOTH_NODE_SKIN> skins;
    s32 starts[3] = {0, 1, 2};
    S_CLOTH_NODE_PARAM param{};

    SheetRig() {
        rest.resize(9);
        links.assign(9, S_CLOTH_NODE_LINK{-1, -1, -1, -1, 0.0f, 0.0f});
        for (s32 r = 0; r < 3; ++r) {
            for (s32 c = 0; c < 3; ++c) {
                const s32 i = 3 * r + c;
                rest[i] = S_VECTOR4{4.0f * static_cast<float>(c), -4.0f * static_cast<float>(r), 0.0f, 1.0f};
                S_CLOTH_NODE_LINK& l = links[i];
                l.rowPrev = c > 0 ? i - 1 : -1;
                l.rowNext = c < 2 ? i + 1 : -1;
                l.parent = r > 0 ? i - 3 : -1;
                l.child = r < 2 ? i + 3 : -1;
                l.rowRest = 4.0f;
                l.columnRest = 4.0f;
            }
        }
        skins.assign(3, S_CLOTH_NODE_SKIN{{0.0f, 0.0f, -1.0f, 0.0f}, {1, 0, 0, 0}, 1, {0, 0, 0, 0}, {}});
        param.nodeCount = 9;
        param.fixedCount = 3;
        param.columnChainCount = 3;
        param.gravityScale = 1.0f;
        param.maxStretch = 1.5f;
        param.rateBase = 60.0f;
        param.rateSteps = 1;
        param.chainStiffness = 1.0f;
        param.rowBend = 1.0f;
        param.columnBend = 1.0f;
        param.quadShear = 1.0f;
        param.alignFixedEdges = 1;
        param.restPositions = rest.data();
        param.links = links.data();
        param.chainStarts = starts;
        param.skins = skins.data();
    }
};

TEST(ClothNodeControllerTest, QuadAndAlignmentSpringsOfASheet) {
    SheetRig rig;
    const S_CLOTH_CONSTRAINT_COUNTS counts = CountConstraints(rig.param);
    EXPECT_EQ(counts.quads, 4u);  // every cell; only those with a free origin are built
    EXPECT_EQ(counts.aligns, 6u); // three fixed nodes, both directions
    test::CTestAllocator heap;
    CClothNodeController* cloth = Build(rig.param, &heap);
    ASSERT_NE(cloth, nullptr);
    ASSERT_EQ(cloth->GetQuadSpringCount(), 2u);
    const S_CLOTH_QUAD_SPRING& q = cloth->GetQuadSprings()[0];
    EXPECT_EQ(q.origin, 3);
    EXPECT_EQ(q.side, 4);
    EXPECT_EQ(q.below, 6);
    EXPECT_EQ(q.opposite, 7);
    // A square cell: each corner's two edges give half its diagonal.
    EXPECT_NEAR(q.originWeight * 8.0f, 0.5f * std::sqrt(32.0f), 1e-5f);
    EXPECT_NEAR(q.k, 4900.0f * 0.5f / std::sqrt(32.0f), 1e-2f);
    // Each fixed node aligns with the free node below it; a row end has only its one row neighbour.
    ASSERT_EQ(cloth->GetAlignSpringCount(), 3u);
    const S_CLOTH_ALIGN_SPRING& a = cloth->GetAlignSprings()[0];
    EXPECT_EQ(a.fixed, 0);
    EXPECT_EQ(a.other, 3);
    EXPECT_FLOAT_EQ(a.k, 4900.0f / 4.0f);
    // (other - fixed) x (node 1 - node 0) points along +z, against the rest normal (0, 0, -1): the edge ends
    // are swapped.
    EXPECT_EQ(a.edgeA, 1);
    EXPECT_EQ(a.edgeB, 0);
    cloth->Release();
}

TEST(ClothNodeControllerTest, ASheetAtRestWithoutGravityStaysPut) {
    SheetRig rig;
    rig.param.gravityScale = 0.0f;
    test::CTestAllocator heap;
    CClothNodeController* cloth = Build(rig.param, &heap);
    ASSERT_NE(cloth, nullptr);
    RunFor(cloth, 0.5f, 60.0f);
    for (u32 i = 3; i < 9; ++i) {
        EXPECT_NEAR(cloth->GetPositions()[i].x, rig.rest[i].x, 1e-3f) << i;
        EXPECT_NEAR(cloth->GetPositions()[i].y, rig.rest[i].y, 1e-3f) << i;
        EXPECT_NEAR(cloth->GetPositions()[i].z, 0.0f, 1e-3f) << i;
    }
    cloth->Release();
}

TEST(ClothNodeControllerTest, ANonFiniteSkinNormalIsRefused) {
    SheetRig rig;
    rig.skins[1].normal.x = std::numeric_limits<float>::quiet_NaN();
    test::CTestAllocator heap;
    EClothBuildError error = EClothBuildError::None;
    EXPECT_EQ(CClothNodeController::Create(rig.param, &heap, nullptr, false, &error), nullptr);
    EXPECT_EQ(error, EClothBuildError::BadNumber);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

class CJointModel final : public IModelAttachment {
public:
    void GetJointMatrix(u32 joint, S_MATRIX* out) const override { *out = matrices[joint]; }
    void GetJointBindMatrix(u32, S_MATRIX* out) const override { *out = MatrixIdentity(); }
    const S_MATRIX* GetJointMatrixPointer(u32 joint) const override { return &matrices[joint]; }
    S_MATRIX matrices[3] = {MatrixIdentity(), MatrixIdentity(), MatrixIdentity()};
};

TEST(ClothNodeControllerTest, FixedNodesFollowTheirBonesByWeight) {
    SheetRig rig;
    const S_CLOTH_BONE_ENTRY entries[2] = {{0, -1, 1}, {1, -1, 2}};
    const S_MATRIX binds[2] = {MatrixIdentity(), MatrixIdentity()};
    const S_CLOTH_BONE_LIST bones{2, entries, 2, binds};
    rig.param.bones = &bones;
    rig.skins[1] = S_CLOTH_NODE_SKIN{{0.0f, 0.0f, -1.0f, 0.0f}, {0.5f, 0.5f, 0, 0}, 2, {0, 1, 0, 0}, {}};
    rig.skins[2].joints[0] = 1;
    CJointModel model;
    model.matrices[1].r[3] = S_VECTOR4{0.0f, 10.0f, 0.0f, 1.0f};
    model.matrices[2].r[3] = S_VECTOR4{2.0f, 0.0f, 0.0f, 1.0f};
    test::CTestAllocator heap;
    EClothBuildError error = EClothBuildError::OutOfMemory;
    CClothNodeController* cloth = CClothNodeController::Create(rig.param, &heap, &model, false, &error);
    ASSERT_NE(cloth, nullptr) << ClothBuildErrorText(error);
    cloth->Update(1.0f / 60.0f, nullptr);
    const S_VECTOR4* p = cloth->GetPositions();
    EXPECT_NEAR(p[0].y, 10.0f, 1e-4f);       // bone 0 alone
    EXPECT_NEAR(p[1].x, 4.0f + 1.0f, 1e-4f); // half of each bone
    EXPECT_NEAR(p[1].y, 5.0f, 1e-4f);
    EXPECT_NEAR(p[2].x, 8.0f + 2.0f, 1e-4f); // bone 1 alone
    // The bones move: the fixed nodes go with them.
    model.matrices[1].r[3].y = 12.0f;
    cloth->Update(1.0f / 60.0f, nullptr);
    EXPECT_NEAR(cloth->GetPositions()[0].y, 12.0f, 1e-4f);
    cloth->Release();

    // A skin naming a palette entry past the list is refused.
    rig.skins[0].joints[0] = 2;
    EXPECT_EQ(CClothNodeController::Create(rig.param, &heap, &model, false, &error), nullptr);
    EXPECT_EQ(error, EClothBuildError::BadSkin);
}

TEST(ClothNodeControllerTest, FixedNodesSkinFromTheFrameRecordsArrays) {
    // The model object's matrices are stale; the published record's arrays, through the part's remap
    // table, hold the pose the fixed nodes must follow.
    SheetRig rig;
    const S_CLOTH_BONE_ENTRY entries[2] = {{0, -1, 1}, {1, -1, 2}};
    const S_MATRIX binds[2] = {MatrixIdentity(), MatrixIdentity()};
    const S_CLOTH_BONE_LIST bones{2, entries, 2, binds};
    rig.param.bones = &bones;
    rig.skins[1] = S_CLOTH_NODE_SKIN{{0.0f, 0.0f, -1.0f, 0.0f}, {0.5f, 0.5f, 0, 0}, 2, {0, 1, 0, 0}, {}};
    rig.skins[2].joints[0] = 1;
    CJointModel model;
    S_MATRIX palette[2] = {MatrixIdentity(), MatrixIdentity()};
    palette[0].r[3] = S_VECTOR4{2.0f, 0.0f, 0.0f, 1.0f};  // joint 2
    palette[1].r[3] = S_VECTOR4{0.0f, 10.0f, 0.0f, 1.0f}; // joint 1
    const s16 remap[3] = {-1, 1, 0};
    S_CLOTH_FRAME_SOURCE source{};
    source.jointMatrices = palette;
    source.paletteCount = 2;
    source.jointRemap = remap;
    source.remapCount = 3;
    test::CTestAllocator heap;
    EClothBuildError error = EClothBuildError::OutOfMemory;
    CClothNodeController* cloth = CClothNodeController::Create(rig.param, &heap, &model, false, &error);
    ASSERT_NE(cloth, nullptr) << ClothBuildErrorText(error);
    cloth->PublishFrameInput(&source);
    cloth->Update(1.0f / 60.0f, cloth->AcquireReadRecord());
    const S_VECTOR4* p = cloth->GetPositions();
    EXPECT_NEAR(p[0].y, 10.0f, 1e-4f);
    EXPECT_NEAR(p[1].x, 4.0f + 1.0f, 1e-4f);
    EXPECT_NEAR(p[1].y, 5.0f, 1e-4f);
    EXPECT_NEAR(p[2].x, 8.0f + 2.0f, 1e-4f);
    cloth->Release();
}

} // namespace
} // namespace qhgl
