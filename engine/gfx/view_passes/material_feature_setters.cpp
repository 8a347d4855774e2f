// Snow cover, neutral ambient scales and the volume merge range.
#include "engine/gfx/view_passes/material_feature_setters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/quaternion.h"
#include "engine/gfx/view/material_scale_masks.h"
#include "engine/gfx/view_passes/object_shader_setup.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {

namespace {

// The "NatureSnowFade" value of a material-scale block and its neutral bit in the first mask.
constexpr std::uint32_t kNatureSnowFadeOffset = 2444;
constexpr std::uint32_t kNatureSnowFadeNeutral = 1u << 23;

} // namespace

void SetSnowCoverParameters(const CWEXOCamera& camera, const std::uint8_t* keyLightBlock,
                            IObjectShader& shader, std::uint8_t* written) {
    const bool has = shader.HasFeature("SnowCover");
    *written = has ? 1 : 0;
    if (!has) {
        return;
    }
    const CameraParameterBlock& c = camera.Params;
    const qhgl::S_QUATERNION q{c.SnowQuaternion[0], c.SnowQuaternion[1], c.SnowQuaternion[2],
                               c.SnowQuaternion[3]};
    const qhgl::S_VECTOR4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    qhgl::S_VECTOR4 d;
    qhgl::QuaternionRotateVector(&d, &q, &forward);
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A zero quaternion would make the direction 0 / 0: the snow then falls straight along +z.
    const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
    float fade = 1.0f;
    if (keyLightBlock != nullptr) {
        std::uint32_t mask = 0;
        std::memcpy(&mask, keyLightBlock + kMaterialScaleNeutralMaskOffset, 4);
        if ((mask & kNatureSnowFadeNeutral) == 0) {
            std::memcpy(&fade, keyLightBlock + kNatureSnowFadeOffset, 4);
        }
    }
    const float gloss = std::clamp(c.SnowGlossiness, 0.0f, 1.0f);
    const float values[24] = {
        length > 0.0f ? d[0] * inverse : 0.0f,
        length > 0.0f ? d[1] * inverse : 0.0f,
        length > 0.0f ? d[2] * inverse : 1.0f,
        0.0f,
        c.SnowAlbedo[0],
        c.SnowAlbedo[1],
        c.SnowAlbedo[2],
        1.0f,
        0.95f,
        0.95f,
        0.95f,
        1.0f,
        c.SnowReflectance,
        c.SnowReflectance,
        c.SnowReflectance,
        std::exp2(10.0f * gloss),
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        c.SnowDirFadeStart,
        c.SnowHeightFadeStart,
        c.SnowNormalMapScaleX * fade,
        // The fourth value of the last vector is not read by the snow shaders; it is written as 0.
        0.0f,
    };
    shader.WriteFeatureRecord("SnowCover", values, 24);
}

void SetNeutralAmbientScales(IObjectShader& shader, std::uint8_t flag) {
    if (flag == 0) {
        return;
    }
    static constexpr float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kPersistence = 0.5f;
    shader.SetParameter("vAmbDifScl", 4, 1, kOnes);
    shader.SetParameter("vAmbSpcScl", 4, 1, kOnes);
    shader.SetParameter("fOccAlbPersist", 1, 1, &kPersistence);
}

void ComputeLpvMergeRange(std::int32_t type, float start, float end, float rate, float out[3]) {
    const float r = std::clamp(rate, 0.0f, 1.0f);
    const float w = std::max(end - start, 0.0000119209f);
    out[0] = (1.0f - r) * 2.0f / w;
    out[1] = (1.0f - r) * start / w - r;
    out[2] = static_cast<float>(type) - 0.1f;
}

} // namespace wexo::impl_qhgl
