// Packed entries: round trip, size mismatch, damaged and truncated streams.
#include "game/data/packed_entry.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(PackedEntryTest, UnpacksOnlyToItsOwnSize) {
    const std::string text(3000, 'm');
    const std::vector<uint8_t> entry = PackEntry(text.data(), static_cast<uint32_t>(text.size()));
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(GetUnpackedSize(entry.data(), entry.size()), 3000u);
    std::string out(3000, '\0');
    EXPECT_TRUE(UnpackEntry(entry.data(), entry.size(), out.data(), 3000));
    EXPECT_EQ(out, text);
    EXPECT_FALSE(UnpackEntry(entry.data(), entry.size(), out.data(), 2999));
    EXPECT_FALSE(UnpackEntry(entry.data(), entry.size() - 3, out.data(), 3000));
    EXPECT_EQ(GetUnpackedSize(entry.data(), 7), 0u);
    EXPECT_EQ(GetUnpackedSize("ABCDEFGH", 8), 0u);
    EXPECT_EQ(GetUnpackedSize(nullptr, 8), 0u);
}

TEST(PackedEntryTest, MutatedEntriesNeverOverrunTheirBuffers) {
    std::string text;
    for (int i = 0; i < 500; ++i) {
        text += std::to_string(i * 37);
    }
    const std::vector<uint8_t> entry = PackEntry(text.data(), static_cast<uint32_t>(text.size()));
    std::mt19937 random(7);
    std::vector<uint8_t> out(text.size());
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bad = entry;
        bad[8 + random() % (bad.size() - 8)] ^= static_cast<uint8_t>(1 + random() % 255);
        bad.resize(8 + random() % (bad.size() - 7));
        UnpackEntry(bad.data(), bad.size(), out.data(), static_cast<uint32_t>(out.size()));
    }
}

} // namespace
