// The 32-bit name hash of script symbols.
#include "engine/script/vm/name_hash.h"

namespace zop {

uint32_t HashName(const char* text) {
    uint32_t hash = 0;
    if (text == nullptr) {
        return hash;
    }
    for (; *text != '\0'; ++text) {
        hash = HashNameStep(hash, *text);
    }
    return hash;
}

uint32_t HashName(const char* text, uint64_t length) {
    uint32_t hash = 0;
    for (uint64_t i = 0; i < length; ++i) {
        hash = HashNameStep(hash, text[i]);
    }
    return hash;
}

} // namespace zop
