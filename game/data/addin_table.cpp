// Names of the in-place tables' bind refusals.
#include "game/data/addin_table.h"

const char* GetAddInBindRefusalName(E_ADDIN_BIND_REFUSAL refusal) {
    switch (refusal) {
    case E_ADDIN_BIND_REFUSAL::NONE:
        return "none";
    case E_ADDIN_BIND_REFUSAL::NO_HEADER:
        return "table shorter than its header";
    case E_ADDIN_BIND_REFUSAL::STRIDE_TOO_SMALL:
        return "row stride narrower than the row record";
    case E_ADDIN_BIND_REFUSAL::ROWS_PAST_END:
        return "rows past the end of the table";
    case E_ADDIN_BIND_REFUSAL::STRINGS_PAST_END:
        return "string area past the end of the table";
    }
    return "unknown";
}
