// The "ToneMap" and "LightMap" feature modules and their descriptors.
#include "engine/gfx/shader/tone_map_feature.h"

#include <cstring>
#include <new>

#include "engine/core/resource.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/global_shader_parameters.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

namespace {

constexpr s32 kToneCurveCode = 13;
constexpr s32 kToneCurve2Code = 14;
constexpr s32 kExposureCode = 15;
constexpr s32 kLightMapCode = 17;
constexpr s32 kLightMapSecondCode = 67;
constexpr s16 kLightMapInfoId = 17;

s32 g_toneMapType = -1;
s32 g_exposureMode = -1;

void Store(CResource*& holder, const S_TEXTURE*& texture, void* newTexture, void* newHolder) {
    auto* h = static_cast<CResource*>(newHolder);
    if (h != nullptr)
        h->AddReference();
    if (holder != nullptr)
        holder->Release();
    holder = h;
    texture = static_cast<const S_TEXTURE*>(newTexture);
}

void ReleaseAll(CResource** holders, u32 count) {
    for (u32 i = 0; i < count; ++i)
        if (holders[i] != nullptr)
            holders[i]->Release();
}

const S_TEXTURE* RecordOf(const CTexture* texture) {
    return texture ? &texture->m_record : nullptr;
}

class CToneMapDesc final : public CShaderFeatureDesc {
public:
    CToneMapDesc() : CShaderFeatureDesc("ToneMap") {}
    u32 GetInstanceSize(const S_SHADER_FEATURE_PARAMS*) const override { return sizeof(CToneMapFeature); }
    // Every ToneMap record of a run agrees on one type and one exposure mode.
    bool Construct(void* storage, const S_SHADER_FEATURE_PARAMS* record,
                   const CShaderBinary*) const override {
        new (storage) CToneMapFeature();
        const S_SHADER_FEATURE_KEY* type = FindParameter(record, "Type");
        if (type == nullptr)
            return false;
        if (type->value != 0) {
            if (g_toneMapType == -1)
                g_toneMapType = s32(type->value);
            else if (g_toneMapType != s32(type->value))
                return false;
        }
        const S_SHADER_FEATURE_KEY* exposure = FindParameter(record, "Exposure");
        if (exposure == nullptr)
            return false;
        if (g_exposureMode == -1)
            g_exposureMode = s32(exposure->value);
        else if (g_exposureMode != s32(exposure->value))
            return false;
        return true;
    }
};

class CLightMapDesc final : public CShaderFeatureDesc {
public:
    CLightMapDesc() : CShaderFeatureDesc("LightMap") {}
    u32 GetInstanceSize(const S_SHADER_FEATURE_PARAMS*) const override { return sizeof(CLightMapFeature); }
    bool Construct(void* storage, const S_SHADER_FEATURE_PARAMS*, const CShaderBinary*) const override {
        new (storage) CLightMapFeature();
        return true;
    }
};

} // namespace

void RegisterToneMapFeature() {
    static CToneMapDesc descriptor;
}
void RegisterLightMapFeature() {
    static CLightMapDesc descriptor;
}
s32 GetToneMapType() {
    return g_toneMapType;
}
s32 GetToneMapExposureMode() {
    return g_exposureMode;
}
void ResetToneMapModes() {
    g_toneMapType = g_exposureMode = -1;
}

CToneMapFeature::~CToneMapFeature() {
    ReleaseAll(m_holders, 3);
}

CShaderParameterBlock* CToneMapFeature::GetSharedBlock(IMemoryAllocator* allocator) {
    return GetToneMapParameterBlock(allocator);
}

void CToneMapFeature::SetTexture(s32 code, void* texture, void* holder) {
    if (g_toneMapType == 4) {
        if (code == kToneCurveCode)
            Store(m_holders[0], m_textures[0], texture, holder);
    } else if ((g_exposureMode == 3 || g_exposureMode == 4) && code == kExposureCode) {
        Store(m_holders[2], m_textures[2], texture, holder);
    }
}

void CToneMapFeature::UpdateConstants(CShader* shader) {
    CToneMapSettings* settings = GetCurrentToneMapSettings();
    if (g_toneMapType == 4) {
        const S_TEXTURE* curve = m_textures[0] ? m_textures[0]
                                 : settings    ? RecordOf(settings->m_toneCurveTexture)
                                               : nullptr;
        if (curve != nullptr)
            shader->BindTextureAtCode(kToneCurveCode, curve);
        const S_TEXTURE* curve2 = m_textures[1] ? m_textures[1]
                                  : settings    ? RecordOf(settings->m_toneCurveTexture2)
                                                : nullptr;
        if (curve2 != nullptr)
            shader->BindTextureAtCode(kToneCurve2Code, curve2);
    }
    if (g_exposureMode == 3 || g_exposureMode == 4) {
        const CTexture* fallback =
            settings ? (g_exposureMode == 3 ? settings->m_exposureTexture3 : settings->m_exposureTexture4)
                     : nullptr;
        const S_TEXTURE* exposure = m_textures[2] ? m_textures[2] : RecordOf(fallback);
        if (exposure != nullptr)
            shader->BindTextureAtCode(kExposureCode, exposure);
    }
    if (settings != nullptr)
        settings->Apply(g_toneMapType, g_exposureMode);
}

CLightMapFeature::~CLightMapFeature() {
    ReleaseAll(m_holders, 2);
}

CShaderParameterBlock* CLightMapFeature::GetSharedBlock(IMemoryAllocator* allocator) {
    return GetLightMapParameterBlock(allocator);
}

void CLightMapFeature::SetTexture(s32 code, void* texture, void* holder) {
    if (code == kLightMapCode)
        Store(m_holders[0], m_textures[0], texture, holder);
    else if (code == kLightMapSecondCode)
        Store(m_holders[1], m_textures[1], texture, holder);
}

void CLightMapFeature::UpdateConstants(CShader* shader) {
    const S_TEXTURE* texture = m_textures[0];
    if (texture == nullptr) {
        // The first coded entry of the material's list with binding code T 17 (stage entries do not count).
        const S_MATERIAL_TEXTURE_LIST& list = shader->m_materialRecord;
        const u32 total =
            list.totalCount < kMaterialTextureEntries ? list.totalCount : kMaterialTextureEntries;
        for (u32 p = list.stageCount; p < total; ++p) {
            if (list.entries[p].codeT == kLightMapCode) {
                if (shader->m_boundTextures != nullptr)
                    texture = shader->m_boundTextures->Entry(list.entries[p].textureIndex);
                break;
            }
        }
    }
    const bool present = texture != nullptr;
    if (present) {
        shader->BindTextureAtCode(kLightMapCode, texture);
        if (m_textures[1] != nullptr)
            shader->BindTextureAtCode(kLightMapSecondCode, m_textures[1]);
    }
    const bool shadowTerm =
        shader->m_context != nullptr && shader->m_context->m_environment->shadowMapProvider != nullptr;
    CLightMapSettings* settings = GetCurrentLightMapSettings();
    if (settings == nullptr)
        return;
    if (texture != nullptr) {
        const void* data = nullptr;
        u32 bytes = 0;
        u32 a = 0, b = 0;
        f32 c = 1.0f;
        if (CTexture::FindExtraData(texture, kLightMapInfoId, &data, &bytes) && data != nullptr &&
            bytes >= 12) {
            const auto* words = static_cast<const u32*>(data);
            a = words[0];
            b = words[1];
            std::memcpy(&c, &words[2], 4);
        }
        settings->SetInfo(texture->width, texture->height, a, b);
        settings->SetHDRParam(c);
    }
    settings->Apply(present, shadowTerm);
}

} // namespace qhgl
