// Random utility: streams against the global state, salts, bounds that draw nothing, seeding by minute.
#include "app/application/rand_util.h"

#include <gtest/gtest.h>

namespace {

class RandUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        CRandUtil::Setup();
        for (int32_t i = 0; i < CRandUtil::kStreamCount; ++i) {
            CRandUtil::SeedStream(i, kSeed);
        }
        CRandUtil::SetGlobalState(kSeed);
    }
    void TearDown() override { CRandUtil::Shutdown(); }
    static constexpr uint32_t kSeed = 0x12345678u;
};

TEST_F(RandUtilTest, StreamsSaltTheirOldStateAndTheGlobalStateIgnoresTheSalt) {
    EXPECT_EQ(CRandUtil::RandRaw(3, 0), LcgOutput(kSeed));
    EXPECT_EQ(CRandUtil::RandRaw(-1, 0), LcgOutput(kSeed));
    CRandUtil::SeedStream(3, kSeed);
    EXPECT_EQ(CRandUtil::RandRaw(3, 5), LcgOutput(kSeed + 5));
    EXPECT_EQ(CRandUtil::GetStreamState(3), kSeed * 1103515245u + 12345u);
    const uint32_t global = CRandUtil::GetGlobalState();
    CRandUtil::RandRaw(16, 99); // not a stream: the global state
    EXPECT_EQ(CRandUtil::GetGlobalState(), global * 1103515245u + 12345u);
}

TEST_F(RandUtilTest, DegenerateBoundsReturnAtOnceWithoutDrawing) {
    const uint32_t state = CRandUtil::GetStreamState(0);
    EXPECT_EQ(CRandUtil::Rand(0, 1, 0), 0u);
    EXPECT_EQ(CRandUtil::RandRange(0, 5, 5, 0), 5);
    EXPECT_EQ(CRandUtil::RandRange(0, 7, 3, 0), 7);
    EXPECT_EQ(CRandUtil::GetStreamState(0), state);
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(CRandUtil::RandPercent(1, 0, 0));
        EXPECT_TRUE(CRandUtil::RandPercent(1, 100, 0));
        const int32_t value = CRandUtil::RandRange(2, -3, 3, 0);
        EXPECT_TRUE(value >= -3 && value <= 3);
        const float f = CRandUtil::RandomFloat(2, 2.0f, 0);
        EXPECT_TRUE(f >= 0.0f && f < 2.0f);
    }
}

TEST_F(RandUtilTest, SeedsWithinOneMinuteAreEqual) {
    CRandUtil::Seed(CRandUtil::GetInstance());
    const uint32_t first = CRandUtil::GetGlobalState();
    CRandUtil::Seed(CRandUtil::GetInstance());
    const uint32_t second = CRandUtil::GetGlobalState();
    // Two seeds can only differ when a minute boundary fell between them.
    if (first != second) {
        CRandUtil::Seed(CRandUtil::GetInstance());
        EXPECT_EQ(CRandUtil::GetGlobalState(), second);
    }
    EXPECT_EQ(CRandUtil::GetStreamState(15), CRandUtil::GetGlobalState());
}

} // namespace
