// Text table writer.
#include "testing/gamedata/text_table_writer.h"

#include "testing/gamedata/addin_table_writer.h"

namespace qhgl::test {

std::vector<uint8_t> BuildTextTable(uint32_t stride, uint32_t idOffset, uint32_t idBytes,
                                    const std::vector<S_TEXT_ROW>& rows) {
    CAddInTableWriter writer(stride);
    for (const S_TEXT_ROW& text : rows) {
        const uint32_t row = writer.AddRow();
        if (idBytes == 1) {
            writer.Set<int8_t>(row, idOffset, static_cast<int8_t>(text.id));
        } else if (idBytes == 2) {
            writer.Set<int16_t>(row, idOffset, static_cast<int16_t>(text.id));
        } else {
            writer.Set<int32_t>(row, idOffset, text.id);
        }
        for (size_t column = 0; column < text.columns.size() && 4 * column + 4 <= idOffset; ++column) {
            writer.Set<int32_t>(row, static_cast<uint32_t>(4 * column), writer.AddText(text.columns[column]));
        }
    }
    return writer.Build();
}

std::vector<uint8_t> BuildSystemTextTable(const std::vector<S_TEXT_ROW>& rows) {
    return BuildTextTable(8, 4, 4, rows);
}

} // namespace qhgl::test
