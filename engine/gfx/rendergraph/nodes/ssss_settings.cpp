// The screen-space subsurface scattering node's values.
#include "engine/gfx/rendergraph/nodes/ssss_settings.h"

#include <algorithm>

namespace wexo::impl_qhgl {

bool IsSsssAllowed(bool hasSettings, std::uint32_t settingsFlags, std::uint32_t rendererMode) {
    return (hasSettings && (settingsFlags & 0x4u) != 0) || (rendererMode & 3u) == 1;
}

S_SSSS_SHADER_VALUES ComputeSsssShaderValues(std::int32_t blurCollectionType, std::int32_t samplingNum) {
    S_SSSS_SHADER_VALUES v{};
    v.blurCollection = blurCollectionType == 1 ? 1u : (blurCollectionType == 2 ? 3u : 0u);
    v.samplingCount = static_cast<std::uint32_t>(std::clamp(samplingNum, 1, 39));
    return v;
}

} // namespace wexo::impl_qhgl
