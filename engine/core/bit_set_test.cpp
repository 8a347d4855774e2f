// Bit sets over caller-supplied words.
#include "engine/core/bit_set.h"

#include <gtest/gtest.h>

namespace qhgl {
namespace {

TEST(BitSetTest, InitOnlyTakesEffectOnAnEmptySet) {
    u32 words[3] = {0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF};
    CBitSet set;
    set.Init(0, words);
    EXPECT_TRUE(set.IsEmpty());
    set.InitFilled(70, 1, words);
    EXPECT_EQ(set.GetBitCount(), 70);
    EXPECT_EQ(set.GetWordCount(), 3);
    EXPECT_EQ(words[2], 0xFFFFFFFFu);
    set.InitFilled(10, 0, words); // not empty: ignored
    EXPECT_EQ(set.GetBitCount(), 70);
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
    set.Detach();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(set.GetWords(), nullptr);
    EXPECT_EQ(CBitSet::WordBytes(1), 4u);
    EXPECT_EQ(CBitSet::WordBytes(32), 4u);
    EXPECT_EQ(CBitSet::WordBytes(33), 8u);
    EXPECT_EQ(CBitSet::WordBytes(0), 0u);
}

TEST(BitSetTest, WordOperationsStayInsideBothSets) {
    u32 a[3] = {};
    u32 b[1] = {};
    CBitSet large;
    CBitSet small;
    large.InitFilled(96, 0, a);
    small.InitFilled(32, 1, b);
    large.SetBit(0, true);
    large.SetBit(95, true);
    large.SetBit(96, true); // outside: ignored
    EXPECT_EQ(a[0], 1u);
    EXPECT_EQ(a[2], 0x80000000u);
    large.Or(small);
    EXPECT_EQ(a[0], 0xFFFFFFFFu);
    EXPECT_EQ(a[2], 0x80000000u);
    small.SetBit(31, false);
    // Words the smaller set lacks count as 0.
    large.And(small);
    EXPECT_EQ(a[0], 0x7FFFFFFFu);
    EXPECT_EQ(a[2], 0u);
    large.Fill(1);
    large.CopyFrom(small);
    EXPECT_EQ(a[0], 0x7FFFFFFFu);
    EXPECT_EQ(a[1], 0u);
    small.CopyFrom(large);
    EXPECT_EQ(b[0], 0x7FFFFFFFu);
}

} // namespace
} // namespace qhgl
