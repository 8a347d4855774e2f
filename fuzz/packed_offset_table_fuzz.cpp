// Fuzz target: packed offset tables: whatever 64-bit positions are packed come back unchanged, and indexes
// outside the covered range answer 0.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/framework/packed_offset_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kBlock = 128;
    const std::uint32_t blockCount = static_cast<std::uint32_t>(size / sizeof(std::uint64_t) / kBlock);
    std::vector<std::uint64_t> values(static_cast<std::size_t>(blockCount) * kBlock);
    if (!values.empty()) {
        std::memcpy(values.data(), data, values.size() * sizeof(std::uint64_t));
    }
    const std::uint64_t bytes = wexo::CPackedOffsetTable::MeasurePacked(blockCount, values.data());
    std::vector<std::uint8_t> storage(bytes); // exactly what was measured
    wexo::CPackedOffsetTable table{};
    wexo::CPackedOffsetTable::Pack(&table, blockCount, values.data(), storage.data());
    for (std::uint32_t n = 0; n < values.size(); ++n) {
        if (wexo::CPackedOffsetTable::GetOffset(&table, n) != values[n]) {
            std::abort(); // the table must give back what it packed
        }
    }
    if (wexo::CPackedOffsetTable::GetOffset(&table, static_cast<std::uint32_t>(values.size())) != 0) {
        std::abort();
    }
    return 0;
}
