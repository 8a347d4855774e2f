// Tests of the system's mixer-wide settings: gain-control parameters and their dirty byte, category fade
// requests of both commands, the load check, the update span, spread weights and the global voice
// parameter, with their refusals.
#include <gtest/gtest.h>

#include <limits>

#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

class SystemValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_category.id = 0x77;
        m_system.Categories().InsertChained(&m_category, false);
        m_records[0].id = 5;
        m_records[1].id = 6;
        m_system.SetDynamicsRecords(m_records, 2);
    }
    void TearDown() override { m_system.Categories().RemoveChained(nullptr, &m_category, &m_category); }

    CQHSLSystem m_system{QHSLSystemHeaps{}};
    QHSLCategory m_category;
    QHSLDynamicsRecord m_records[2];
};

TEST_F(SystemValuesTest, GainControlParametersMarkTheirRecordOnlyWhenTheyChange) {
    QHSLDynamicsParameters p{};
    p.values[6] = 1.5f;
    EXPECT_EQ(m_system.SetDynamicsParameters(6, 0x40, &p), kQHSLBadArgument);
    p.values[0] = 0.0f;
    EXPECT_EQ(m_system.SetDynamicsParameters(6, 0x1, &p), kQHSLBadArgument);
    p = {};
    p.values[0] = 0.5f;
    p.count = 12;
    EXPECT_EQ(m_system.SetDynamicsParameters(9, 0x81, &p), kQHSLNoSuchCategory);
    ASSERT_EQ(m_system.SetDynamicsParameters(6, 0x81, &p), kQHSLOk);
    EXPECT_EQ(m_records[1].dirty, 1);
    EXPECT_EQ(m_records[1].requested.count, 12u);
    m_records[1].dirty = 0;
    ASSERT_EQ(m_system.SetDynamicsParameters(6, 0x81, &p), kQHSLOk); // the same values again
    EXPECT_EQ(m_records[1].dirty, 0);
    EXPECT_EQ(m_records[0].dirty, 0);
}

TEST_F(SystemValuesTest, CategoryFadeRequests) {
    ASSERT_EQ(m_system.FadeCategory(0x77, 0.5f, 0.0f), kQHSLOk);
    EXPECT_EQ(m_category.fade.command, 1u);
    ASSERT_EQ(m_system.FadeCategory(0x77, 0.5f, 2.0f), kQHSLOk); // the pending instant request stays
    EXPECT_EQ(m_category.fade.time, 0.0f);
    m_category.fade.time = 1.0f;
    ASSERT_EQ(m_system.FadeCategory(0x77, 0.5f, 2.0f), kQHSLOk);
    EXPECT_EQ(m_category.fade.time, 2.0f);
    EXPECT_EQ(m_system.FadeCategory(0x77, 1.5f, 0.0f), kQHSLBadArgument);
    EXPECT_EQ(m_system.FadeCategory(0x77, std::numeric_limits<float>::quiet_NaN(), 0.0f), kQHSLBadArgument);
    EXPECT_EQ(m_system.FadeCategory(0x78, 0.5f, 0.0f), kQHSLNoSuchCategory);
    EXPECT_EQ(m_system.FadeCategoryMode2(0x78, 0.5f, 0.0f), kQHSLNoSuchCategory); // lookup first
    EXPECT_EQ(m_system.FadeCategoryMode2(0x77, 0.5f, 0.0f), kQHSLBadArgument);
    ASSERT_EQ(m_system.FadeCategoryMode2(0x77, 0.25f, 0.5f), kQHSLOk);
    EXPECT_EQ(m_category.fade.command, 2u);
    EXPECT_EQ(m_category.fade.target, 0.25f);
}

TEST_F(SystemValuesTest, ScalarSettings) {
    m_system.SetOutputSampleRate(48000);
    ASSERT_EQ(m_system.SetUpdateSpan(0.02f), kQHSLOk);
    EXPECT_EQ(m_system.UpdateSpanFrames(), 960u);
    ASSERT_EQ(m_system.SetUpdateSpan(0.0f), kQHSLOk);
    EXPECT_EQ(m_system.UpdateSpanFrames(), 0u);
    EXPECT_EQ(m_system.SetUpdateSpan(-1.0f), kQHSLBadArgument);

    ASSERT_EQ(m_system.SetRenderLoadCheck(2.0f, 3, 4), kQHSLOk);
    ASSERT_EQ(m_system.SetRenderLoadCheck(0.0f, 0, 0), kQHSLOk); // keeps A and B
    float period = -1.0f;
    std::uint32_t a = 0, b = 0;
    m_system.LoadCheck(&period, &a, &b);
    EXPECT_EQ(period, 0.0f);
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 4u);
    EXPECT_EQ(m_system.SetRenderLoadCheck(1.0f, 0, 5), kQHSLBadArgument);

    EXPECT_EQ(m_system.SetSpreadWeights(1.0f, 0.0f), kQHSLOk);
    EXPECT_EQ(m_system.SetSpreadWeights(1.01f, 0.0f), kQHSLBadArgument);
    float w1 = 0.0f, w2 = 1.0f;
    m_system.SpreadWeights(&w1, &w2);
    EXPECT_EQ(w1, 1.0f);
    EXPECT_EQ(w2, 0.0f);

    EXPECT_EQ(m_system.GlobalVoiceParameter(), -1.0f);
    EXPECT_EQ(m_system.SetGlobalVoiceParameter(-0.5f), kQHSLBadArgument);
    ASSERT_EQ(m_system.SetGlobalVoiceParameter(0.75f), kQHSLOk);
    EXPECT_EQ(m_system.GlobalVoiceParameter(), 0.75f);
}

} // namespace
} // namespace qhgl
