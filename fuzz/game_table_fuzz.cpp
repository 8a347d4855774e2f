// Fuzz target: container files and tables of the game's data: a table view bound in every layout with every
// entry read, and the row table (count and row size in front) with every row read.
#include <cstdint>
#include <vector>

#include "game/data/table_view.h"
#include "game/data/xls_binary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Copies of exactly the input's size, so a read past the end is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto length = static_cast<std::uint32_t>(bytes.size());
    std::uint8_t sink = 0;
    for (std::int32_t layout = 0; layout <= 5; ++layout) {
        CXLSTableView view;
        if (!view.Bind(layout, bytes.data(), length)) {
            continue;
        }
        for (std::uint32_t n = 0; n < view.GetCount() && n < 4096; ++n) {
            const std::uint8_t* entry = view.GetEntry(n);
            const std::uint32_t word = view.GetWord(n);
            // An empty entry may start at the end of the file; only a byte inside it is read.
            if (entry != nullptr && entry < bytes.data() + bytes.size()) {
                sink ^= entry[0];
            }
            sink ^= static_cast<std::uint8_t>(word);
        }
    }
    CXLSBinary rows;
    if (rows.Bind(bytes.data(), length)) {
        for (std::uint32_t n = 0; n < rows.GetRowCount(); ++n) {
            const std::uint8_t* row = rows.GetRow(n);
            for (std::uint32_t i = 0; row != nullptr && i < rows.GetRowSize(); ++i) {
                sink ^= row[i];
            }
        }
    }
    volatile std::uint8_t keep = sink;
    (void)keep;
    return 0;
}
