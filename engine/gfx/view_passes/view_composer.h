// The view composer: prepares the post-effect technique and pipeline for the output size, feeds the pipeline
// with the settings of a view's camera and runs it into the output viewport, and publishes the exposure
// scale of the output to the frame.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"

namespace qhgl {
class CGraphicsDevice;
class CRenderTarget;
struct S_TEXTURE;
} // namespace qhgl
namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
class CViewFrame;

// The post-effect technique: its named inputs and textures, the output size its stages were built for.
class IPostEffectTechnique {
public:
    // The input slot of a name, or -1.
    virtual std::int32_t FindInput(const char* name) const = 0;
    // Slots beyond the input count are ignored; the slot holds a reference to the texture.
    virtual void SetInputTexture(std::int32_t slot, const qhgl::S_TEXTURE* texture) = 0;
    // A named texture of the technique ("EA2OutputExposureScale"), or null.
    virtual const qhgl::S_TEXTURE* FindTexture(const char* name) const = 0;
    virtual void GetStageSize(std::uint32_t* width, std::uint32_t* height) const = 0;

protected:
    ~IPostEffectTechnique() = default;
};

// The post-effect pipeline's named settings (a name it lacks is ignored) and its run.
class IPostEffectPipeline {
public:
    virtual void SetBool(const char* name, bool value) = 0;
    virtual void SetInt(const char* name, std::int32_t value) = 0;
    virtual void SetFloats(const char* name, const float* values, std::uint32_t count) = 0;
    virtual void SetTexture(const char* name, const qhgl::S_TEXTURE* texture) = 0;
    virtual bool HasConstant(const char* name) const = 0;
    // The size the gather size of depth of field is measured against.
    virtual float GetReferenceSize() const = 0;
    // "DeltaTime"; the derived lens values are recomputed when the pipeline has pending changes.
    virtual bool SetDeltaTime(float seconds) = 0;
    virtual bool Run(qhgl::CGraphicsDevice* device, std::uint32_t flags, std::uint32_t runValue) = 0;
    virtual void Destroy() = 0;

protected:
    ~IPostEffectPipeline() = default;
};

// What the composer needs of the renderer and the post-effect layer. The renderer implements it.
class IViewComposerServices {
public:
    // Preparation: the technique of a resource (null when the resource is not a technique); a technique
    // instance built for a size; the pipeline over a technique (null when it cannot be allocated); the
    // builder's rebuild of a technique's stages.
    virtual IPostEffectTechnique* GetTechnique(void* resource) = 0;
    virtual void* FindDefaultResource() = 0;
    virtual void* CreateTechniqueInstance(void* resource, std::uint32_t width, std::uint32_t height) = 0;
    virtual void AddResourceReference(void* resource) = 0;
    virtual IPostEffectPipeline* CreatePipeline(IPostEffectTechnique* technique) = 0;
    virtual bool RebuildStages(IPostEffectTechnique* technique, std::uint32_t width,
                               std::uint32_t height) = 0;

    // The view frame's colour grading: its lookup table (null: none), and the tone-map block of the table
    // (false without one).
    virtual const qhgl::S_TEXTURE* GetViewGradingLut(const CViewFrame& frame) = 0;
    virtual bool GetToneMapBlock(const qhgl::S_TEXTURE* lut, std::int32_t* type, std::int32_t* gamut,
                                 float parameters0[4], float parameters1[4]) = 0;
    virtual const qhgl::S_TEXTURE* GetDiaphragmImage(const CViewFrame& frame) = 0;
    virtual const qhgl::S_TEXTURE* GetStarBurstImage(const CViewFrame& frame) = 0;
    // The view's key light direction; false without a key light.
    virtual bool GetKeyLightDirection(const CViewFrame& frame, float direction[3]) = 0;
    // Renderer output: the output mode, gamma-correct output, the projection convention.
    virtual std::int32_t GetOutputMode() const = 0;
    virtual bool IsGammaCorrectOutput() const = 0;
    virtual std::int32_t GetProjectionConvention() const = 0;
    // Writes the exposure into every channel of the 1x1 exposure texture with the frame's fill shader.
    virtual void FillExposureTexture(qhgl::CGraphicsDevice* device, const qhgl::S_TEXTURE* texture,
                                     float exposure) = 0;
    // The renderer's global exposure-scale texture: the composer publishes its own there.
    virtual const qhgl::S_TEXTURE* ExchangeGlobalExposureTexture(const qhgl::S_TEXTURE* texture) = 0;

protected:
    ~IViewComposerServices() = default;
};

// A keep target: the render target the input is copied into first and the texture it is read back from.
struct S_KEEP_TARGET {
    qhgl::CRenderTarget* target;
    const qhgl::S_TEXTURE* texture;
};

class CViewComposer {
public:
    static constexpr std::uint32_t kFreshPipeline = 1u << 0;
    static constexpr std::uint32_t kOutputSizeChanged = 1u << 1;
    static constexpr std::uint32_t kInstanceResource = 1u << 2;
    static constexpr std::uint32_t kReady = 1u << 3;
    static constexpr std::uint32_t kDofGather = 1u << 4;

    explicit CViewComposer(IViewComposerServices* services) : m_services(services) {}
    ~CViewComposer();
    CViewComposer(const CViewComposer&) = delete;
    CViewComposer& operator=(const CViewComposer&) = delete;

    // True when the composer holds a pipeline resource afterwards.
    bool Prepare(CEngine* engine, std::uint32_t width, std::uint32_t height, void* resource,
                 bool makeInstance);
    // True when the technique's stages fit (width, height) afterwards.
    bool MatchOutputSize(CEngine* engine, std::uint32_t width, std::uint32_t height);
    // Low byte 1 on success.
    ResultWord Composite(CEngine* engine, qhgl::CGraphicsDevice* device, CRenderGraphContext* context,
                         std::uint32_t viewIndex, const qhgl::S_TEXTURE* colour, const qhgl::S_TEXTURE* depth,
                         const S_KEEP_TARGET* keep, bool autoExposure);
    void PublishExposureScale();

    std::uint32_t GetFlags() const { return m_flags; }
    IPostEffectPipeline* GetPipeline() const { return m_pipeline; }

    std::uint32_t m_runValue = 0;

private:
    IPostEffectTechnique* Technique() const;
    void SetCameraSettings(const CViewFrame& frame, const CRenderGraphContext& context,
                           qhgl::CGraphicsDevice* device, const qhgl::S_TEXTURE* lut, bool autoExposure,
                           std::int32_t* gather);

    IViewComposerServices* m_services;
    std::uint32_t m_flags = 0;
    void* m_resource = nullptr;
    const qhgl::S_TEXTURE* m_publishedExposure = nullptr;
    IPostEffectPipeline* m_pipeline = nullptr;
};

} // namespace wexo::impl_qhgl
