// The state one draw-item range keeps while its runs are set up and drawn: the device and shader-side
// services, the bindings the entry draws made, and one flag per binding or feature record the object
// shader set-up touched, so that the reset after the draw undoes exactly that.
#pragma once

#include <cstdint>

#include "engine/gfx/view/frame_parameters.h"

namespace qhgl {
class CGraphicsDevice;
}

namespace wexo::impl_qhgl {

class IParameterEntryShader;

// What the object shader set-up did; cleared by the caller before each set-up.
struct S_OBJECT_BINDING_FLAGS {
    std::uint8_t RimSet, PatternSet, SubsurfaceTargetsPushed, OcclusionSet, SnowSet, AmbientSet,
        ViewportScaleSet, EmissionSet, AlbedoEmissiveSet, OverwriteAlbedoSet, VelocityTargetPushed,
        IndexedRimSet, OutlineSet, ShadowMaskSet, FurSet, IndexedRampSet, WeatheringSet, DepthWriteWasOn,
        AlbedoRetouchSet, AlbedoRetouch2Set, OcclusionRetouchSet, EnvMapSet, IllustrationSet, EyeRotationSet,
        CustomSamplerSet, HeightScaleSet, GBufferStencilSet, LayerFadesSet, EyeTwinkleSet, HatchingShadowSet,
        HeightAmbientSet, IndexedRampTablePending, OutlineTextureSet, IllustrationTextureSet,
        LayerTexturesSet, EyeTwinkleTextureSet, ExposureTextureSet, Kind69TextureSet, RenderStateControl,
        TessellationActive;
};

// The bindings the draws of one range have made; reset by the range's owner.
struct ObjectDrawState {
    qhgl::CGraphicsDevice* device = nullptr;
    IParameterEntryShader* shaders = nullptr;
    const std::uint64_t* defaultRenderStates = nullptr; // used without slot 12
    std::uint32_t viewIndex = 0;

    std::uint64_t indexBinding = 0;
    std::uint64_t layoutKey = 0;
    const SVertexStreamBinding* streams = nullptr;
    std::uint32_t streamCount = 0;
    std::uint64_t renderState = 0;
    bool renderStateValid = false;
    std::uint64_t switchWord = 0;
    bool switchValid = false;
    const void* palette = nullptr;
    std::uint32_t paletteCount = 0;
    const void* extraRecords = nullptr;
    std::uint32_t extraCount = 0;
    const void* material = nullptr;
    const std::uint8_t* materialLight = nullptr;
    const void* textureSet = nullptr;
    const void* samplerSet = nullptr;
    std::uint32_t namedKey = 0;
    std::uint32_t alphaReference = 0;
    std::uint32_t stencilMode = 0;

    // The renderer's frame draw flags (null: the set-up keeps its own word) and the set-up's flags.
    std::uint32_t* frameDrawFlags = nullptr;
    S_OBJECT_BINDING_FLAGS flags{};
};

} // namespace wexo::impl_qhgl
