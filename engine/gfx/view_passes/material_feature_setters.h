// Material feature setters that carry view-camera and key-light values into a material shader: snow cover,
// the neutral ambient scales, and the merge range of the light-propagation volume.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

class IObjectShader;
struct CWEXOCamera;

// The "SnowCover" record's six vectors from the camera's snow values; `keyLightBlock` (a material-scale
// block, may be null) scales the normal map by its "NatureSnowFade" unless that group is neutral.
// `written` reports whether the shader has the feature.
void SetSnowCoverParameters(const CWEXOCamera& camera, const std::uint8_t* keyLightBlock,
                            IObjectShader& shader, std::uint8_t* written);
// "vAmbDifScl" and "vAmbSpcScl" at (1, 1, 1, 1) and "fOccAlbPersist" at 0.5; nothing when `flag` is 0.
void SetNeutralAmbientScales(IObjectShader& shader, std::uint8_t flag);

// The volume's merge range: r = rate clamped to 0..1, w = max(end - start, 0.0000119209);
// ((1 - r) x 2 / w, (1 - r) x start / w - r, type - 0.1).
void ComputeLpvMergeRange(std::int32_t type, float start, float end, float rate, float out[3]);

} // namespace wexo::impl_qhgl
