// The shop opening flow: its states with and without wipes, the percentage raise and the pause.
#include "game/screens/shop_open_flow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SWorld : IShopFlowWorld {
    bool GetShopRowFlags(int32_t shopId, uint32_t* flags) override {
        *flags = shopId == 1 ? CShopOpenFlow::kRowWipe : (shopId == 2 ? 0xC : 0);
        return shopId >= 1 && shopId <= 3;
    }
    bool SetEnvironmentBit(int32_t word, int32_t bit) override {
        bits.push_back(word * 100 + bit);
        return true;
    }
    bool IsTransitionIdle() override { return true; }
    void StartWipe() override { ++wipes; }
    bool IsWipeFinished() override { return true; }
    void EndTransition() override { ++ends; }
    uint8_t GetPercentage() override { return percentage; }
    void SetPercentage(uint8_t value) override { percentage = value; }
    bool IsCampGroupLoaded() override { return true; }
    bool IsShopScreenOpen() override { return shopOpen; }
    void OpenShopScreen(int32_t shopId) override { opened.push_back(shopId); }
    float GetFrameInterval() override { return 30.0f; }
    void SetPlayerHidden(bool hidden) override { hiddenLog.push_back(hidden); }

    std::vector<int32_t> bits;
    int wipes = 0;
    int ends = 0;
    uint8_t percentage = 95;
    bool shopOpen = false;
    std::vector<int32_t> opened;
    std::vector<bool> hiddenLog;
};

std::vector<int32_t> RunToIdle(CShopOpenFlow& flow) {
    std::vector<int32_t> states;
    for (int frame = 0; frame < 50 && flow.IsActive(); ++frame) {
        states.push_back(flow.GetState());
        flow.Update();
    }
    return states;
}

TEST(ShopOpenFlow, WipesRaisesPausesOpensAndWipesBack) {
    SWorld world;
    CShopOpenFlow flow;
    flow.SetWorld(&world);
    flow.Start(1, 10);
    EXPECT_EQ(flow.GetState(), 0);
    flow.Start(3, 50); // active: ignored
    EXPECT_EQ(flow.GetShopId(), 1);
    EXPECT_EQ(flow.GetRaise(), 10u);
    const std::vector<int32_t> states = RunToIdle(flow);
    // The pause of 90 at 30 per frame takes three frames in state 3 after the raise.
    EXPECT_EQ(states, (std::vector<int32_t>{0, 1, 2, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(world.percentage, 100); // 95 + 10, capped
    EXPECT_EQ(world.opened, (std::vector<int32_t>{1}));
    EXPECT_EQ(world.wipes, 2);
    EXPECT_EQ(world.hiddenLog, (std::vector<bool>{true, false}));
    EXPECT_EQ(world.bits, (std::vector<int32_t>{252, 152}));
    EXPECT_EQ(flow.GetShopId(), -1);
}

TEST(ShopOpenFlow, RowsForbiddingTheWipeOpenDirectly) {
    SWorld world;
    world.percentage = 50;
    CShopOpenFlow flow;
    flow.SetWorld(&world);
    flow.Start(2, 0); // bits 2 and 3 both set: no wipe
    EXPECT_EQ(RunToIdle(flow), (std::vector<int32_t>{4, 5, 9}));
    EXPECT_EQ(world.wipes, 0);
    EXPECT_EQ(world.percentage, 50);

    flow.Start(7, 1); // no row
    EXPECT_FALSE(flow.IsActive());
    CShopOpenFlow neutral; // no game state: nothing starts
    neutral.Start(1, 1);
    EXPECT_FALSE(neutral.IsActive());
}

} // namespace
