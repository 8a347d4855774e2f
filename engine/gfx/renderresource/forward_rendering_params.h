// "FullSpecForwardRenderingParams": the resolution, optional effects, shader objects and the complete
// render-target set a forward rendering of a small scene uses, created on the device by its build.
#pragma once

#include <cstdint>

#include "engine/gfx/renderresource/render_resource_kind.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kForwardRenderingParamsHash = 0x675CE194u;

// Flags word: bit 0 built, then the effects.
constexpr std::uint32_t kForwardBuilt = 0x01u;
constexpr std::uint32_t kForwardSubsurface = 0x02u;
constexpr std::uint32_t kForwardLowResolution = 0x04u;
constexpr std::uint32_t kForwardTsb = 0x08u;
constexpr std::uint32_t kForwardLocalLightShadow = 0x10u;
constexpr std::uint32_t kForwardToonEdge2 = 0x20u;
constexpr std::uint32_t kForwardRefraction = 0x40u;
constexpr std::uint32_t kForwardNeverInternalCopy = 0x80u;

class CForwardRenderingParams {
public:
    virtual ~CForwardRenderingParams() = default;

    // Every device object the payload owns, in field order (the off-screen pass reads them by name).
    qhgl::CResource* m_colour[2] = {};
    qhgl::CResource* m_lowResolutionColour = nullptr;
    qhgl::CResource* m_lowResolutionAuxiliary = nullptr;
    qhgl::CResource* m_subsurface[3] = {};
    qhgl::CResource* m_scene = nullptr;
    qhgl::CResource* m_shadow = nullptr;
    qhgl::CResource* m_pointShadowCubes = nullptr;
    qhgl::CResource* m_pointShadowDepth = nullptr;
    qhgl::CResource* m_spotShadowArray = nullptr;
    qhgl::CResource* m_spotShadowDepth = nullptr;
    qhgl::CResource* m_refraction = nullptr;
    qhgl::CResource* m_tsbChain = nullptr;
    qhgl::CResource* m_tsbHalf = nullptr;
    qhgl::CResource* m_tsbChainViews[6] = {};
    qhgl::CResource* m_halfAuxiliary[2] = {};
    qhgl::CResource* m_toonEdge = nullptr;
    qhgl::CResource* m_toonEdgeUnordered[2] = {};
    CObject* m_shaders[7] = {};
    qhgl::CResource* m_tsbHalfChain = nullptr;
    qhgl::CResource* m_tsbHalfChainViews[6] = {};
    CObject* m_extraShader = nullptr;
    std::uint32_t m_flags = 0;
    std::int32_t m_width = 1280;
    std::int32_t m_height = 720;
    std::int32_t m_pointLightCount = 0;
    std::int32_t m_spotLightCount = 0;
};

// The size of a "Tsb" chain for a target of w x h: the larger side is raised to 64 when below it, the other
// scaled with it.
void TsbChainSize(std::int32_t width, std::int32_t height, std::int32_t* outWidth, std::int32_t* outHeight);

ResultWord RegisterForwardRenderingParamsKind(CEngine* engine);

} // namespace wexo::impl_qhgl
