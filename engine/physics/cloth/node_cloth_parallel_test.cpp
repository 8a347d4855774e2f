// Many locked node cloths, each on its own moving model with a capsule collider, stepped in parallel on the
// collision thread team after the frame inputs are published: the same results as stepping them one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/math/math.h"
#include "engine/physics/cloth/node_cloth.h"
#include "engine/physics/collision/collision_thread_team.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

class CSwayingModel final : public IModelAttachment {
public:
    void GetJointMatrix(u32 joint, S_MATRIX* out) const override { *out = matrices[joint & 1u]; }
    void GetJointBindMatrix(u32, S_MATRIX* out) const override { *out = MatrixIdentity(); }
    const S_MATRIX* GetJointMatrixPointer(u32 joint) const override { return &matrices[joint & 1u]; }
    S_MATRIX matrices[2] = {MatrixIdentity(), MatrixIdentity()};
};

struct Rig {
    std::vector<S_VECTOR4> rest;
    std::vector<S_CLOTH_NODE_LINK> links;
    s32 start = 0;
    S_CLOTH_NODE_PARAM param{};
    S_CLOTH_SHAPE_RECORD capsule{};

    Rig() {
        constexpr int kNodes = 12;
        rest.resize(kNodes);
        links.assign(kNodes, S_CLOTH_NODE_LINK{-1, -1, -1, -1, 0.0f, 0.0f});
        for (int i = 0; i < kNodes; ++i) {
            rest[i] = S_VECTOR4{4.0f * static_cast<float>(i), 0.0f, 0.0f, 1.0f};
            links[i].parent = i > 0 ? i - 1 : -1;
            links[i].child = i + 1 < kNodes ? i + 1 : -1;
            links[i].columnRest = 4.0f;
        }
        param.nodeCount = kNodes;
        param.fixedCount = 1;
        param.columnChainCount = 1;
        param.gravityScale = 1.0f;
        param.airDrag = 0.2f;
        param.surfaceDrag = 0.1f;
        param.maxStretch = 1.3f;
        param.contactSlide = 0.5f;
        param.rateBase = 30.0f;
        param.rateSteps = 2;
        param.settleTime = 0.1f;
        param.settleStep = 1.0f / 60.0f;
        param.chainStiffness = 1.0f;
        param.restPositions = rest.data();
        param.links = links.data();
        param.chainStarts = &start;
        capsule.kind = kClothColliderCapsule;
        capsule.joint = 1;
        capsule.dimensions = S_VECTOR4{3.0f, 10.0f, 0.0f, 0.0f};
        capsule.local = MatrixIdentity();
        capsule.local.r[3] = S_VECTOR4{20.0f, -15.0f, 0.0f, 1.0f};
    }
};

std::vector<std::vector<S_VECTOR4>> Simulate(bool parallel) {
    constexpr int kCloths = 64;
    constexpr int kFrames = 90;
    test::CTestAllocator allocator;
    Rig rig;
    std::vector<std::unique_ptr<CSwayingModel>> models;
    std::vector<CClothNodeController*> cloths;
    for (int c = 0; c < kCloths; ++c) {
        models.push_back(std::make_unique<CSwayingModel>());
        EClothBuildError error = EClothBuildError::None;
        CClothNodeController* cloth =
            CClothNodeController::Create(rig.param, &allocator, models.back().get(), true, &error);
        EXPECT_NE(cloth, nullptr);
        if (cloth == nullptr) {
            return {};
        }
        EXPECT_NE(cloth->AddCollider(&rig.capsule, models.back().get()), nullptr);
        cloths.push_back(cloth);
    }
    CCollisionThreadTeam team;
    for (int frame = 0; frame < kFrames; ++frame) {
        // Main thread: move every model and publish its joints.
        for (int c = 0; c < kCloths; ++c) {
            const float t = static_cast<float>(frame) / 60.0f + 0.1f * static_cast<float>(c);
            models[c]->matrices[0].r[3] = S_VECTOR4{10.0f * std::sin(2.0f * t), 0.0f, 0.0f, 1.0f};
            models[c]->matrices[1].r[3] = S_VECTOR4{0.0f, 5.0f * std::sin(3.0f * t), 0.0f, 1.0f};
            cloths[c]->PublishFrameInput();
        }
        const auto step = [&](u64 c) {
            CClothNodeController* cloth = cloths[c];
            cloth->Update(1.0f / 60.0f, cloth->AcquireReadRecord());
        };
        if (parallel) {
            team.Run(kCloths, 64, true, step);
        } else {
            for (u64 c = 0; c < kCloths; ++c) {
                step(c);
            }
        }
    }
    team.Stop();
    std::vector<std::vector<S_VECTOR4>> results;
    for (CClothNodeController* cloth : cloths) {
        results.emplace_back(cloth->GetPositions(), cloth->GetPositions() + cloth->GetNodeCount());
        cloth->Release();
    }
    return results;
}

TEST(ClothParallelTest, ParallelSteppingMatchesSerial) {
    const auto serial = Simulate(false);
    const auto parallel = Simulate(true);
    ASSERT_EQ(serial.size(), parallel.size());
    for (size_t c = 0; c < serial.size(); ++c) {
        for (size_t i = 0; i < serial[c].size(); ++i) {
            EXPECT_EQ(serial[c][i].x, parallel[c][i].x) << c << " " << i;
            EXPECT_EQ(serial[c][i].y, parallel[c][i].y) << c << " " << i;
            EXPECT_TRUE(std::isfinite(serial[c][i].y));
        }
    }
}

} // namespace
} // namespace qhgl
