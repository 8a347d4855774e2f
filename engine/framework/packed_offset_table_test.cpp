// Packed offset encoding, sizing and lookup.
#include "engine/framework/packed_offset_table.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/framework/sorted_key_search.h"

namespace wexo {
namespace {

struct S_Packed {
    std::vector<std::uint8_t> memory;
    CPackedOffsetTable* table;

    explicit S_Packed(const std::vector<std::uint64_t>& values) {
        const auto blocks = static_cast<std::uint32_t>(values.size() / 128);
        const std::uint64_t size = CPackedOffsetTable::MeasurePacked(blocks, values.data());
        memory.assign(sizeof(CPackedOffsetTable) + size, 0xAA);
        table = CPackedOffsetTable::Pack(reinterpret_cast<CPackedOffsetTable*>(memory.data()), blocks,
                                         values.data(), memory.data() + sizeof(CPackedOffsetTable));
    }
    std::vector<std::uint8_t> Stream(std::size_t n) const { return {table->m_data, table->m_data + n}; }
};

TEST(PackedOffsetTable, ByteExamples) {
    struct S_CASE {
        std::uint32_t position;
        std::uint64_t value;
        std::vector<std::uint8_t> bytes;
    };
    const S_CASE cases[] = {
        {0, 0x1234, {0x86, 0x12, 0x34, 0x7E}},
        {0, 1, {0x87, 0x01, 0x7E}},
        {0, 0x0100000000000000ull, {0x80, 1, 0, 0, 0, 0, 0, 0, 0, 0x7E}},
        {5, 0x20, {0x04, 0x87, 0x20, 0x79}},
        {127, 0x20, {0x7E, 0x87, 0x20}},
    };
    for (const S_CASE& c : cases) {
        std::vector<std::uint64_t> values(128, 0);
        values[c.position] = c.value;
        S_Packed p(values);
        EXPECT_EQ(p.Stream(c.bytes.size()), c.bytes) << std::hex << c.value;
        EXPECT_EQ(CPackedOffsetTable::MeasurePacked(1, values.data()), ((c.bytes.size() + 3) & ~3u) + 4u);
        EXPECT_EQ(CPackedOffsetTable::GetOffset(p.table, c.position), c.value);
        EXPECT_EQ(CPackedOffsetTable::GetOffset(p.table, c.position == 0 ? 1 : 0), 0u);
    }
    std::vector<std::uint64_t> zeros(128, 0);
    S_Packed p(zeros);
    EXPECT_EQ(p.Stream(1), std::vector<std::uint8_t>{0x7F});
}

TEST(PackedOffsetTable, EmptyTable) {
    std::vector<std::uint8_t> memory(sizeof(CPackedOffsetTable));
    auto* table = CPackedOffsetTable::Pack(reinterpret_cast<CPackedOffsetTable*>(memory.data()), 0, nullptr,
                                           memory.data() + sizeof(CPackedOffsetTable));
    EXPECT_EQ(CPackedOffsetTable::MeasurePacked(0, nullptr), 0u);
    EXPECT_EQ(table->m_coveredCount, 0u);
    EXPECT_EQ(static_cast<const void*>(table->m_data), static_cast<const void*>(table->m_blockOffsets));
    EXPECT_EQ(CPackedOffsetTable::GetOffset(table, 0), 0u);
}

TEST(PackedOffsetTable, RoundTripMatchesMeasuredSize) {
    std::mt19937_64 random(3);
    std::vector<std::uint64_t> values(128 * 5, 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto roll = random() % 4;
        if (roll == 1) {
            values[i] = random() >> (random() % 64);
        } else if (roll == 2) {
            values[i] = random();
        }
    }
    S_Packed p(values);
    for (std::uint32_t n = 0; n < values.size(); ++n) {
        ASSERT_EQ(CPackedOffsetTable::GetOffset(p.table, n), values[n]) << n;
    }
    EXPECT_EQ(CPackedOffsetTable::GetOffset(p.table, static_cast<std::uint32_t>(values.size())), 0u);
    EXPECT_EQ(CPackedOffsetTable::MeasurePacked(5, values.data()), CompressedBlockSize(5, values.data()));
}

} // namespace
} // namespace wexo
