// The effect draw lists of a view: the effect managers a frame context holds in four groups, their feature
// queries, the shader variant of the effect shader kind, and the group and single-list passes.
#pragma once

#include <cstdint>

#include "engine/gfx/view/render_graph_context.h"

namespace qhgl {
class CGraphicsDevice;
}

namespace wexo::impl_qhgl {

// One buffer of an effect manager: counts and the three feature words (0 not computed yet, 1 no, 2 yes).
struct S_EFFECT_BUFFER_STATE {
    std::uint32_t primitiveCount;
    std::uint32_t vertexCount;
    std::uint32_t features[3];
};
inline constexpr std::uint32_t kEffectFeatureUnknown = 0;
inline constexpr std::uint32_t kEffectFeatureAbsent = 1;
inline constexpr std::uint32_t kEffectFeaturePresent = 2;

// An effect manager of the effect system as the view passes see it.
class IViewEffectManager {
public:
    virtual std::uint32_t GetBufferIndex() const = 0;
    virtual S_EFFECT_BUFFER_STATE* GetBuffer(std::uint32_t index) = 0;
    // Works out feature `which` (0 to 2) for the buffer: kEffectFeatureAbsent or kEffectFeaturePresent.
    virtual std::uint32_t ComputeFeature(std::uint32_t which, std::uint32_t buffer) = 0;
    // Adds the manager's requests to the renderer (the later groups of a layered pass).
    virtual void AddRequests() {}
    // The manager's effect buffer (null when it has none).
    virtual void* GetEffectBuffer() const { return nullptr; }
    // Draws the manager's shadow casters into the frame context's shadow lists; answers how many.
    virtual std::uint32_t DrawShadowCasters(CRenderGraphContext* /*context*/) { return 0; }

protected:
    ~IViewEffectManager() = default;
};

// Feature A, B or C of the manager's current buffer, computed (and stored) when not known yet.
bool EffectHasFeatureA(IViewEffectManager* manager);
bool EffectHasFeatureB(IViewEffectManager* manager);
bool EffectHasFeatureC(IViewEffectManager* manager);

inline constexpr std::uint32_t kMaxCollectedEffectManagers = 64;

// The array entries, then the main and the second manager when present; at most `capacity`.
std::uint32_t CollectEffectManagers(const S_EFFECT_MANAGER_GROUP& group, IViewEffectManager** out,
                                    std::uint32_t capacity);

// The variant of the effect shader kind: the single kind takes the caller's value, the layered kind 11 for
// list type 4 and the type otherwise; -1 for any other kind.
std::int32_t SelectEffectShaderVariant(std::uint32_t kindHash, std::uint32_t listType,
                                       std::int32_t callerValue);
// The layered kind's variant of a single list: A + 2 B + 3 (A or B).
std::int32_t SelectLayeredListVariant(bool viewMaterial, bool localAmbientSpecular);

// Renderer flag bits the passes set.
inline constexpr std::uint32_t kRendererEffectPassBit = 1u << 6;
inline constexpr std::uint32_t kRendererEffectFeatureBit = 1u << 10;
inline constexpr std::uint32_t kRendererReversedDepthBit = 1u << 29;

// What the passes need of the renderer, the effect system and the node; the renderer implements it.
class IEffectPassHost {
public:
    virtual std::uint32_t& RendererFlags() = 0;
    virtual std::uint32_t GetRendererModeWord() const = 0;
    virtual std::uint32_t GetFrameMode() const = 0;
    // The view's effect-settings mode; null when the view has none.
    virtual const std::uint32_t* GetViewEffectMode(std::uint32_t viewIndex) const = 0;
    virtual std::uint32_t GetEffectShaderKindHash() const = 0;
    // The view's effect draw context (null: nothing to draw into).
    virtual void* GetEffectDrawContext(std::uint32_t viewIndex) = 0;
    virtual void BindCameraRows(std::uint32_t viewIndex, std::uint32_t depthMode) = 0;
    virtual void PrepareEffectPass(void* drawContext) = 0;
    virtual void PrepareShaderView(std::int32_t variant) = 0;
    virtual void BindTexture(std::uint32_t kind) = 0;
    virtual void UnbindTexture(std::uint32_t kind) = 0;
    virtual void SetViewMaterialParameters(std::uint32_t viewIndex) = 0;
    // The node's colour target format code.
    virtual std::uint32_t GetTargetFormat() const = 0;
    virtual void SetDrawTarget(void* drawContext, std::uint32_t depthMode) = 0;
    virtual void DrawManager(IViewEffectManager* manager, void* drawContext, std::int32_t variant) = 0;
    // The view rectangle parameter "vTsbViewPort" (null: back to the default rectangle).
    virtual void SetViewportParameter(const float* rectangle) = 0;
    // The global effect target: swapped for the pass and back; the second target chosen for it.
    virtual bool HasGlobalEffectTarget() const = 0;
    virtual void UseSecondGlobalTarget() = 0;
    virtual void SwapGlobalEffectTarget() = 0;
    // The view's result for the view material and whether it has local ambient-specular maps and its
    // environment object.
    virtual bool GetViewMaterialResult(std::uint32_t viewIndex) = 0;
    virtual bool HasLocalAmbientSpecular(std::uint32_t viewIndex) = 0;

protected:
    ~IEffectPassHost() = default;
};

struct S_EFFECT_PASS_VIEW {
    CRenderGraphContext* context;
    std::uint32_t viewIndex;
    std::uint32_t listType;
    std::int32_t callerVariant;
};

// A draw list of the effect system: the manager that fills it.
struct S_EFFECT_DRAW_LIST {
    IViewEffectManager* manager;
};
void* GetEffectBufferOfDrawList(const S_EFFECT_DRAW_LIST* list);

// Every manager of the context's four groups draws its shadow casters; answers the casters drawn.
std::uint32_t DrawEffectShadowCasters(CRenderGraphContext* context);

// Draws the four groups of the view with the effect depth and stencil states; false when the settings or
// the view's effect settings keep the pass off, true otherwise (also when there is nothing to draw).
bool RunOldEffectGroupsPass(qhgl::CGraphicsDevice* device, IEffectPassHost& host,
                            const S_EFFECT_PASS_VIEW& view);

// The managers of a single list: list types 0 to 3, columns 0 to 2 from the group's array, 3 and above
// the main manager.
IViewEffectManager* SelectEffectListManager(const CRenderGraphContext* context, std::uint32_t listType,
                                            std::uint32_t column);
// The texture kinds the single-list pass binds, in order (unbound in reverse).
inline constexpr std::uint32_t kEffectListTextureKinds[] = {54, 27, 26, 7, 10, 34, 4, 65, 32};
// Draws one list; false without a manager or when "VisiblityFlag" bit 2 is clear.
bool RunOldEffectListPass(IEffectPassHost& host, const S_EFFECT_PASS_VIEW& view, std::uint32_t column);

} // namespace wexo::impl_qhgl
