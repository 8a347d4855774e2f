// The asset-stage loader: stages pushed in order with a wait after each, the hand-over, the per-level and
// completion stages, and every stage of the call popped again when one fails.
#include "engine/script/scenehost/asset_stage_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/host_call_harness.h"

namespace wexo::zevra::lw {
namespace {

using base::test::D;
using base::test::I;

constexpr std::uint32_t kDescriptor = 0xD100, kHandOver = 0xD101, kLevelStage = 0x700, kCompletion = 0x900;

class CTestStages final : public impl_qhgl::IAssetStageServices {
public:
    bool GetStageDescriptor(CEngine*, CObject* object, impl_qhgl::S_ASSET_STAGE_DESCRIPTOR* out) override {
        if (object == nullptr || object != descriptor) {
            return false;
        }
        *out = impl_qhgl::S_ASSET_STAGE_DESCRIPTOR{3, hashes, kHandOver, keyCount, keys};
        return true;
    }
    bool HandToStageManager(CEngine*, CObject* object) override {
        log += "hand" + std::to_string(object == handOver) + " ";
        return manager;
    }
    std::uint32_t MapLevelKey(CEngine*, std::uint32_t key) override { return key == 5 ? kLevelStage : 0; }
    std::uint32_t BeginActivation(CEngine*) override {
        log += "activate ";
        return kCompletion;
    }
    void CompleteActivation(CEngine*) override { log += "flags "; }
    bool PushStage(CWorkerContext*, CEngine*, std::uint32_t hash) override {
        log += "push" + std::to_string(hash) + " ";
        if (hash == failing) {
            return false;
        }
        ++depth;
        return true;
    }
    void WaitStagesReady(CWorkerContext*, CEngine*) override { log += "wait "; }
    void PopStage(CWorkerContext*, CEngine*) override {
        log += "pop ";
        --depth;
    }

    std::uint32_t hashes[3] = {1, 2, 3};
    std::uint32_t keys[1] = {5};
    std::uint32_t keyCount = 1;
    std::uint32_t failing = 0;
    bool manager = true;
    int depth = 0;
    std::string log;
    CObject* descriptor = nullptr;
    CObject* handOver = nullptr;
};

class AssetStages : public ::testing::Test {
protected:
    AssetStages() {
        m_stages.descriptor = m_rig.MakeParallel(kDescriptor, 0);
        m_stages.handOver = m_rig.MakeParallel(kHandOver, 0);
        impl_qhgl::SetAssetStageServices(&m_stages);
    }
    ~AssetStages() override { impl_qhgl::SetAssetStageServices(nullptr); }
    test::CTaskNodeEngine m_rig;
    CTestStages m_stages;
    base::test::CHostCallHarness h{&m_rig.Engine()};
};

TEST_F(AssetStages, EveryStageIsPushedAndWaitedForInOrder) {
    ASSERT_EQ(h.Call(&loadAssetStageByHash, {I(kDescriptor)}), 1);
    EXPECT_EQ(h.Integer(0), 0);
    EXPECT_EQ(m_stages.log,
              "push1 wait push2 wait push3 wait hand1 push1792 wait activate push2304 wait flags ");
    EXPECT_EQ(m_stages.depth, 5) << "the pushed stages stay";
}

TEST_F(AssetStages, AFailurePopsWhatTheCallPushed) {
    struct SCase {
        const char* name;
        std::uint32_t failing;
        bool manager;
        int popped;
    };
    for (const SCase& c :
         {SCase{"third stage", 3, true, 2}, SCase{"no stage manager", 0, false, 3},
          SCase{"level stage", kLevelStage, true, 3}, SCase{"completion", kCompletion, true, 4}}) {
        m_stages.failing = c.failing;
        m_stages.manager = c.manager;
        m_stages.depth = 0;
        m_stages.log.clear();
        ASSERT_EQ(h.Call(&loadAssetStageByHash, {I(kDescriptor)}), 1) << c.name;
        EXPECT_EQ(h.Integer(0), 0);
        EXPECT_EQ(m_stages.depth, 0) << c.name;
        std::size_t pops = 0;
        for (std::size_t at = m_stages.log.find("pop"); at != std::string::npos;
             at = m_stages.log.find("pop", at + 1)) {
            ++pops;
        }
        EXPECT_EQ(pops, static_cast<std::size_t>(c.popped)) << c.name;
    }
}

TEST_F(AssetStages, OnlyOneArgumentAndAKnownDescriptorLoadAnything) {
    ASSERT_EQ(h.Call(&loadAssetStageByHash, {I(kDescriptor), I(1)}), 1);
    ASSERT_EQ(h.Call(&loadAssetStageByHash, {I(0x1234)}), 1);
    EXPECT_TRUE(m_stages.log.empty());
    // Without keys no per-level stage is pushed.
    m_stages.keyCount = 0;
    ASSERT_EQ(h.Call(&loadAssetStageByHash, {I(kDescriptor)}), 1);
    EXPECT_EQ(m_stages.log.find("push1792"), std::string::npos);
    EXPECT_EQ(m_stages.depth, 4);
}

} // namespace
} // namespace wexo::zevra::lw
