// The material defaults, named static textures, ambient parameters, tree wind and application features that
// the shader kinds' initializers apply.
#include "engine/gfx/shader_state/material_defaults.h"

#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/renderer_interface.h"
#include "engine/framework/type_info.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_holder.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_feature.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shaders/physically_based_shader.h"

namespace wexo::impl_qhgl {

namespace {

// A static texture object registered under the name, with contents; null otherwise. `reference` receives
// the lookup's reference (the caller releases it).
CObject* FindNamedStaticTexture(CEngine* engine, std::uint32_t nameHash, CObjectReference** reference) {
    *reference = engine != nullptr ? engine->FindObjectByNameHash(nullptr, nameHash) : nullptr;
    if (*reference == nullptr)
        return nullptr;
    CObject* object = CObjectReference::Get(*reference);
    if (object == nullptr || object->m_instance == nullptr)
        return nullptr;
    const ITypeInfo* info = object->m_typeInfo;
    if (info == nullptr ||
        !(IsKindOfStaticTexture(info, engine) || info->GetTypeHash() == kStaticTextureKindHash))
        return nullptr;
    return object;
}

void ReleaseStrong(CObject* object, CEngine* engine) {
    if (object->m_heldReference != nullptr)
        CObjectReference::ReleaseStrong(object->m_heldReference, nullptr, engine);
    else
        object->Release(nullptr, engine);
}

bool HasBinaryFeature(const qhgl::CShader* shader, const char* name) {
    const qhgl::CShaderBinary* binary = shader->m_shaderBinary;
    for (qhgl::u32 i = 0; binary != nullptr && i < binary->GetFeatureCount(); ++i) {
        const qhgl::S_SHADER_FEATURE_PARAMS* record = binary->GetFeatureRecord(i);
        if (record != nullptr && std::strcmp(qhgl::CShaderBinary::GetFeatureName(record), name) == 0)
            return true;
    }
    return false;
}

} // namespace

bool BindNamedStaticTexture(CEngine* engine, qhgl::CShader* shader, std::uint32_t nameHash, qhgl::s32 usage) {
    CObjectReference* reference = nullptr;
    CObject* object = FindNamedStaticTexture(engine, nameHash, &reference);
    bool bound = false;
    if (object != nullptr) {
        object->AddRef();
        // The texture must exist before it is bound; the object's build lock keeps other builders out.
        while (static_cast<std::uint8_t>(object->Build(nullptr, engine)) == 0)
            std::this_thread::yield();
        if (object->m_instance != nullptr) {
            qhgl::S_TEXTURE* record = static_cast<CTextureResource*>(object->m_instance)->GetTextureRecord();
            shader->SetTextureFromUsage(usage, record, nullptr);
            bound = true;
        } else {
            // The build ended without contents: nothing to bind, and the release would not find the
            // reference again, so it is not kept.
            ReleaseStrong(object, engine);
        }
    }
    if (reference != nullptr)
        CObjectReference::Release(reference, nullptr, engine);
    return bound;
}

void ReleaseNamedStaticTexture(CEngine* engine, qhgl::CShader* shader, std::uint32_t nameHash,
                               qhgl::s32 usage) {
    shader->SetTextureFromUsage(usage, nullptr, nullptr);
    CObjectReference* reference = nullptr;
    if (CObject* object = FindNamedStaticTexture(engine, nameHash, &reference); object != nullptr)
        ReleaseStrong(object, engine);
    if (reference != nullptr)
        CObjectReference::Release(reference, nullptr, engine);
}

void SetStandardMaterialDefaults(CEngine* engine, qhgl::CShader* shader) {
    if (shader == nullptr)
        return;
    static constexpr qhgl::f32 kOne[4] = {1, 1, 1, 1};
    if (qhgl::CShaderParameterBlock* block = shader->m_mainParameters;
        block != nullptr && block->m_paramTable != nullptr) {
        for (const char* name : {"vDifScl", "vSpcScl", "vAmbScl"})
            block->SetVector4(block->FindParameter(name), kOne);
    }
    // The engine's light-probe, shadow-mask, environment-map and render-state-control modules are not
    // built: a shader finds none of them, so there is nothing of theirs to default.
    if (shader->FindFeature("OPRamp") != nullptr)
        BindNamedStaticTexture(engine, shader, kRampTextureNameHash, kRampTextureUsage);
    if (shader->FindFeature("IndexedRamp") != nullptr)
        BindNamedStaticTexture(engine, shader, kRampTextureNameHash, kIndexedRampTextureUsage);
    if (shader->m_usageRecord != nullptr && shader->m_usageRecordSize >= 8 &&
        HasBinaryFeature(shader, "AlphaTest"))
        shader->m_usageRecord[1] |= kUsageFlagAlphaTest;
}

void ReleaseRampTextures(CEngine* engine, qhgl::CShader* shader) {
    if (shader == nullptr)
        return;
    if (shader->FindFeature("OPRamp") != nullptr)
        ReleaseNamedStaticTexture(engine, shader, kRampTextureNameHash, kRampTextureUsage);
    if (shader->FindFeature("IndexedRamp") != nullptr)
        ReleaseNamedStaticTexture(engine, shader, kRampTextureNameHash, kIndexedRampTextureUsage);
}

qhgl::CResource* GetRendererAmbientParameterObject(const CEngine* engine) {
    const IRenderer* renderer = engine != nullptr ? engine->GetRenderer() : nullptr;
    return renderer != nullptr ? renderer->GetAmbientParameterObject() : nullptr;
}

bool SetShaderAmbientParameters(qhgl::CShader* shader, qhgl::CResource* object) {
    // Only shaders with the physically based layer hold the object; its parents other than the plain
    // shader are not built.
    auto* layer = dynamic_cast<qhgl::CPhysicallyBasedShaderBase<qhgl::CShader>*>(shader);
    auto* parameters = dynamic_cast<qhgl::CAmbientParameterObject*>(object);
    if (layer == nullptr || parameters == nullptr)
        return false;
    layer->SetAmbientParameterObject(parameters);
    return true;
}

namespace {

// The application's features are found by name; their modules declare nothing of their own here.
class CApplicationFeatureModule final : public qhgl::CShaderFeature {};

class CApplicationFeatureDesc final : public qhgl::CShaderFeatureDesc {
public:
    explicit CApplicationFeatureDesc(const char* name) : CShaderFeatureDesc(name) {}
    qhgl::u32 GetInstanceSize(const qhgl::S_SHADER_FEATURE_PARAMS*) const override {
        return sizeof(CApplicationFeatureModule);
    }
    bool Construct(void* storage, const qhgl::S_SHADER_FEATURE_PARAMS*,
                   const qhgl::CShaderBinary*) const override {
        new (storage) CApplicationFeatureModule();
        return true;
    }
};

} // namespace

void RegisterApplicationShaderFeatures() {
    static CApplicationFeatureDesc tearsDrop("TearsDrop");
    static CApplicationFeatureDesc decal("HM2Decal");
    static CApplicationFeatureDesc breakage("HM2Break");
    static CApplicationFeatureDesc rg("Rg");
    static CApplicationFeatureDesc ramp("OPRamp");
}

} // namespace wexo::impl_qhgl

namespace qhgl {

void SetTreeWindParameters(CShader* shader, const f32 direction[3], f32 a, f32 b, f32 c) {
    CShaderParameterBlock* block = shader != nullptr ? shader->m_mainParameters : nullptr;
    if (block == nullptr)
        return;
    block->SetVector3(0, direction[0], direction[1], direction[2]);
    block->SetFloat(1, 0.1f * std::sqrt(0.01f * a * c));
    block->SetFloat(2, b);
    block->SetFloat(16, c);
}

} // namespace qhgl
