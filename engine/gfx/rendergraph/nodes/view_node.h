// The "View" node: renders the scene of one view of the frame context into the current targets through the
// view scene pass, with the view's viewport, its depth-stencil and colour-write states, the shading textures
// the pass reads and the shader time of the frame.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"
#include "engine/gfx/viewpasses/view_scene_pass.h"

namespace qhgl {
struct S_TEXTURE;
}

namespace wexo::impl_qhgl {

// Option word bits of the node.
namespace view_node {
constexpr std::uint64_t kGroupWalk = 1ull << 4;   // "Flag" bit 1 ... stored at 4 to 7 as 1, 3, 4, 2
constexpr std::uint64_t kRenderTypeShift = 8;     // bits 8-15
constexpr std::uint64_t kParallelLightShift = 16; // bits 16-18
constexpr std::uint64_t kNeedClearSubShadow = 1ull << 22;
constexpr std::uint64_t kCWRendering = 1ull << 23;
constexpr std::uint64_t kViewIdShift = 24; // bits 24-30
constexpr std::uint64_t kFlag0 = 1ull << 31;
constexpr std::uint64_t kFlagHighShift = 32; // "Flag" bits 8-15 at 32-39
constexpr std::uint64_t kFlag2Bit0 = 1ull << 40;
constexpr std::uint64_t kFlag2Bit1 = 1ull << 41;
constexpr std::uint64_t kUsesRsm = 1ull << 42;
constexpr std::uint64_t kFlag2Bit2 = 1ull << 43;
constexpr std::uint64_t kFlag2Bit3 = 1ull << 44;
} // namespace view_node

// The option word of a node from its parameters ("Flag", "RenderType", "MaxParallelLightNum", ...).
std::uint64_t PackViewNodeOptions(std::uint16_t flag, std::uint8_t renderType, std::uint8_t viewId,
                                  std::uint32_t maxParallelLights, bool needClearSubShadow, bool cwRendering,
                                  std::uint32_t flag2, bool usesRsm);
// "Flag" bit n of an option word.
bool ViewNodeFlag(std::uint64_t options, std::uint32_t bit);

// The depth comparison of a node: greater-or-equal with reversed depth, else less-or-equal; "Flag" bit 11
// swaps less with greater and less-or-equal with greater-or-equal; "Flag2" bit 1 makes it equal.
std::uint32_t ViewNodeDepthComparison(std::uint64_t options, bool reversedDepth, bool beforeEqual = false);
// The normal depth-stencil word (depth writes on unless "Flag2" bit 1) and the stencil-writing one.
std::uint64_t ViewNodeDepthStencilWord(std::uint64_t options, bool reversedDepth);
std::uint64_t ViewNodeStencilWritingWord(std::uint64_t options, bool reversedDepth);
// Whether the first scene pass uses the stencil-writing word.
bool ViewNodeFirstPassWritesStencil(std::uint64_t options);

// The renderer and view values the colour-write mask depends on.
struct S_VIEW_NODE_MASK_STATE {
    std::uint32_t colourTargetCount;
    std::uint32_t shaderStateOffset;
    bool shadowOnlyMode;
    std::uint32_t workFlags;
    float translucentShadowSetting; // the view's float that keeps bit 4 for offsets 18, 20 and 22
};
std::uint32_t ViewNodeColourWriteMask(const S_VIEW_NODE_MASK_STATE& state);

// The size classes and choices of a view's camera values (the sub shadow map's is SubShadowmapSizeClass of
// the clustered shading plan): the reflective shadow map by the number of the limits 256, 512,
// 1024, 2048 and 4096 its size exceeds, the injection shadow map (-1 for 0 or less, then 0 to 3 at 512, 1024
// and 2048), the translucent specular texture (1 for a thin-surface resolution of 0, 0 for a positive one,
// by the settings' resolution for a negative one) and the depth blur level (the camera's when 0 or more,
// else the settings', else 1).
std::int32_t RsmSizeClass(std::int32_t size);
std::int32_t InjectionShadowmapSizeClass(std::int32_t size);
std::int32_t TranslucentSpecularIndex(std::int32_t cameraResolution, bool hasSettings,
                                      std::int32_t settingsResolution);
std::int32_t DepthBlurLevel(std::int32_t cameraLevel, bool hasSettings, std::int32_t settingsLevel);

// One blur pass of the object-blur path: its tap count, the step between taps and the first tap's offset,
// in texture coordinates.
struct S_OBJECT_BLUR_STEP {
    std::int32_t taps;
    float step[2];
    float start[2];
};
// The first blur, along the motion (dx, dy) in pixels of a w x h target; the second, across it, on a
// W x H target.
S_OBJECT_BLUR_STEP ComputeObjectBlurAlong(float dx, float dy, float width, float height);
S_OBJECT_BLUR_STEP ComputeObjectBlurAcross(float dx, float dy, float width, float height);

// Object names of the object-blur path's targets: colour, work, accumulation (optional) and depth.
constexpr std::uint32_t kObjectBlurTargetHashes[4] = {0xBC837A61u, 0x249D0FB9u, 0xF4ECCB6Au, 0xFFB8B602u};

// The shading inputs the pass hands on unchanged to the services (the scene pass's pass-through record).
struct S_VIEW_NODE_SHADING_INPUTS {
    std::uint32_t renderResourceKind; // 0x23, plus 0x10 and 0x100 by the options
    CObject* mrt;
    CObject* secondaryLights;
    const qhgl::S_TEXTURE* lightBufferD1;
    const qhgl::S_TEXTURE* lightBufferS1;
    const qhgl::S_TEXTURE* shadowMap;
    const qhgl::S_TEXTURE* subShadowMap;
    const qhgl::S_TEXTURE* subShadowDepth;
    const qhgl::S_TEXTURE* injectionShadowMap;
    const qhgl::S_TEXTURE* injectionShadowDepth;
    const qhgl::S_TEXTURE* cubicShadowArray;
    const qhgl::S_TEXTURE* planarShadowArray;
    const qhgl::S_TEXTURE* transmittance; // S4 transmit, or the shadow map without one
    const qhgl::S_TEXTURE* gBufferAlbedo;
    const qhgl::S_TEXTURE* gBufferSpecular;
    const qhgl::S_TEXTURE* gBufferVelocity;
    const qhgl::S_TEXTURE* rsm[4]; // lighted colour, normal, albedo, depth
    const qhgl::S_TEXTURE* translucentSpecular;
    const qhgl::S_TEXTURE* blurredDepth;
    const qhgl::S_TEXTURE* refractionDepth;
    std::uint32_t rsmLightGroup;
    std::uint32_t maxParallelLights;
    bool contextModeFlag; // "Flag" bit 12
    bool needClearSubShadow;
    bool cwRendering;
    bool renderTypeOneSwitch; // "Flag" bits 8, 9, 10
    bool suspensionCheck;
    bool pathCSwitch;
    bool shadowOnlySuspension; // "Flag" bits 13 and 15
    bool drawListSwitch;
    std::uint32_t* shadowMapCounter;
    float* blurVector; // filled by the draws of the object-blur path: motion x, y in pixels, weight
};

class CViewNode final : public CRenderGraphNode {
public:
    // Objects held with one strong reference each (null when absent).
    enum E_OBJECT : std::uint32_t {
        E_VIEW,
        E_MRT,
        E_SECONDARY_LIGHTS,
        E_LBUFFER_D1,
        E_LBUFFER_S1,
        E_SHADOW_MAP,
        E_S4_TRANSMIT,
        E_GBUFFER_ALBEDO,
        E_GBUFFER_SPECULAR,
        E_GBUFFER_VELOCITY,
        E_NO_BLURRED_DEPTH,
        E_REFRACTION_DEPTH,
        E_OBJECT_COUNT
    };
    // Objects found on first need by their name hash and kept until a device reset.
    enum E_LAZY : std::uint32_t {
        E_RSM_EX = 0,                // 4 x 8: lighted colour, normal, albedo, depth by RSM size class
        E_SUB_SHADOW = 32,           // 2 x 4: map and depth buffer by sub-shadow size class
        E_INJECTION_SHADOW = 40,     // 2 x 4: map and depth buffer by injection size class
        E_TRANSLUCENT_SPECULAR = 48, // 2: choice 0 and 1
        E_BLURRED_DEPTH = 50,        // 1
        E_PLANAR_ARRAY = 51,         // 64 by planar array index
        E_CUBIC_ARRAY = 51 + 64,     // 96 by cubic array index
        E_LAZY_COUNT = 51 + 64 + 96
    };

    CViewNode(CObject* const (&objects)[E_OBJECT_COUNT], const std::uint32_t (&lazyHashes)[E_PLANAR_ARRAY],
              std::uint64_t options, std::uint32_t shaderStateOffset, std::uint32_t lightGroup,
              std::uint32_t rsmLightGroup);
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void OnDeviceReset(CEngine* engine) override;
    void ReleaseNodeReferences(CEngine* engine) override;

    std::uint64_t GetOptions() const { return m_options; }
    CObject* GetObject(E_OBJECT index) const { return m_objects[index]; }

private:
    // The object of lazy entry `index` named `nameHash`: found, referenced and given one build step on first
    // need; an object whose step does not complete is let go and looked up again next time.
    CObject* Lazy(CEngine* engine, std::uint32_t index, std::uint32_t nameHash);
    const qhgl::S_TEXTURE* LazyTexture(CEngine* engine, std::uint32_t index, std::uint32_t nameHash,
                                       std::uint32_t frameNumber, CRenderGraphFrameContext* context);
    // The object-blur path: the light group's objects drawn layer by layer into the blur target, blurred
    // along and across their motion and composited; answers the items the scene passes drew.
    std::uint32_t RunObjectBlurPath(CEngine* engine, std::uint32_t frameNumber,
                                    CRenderGraphFrameContext* context, IViewScenePassServices& services,
                                    const S_VIEW_SCENE_SETTINGS* settings, S_VIEW_SCENE_PASS_INPUTS in,
                                    S_VIEW_NODE_SHADING_INPUTS* shading, std::uint32_t layerCount);

    CObject* m_objects[E_OBJECT_COUNT];
    CObject* m_lazy[E_LAZY_COUNT] = {};
    CObject* m_blurTargets[4] = {}; // kept from first use until the node goes
    std::uint32_t m_lazyHashes[E_PLANAR_ARRAY];
    std::uint64_t m_options;
    std::uint32_t m_shaderStateOffset;
    std::uint32_t m_lightGroup;
    std::uint32_t m_rsmLightGroup;
};

class CViewNodeTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CViewNodeTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

} // namespace wexo::impl_qhgl
