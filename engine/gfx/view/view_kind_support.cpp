// Descriptor-table copy shared by the view kinds.
#include "engine/gfx/view/view_kind_support.h"

namespace wexo::impl_qhgl {

std::uint32_t CopyDescriptors(const S_PROPERTY_DESCRIPTOR* table, std::uint32_t tableCount,
                              S_PROPERTY_DESCRIPTOR* out, std::uint32_t count, std::uint32_t first) {
    std::uint32_t written = 0;
    while (written < count && first + written < tableCount) {
        out[written] = table[first + written];
        ++written;
    }
    return written;
}

} // namespace wexo::impl_qhgl
