// Tests of random parameter values, the shuffle pick and wave timing.
#include "engine/sound/core/random_value.h"
#include "engine/sound/core/wave_timing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& b, std::uint32_t at, std::uint32_t value) {
    if (b.size() < at + 4) {
        b.resize(at + 4);
    }
    std::memcpy(&b[at], &value, 4);
}
void PutF(Bytes& b, std::uint32_t at, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put(b, at, bits);
}

Bytes InlineRecord(std::uint32_t mode, float base, float range, std::uint32_t steps) {
    Bytes b(28, 0);
    Put(b, 0, mode);
    Put(b, 4, 1);
    PutF(b, 8, base);
    PutF(b, 12, range);
    Put(b, 16, steps);
    Put(b, 20, 0xffffffff);
    return b;
}

Bytes TableRecord(std::uint32_t mode, const std::vector<float>& bases) {
    const auto n = static_cast<std::uint32_t>(bases.size());
    Bytes b(28, 0);
    Put(b, 0, mode);
    Put(b, 4, n);
    Put(b, 8, 28);
    Put(b, 12, 28 + 4 * n);
    Put(b, 16, 28 + 8 * n);
    Put(b, 20, 0xffffffff);
    for (std::uint32_t i = 0; i < n; ++i) {
        PutF(b, 28 + 4 * i, bases[i]);
        PutF(b, 28 + 4 * n + 4 * i, 0.0f);
        Put(b, 28 + 8 * n + 4 * i, 0);
    }
    return b;
}

float Draw(Bytes& record, std::uint64_t* seed) {
    return QHSLDrawRandomValue(record.data(), static_cast<std::uint32_t>(record.size()), seed);
}

TEST(SoundRandomValue, InlineValuesStepsAndRanges) {
    Bytes fixed = InlineRecord(0, 2.0f, 0.0f, 0);
    std::uint64_t seed = 1;
    std::uint64_t expected = 1;
    QHSLNextDraw(&expected);
    EXPECT_EQ(Draw(fixed, &seed), 2.0f);
    EXPECT_EQ(seed, expected); // the index draw, no value draw

    Bytes stepped = InlineRecord(0, 0.0f, 1.0f, 3);
    std::set<float> seen;
    for (int i = 0; i < 200; ++i) {
        seen.insert(Draw(stepped, &seed));
    }
    EXPECT_EQ(seen, (std::set<float>{0.0f, 0.5f, 1.0f}));

    Bytes ranged = InlineRecord(0, 10.0f, 5.0f, 0);
    for (int i = 0; i < 100; ++i) {
        const float v = Draw(ranged, &seed);
        EXPECT_GE(v, 10.0f);
        EXPECT_LE(v, 15.0f);
    }
    Bytes noRepeatSingle = InlineRecord(3, 2.0f, 0.0f, 0);
    EXPECT_EQ(Draw(noRepeatSingle, &seed), 0.0f);
}

TEST(SoundRandomValue, SequentialShuffledAndNoRepeatModes) {
    std::uint64_t seed = 12345;
    Bytes sequential = TableRecord(1, {0.0f, 1.0f, 2.0f});
    const float first = Draw(sequential, &seed);
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(Draw(sequential, &seed), static_cast<float>((static_cast<int>(first) + i) % 3));
    }

    Bytes shuffled = TableRecord(2, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f});
    float previous = -1.0f;
    for (int cycle = 0; cycle < 20; ++cycle) {
        std::set<float> inCycle;
        for (int i = 0; i < 5; ++i) {
            const float v = Draw(shuffled, &seed);
            if (i == 0) {
                EXPECT_NE(v, previous); // a new cycle never repeats the last index
            }
            inCycle.insert(v);
            previous = v;
        }
        EXPECT_EQ(inCycle.size(), 5u) << cycle;
    }

    Bytes noRepeat = TableRecord(3, {0.0f, 1.0f});
    previous = Draw(noRepeat, &seed);
    for (int i = 0; i < 20; ++i) {
        const float v = Draw(noRepeat, &seed);
        EXPECT_NE(v, previous);
        previous = v;
    }

    Bytes broken = TableRecord(0, {1.0f, 2.0f});
    Put(broken, 12, 0xfffffff0);
    const std::uint64_t before = seed;
    EXPECT_EQ(Draw(broken, &seed), 0.0f);
    EXPECT_EQ(seed, before);
}

TEST(SoundWaveTiming, EntryKindsAndRefusals) {
    auto table = [](std::uint32_t kind, std::uint32_t count) {
        Bytes b(32, 0);
        Put(b, 16, count);
        Put(b, 20, 24);
        Put(b, 24, 32); // the entry's offset
        b.resize(32 + 48, 0);
        Put(b, 32, kind);
        Put(b, 32 + 12, 2);
        return b;
    };
    QHSLWaveTiming timing{};
    Bytes a = table(0x27052510, 1);
    Put(a, 32 + 20, 48000);
    Put(a, 32 + 24, 1000);
    Put(a, 32 + 28, 10);
    Put(a, 32 + 32, 0xffffffff);
    ASSERT_EQ(QHSLReadWaveTiming(a.data(), static_cast<std::uint32_t>(a.size()), &timing), kQHSLOk);
    EXPECT_EQ(timing.channels, 2u);
    EXPECT_EQ(timing.sampleRate, 48000u);
    EXPECT_EQ(timing.endFrame, 1000u);
    EXPECT_EQ(timing.firstFrame, 10u);
    EXPECT_EQ(timing.loopStart, -1);

    Bytes b = table(0x7d43d038, 1);
    Put(b, 32 + 24, 22050);
    Put(b, 32 + 36, 5);
    ASSERT_EQ(QHSLReadWaveTiming(b.data(), static_cast<std::uint32_t>(b.size()), &timing), kQHSLOk);
    EXPECT_EQ(timing.sampleRate, 22050u);
    EXPECT_EQ(timing.loopStart, 5);

    Bytes rate = table(0x807fd1fb, 1);
    PutF(rate, 32 + 20, 44100.7f);
    ASSERT_EQ(QHSLReadWaveTiming(rate.data(), static_cast<std::uint32_t>(rate.size()), &timing), kQHSLOk);
    EXPECT_EQ(timing.sampleRate, 44100u);
    EXPECT_EQ(timing.endFrame, 0xffffffffu);
    EXPECT_EQ(timing.firstFrame, 0u);
    EXPECT_EQ(timing.loopStart, 0);

    Bytes two = table(0x27052510, 2);
    EXPECT_EQ(QHSLReadWaveTiming(two.data(), static_cast<std::uint32_t>(two.size()), &timing),
              kQHSLChunkTooShort);
    Bytes other = table(0x1234, 1);
    EXPECT_EQ(QHSLReadWaveTiming(other.data(), static_cast<std::uint32_t>(other.size()), &timing),
              kQHSLBadVersion);
    EXPECT_EQ(QHSLReadWaveTiming(a.data(), 60, &timing), kQHSLBadArgument);
    Put(a, 24, 0x7fffffff);
    EXPECT_EQ(QHSLReadWaveTiming(a.data(), static_cast<std::uint32_t>(a.size()), &timing), kQHSLBadArgument);
}

} // namespace
} // namespace qhgl
