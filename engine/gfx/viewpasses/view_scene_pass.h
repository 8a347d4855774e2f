// The view scene pass: a view's draw groups drawn group by group (light-group drawing, the group walk or the
// stencil-tag path) with each group's shading environment, stencil reference and colour state, or, for
// render type 2, the view's shadow maps. The view's groups and lists, the shading-environment set-up, the
// draw-list renderer and the shadow-map rendering are reached through `IViewScenePassServices`.
#pragma once

#include <atomic>
#include <cstdint>

namespace qhgl {
class CGraphicsDevice;
}

namespace wexo::impl_qhgl {

// A published item count: v >= 0 is the count, a negative v a closed list of min(-v - 1, capacity) items.
// Read with a compare-exchange against 0, as the producers publish it.
std::uint32_t ReadPublishedCount(std::atomic<std::int32_t>& word, std::uint32_t capacity);

// A draw group entry of a view: its kind word (kind 1, the word shifted right by 28, is a light-group draw
// group), its light-group mask (light group l is bit 1 << (l - 1)) and its light.
struct S_VIEW_DRAW_GROUP {
    std::uint64_t kindWord = 0;
    std::int32_t lightGroupMask = 0;
    const void* light = nullptr;
    bool IsLightGroup() const { return (kindWord >> 28) == 1; }
};

// A draw list of a group: its items and published count.
struct S_VIEW_DRAW_LIST {
    const void* items = nullptr;
    std::uint32_t count = 0;
};

// The values of the frame's view settings the pass reads.
struct S_VIEW_SCENE_SETTINGS {
    std::uint32_t visiblityFlag = 0;
    std::uint32_t selectedObjectsVisiblityFlag = 0;
    std::int32_t indexedRampType = 0;
    std::int32_t alphaStorageType = 1;
    std::int8_t mainLightGroup = 0;
    std::int8_t forceSpecialAlphaLightGroup = 0;
    // The colour-mask table of the stencil-tag path (0xFFFFFFFF changes nothing).
    std::uint32_t colourMasks[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};

// The pass's inputs that decide what it does; the shading inputs (G-buffer, shadow and L-buffer textures, the
// MRT set, the caster and blur values) travel unchanged in `passThrough` to the services.
struct S_VIEW_SCENE_PASS_INPUTS {
    bool groupWalk = false;               // selects the group walk
    bool colourState = false;             // the switching colour-state word
    bool stencilTag = false;              // selects the stencil-tag path and the plain word
    bool keepColourOnLightGroups = false; // light-group drawing: kind-1 groups do not switch the colour state
    bool alphaTestOff = false;
    std::uint32_t colourWriteMask = 0; // one bit per colour target
    const std::uint64_t* depthStencil = nullptr;
    std::uint32_t renderType = 0; // 0, 1, 2 (shadow maps) or others
    std::uint32_t viewSlot = 0;
    std::uint32_t passCode = 0;         // 15 is special in the stencil-tag path
    std::uint32_t listSelector = 0;     // 0 list 0, other list 1 of a pair
    std::uint32_t lightGroup = 0;       // light-group drawing: the matched group, 0 none
    bool matchedOnSwitch = false;       // gates the matched environment where the colour state switches
    bool drawGroups = false;            // light-group drawing draws only when set; the others pick by sign
    bool tagSelect = false;             // stencil-tag path: tag selection
    bool stencilTagEnvironment = false; // selects the stencil-tag path; its environment switch
    bool modeFlag34 = false;            // stops the stencil-tag path under a settings bit
    bool forceBlendWord = false;        // the fixed blend word
    bool renderTypeOneSwitch = false;   // with render type 1, handed to every draw
    bool useBlurLayerLists = false;
    std::uint32_t blurLayerTag = 0; // layer index + 1 in the top 8 bits
    bool stencilOff = false;        // stencil-tag path: keep the stencil test off
    bool shadowOnlyTag = false;     // stencil-tag path: tag bits 0xD0 in shadow-only mode
    bool shadowOnlyMode = false;    // the renderer's mode is shadow-only
    const void* passThrough = nullptr;
};

// One draw of a list as handed to the draw-list renderer.
struct S_VIEW_SCENE_DRAW {
    std::uint32_t viewSlot;
    std::uint32_t groupIndex;
    const S_VIEW_DRAW_LIST* list;
    std::uint32_t passCode;
    std::uint32_t renderType;
    bool alphaTestOff;
    bool renderTypeOneSwitch;
    bool secondaryLights; // group 0 of light-group drawing: the secondary light container's lights
    const void* passThrough;
};

// What the pass uses of the view objects, the shading set-up, the draw-list renderer and the shadow maps.
// A service that is not there answers neutrally: no view, no group, nothing drawn.
class IViewScenePassServices {
public:
    // The view in a slot: its group count word and capacity; false for an empty slot.
    virtual bool GetViewGroups(std::uint32_t viewSlot, std::atomic<std::int32_t>** countWord,
                               std::uint32_t* capacity) = 0;
    virtual bool GetGroup(std::uint32_t viewSlot, std::uint32_t index, S_VIEW_DRAW_GROUP* group) = 0;
    // List `selector` (0 or 1) of the group's main pair, or of blur layer `blurLayer` (>= 0) when asked;
    // false when the list is absent.
    virtual bool GetGroupList(std::uint32_t viewSlot, std::uint32_t index, std::uint32_t selector,
                              std::int32_t blurLayer, S_VIEW_DRAW_LIST* list) = 0;
    // The view's sky group light (group walk) and its sky-light shading record (stencil-tag path).
    virtual const void* FindSkyGroupLight(std::uint32_t /*viewSlot*/) { return nullptr; }
    virtual const void* GetSkyLightShading(std::uint32_t /*viewSlot*/) { return nullptr; }

    // Sets up the shading environment of a group (with `light` or the group's own); answers the restore
    // bits that ResetShadingEnvironment takes.
    virtual std::uint32_t SetupShadingEnvironment(std::uint32_t viewSlot, std::uint32_t groupIndex,
                                                  const void* light, bool environmentSwitch,
                                                  const void* passThrough) = 0;
    virtual void ResetShadingEnvironment(std::uint32_t viewSlot, std::uint32_t restoreBits) = 0;
    // Draws a list's items; answers how many were drawn.
    virtual std::uint32_t DrawListItems(const S_VIEW_SCENE_DRAW& draw) = 0;
    // Light-group drawing's shadow and sub-shadow publication before the groups, and its end.
    virtual void BeginLightGroupShading(std::uint32_t /*viewSlot*/, const void* /*passThrough*/) {}
    virtual void EndLightGroupShading(std::uint32_t /*viewSlot*/) {}
    // The view's shadow maps (render type 2); answers how many items were drawn.
    virtual std::uint32_t RenderViewShadowMaps(std::uint32_t /*viewSlot*/, bool /*groupPermission*/,
                                               bool /*casterPermission*/, const void* /*passThrough*/) {
        return 0;
    }

    // Renderer state the pass sets.
    virtual void SetColorTargetWriteState(std::uint64_t word) = 0;
    virtual void ApplyDepthStencilState(std::uint64_t word) = 0;
    // The view settings' clip planes on, or off (mask 0).
    virtual void ApplyClipPlanes(bool on) = 0;
    virtual void SetIndexedRampSelectors(std::int32_t /*first*/, std::int32_t /*second*/) {}
    virtual void ResetGlobalShaderTextures() {}
    // Renderer state bit 4: the stencil-tag path drew with pass code 15.
    virtual void SetRendererStateBit4() {}

protected:
    ~IViewScenePassServices() = default;
};

// The two indexed-ramp selectors of an "IndexedRampType" value.
void GetIndexedRampSelectors(std::int32_t indexedRampType, std::int32_t* first, std::int32_t* second);

// The colour-state word the pass applies before drawing, and whether its draws use the MRT target set.
std::uint64_t SelectSceneColourStateWord(const S_VIEW_SCENE_PASS_INPUTS& in,
                                         const S_VIEW_SCENE_SETTINGS* settings, bool* plainWrites);
// The colour-state word light-group drawing switches to on groups 1 and above (c 1 for render type 0, else
// 4).
std::uint64_t MakeSwitchingColourStateWord(std::uint32_t renderType);

// Stencil-tag path: the stencil reference of a group of mask m under tag s (0 none) and tag bits t; false
// when the group is skipped.
bool ComputeStencilTagReference(std::int32_t mask, std::uint32_t tag, std::uint32_t tagBits, bool tagSelect,
                                bool shadowOnlyTag, bool shadowOnlyMode, std::uint32_t* reference);
// Stencil-tag path: the colour-mask table index of a group mask (negative for none).
std::int32_t StencilTagColourMaskIndex(std::int32_t mask);

// Draws one view's scene (or its shadow maps); answers the number of items drawn. `settings` is null
// without view settings. The stencil state is recorded on `device` (null: no stencil state recorded).
std::uint32_t RunViewScenePass(IViewScenePassServices& services, qhgl::CGraphicsDevice* device,
                               const S_VIEW_SCENE_SETTINGS* settings, const S_VIEW_SCENE_PASS_INPUTS& in);

} // namespace wexo::impl_qhgl
