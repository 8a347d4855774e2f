// The per-frame values the "ViewSetting" node derives for a view: the tone mode and white scale written into
// the exposure texture, the exposure ring's order, the material distance and depth ranges and the key-light
// shadow-map size of a shadow preset.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_context.h"

namespace wexo::impl_qhgl {

struct S_TONE_MODE_INPUTS {
    bool hasSceneTexture;
    std::int32_t sceneFormat;            // format code of the scene texture's current texture
    const IRenderViewSettings* settings; // null without view settings
    std::int32_t viewToneSwitch;         // negative: not set
    bool linearLdrInUse;                 // the scene texture's kind in use is linear LDR
};

// The tone mode d: 0, 0.1, 0.5 or 1.0.
float ComputeToneMode(const S_TONE_MODE_INPUTS& inputs);

// The filmic curve f(x) = ((A x + CB) x + DE) / ((A x + B) x + DF) - EF of the first set
// (0.22, 0.3, 0.03, 0.002, 0.06, 0.0333) or the second (0.15, 0.5, 0.05, 0.004, 0.06, 0.067).
float FilmicToneCurve(float x, bool firstCurve);
// The white scale 1 / f(white) for tone modes 0.1 and 0.5; 0 for other modes or a curve value that is not
// positive.
float ComputeWhiteScale(float toneMode, float white, bool firstCurve);

// The two texels of the exposure texture: (exposure, 0, 0, 0) and (tone mode, white scale, 0, 0).
struct S_EXPOSURE_TEXELS {
    float texels[2][4];
};
S_EXPOSURE_TEXELS MakeExposureTexels(float exposure, float toneMode, float whiteScale);

// The exposure ring: three entries, the index advanced before each use (1, 2, 0, ...).
class CExposureRing {
public:
    static constexpr std::uint32_t kEntries = 3;
    std::uint32_t Advance() {
        m_index = (m_index + 1) % kEntries;
        return m_index;
    }
    std::uint32_t GetIndex() const { return m_index; }

private:
    std::uint32_t m_index = 0;
};

// The material shaders' distance range (s, e) from the camera's near and far distances and its minimum and
// maximum distances.
void ComputeDistanceRange(float nearDistance, float farDistance, float minimumDistance, float maximumDistance,
                          float (&range)[2]);
// The depth-range values b / (b - a) and -1 / (b - a), b raised to at least a + 1e-4.
void ComputeDepthRangeValues(float a, float b, float (&values)[2]);

struct S_SHADOW_PRESET_SIZE {
    std::uint32_t width;
    std::uint32_t height;
    std::int32_t format; // 125 keeps the texture description's own format
};
// The key-light shadow-map size of shadow preset p (0 keeps the texture's own description); false for a
// preset above 18.
bool GetKeyLightShadowPreset(std::uint32_t preset, S_SHADOW_PRESET_SIZE* out);

} // namespace wexo::impl_qhgl
