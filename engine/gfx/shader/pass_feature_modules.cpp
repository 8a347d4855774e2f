// The pass shaders' material feature modules and their descriptors.
#include "engine/gfx/shader/pass_feature_modules.h"

#include <cstring>
#include <new>

#include "engine/core/math/matrix.h"
#include "engine/core/resource.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel;

const S_SHADER_PARAMETER_DECL kBranchDecls[] = {{"nAttCurvType", P, E_SHADER_PARAMETER_INT, 0},
                                                {"nIESIndex", P, E_SHADER_PARAMETER_INT, 0}};
const S_SHADER_PARAMETER_DECL kAlbedoDecls[] = {{"nSlice", P, E_SHADER_PARAMETER_FLOAT, 0}};
const S_SHADER_PARAMETER_DECL kPatternDecls[] = {{"mW2Pt", V | P, E_SHADER_PARAMETER_MATRIX, 0},
                                                 {"fPtn", P, E_SHADER_PARAMETER_FLOAT, 0},
                                                 {"fPtn1", P, E_SHADER_PARAMETER_FLOAT2, 0}};
const S_SHADER_PARAMETER_DECL kPreLightDecls[] = {{"uvOffset", P, E_SHADER_PARAMETER_FLOAT2, 0}};
const S_SHADER_PARAMETER_DECL kVelocityDecls[] = {{"nDefaultL2WLength", V, E_SHADER_PARAMETER_INT, 0}};

// A descriptor whose instances are of class T; `requiredKey` (when given) must be in the record.
template <class T> class CModuleDesc final : public CShaderFeatureDesc {
public:
    CModuleDesc(const char* name, u32 parameters, const char* requiredKey = nullptr)
        : CShaderFeatureDesc(name), m_parameters(parameters), m_requiredKey(requiredKey) {}
    u32 GetParameterCount(const S_SHADER_FEATURE_PARAMS*) const override { return m_parameters; }
    u32 GetInstanceSize(const S_SHADER_FEATURE_PARAMS*) const override { return sizeof(T); }
    bool Construct(void* storage, const S_SHADER_FEATURE_PARAMS* record,
                   const CShaderBinary*) const override {
        if (m_requiredKey != nullptr && FindParameter(record, m_requiredKey) == nullptr)
            return false;
        new (storage) T();
        return true;
    }

private:
    u32 m_parameters;
    const char* m_requiredKey;
};

} // namespace

const S_SHADER_PARAMETER_TABLE*
CPassFeatureModule::DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
    m_table.next = cursor;
    m_table.firstIndex = cursor ? cursor->firstIndex + cursor->count : 0;
    m_table.count = m_count;
    m_table.decls = m_decls;
    return &m_table;
}

// ---- BranchCurveType ----

CBranchCurveTypeFeature::CBranchCurveTypeFeature() : CPassFeatureModule(kBranchDecls, 2) {}

bool CBranchCurveTypeFeature::SetDefaults(CShader* shader) {
    if (CShaderParameterBlock* b = shader->m_mainParameters) {
        b->SetInt(Index(0), 1);
        b->SetInt(Index(1), 0);
    }
    return true;
}

void CBranchCurveTypeFeature::UpdateConstants(CShader* shader) {
    shader->BindTextureAtCode(32, m_view);
}

void CBranchCurveTypeFeature::SetTexture(s32 code, void* view, void*) {
    if (code == 32)
        m_view = static_cast<const S_TEXTURE*>(view);
}

// ---- OverwriteAlbedo ----

COverwriteAlbedoFeature::COverwriteAlbedoFeature() : CPassFeatureModule(kAlbedoDecls, 1) {}

bool COverwriteAlbedoFeature::SetDefaults(CShader* shader) {
    if (CShaderParameterBlock* b = shader->m_mainParameters)
        b->SetFloat(Index(0), 0.0f);
    return true;
}

void COverwriteAlbedoFeature::UpdateConstants(CShader* shader) {
    for (s32 i = 0; i < 5; ++i)
        shader->BindTextureAtCode(128 + i, m_views[i]);
}

void COverwriteAlbedoFeature::SetTexture(s32 code, void* view, void*) {
    if (code >= 128 && code <= 132)
        m_views[code - 128] = static_cast<const S_TEXTURE*>(view);
}

// ---- PatternMap ----

CPatternMapFeature::CPatternMapFeature() : CPassFeatureModule(kPatternDecls, 3), m_matrix(MatrixIdentity()) {}

CPatternMapFeature::~CPatternMapFeature() {
    if (m_texture != nullptr)
        m_texture->Release();
}

bool CPatternMapFeature::SetDefaults(CShader* shader) {
    m_matrix = MatrixIdentity();
    if (CShaderParameterBlock* b = shader->m_mainParameters) {
        b->BindExternalData(Index(0), &m_matrix, sizeof(m_matrix));
        b->SetFloat(Index(1), 0.0f);
        b->SetVector2(Index(2), 0.0f, 0.0f);
    }
    return true;
}

void CPatternMapFeature::UpdateConstants(CShader* shader) {
    shader->BindTextureAtCode(7, m_view);
}

void CPatternMapFeature::ApplySamplerBindings(S_SAMPLER_DESCRIPTIONS* descriptions) {
    const S_SAMPLER_DESCRIPTION* entry = descriptions ? FindSamplerDescription(descriptions->t, 7) : nullptr;
    m_samplerRegister = entry ? entry->samplerRegister : 16;
}

void CPatternMapFeature::SetTexture(s32 code, void* view, void* texture) {
    if (code != 7)
        return;
    auto* counted = static_cast<CResource*>(texture);
    if (counted != nullptr)
        counted->AddReference();
    if (m_texture != nullptr)
        m_texture->Release();
    m_texture = counted;
    m_view = static_cast<const S_TEXTURE*>(view);
}

// ---- PreLight ----

CPreLightFeature::CPreLightFeature() : CPassFeatureModule(kPreLightDecls, 1) {}

bool CPreLightFeature::SetDefaults(CShader* shader) {
    if (CShaderParameterBlock* b = shader->m_mainParameters)
        b->SetVector2(Index(0), 0.0f, 0.0f);
    return true;
}

void CPreLightFeature::UpdateConstants(CShader* shader) {
    shader->BindTextureAtCode(22, m_views[0]);
    shader->BindTextureAtCode(23, m_views[1]);
    const S_RENDER_TARGET_SET* set = shader->m_device ? shader->m_device->TopRenderTargetSet() : nullptr;
    if (set == nullptr || set->viewportRects == nullptr || set->viewportCount == 0 ||
        !shader->m_mainParameters)
        return;
    const s32 w = set->viewportRects[0][2], h = set->viewportRects[0][3];
    // The compare-first setter writes it only when the viewport size changed.
    shader->m_mainParameters->SetVector2(Index(0), w > 0 ? 0.5f / f32(w) : 0.0f,
                                         h > 0 ? 0.5f / f32(h) : 0.0f);
}

void CPreLightFeature::SetTexture(s32 code, void* view, void*) {
    if (code == 22 || code == 23)
        m_views[code - 22] = static_cast<const S_TEXTURE*>(view);
}

// ---- RenderVelocity ----

CRenderVelocityFeature::CRenderVelocityFeature() : CPassFeatureModule(kVelocityDecls, 1) {}

bool CRenderVelocityFeature::SetDefaults(CShader* shader) {
    if (CShaderParameterBlock* b = shader->m_mainParameters)
        b->SetInt(Index(0), 0);
    return true;
}

void CRenderVelocityFeature::UpdateConstants(CShader* shader) {
    if (shader->m_context == nullptr || shader->m_mainParameters == nullptr)
        return;
    const s32 rows =
        shader->m_context->GetBlock(E_CONTEXT_BLOCK_TRANSFORM)->Record(kTransformL2W).arrayLength;
    shader->m_mainParameters->SetInt(Index(0), rows / 6 * 3);
}

// ---- Registration ----

void RegisterBranchCurveTypeFeature() {
    static CModuleDesc<CBranchCurveTypeFeature> descriptor("BranchCurveType", 2);
}
void RegisterOverwriteAlbedoFeature() {
    static CModuleDesc<COverwriteAlbedoFeature> descriptor("OverwriteAlbedo", 1);
}
void RegisterPatternMapFeature() {
    static CModuleDesc<CPatternMapFeature> descriptor("PatternMap", 3, "MapType");
}
void RegisterPreLightFeature() {
    static CModuleDesc<CPreLightFeature> descriptor("PreLight", 1);
}
void RegisterRenderVelocityFeature() {
    static CModuleDesc<CRenderVelocityFeature> descriptor("RenderVelocity", 1);
}

} // namespace qhgl
