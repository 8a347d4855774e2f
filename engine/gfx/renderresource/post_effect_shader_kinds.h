// "PostEffectShader" and "PostEffect3Shader": render-state kinds whose byte code is a serialised post
// effect that the post-effect layer turns into an effect or a pipeline, owned by a counted shader object
// interned in the renderer's render-value table.
#pragma once

#include <cstdint>

#include "engine/core/resource.h"
#include "engine/gfx/renderresource/render_resource_kind.h"

namespace qhgl {
class CGraphicsDevice;
class IInputStream;
class IMemoryAllocator;
} // namespace qhgl

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kPostEffectShaderHash = 0x1D8D8BB6u;
inline constexpr std::uint32_t kPostEffect3ShaderHash = 0xEA69FA13u;

// ---- What the post-effect layer offers (that layer implements these; the renderer holds its builders) ----

// A builder's current owner: the shader object the layer asks for textures and resources while it builds.
class IPostEffectBuilderBase : public qhgl::CResource {
public:
    qhgl::CResource* m_currentOwner = nullptr; // one counted reference while set
};

// An effect (count 1 when made); its stages come with one added reference, or null.
class IPostEffect : public qhgl::CResource {
public:
    virtual qhgl::CResource* GetStage(std::uint32_t index) = 0;
};

// The renderer's post-effect set: builds effects from serialised descriptions.
class IPostEffectSet : public IPostEffectBuilderBase {
public:
    virtual IPostEffect* BuildEffect(qhgl::IInputStream* stream, std::uint32_t width,
                                     std::uint32_t height) = 0;
};

class IPostEffectPipeline : public qhgl::CResource {
public:
    virtual qhgl::CResource* GetStage(std::uint32_t index, qhgl::IMemoryAllocator* allocator) = 0;
};

// The renderer's pipeline builder: builds pipelines, and copies them for other sizes.
class IPostEffectPipelineBuilder : public IPostEffectBuilderBase {
public:
    virtual IPostEffectPipeline* BuildPipeline(qhgl::IInputStream* stream, qhgl::CGraphicsDevice* device,
                                               std::uint32_t width, std::uint32_t height) = 0;
    virtual IPostEffectPipeline* ClonePipeline(IPostEffectPipeline* source, qhgl::CGraphicsDevice* device,
                                               std::uint32_t width, std::uint32_t height) = 0;
};

// What a pipeline asks to create; the first two bytes ask for a clear, the rest is the layer's.
struct SPostEffectResourceDescriptor {
    std::uint8_t clear[2];
    std::uint8_t rest[62];
};

// Creates the pipeline's device resources over an allocator.
class IPostEffectAllocatorProxy : public qhgl::CResource {
public:
    virtual qhgl::CResource* CreateResource(qhgl::CGraphicsDevice* device,
                                            const SPostEffectResourceDescriptor& descriptor, void* extra) = 0;
};
// The post-effect layer installs the maker of its allocator proxies (count 1); without one no
// "PostEffect3Shader" can be made.
using PostEffectAllocatorProxyFactory = IPostEffectAllocatorProxy* (*)(qhgl::IMemoryAllocator* allocator);
void SetPostEffectAllocatorProxyFactory(PostEffectAllocatorProxyFactory factory);

// ---- The shader objects ----

class CPostEffectShaderObjectBase : public qhgl::CResource {
public:
    static constexpr std::uint32_t kRoleSlots = 3;
    static constexpr std::uint32_t kExtraSlots = 32;

    explicit CPostEffectShaderObjectBase(CEngine* engine);
    // Creates a texture (or render target) object for an effect role and holds it; the device texture with
    // one added reference, or null.
    qhgl::CResource* CreateEffectTexture(std::int32_t width, std::int32_t height, std::uint8_t format,
                                         std::uint8_t colourSpace, bool asRenderTarget, bool usage,
                                         std::uint32_t role);
    // Releases every held texture object; the effect stays.
    void ReleaseEffectTextures();
    CObject* GetRoleTexture(std::uint32_t role) const { return role < kRoleSlots ? m_roles[role] : nullptr; }
    CObject* GetExtraTexture(std::uint32_t slot) const {
        return slot < kExtraSlots ? m_extra[slot] : nullptr;
    }

protected:
    // Frees the object. The allocator is kept apart from the engine: the renderer's deferred release may
    // delete the object after the engine that made it has shut down (its textures must be gone by then).
    void FreeSelf();

    CEngine* m_engine;
    qhgl::IMemoryAllocator* m_allocator;
    CObject* m_roles[kRoleSlots] = {};
    CObject* m_extra[kExtraSlots] = {};
};

class CPostEffectShaderObject final : public CPostEffectShaderObjectBase {
public:
    using CPostEffectShaderObjectBase::CPostEffectShaderObjectBase;
    void DeleteThis() override;
    IPostEffect* GetEffect() const { return m_effect; }
    qhgl::CResource* GetEffectStage() const { return m_stage; }

    IPostEffect* m_effect = nullptr;
    qhgl::CResource* m_stage = nullptr;
};

class CPostEffect3ShaderObject final : public CPostEffectShaderObjectBase {
public:
    using CPostEffectShaderObjectBase::CPostEffectShaderObjectBase;
    void DeleteThis() override;
    // Creates through the allocator proxy; a resource asking for a clear is cleared at once on the frame
    // thread while a render-target set is current.
    qhgl::CResource* CreateResource(qhgl::CGraphicsDevice* device,
                                    const SPostEffectResourceDescriptor& descriptor, void* extra);
    IPostEffectPipeline* GetPipeline() const { return m_pipeline; }
    qhgl::CResource* GetPipelineStage() const { return m_stage; }
    IPostEffectAllocatorProxy* GetAllocatorProxy() const { return m_proxy; }

    // A new handle on a copy of `source`'s pipeline sized width x height (the caller releases the value and
    // frees the handle), or null.
    static CRenderValueHandle* CloneForSize(CEngine* engine, CRenderer* renderer,
                                            const CPostEffect3ShaderObject* source, std::uint32_t width,
                                            std::uint32_t height);
    // The thread whose device work may clear new resources (0, the default: none does).
    static void SetFrameThread(std::uint32_t threadId);

    IPostEffectAllocatorProxy* m_proxy = nullptr;
    IPostEffectPipeline* m_pipeline = nullptr;
    qhgl::CResource* m_stage = nullptr;
};

ResultWord RegisterPostEffectShaderKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
