// Tests of voice limiting: candidate insertion by priority with merging and overflow, the governor's first
// step and trimming, the group limit's choice of the weakest member and the retrigger check.
#include "engine/sound/core/voice_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qhgl {
namespace {

QHSLDynamicsParameters Parameters() {
    QHSLDynamicsParameters p{};
    p.values[0] = 0.5f; // threshold
    p.values[1] = 1.0f; // reference
    p.values[3] = 10.0f;
    p.values[4] = 10.0f;
    p.values[5] = 4.0f;
    p.values[6] = 0.5f;
    p.count = 8;
    return p;
}

TEST(SoundVoiceLimits, CandidatesStayInPriorityOrder) {
    std::vector<std::uint8_t> block(3 * 24 + 8);
    QHSLDynamicsRecord record;
    QHSLConstructDynamicsRecord(&record, block.data(), 1, Parameters(), 3);
    int a, b, c, d;
    EXPECT_TRUE(QHSLInsertCandidate(&record, &a, nullptr, 0.1f, 5.0f));
    EXPECT_TRUE(QHSLInsertCandidate(&record, &b, nullptr, 0.1f, 3.0f));
    EXPECT_TRUE(QHSLInsertCandidate(&record, &c, nullptr, 0.1f, 4.0f));
    EXPECT_FALSE(QHSLInsertCandidate(&record, &d, nullptr, 0.1f, 1.0f)); // full and ranked last
    EXPECT_TRUE(QHSLInsertCandidate(&record, &d, nullptr, 0.1f, 3.5f));  // pushes the last out
    ASSERT_EQ(record.count, 3u);
    EXPECT_EQ(record.entries[2].voice, &d);
    // The same voice and track merge and move ahead.
    EXPECT_TRUE(QHSLInsertCandidate(&record, &d, nullptr, 0.1f, 2.0f));
    EXPECT_EQ(record.entries[0].voice, &d);
    EXPECT_FLOAT_EQ(record.entries[0].priority, 5.5f);
    void* voice = nullptr;
    const void* track = nullptr;
    ASSERT_TRUE(QHSLPopCandidate(&record, &voice, &track));
    EXPECT_EQ(voice, &c);
    EXPECT_EQ(QHSLTotalTrackCount(record, [](const void*) { return 2u; }), 4u);
}

TEST(SoundVoiceLimits, TheGovernorStartsAtThresholdOverGovernedLevelAndTrims) {
    std::vector<std::uint8_t> block(4 * 24 + 8);
    QHSLDynamicsRecord record;
    QHSLConstructDynamicsRecord(&record, block.data(), 1, Parameters(), 4);
    int v[4];
    for (int i = 0; i < 4; ++i) {
        QHSLInsertCandidate(&record, &v[i], nullptr, 1.0f, 10.0f - static_cast<float>(i));
    }
    record.factor = -1.0f;
    QHSLUpdateGovernor(&record, 480, 48000);
    EXPECT_EQ(record.count, 4u); // the summed weight stays below reference^2 x every priority
    EXPECT_FLOAT_EQ(record.amplitude, 2.0f);
    const float governed = 0.5f * std::pow(2.0f / 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(record.factor, 0.5f / governed);
    // Low priorities are cut once the weight before them outweighs them.
    record.entries[2].priority = 1.5f;
    QHSLUpdateGovernor(&record, 480, 48000);
    EXPECT_EQ(record.count, 2u);
}

struct Ranking final : IQHSLVoiceRanking {
    struct Voice {
        bool playing = true;
        std::int32_t priority = 0;
        float level = 0.0f;
        bool preferred = false;
        bool stamped = false;
        std::uint32_t started = 0;
        bool stopped = false;
    };
    bool IsPlaying(void* v) override { return !At(v).stopped && At(v).playing; }
    std::int32_t Priority(void* v) override { return At(v).priority; }
    float Level(void* v) override { return At(v).level; }
    bool Preferred(void* v) override { return At(v).preferred; }
    bool StartTime(void* v, std::uint32_t* time) override {
        *time = At(v).started;
        return At(v).stamped;
    }
    void StopForLimit(void* v) override { At(v).stopped = true; }
    Voice& At(void* v) { return *static_cast<Voice*>(v); }
};

TEST(SoundVoiceLimits, TheGroupLimitStopsTheWeakestPlayingMember) {
    Ranking ranking;
    Ranking::Voice voices[3];
    voices[0].priority = 5;
    voices[0].level = 0.2f;
    voices[1].priority = 3;
    voices[1].level = 0.5f;
    voices[2].priority = 3;
    voices[2].level = 0.1f;
    QHSLMemberList members;
    QHSLMemberLink links[3];
    for (int i = 0; i < 3; ++i) {
        links[i].item = &voices[i];
        QHSLLinkMember(&members, &links[i]);
    }
    EXPECT_EQ(QHSLEnforceGroupLimit(&members, 2, &ranking), 1u);
    EXPECT_TRUE(voices[2].stopped);
    EXPECT_FALSE(voices[1].stopped);
    EXPECT_EQ(QHSLEnforceGroupLimit(&members, 0, &ranking), 0u); // no limit
}

TEST(SoundVoiceLimits, TheRetriggerCheckRefusesOrReplaces) {
    Ranking ranking;
    Ranking::Voice older;
    older.priority = 4;
    older.level = 0.5f;
    older.stamped = true;
    older.started = 100;
    Ranking::Voice fresh;
    fresh.priority = 4;
    fresh.level = 0.5f;
    QHSLMemberList members;
    QHSLMemberLink a{&older}, b{&fresh};
    QHSLLinkMember(&members, &a);
    QHSLLinkMember(&members, &b);
    void* replaced = nullptr;
    // A tie keeps the older voice when the group says so.
    EXPECT_FALSE(QHSLRetriggerCheck(&members, 50, true, &fresh, 120, &ranking, &replaced));
    EXPECT_TRUE(QHSLRetriggerCheck(&members, 50, false, &fresh, 120, &ranking, &replaced));
    EXPECT_EQ(replaced, &older);
    replaced = nullptr;
    EXPECT_TRUE(
        QHSLRetriggerCheck(&members, 50, true, &fresh, 151, &ranking, &replaced)); // outside the window
    EXPECT_EQ(replaced, nullptr);
    older.priority = 6;
    EXPECT_FALSE(QHSLRetriggerCheck(&members, 50, false, &fresh, 120, &ranking, &replaced));
    fresh.stamped = true; // already stamped: no check
    EXPECT_TRUE(QHSLRetriggerCheck(&members, 50, false, &fresh, 120, &ranking, &replaced));
}

} // namespace
} // namespace qhgl
