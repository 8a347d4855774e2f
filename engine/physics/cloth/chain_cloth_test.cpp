// The joint chain controller: refused parameters, the swing limits built at construction, a chain hanging
// under gravity (limp and stiff, at two frame rates), the anchored tip and the write-back.
#include "engine/physics/cloth/chain_cloth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/math/math.h"
#include "engine/physics/cloth/shape_contact.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

class CPosedModel final : public IModelAttachment {
public:
    void GetJointMatrix(u32 joint, S_MATRIX* out) const override { *out = matrices[joint % 8]; }
    void GetJointBindMatrix(u32 joint, S_MATRIX* out) const override { *out = binds[joint % 8]; }
    const S_MATRIX* GetJointMatrixPointer(u32 joint) const override { return &matrices[joint % 8]; }
    S_MATRIX matrices[8] = {MatrixIdentity(), MatrixIdentity(), MatrixIdentity(), MatrixIdentity(),
                            MatrixIdentity(), MatrixIdentity(), MatrixIdentity(), MatrixIdentity()};
    S_MATRIX binds[8] = {MatrixIdentity(), MatrixIdentity(), MatrixIdentity(), MatrixIdentity(),
                         MatrixIdentity(), MatrixIdentity(), MatrixIdentity(), MatrixIdentity()};
};

// A chain of `n` joints of 5 units each, laid out straight along +x from the root, in thick air.
struct Chain {
    std::vector<S_CLOTH_CHAIN_JOINT_RECORD> records;
    std::vector<S_MATRIX> locals;
    S_CLOTH_CHAIN_PARAM param{};

    explicit Chain(u32 n = 6) {
        for (u32 i = 0; i < n; ++i) {
            records.push_back(S_CLOTH_CHAIN_JOINT_RECORD{static_cast<s32>(i + 1), 5.0f, 1.0f, 1.0f});
            S_MATRIX local = MatrixIdentity();
            local.r[3] = S_VECTOR4{i == 0 ? 0.0f : 5.0f, 0.0f, 0.0f, 1.0f};
            locals.push_back(local);
        }
        param.rootJoint = 0;
        param.anchorJoint = -1;
        param.jointCount = n;
        param.gravityScale = 1.0f;
        param.drag = 1.0f;
        param.maxStretch = 1.2f;
        param.rateBase = 60.0f;
        param.rateSteps = 2;
        param.settleStep = 1.0f / 60.0f;
        param.jointRecords = records.data();
        param.jointLocals = locals.data();
    }
    CClothChainController* Build(const IModelAttachment* model = nullptr) {
        EChainBuildError error = EChainBuildError::None;
        return CClothChainController::Create(param, &heap, model, false, &error);
    }
    test::CTestAllocator heap;
};

float Simulate(CClothChainController* chain, float dt, float seconds) {
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int f = 0; f < frames; ++f) {
        chain->Update(dt, nullptr);
    }
    return chain->TipPosition().y;
}

TEST(ClothChainControllerTest, BadParametersAreRefusedWithAReason) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct S_CASE {
        void (*spoil)(Chain&);
        EChainBuildError expected;
    };
    const S_CASE cases[] = {
        {[](Chain& c) { c.param.jointCount = 0; }, EChainBuildError::NoJoints},
        {[](Chain& c) { c.param.jointCount = 5000; }, EChainBuildError::TooManyJoints},
        {[](Chain& c) { c.param.jointLocals = nullptr; }, EChainBuildError::MissingArray},
        {[](Chain& c) { c.param.groupCount = 2; }, EChainBuildError::MissingArray},
        {[](Chain& c) { c.param.rateSteps = 0; }, EChainBuildError::BadRate},
        {[](Chain& c) { c.param.maxStretch = 0.9f; }, EChainBuildError::BadNumber},
        {[](Chain& c) { c.records[2].restLength = -1.0f; }, EChainBuildError::BadNumber},
        {[](Chain& c) { c.locals[1].r[3].y = std::numeric_limits<float>::infinity(); },
         EChainBuildError::BadNumber},
        {[](Chain& c) { c.param.settleTime = 1e9f; }, EChainBuildError::BadNumber},
    };
    for (const S_CASE& c : cases) {
        Chain chain;
        c.spoil(chain);
        EChainBuildError error = EChainBuildError::None;
        EXPECT_EQ(CClothChainController::Create(chain.param, &chain.heap, nullptr, false, &error), nullptr);
        EXPECT_EQ(error, c.expected) << ChainBuildErrorText(c.expected);
    }
    Chain chain;
    chain.param.drag = nan;
    EChainBuildError error = EChainBuildError::None;
    EXPECT_EQ(CClothChainController::Create(chain.param, &chain.heap, nullptr, false, &error), nullptr);
    EXPECT_EQ(error, EChainBuildError::BadNumber);
}

TEST(ClothChainControllerTest, SwingLimitsSitAroundTheFirstJoint) {
    Chain chain;
    chain.param.swingStiffness = 1.0f;
    chain.param.swingLimits = 5; // +Y and -Z
    CClothChainController* c = chain.Build();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetLimitCount(), 2u);
    EXPECT_FLOAT_EQ(c->GetLimits()[0].point.y, 5.0f);
    EXPECT_FLOAT_EQ(c->GetLimits()[1].point.z, -5.0f);
    EXPECT_FLOAT_EQ(c->GetLimits()[0].radius, 5.0f * 1.41421354f);
    const float m = c->GetJoints()[0].inverseMass;
    EXPECT_FLOAT_EQ(c->GetLimits()[0].k, 4900.0f / (m * 5.0f));
    c->Release();
}

TEST(ClothChainControllerTest, AHangingChainFallsKeepsItsLengthsAndBendingHoldsItUp) {
    Chain limp;
    CClothChainController* c = limp.Build();
    ASSERT_NE(c, nullptr);
    const float tipY = Simulate(c, 1.0f / 60.0f, 8.0f);
    // Laid out horizontally, it swings down and, damped by the air, hangs straight: 6 x 5 units.
    EXPECT_NEAR(tipY, -30.0f, 1.0f);
    EXPECT_NEAR(c->TipPosition().x, 0.0f, 2.0f);
    for (u32 i = 0; i < c->GetJointCount(); ++i) {
        const S_CLOTH_CHAIN_JOINT& j = c->GetJoints()[i];
        EXPECT_LE(j.length, 1.2f * 5.0f + 1e-3f);
        EXPECT_NEAR(Vector3Length(j.frame.r[0]), 1.0f, 1e-4f);
    }
    EXPECT_EQ(c->GetNonFiniteResets(), 0u);

    Chain stiff;
    stiff.param.keepRestShape = 1;
    for (int axis = 0; axis < 3; ++axis) {
        stiff.param.rootStiffness[axis] = 400.0f;
        stiff.param.endStiffness[axis] = 400.0f;
    }
    CClothChainController* s = stiff.Build();
    ASSERT_NE(s, nullptr);
    const float stiffTipY = Simulate(s, 1.0f / 60.0f, 8.0f);
    EXPECT_GT(stiffTipY, tipY + 5.0f);
    EXPECT_EQ(s->GetNonFiniteResets(), 0u);
    c->Release();
    s->Release();
}

TEST(ClothChainControllerTest, StepsDoNotDependOnTheFrameRate) {
    Chain a;
    Chain b;
    CClothChainController* fast = a.Build();
    CClothChainController* slow = b.Build();
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(slow, nullptr);
    for (int second = 0; second < 3; ++second) {
        const float y60 = Simulate(fast, 1.0f / 60.0f, 1.0f);
        const float y30 = Simulate(slow, 1.0f / 30.0f, 1.0f);
        EXPECT_NEAR(y60, y30, 1.5f) << second;
    }
    fast->Release();
    slow->Release();
}

TEST(ClothChainControllerTest, AnAnchoredTipFollowsItsAnchor) {
    Chain chain(4);
    chain.param.anchorJoint = 7;
    CPosedModel model;
    // The anchor joint sits at the chain's end at bind pose: 20 units along x.
    model.binds[7].r[3] = S_VECTOR4{20.0f, 0.0f, 0.0f, 1.0f};
    model.matrices[7] = model.binds[7];
    CClothChainController* c = chain.Build(&model);
    ASSERT_NE(c, nullptr);
    Simulate(c, 1.0f / 60.0f, 0.5f);
    S_VECTOR4 tip = c->TipPosition();
    EXPECT_NEAR(tip.x, 20.0f, 1.5f);
    EXPECT_NEAR(tip.y, 0.0f, 1.5f);

    // The anchor moves: with t = 0 the last joint turns to it and keeps its velocity.
    model.matrices[7].r[3] = S_VECTOR4{18.0f, -6.0f, 0.0f, 1.0f};
    const S_VECTOR4 before = c->GetJoints()[3].velocity;
    c->TrackAnchor(0.0f, nullptr);
    tip = c->TipPosition();
    EXPECT_NEAR(tip.x, 18.0f, 1e-3f);
    EXPECT_NEAR(tip.y, -6.0f, 1e-3f);
    EXPECT_EQ(c->GetJoints()[3].velocity.x, before.x);
    Simulate(c, 1.0f / 60.0f, 1.0f);
    tip = c->TipPosition();
    EXPECT_NEAR(tip.y, -6.0f, 1.5f);
    EXPECT_EQ(c->GetNonFiniteResets(), 0u);

    // The write-back places each model joint at its frame under the root.
    std::vector<S_MATRIX> palette(8, MatrixIdentity());
    const s16 slots[8] = {-1, 0, 1, 2, 3, -1, -1, -1};
    c->WriteBack(palette.data(), slots, 8);
    EXPECT_EQ(palette[3].r[3].x, c->GetJoints()[3].frame.r[3].x);
    c->Release();
}

TEST(ClothChainControllerTest, CollidersHoldTheJointsOut) {
    // The chain falls from the horizontal onto a collider below its root; every tip ends outside it. The
    // same chain without the collider ends inside, so the test sees the contact at work.
    struct S_CASE {
        u32 kind;
        S_VECTOR4 dimensions;
        S_VECTOR4 at;
    };
    const S_CASE cases[] = {
        {kClothColliderPlane, {}, {0.0f, -12.0f, 0.0f, 1.0f}},
        {kClothColliderSphere, {8.0f, 0.0f, 0.0f, 0.0f}, {3.0f, -20.0f, 0.0f, 1.0f}},
        {kClothColliderBox, {10.0f, 4.0f, 10.0f, 0.0f}, {2.0f, -20.0f, 0.0f, 1.0f}},
        {kClothColliderFrameCapsule, {5.0f, 20.0f, 0.0f, 0.0f}, {2.0f, -20.0f, 0.0f, 1.0f}},
    };
    for (const S_CASE& c : cases) {
        S_CLOTH_SHAPE_RECORD shape{};
        shape.kind = c.kind;
        shape.dimensions = c.dimensions;
        shape.local = MatrixIdentity();
        shape.local.r[3] = c.at;
        CPosedModel model;
        const auto deepest = [&](CClothChainController* chain) {
            float depth = 0.0f;
            for (u32 i = 1; i <= chain->GetJointCount(); ++i) {
                const S_VECTOR4 p =
                    i < chain->GetJointCount() ? chain->GetJoints()[i].frame.r[3] : chain->TipPosition();
                S_VECTOR4 local = Vector4Subtract(p, c.at);
                local.w = 1.0f;
                S_VECTOR4 surface;
                S_VECTOR4 normal;
                if (ShapeSurface(c.kind, c.dimensions, local, &surface, &normal)) {
                    depth = std::max(depth, Vector3Length(Vector4Subtract(surface, local)));
                }
            }
            return depth;
        };
        Chain free;
        CClothChainController* open = free.Build(&model);
        ASSERT_NE(open, nullptr);
        Simulate(open, 1.0f / 60.0f, 8.0f);
        EXPECT_GT(deepest(open), 1.0f) << c.kind;
        open->Release();

        Chain held;
        CClothChainController* chain = held.Build(&model);
        ASSERT_NE(chain, nullptr);
        ASSERT_NE(chain->AddCollider(&shape, &model), nullptr);
        Simulate(chain, 1.0f / 60.0f, 8.0f);
        EXPECT_LT(deepest(chain), 0.5f) << c.kind;
        EXPECT_EQ(chain->GetNonFiniteResets(), 0u);
        chain->Release();
    }
}

TEST(ClothChainControllerTest, AResetPushesTheJointsOutOfColliders) {
    // A box around the second joint of the straight rest chain: the first update resets, pushes the joint
    // out through the nearest face and aims the segments at the moved joints.
    Chain chain(4);
    CPosedModel model;
    S_CLOTH_SHAPE_RECORD shape{};
    shape.kind = kClothColliderBox;
    shape.dimensions = S_VECTOR4{3.0f, 2.0f, 3.0f, 0.0f};
    shape.local = MatrixIdentity();
    shape.local.r[3] = S_VECTOR4{5.0f, 1.0f, 0.0f, 1.0f};
    CClothChainController* c = chain.Build(&model);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->AddCollider(&shape, &model), nullptr);
    c->Update(1.0f / 60.0f, nullptr);
    const S_CLOTH_CHAIN_JOINT& pushed = c->GetJoints()[1];
    EXPECT_NEAR(pushed.frame.r[3].y, -1.0f, 1e-4f);
    const S_VECTOR4 toPushed = Vector4Subtract(pushed.frame.r[3], c->GetJoints()[0].frame.r[3]);
    EXPECT_NEAR(Vector3Dot(c->GetJoints()[0].frame.r[0], toPushed), Vector3Length(toPushed), 1e-3f);
    c->Release();
}

} // namespace
} // namespace qhgl
