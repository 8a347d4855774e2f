// The post-effect settings taken from the view camera: the classic technique's "SIMHDR" constants, the
// physical-camera parameter set of the post-effect pipeline, and the sun projection they share.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_context.h"

namespace wexo::impl_qhgl {

// A technique's constant block or a pipeline's parameter set: values are written by name, only when the
// target declares the name.
class IEffectParameterTarget {
public:
    virtual ~IEffectParameterTarget() = default;
    virtual bool Has(const char* name) const = 0;
    // Writes `bytes` bytes when the target declares `name`; false (nothing written) otherwise.
    virtual bool Set(const char* name, const void* data, std::uint32_t bytes) = 0;
};

// The first parallel light of a light group (found by the caller through the view's lights).
struct S_SUN_LIGHT {
    float direction[3];
    float colour[3];
};

constexpr float kSettingsEpsilon = 0.000011920929f;

struct S_SIM_HDR_INPUTS {
    float normalization[2]; // (N0, N1)
    bool trueHdr;
    float curve; // 0, 0.1, 0.2 or 0.3
    float white; // W
    float gamma; // Z
    float frameDelta;
    std::uint32_t antiAliasing;
    std::uint32_t width;
    std::uint32_t height;
    bool alternativeTechnique;
    const S_SUN_LIGHT* lightShaftLight; // the light of `LightShaftLightGroupID`, or null
};

// Writes the classic technique's constants in their order; with no view only the first four.
void SetSimHdrTechniqueParameters(IEffectParameterTarget* target, const S_SIM_HDR_INPUTS& inputs,
                                  const IRenderGraphView* view);

struct S_PHYSICAL_CAMERA_INPUTS {
    float gamma;
    float frameDelta;
    std::uint32_t antiAliasing;
    const S_SUN_LIGHT* sun;   // the light of the sun light group, or null
    bool autoExposureSetting; // "VisiblityFlag" bit 25 of the view settings
    bool lightShaft;          // only with effect switches
};

// The physical-camera parameter set. Without effect switches (`effectSwitches` false): true, nothing written
// without a view. With them: false without a view or without a lens preset (nothing written then).
bool SetPhysicalCameraParameters(IEffectParameterTarget* target, const S_PHYSICAL_CAMERA_INPUTS& inputs,
                                 const IRenderGraphView* view, bool effectSwitches);

// The sun's projected position (x, y, z, 1) and the colour scale k = |normalise(eye - target) . d|^3; the
// colour's first three components are multiplied by k.
float ComputeSunProjection(const S_VIEW_CAMERA_GEOMETRY& camera, const S_SUN_LIGHT& light,
                           float lightDistance, float (&position)[4], float (&colour)[4]);
// The sun's screen scales (s_x, s_y) for a sun of angular radius atan(radius / distance).
void ComputeSunScale(const S_VIEW_CAMERA_GEOMETRY& camera, const S_SUN_LIGHT& light, float sunRadius,
                     float lightDistance, float (&scale)[2]);
// The 16 light-shaft blur weights exp(-0.02 i^2), normalised to sum 1.
void ComputeLightShaftBlurWeights(float (&weights)[16]);

} // namespace wexo::impl_qhgl
