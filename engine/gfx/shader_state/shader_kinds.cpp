// The initializer and release steps of the shader kinds.
#include "engine/gfx/shader_state/shader_kinds.h"

#include <cstring>

#include "engine/core/system.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/pane_shaders.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shader_state/material_defaults.h"
#include "engine/gfx/shaders/grass_shader.h"

namespace wexo::impl_qhgl {

bool RequestStaticSwitch(qhgl::CShader* shader, std::uint32_t index, std::int32_t value) {
    if (shader == nullptr || shader->m_requestedVariation == nullptr || shader->m_shaderBinary == nullptr) {
        return false;
    }
    const std::uint32_t rowSize = shader->m_shaderBinary->Header().switchRowSize;
    if (std::uint64_t(index) * 4 + 4 > rowSize) {
        return false;
    }
    std::uint8_t* at = shader->m_requestedVariation + std::size_t(index) * 4;
    if (std::memcmp(at, &value, 4) != 0) {
        std::memcpy(at, &value, 4);
        shader->m_flags |= qhgl::kShaderFlagVariationPending;
    }
    return true;
}

namespace {
void AttachControlBlock(CEngine* engine, qhgl::CShader* shader, std::int32_t parameterIndex);
} // namespace

namespace {

// The renderer's ambient parameter object into the shader's physically based layer; without one the
// shader's field stays as it was.
void ApplyAmbientParameters(CEngine* engine, qhgl::CShader* shader) {
    if (qhgl::CResource* object = GetRendererAmbientParameterObject(engine); object != nullptr)
        SetShaderAmbientParameters(shader, object);
}

// The grass shader takes the eye, far and near inputs of the interaction field (1, 0, 1).
void ApplyGrassFieldInputs(qhgl::CShader* shader) {
    if (auto* grass = dynamic_cast<qhgl::CGrassShader*>(shader); grass != nullptr)
        grass->SetFieldInputs(true, false, true);
}

void ApplyTreeWind(qhgl::CShader* shader) {
    static constexpr qhgl::f32 kDirection[3] = {1, 0, 0};
    qhgl::SetTreeWindParameters(shader, kDirection, 0, 0, 1);
}

} // namespace

void CCurvatureSkinShaderInitializer::BindCurvatureTexture(CEngine* engine, qhgl::CShader* shader) {
    BindNamedStaticTexture(engine, shader, kCurvatureTextureNameHash, kCurvatureTextureUsage);
}

void CCurvatureSkinShaderInitializer::ReleaseCurvatureTexture(CEngine* engine, qhgl::CShader* shader) {
    ReleaseNamedStaticTexture(engine, shader, kCurvatureTextureNameHash, kCurvatureTextureUsage);
}

// The effect classes' "PatternMap" parameters and ambient material record, and "bSatFade" of the effect
// class, belong to classes not built yet; those steps do nothing here.
void RunShaderInitializer(EShaderInitializerForm form, std::int32_t value, CEngine* engine,
                          const S_SHADER_RENDER_STATE_SERVICES& services, qhgl::CShader* shader) {
    switch (form) {
    case EShaderInitializerForm::Effect2:
        // The control block names the index of "vSatFade" (-1 without a parameter table).
        AttachControlBlock(engine, shader,
                           shader->m_mainParameters != nullptr &&
                                   shader->m_mainParameters->m_paramTable != nullptr
                               ? shader->m_mainParameters->FindParameter("vSatFade")
                               : -1);
        SetStandardMaterialDefaults(engine, shader);
        break;
    case EShaderInitializerForm::DeferredShading2Pass:
        AttachControlBlock(engine, shader, 0);
        SetStandardMaterialDefaults(engine, shader);
        break;
    case EShaderInitializerForm::BlurPane:
        // The class keeps the device for its work textures, and the engine for the text objects.
        qhgl::CBlurPaneShader::SetDevice(services.m_device);
        qhgl::CBlurPaneShader::s_engine = engine;
        break;
    case EShaderInitializerForm::PicturePane:
        // The three shared text textures; when one cannot be made none is kept, and the text objects that
        // need them cannot be made either.
        qhgl::CPicturePaneShader::CreatePaneRenderTargets(services.m_device);
        qhgl::CBlurPaneShader::s_engine = engine;
        break;
    case EShaderInitializerForm::RadialBlurPane:
        qhgl::CBlurPaneShader::s_engine = engine;
        break;
    case EShaderInitializerForm::Grass:
        SetStandardMaterialDefaults(engine, shader);
        ApplyGrassFieldInputs(shader);
        break;
    case EShaderInitializerForm::MaterialDefaults:
        SetStandardMaterialDefaults(engine, shader);
        break;
    case EShaderInitializerForm::PhysicallyBased:
        SetStandardMaterialDefaults(engine, shader);
        RequestStaticSwitch(shader, 1, value);
        ApplyAmbientParameters(engine, shader);
        break;
    case EShaderInitializerForm::AmbientParameters:
        SetStandardMaterialDefaults(engine, shader);
        ApplyAmbientParameters(engine, shader);
        break;
    case EShaderInitializerForm::TreePart:
        RequestStaticSwitch(shader, 0, value);
        SetStandardMaterialDefaults(engine, shader);
        break;
    case EShaderInitializerForm::TreePartShadow:
        RequestStaticSwitch(shader, 3, value);
        break;
    case EShaderInitializerForm::TreeWindShadow:
        ApplyTreeWind(shader);
        break;
    case EShaderInitializerForm::StreamWater:
        RequestStaticSwitch(shader, 1, 0);
        RequestStaticSwitch(shader, 0, 0);
        break;
    case EShaderInitializerForm::CurvatureSkin:
        SetStandardMaterialDefaults(engine, shader);
        CCurvatureSkinShaderInitializer::BindCurvatureTexture(engine, shader);
        break;
    case EShaderInitializerForm::None:
    case EShaderInitializerForm::Effect:
    case EShaderInitializerForm::KindHook:
        break;
    }
}

namespace {

qhgl::IMemoryAllocator* UsageRecordAllocator(const CEngine* engine) {
    const S_SHADER_RENDER_STATE_SERVICES* services = GetShaderRenderStateServices(engine);
    return qhgl::ResolveAllocator(services != nullptr ? services->m_shaderAllocator : nullptr);
}

void ReleaseUsageRecord(const CEngine* engine, qhgl::CShader* shader) {
    if (shader->m_usageRecord == nullptr)
        return;
    if (qhgl::IMemoryAllocator* allocator = UsageRecordAllocator(engine); allocator != nullptr)
        allocator->Free(shader->m_usageRecord);
    shader->m_usageRecord = nullptr;
    shader->m_usageRecordSize = 0;
}

// Static switch 0 of the binary's first variation row, or 0.
std::uint32_t FirstSwitchValue(const qhgl::CShader* shader) {
    const qhgl::CShaderBinary* binary = shader->m_shaderBinary;
    if (binary == nullptr || binary->Header().switchRowSize < 4 ||
        binary->GetStateRecordCount(qhgl::kShaderStateGroupCount) == 0)
        return 0;
    std::uint32_t value = 0;
    std::memcpy(&value, binary->GetStateRecord(qhgl::kShaderStateGroupCount, 0), 4);
    return value;
}

// A 16-byte control block in the usage-record field: first word 0, flag word 0 (the material defaults set
// feature bits in it), the parameter index. Without memory the shader keeps none and the set-up goes on.
void AttachControlBlock(CEngine* engine, qhgl::CShader* shader, std::int32_t parameterIndex) {
    if (shader->m_usageRecord != nullptr)
        return;
    qhgl::IMemoryAllocator* allocator = UsageRecordAllocator(engine);
    auto* block =
        allocator != nullptr ? static_cast<std::uint32_t*>(allocator->Allocate(16, &kFrameworkTag)) : nullptr;
    if (block == nullptr)
        return;
    block[0] = 0;
    block[1] = 0;
    block[2] = std::uint32_t(parameterIndex);
    block[3] = 0;
    shader->m_usageRecord = block;
    shader->m_usageRecordSize = 16;
}

} // namespace

void RunKindHook(const S_KIND_HOOK& hook, CEngine* engine, const S_SHADER_RENDER_STATE_SERVICES& services,
                 qhgl::CShader* shader) {
    (void)services;
    if (hook.m_usageFirstWord >= 0 && shader->m_usageRecord == nullptr) {
        qhgl::IMemoryAllocator* allocator = UsageRecordAllocator(engine);
        // Without memory the shader keeps no record and the hook goes on.
        auto* record = allocator != nullptr
                           ? static_cast<std::uint32_t*>(allocator->Allocate(16, &kFrameworkTag))
                           : nullptr;
        if (record != nullptr) {
            std::uint32_t flags = hook.m_usageFlags;
            if (hook.m_writeDepth == 1)
                flags = FirstSwitchValue(shader) != 0 ? 0x100u : 0u;
            else if (hook.m_writeDepth == 2)
                flags = FirstSwitchValue(shader) != 0 ? 0x500u : 0x400u;
            record[0] = std::uint32_t(hook.m_usageFirstWord);
            record[1] = flags;
            shader->m_usageRecord = record;
            shader->m_usageRecordSize = 16;
        }
    }
    // The write-depth class, whose automatic switch flag the WriteDepth hook clears, is not built yet.
    SetStandardMaterialDefaults(engine, shader);
    for (int i = 0; i < 2; ++i)
        if (hook.m_switchIndex[i] >= 0)
            RequestStaticSwitch(shader, std::uint32_t(hook.m_switchIndex[i]), hook.m_switchValue[i]);
    if (hook.m_ambientParameters)
        ApplyAmbientParameters(engine, shader);
    if (hook.m_grassFieldInputs)
        ApplyGrassFieldInputs(shader);
    if (hook.m_treeWind)
        ApplyTreeWind(shader);
}

namespace {

// The pane shader's own texture set (the kind guarantees the class).
void ReleasePaneTextureSet(qhgl::CShader* shader) {
    auto* pane = static_cast<qhgl::CPaneShaderBase*>(shader);
    if (pane->m_textureSet != nullptr) {
        pane->m_textureSet->Release();
        pane->m_textureSet = nullptr;
    }
}

} // namespace

void ReleaseBlurPaneResources(qhgl::CShader* shader) {
    qhgl::CBlurPaneShader::ReleaseWorkTextures();
    ReleasePaneTextureSet(shader);
}

void RunShaderRelease(EShaderReleaseForm form, CEngine* engine, qhgl::CShader* shader) {
    switch (form) {
    case EShaderReleaseForm::Ramp:
        ReleaseRampTextures(engine, shader);
        break;
    case EShaderReleaseForm::RampThenUsageRecord:
        ReleaseRampTextures(engine, shader);
        ReleaseUsageRecord(engine, shader);
        break;
    case EShaderReleaseForm::UsageRecordThenRamp:
        ReleaseUsageRecord(engine, shader);
        ReleaseRampTextures(engine, shader);
        break;
    case EShaderReleaseForm::UsageRecord:
        ReleaseUsageRecord(engine, shader);
        break;
    case EShaderReleaseForm::Curvature:
        CCurvatureSkinShaderInitializer::ReleaseCurvatureTexture(engine, shader);
        ReleaseRampTextures(engine, shader);
        break;
    case EShaderReleaseForm::BlurPane:
        ReleaseBlurPaneResources(shader);
        break;
    case EShaderReleaseForm::RadialBlurPane:
        qhgl::CRadialBlurPaneShader::ReleaseCopyTexture();
        ReleasePaneTextureSet(shader);
        break;
    case EShaderReleaseForm::PicturePane:
        qhgl::CPicturePaneShader::ReleasePicturePaneTargets();
        qhgl::CPicturePaneShader::ReleasePicturePaneDrawResources();
        break;
    default:
        break;
    }
}

} // namespace wexo::impl_qhgl
