// Layout pane shaders: parameter tables, defaults, the blur pane's two passes through the shared work
// textures, the radial blur's copy of the current target, and the shared picture-pane text textures.
#include "engine/gfx/shader/pane_shaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

namespace {

constexpr u8 P = kParameterStagePixel;
constexpr u8 VP = kParameterStageVertex | kParameterStagePixel;
constexpr u8 kNoStage = 0;
constexpr u8 kInt = E_SHADER_PARAMETER_INT, kFloat = E_SHADER_PARAMETER_FLOAT,
             kFloat2 = E_SHADER_PARAMETER_FLOAT2, kFloat3 = E_SHADER_PARAMETER_FLOAT3,
             kFloat4 = E_SHADER_PARAMETER_FLOAT4;
constexpr s32 kEngineFormatBGRA8 = 1;

#define QH_PANE_COMMON                                                                                       \
    {"BlendTexture1BlendModeOfColor", P, kInt, 0}, {"BlendTexture1BlendModeOfAlpha", P, kInt, 0},            \
        {"BlendTexture2BlendModeOfColor", P, kInt, 0}, {"BlendTexture2BlendModeOfAlpha", P, kInt, 0},        \
        {"WhiteColorInterpolationRGBA", P, kFloat4, 0}, {"BlackColorInterpolationRGBA", P, kFloat4, 0},      \
        {"ScaleForCalcOfIndirectTexture", P, kFloat2, 0}, {"SaturationScale", P, kFloat, 0},                 \
        {"GaussianWeight", P, kFloat, 10}, {"PerPixelH", P, kFloat, 0}, {                                    \
        "PerPixelV", P, kFloat, 0                                                                            \
    }

#define QH_PANE_EFFECT                                                                                       \
    {"Gamma", VP, kFloat, 0}, {"ContrastValuesOfTexture", P, kInt, 3},                                       \
        {"DistortionFrequency", P, kFloat, 0}, {"DistortionAmplitude", P, kFloat, 0},                        \
        {"DistortionSpeed", P, kFloat, 0}, {"EffectStrength", P, kFloat, 0}, {                               \
        "EffectTime", P, kFloat, 0                                                                           \
    }

const S_SHADER_PARAMETER_DECL kBlurDecls[] = {QH_PANE_COMMON,
                                              {"BlurRegion", P, kFloat4, 0},
                                              {"Strength", P, kFloat, 0},
                                              {"SamplingSpace", P, kFloat, 0},
                                              {"Region", P, kFloat4, 0},
                                              {"IsEnableClampSamplingPoint", P, kInt, 0}};
const S_SHADER_PARAMETER_DECL kPictureDecls[] = {QH_PANE_COMMON,
                                                 QH_PANE_EFFECT,
                                                 {"RenderTextFlg", P, kInt, 0},
                                                 {"TextSpriteObjectNameHash", P, kInt, 0},
                                                 {"TextRenderTextureNameHash", P, kInt, 0},
                                                 {"TextDataObjectNameHash", P, kInt, 0},
                                                 {"UseG1NFontIndex", P, kInt, 0},
                                                 {"UseG1NColorIndex", P, kInt, 0},
                                                 {"HVTextAlignType", P, kInt, 0},
                                                 {"TextLineArrangeType", P, kInt, 0},
                                                 {"FontColorLT", P, kFloat4, 0},
                                                 {"FontColorRT", P, kFloat4, 0},
                                                 {"FontColorLB", P, kFloat4, 0},
                                                 {"FontColorRB", P, kFloat4, 0},
                                                 {"FontScale", P, kFloat2, 0},
                                                 {"FontSpace", P, kFloat2, 0},
                                                 {"IsMaintainBaseline", P, kInt, 0}};
const S_SHADER_PARAMETER_DECL kRadialDecls[] = {QH_PANE_COMMON,
                                                QH_PANE_EFFECT,
                                                {"FxaaSceneWH", P, kInt, 2},
                                                {"FxaaParams", P, kFloat4, 0},
                                                {"BlurRegion", P, kFloat4, 0},
                                                {"RadialBlurParams", P, kFloat3, 0},
                                                {"RadBlurStrength", kNoStage, kFloat, 0},
                                                {"SamplingNum", kNoStage, kInt, 0}};

#undef QH_PANE_COMMON
#undef QH_PANE_EFFECT

static_assert(sizeof(kBlurDecls) / sizeof(kBlurDecls[0]) == 16);
static_assert(sizeof(kPictureDecls) / sizeof(kPictureDecls[0]) == 33);
static_assert(sizeof(kRadialDecls) / sizeof(kRadialDecls[0]) == 24);

const S_SHADER_PARAMETER_TABLE kBlurTable{nullptr, 0, 16, kBlurDecls};
const S_SHADER_PARAMETER_TABLE kPictureTable{nullptr, 0, 33, kPictureDecls};
const S_SHADER_PARAMETER_TABLE kRadialTable{nullptr, 0, 24, kRadialDecls};

enum : s32 {
    kGaussianWeight = 8,
    kPerPixelH = 9,
    kPerPixelV = 10,
    kBlurRegion = 11,
    kRegion = 14,
    kRadialBlurParams = 21,
};

// The head of the shared material record: one texture, one stage texture, special-map entry 0.
S_MATERIAL_TEXTURE_LIST MakeSingleTextureRecord() {
    S_MATERIAL_TEXTURE_LIST list{};
    list.totalCount = 1;
    list.stageCount = 1;
    list.specialIndex = 0;
    return list;
}
const S_MATERIAL_TEXTURE_LIST kSingleTextureRecord = MakeSingleTextureRecord();

void SafeReleaseTexture(CTexture*& texture) {
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
}

// Whether the device's current colour target reads as sRGB.
bool CurrentTargetIsSRGB(CGraphicsDevice* device) {
    const CRenderTarget* target = device != nullptr ? device->GetCurrentRenderTarget(0) : nullptr;
    return target != nullptr && target->m_srgb != 0;
}

// Selects pass entry `program` and records the current pass as `pass`.
bool SelectProgram(CShader* shader, s32 program, s32 pass) {
    if (!shader->ApplyPass(program))
        return false;
    shader->m_currentPass = pass;
    shader->SwitchBindingList(program);
    shader->m_context->SetComputeSection(false);
    return true;
}

// Where a parameter's value lies: inline in the record, or in the storage bound to it (null without).
const void* ValueOf(const S_SHADER_PARAMETER& record) {
    if (record.source == E_SHADER_PARAMETER_SOURCE_INLINE ||
        record.source == E_SHADER_PARAMETER_SOURCE_DIRECT)
        return record.value;
    return CShaderParameterBlock::StoragePointer(record);
}

bool PushTexture(CGraphicsDevice* device, CTexture* texture) {
    if (texture == nullptr || texture->m_renderTargets == nullptr || texture->m_renderTargetCount == 0)
        return false;
    CRenderTarget* target = &texture->m_renderTargets[0];
    return device->PushRenderTargets(&target, 1, true, 0, 0);
}

} // namespace

// ---- Shared head ----------------------------------------------------------------------------------------

CPaneShaderBase::~CPaneShaderBase() {
    if (m_textureSet != nullptr)
        m_textureSet->Release();
}

bool CPaneShaderBase::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, kPaneSwitchCount * 4) == 0;
}

bool CPaneShaderBase::WritePictureDefaults() {
    if (m_mainParameters != nullptr) {
        for (s32 n = 0; n < 4; ++n)
            m_mainParameters->SetInt(n, 0);
        const f32 white[4] = {1, 1, 1, 1};
        const f32 black[4] = {0, 0, 0, 1};
        m_mainParameters->SetVector4(4, white);
        m_mainParameters->SetVector4(5, black);
        m_mainParameters->BindExternalArray(kGaussianWeight, m_gaussianWeights, sizeof m_gaussianWeights);
    }
    if (m_requestedVariation != nullptr && m_shaderBinary != nullptr &&
        m_shaderBinary->Header().switchRowSize >= kPaneSwitchCount * 4) {
        const s32 wanted[kPaneSwitchCount] = {1, 0, 0, 0, 0, 0};
        if (std::memcmp(m_requestedVariation, wanted, sizeof wanted) != 0) {
            std::memcpy(m_requestedVariation, wanted, sizeof wanted);
            m_flags |= kShaderFlagVariationPending;
        }
    }
    return true;
}

bool CPaneShaderBase::BindSingleTexture(CTexture* texture) {
    if (m_textureSet == nullptr) {
        m_textureSet = m_device != nullptr ? m_device->CreateTextureSet(1) : nullptr;
        if (m_textureSet == nullptr)
            return false;
    }
    m_textureSet->Entries()[0] = texture != nullptr ? &texture->m_record : nullptr;
    if (m_boundTextures != m_textureSet) {
        m_textureSet->AddReference();
        if (m_boundTextures != nullptr)
            m_boundTextures->Release();
        m_boundTextures = m_textureSet;
    }
    m_materialRecord = kSingleTextureRecord;
    m_flags |= kShaderFlagRebuildTextureList | kShaderFlagRebuildBindings;
    return true;
}

s32 CPaneShaderBase::ReadInt(const char* name) const {
    s32 index = -1;
    CShaderParameterBlock* block = const_cast<CPaneShaderBase*>(this)->FindParameter(name, &index);
    s32 value = 0;
    if (block != nullptr && index >= 0)
        if (const void* at = ValueOf(block->Record(index)))
            std::memcpy(&value, at, 4);
    return value;
}

f32 CPaneShaderBase::ReadFloat(const char* name) const {
    const s32 bits = ReadInt(name);
    f32 value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// ---- Blur pane -------------------------------------------------------------------------------------------

void* CBlurPaneShader::s_engine = nullptr;
CGraphicsDevice* CBlurPaneShader::s_device = nullptr;
CTexture* CBlurPaneShader::s_workA = nullptr;
CTexture* CBlurPaneShader::s_workB = nullptr;
u32 CBlurPaneShader::s_workWidth = 0;
u32 CBlurPaneShader::s_workHeight = 0;

const S_SHADER_PARAMETER_TABLE* CBlurPaneShader::ParameterList() {
    return &kBlurTable;
}

CBlurPaneShader::~CBlurPaneShader() = default;

void CBlurPaneShader::ComputeGaussianWeights(f32 strength, f32 out[10]) {
    const f32 b = strength * strength / 100.0f;
    f32 total = 0.0f;
    for (s32 i = 0; i < 10; ++i) {
        const f32 k = f32(2 * i + 1);
        out[i] = std::exp(-(k * k) / (2.0f * b));
        total += i == 0 ? out[i] : 2.0f * out[i];
    }
    // A strength so small that every weight underflows (or 0) would divide 0 by 0: it blurs nothing instead.
    if (!(total > 0.0f) || !std::isfinite(total)) {
        out[0] = 1.0f;
        std::fill(out + 1, out + 10, 0.0f);
        return;
    }
    for (s32 i = 0; i < 10; ++i)
        out[i] /= total;
}

bool CBlurPaneShader::EnsureBlurTextures(u32 width, u32 height, s32 srgb) {
    if (s_device == nullptr)
        return false;
    const bool s = srgb < 0 ? CurrentTargetIsSRGB(s_device) : srgb != 0;
    if (s_workA != nullptr && s_workB != nullptr && s_workWidth == width && s_workHeight == height &&
        s_workA->m_record.SrgbSelected() == s && s_workB->m_record.SrgbSelected() == s)
        return true;
    ReleaseWorkTextures();
    s_workA = s_device->CreateRenderTarget(width, height, 1, kEngineFormatBGRA8, 0, s ? 1 : 0);
    s_workB = s_device->CreateRenderTarget(width, height, 1, kEngineFormatBGRA8, 0, s ? 1 : 0);
    if (s_workA == nullptr || s_workB == nullptr)
        return false;
    if (s) {
        s_workA->SetSRGBRead(1);
        s_workB->SetSRGBRead(1);
    }
    s_workWidth = width;
    s_workHeight = height;
    return true;
}

void CBlurPaneShader::ReleaseWorkTextures() {
    SafeReleaseTexture(s_workA);
    SafeReleaseTexture(s_workB);
    s_workWidth = 0;
    s_workHeight = 0;
}

bool CBlurPaneShader::Activate() {
    if (s_device == nullptr || s_workA == nullptr || s_workB == nullptr)
        return false;
    return CShader::Activate();
}

bool CBlurPaneShader::SetPass(s32 n) {
    CGraphicsDevice* device = s_device;
    if (device == nullptr || s_workA == nullptr || s_workB == nullptr)
        return false;
    if (n == 0) {
        const s32 source[4] = {0, 0, s32(s_workWidth), s32(s_workHeight)};
        device->CopyRenderTargetToTexture(0, source, s_workA, nullptr);
        const s32 paneWidth = m_paneRect[2] - m_paneRect[0];
        const s32 paneHeight = m_paneRect[3] - m_paneRect[1];
        if (paneWidth != s32(s_workWidth) || paneHeight != s32(s_workHeight)) {
            // Stretch all of A over the whole of B.
            if (PushTexture(device, s_workB)) {
                if (device->Begin2D()) {
                    device->SetTexture(E_STAGE_PIXEL, 0, s_workA);
                    const f32 corners[8] = {0, 0, 1, 0, 0, 1, 1, 1};
                    const f32 uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
                    device->Draw2DQuad(corners, uvs, 0xFFFFFFFFu, 0.0f);
                    device->End2D();
                }
                device->PopRenderTargets(0);
            }
        }
        if (!PushTexture(device, s_workB))
            return false;
        if (!SelectProgram(this, 1, n)) {
            device->PopRenderTargets(0);
            return false;
        }
    } else if (n == 1) {
        CRenderTarget* current = device->GetCurrentRenderTarget(0);
        if (current == nullptr || !device->PushRenderTargets(&current, 1, true, 0, 0))
            return false;
        if (!SelectProgram(this, 2, n)) {
            device->PopRenderTargets(0);
            return false;
        }
    } else {
        return false;
    }
    m_pass = n;
    return true;
}

void CBlurPaneShader::InvalidatePass() {
    CShader::InvalidatePass();
    if ((m_pass == 0 || m_pass == 1) && s_device != nullptr)
        s_device->PopRenderTargets(0);
    m_pass = -1;
}

s32 CBlurPaneShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    const f32 strength = ReadFloat("Strength");
    if (m_pass == 0 && m_mainParameters != nullptr && s_workWidth != 0 && s_workHeight != 0) {
        BindSingleTexture(s_workA);
        const f32 space = ReadFloat("SamplingSpace");
        m_mainParameters->SetFloat(kPerPixelH, space / f32(s_workWidth));
        m_mainParameters->SetFloat(kPerPixelV, space / f32(s_workHeight));
    }
    f32 weights[10];
    ComputeGaussianWeights(strength, weights);
    // A table too short to hold the weights at their index finds them by name.
    if (m_mainParameters != nullptr && m_mainParameters->m_paramCount > kGaussianWeight)
        m_mainParameters->SetFloatRange(kGaussianWeight, 0, 10, weights);
    else
        SetParameterValues(kGaussianWeight, E_SHADER_PARAMETER_FLOAT, 10, weights, "GaussianWeight");
    if (m_mainParameters != nullptr) {
        f32 region[4] = {};
        if (const void* at = ValueOf(m_mainParameters->Record(kRegion)))
            std::memcpy(region, at, sizeof region);
        for (s32 i = 0; i < 4; ++i)
            m_paneRect[i] = s32(region[i]);
        f32 blur[4] = {0, 0, 1, 1};
        if (ReadInt("IsEnableClampSamplingPoint") != 0 && s_workWidth != 0 && s_workHeight != 0 && s_workA) {
            const f32 w = f32(s_workWidth), h = f32(s_workHeight);
            const f32 k = w / f32(s_workA->m_record.width);
            blur[0] = f32(m_paneRect[0]) / w + 1.5f * k / w;
            blur[1] = f32(m_paneRect[1]) / h + 1.5f * k / h;
            blur[2] = f32(m_paneRect[2]) / w - 1.5f * k / w;
            blur[3] = f32(m_paneRect[3]) / h - 1.5f * k / h;
            for (f32& v : blur)
                v = std::clamp(v, 0.0f, 1.0f);
        }
        m_mainParameters->SetVector4(kBlurRegion, blur);
    }
    if (m_pass == 1)
        BindSingleTexture(s_workB);
    return CShader::CommitParameters();
}

bool CBlurPaneShader::InitializeParameters() {
    WritePictureDefaults();
    m_flags |= 1;
    s_engine = nullptr; // the kind's build sets it again right after creation
    if (m_requestedVariation != nullptr && m_shaderBinary != nullptr &&
        m_shaderBinary->Header().switchRowSize >= kPaneSwitchCount * 4) {
        const s32 zero[kPaneSwitchCount] = {};
        if (std::memcmp(m_requestedVariation, zero, sizeof zero) != 0) {
            std::memcpy(m_requestedVariation, zero, sizeof zero);
            m_flags |= kShaderFlagVariationPending;
        }
    }
    return true;
}

// ---- Effect-distortion pane ----------------------------------------------------------------------------

const S_SHADER_PARAMETER_TABLE* CEffDistPaneShader::ParameterList() {
    return &kPictureTable;
}

CEffDistPaneShader::~CEffDistPaneShader() = default;

bool CEffDistPaneShader::SetPass(s32 n) {
    return SelectProgram(this, n + 3, n);
}

s32 CEffDistPaneShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    return CShader::CommitParameters();
}

bool CEffDistPaneShader::InitializeParameters() {
    return WritePictureDefaults();
}

// ---- Picture pane --------------------------------------------------------------------------------------

CTexture* CPicturePaneShader::s_textTextures[3] = {};

const S_SHADER_PARAMETER_TABLE* CPicturePaneShader::ParameterList() {
    return &kPictureTable;
}

CPicturePaneShader::~CPicturePaneShader() = default;

bool CPicturePaneShader::InitializeParameters() {
    return WritePictureDefaults();
}

bool CPicturePaneShader::CreatePaneRenderTargets(CGraphicsDevice* device) {
    if (device == nullptr)
        return false;
    for (CTexture*& texture : s_textTextures) {
        if (texture == nullptr)
            texture =
                device->CreateEmptyTexture2D(kTextTextureSize, kTextTextureSize, 1, kEngineFormatBGRA8, 1);
        if (texture == nullptr) {
            ReleasePicturePaneTargets();
            return false;
        }
    }
    return true;
}

void CPicturePaneShader::ReleasePicturePaneTargets() {
    for (CTexture*& texture : s_textTextures)
        SafeReleaseTexture(texture);
}

void CPicturePaneShader::ReleasePicturePaneDrawResources() {
    // The font, text layouter and text drawer are never made while the engine has no font library.
}

bool CPicturePaneShader::CreateTextResources(u32 /*fontNameHash*/) {
    if (s_textTextures[0] == nullptr || s_textTextures[1] == nullptr || s_textTextures[2] == nullptr)
        return false;
    // Reading a font resource takes the font library, which the engine does not have yet.
    return false;
}

void CPicturePaneShader::DrawText() {
    // Without text objects (see CreateTextResources) there is nothing to lay out or draw.
}

// ---- Radial blur pane ----------------------------------------------------------------------------------

CTexture* CRadialBlurPaneShader::s_copy = nullptr;

const S_SHADER_PARAMETER_TABLE* CRadialBlurPaneShader::ParameterList() {
    return &kRadialTable;
}

CRadialBlurPaneShader::~CRadialBlurPaneShader() = default;

void CRadialBlurPaneShader::ReleaseCopyTexture() {
    SafeReleaseTexture(s_copy);
}

bool CRadialBlurPaneShader::SetPass(s32 n) {
    return SelectProgram(this, 5, n);
}

s32 CRadialBlurPaneShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    const CRenderTarget* current = m_device != nullptr ? m_device->GetCurrentRenderTarget(0) : nullptr;
    if (current != nullptr) {
        const u32 a = u32(current->m_width), b = u32(current->m_height);
        const bool c = current->m_srgb != 0;
        if (s_copy == nullptr || s_copy->m_record.width != a || s_copy->m_record.height != b) {
            ReleaseCopyTexture();
            s_copy = m_device->CreateRenderTarget(a, b, 1, kEngineFormatBGRA8, 0, c ? 1 : 0);
        } else if (s_copy->m_record.SrgbSelected() != c) {
            s_copy->SetSRGBRead(c ? 1 : 0);
        }
        if (s_copy != nullptr) {
            const s32 source[4] = {0, 0, s32(a), s32(b)};
            m_device->CopyRenderTargetToTexture(0, source, s_copy, nullptr);
            BindSingleTexture(s_copy);
        }
    }
    const f32 strength = ReadFloat("RadBlurStrength");
    const f32 n = f32(ReadInt("SamplingNum"));
    const f32 params[3] = {n, 1.0f / ((n + 1.0f) * n / 2.0f), strength};
    if (m_mainParameters != nullptr && m_mainParameters->m_paramCount > kRadialBlurParams)
        m_mainParameters->SetVector3(kRadialBlurParams, params[0], params[1], params[2]);
    else
        SetParameterValues(kRadialBlurParams, E_SHADER_PARAMETER_FLOAT3, 1, params, "RadialBlurParams");
    return CShader::CommitParameters();
}

} // namespace qhgl
