// Fuzz target: comma-separated documents: line and cell counts, the cell cursor and the token reader.
#include <cstdint>
#include <string>

#include "engine/framework/csv_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Documents are zero-terminated text; a zero inside the input ends the document there.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const wexo::CCsvDocument document(text.c_str());
    (void)document.GetLineCount();
    (void)document.GetMaxCellCount();
    wexo::CCsvCursor cursor(document);
    for (std::size_t cells = 0; cells <= size + 1; ++cells) {
        (void)cursor.GetCellLength();
        if (!cursor.Next()) {
            break;
        }
    }
    char token[16];
    const char* at = text.c_str();
    for (std::size_t tokens = 0; *at != '\0' && tokens <= size; ++tokens) {
        at = wexo::ReadCommaSeparatedToken(at, token, sizeof token);
    }
    return 0;
}
