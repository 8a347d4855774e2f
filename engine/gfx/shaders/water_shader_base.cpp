// Water shader base: the optics and Fresnel updates, the environment texture with its colour scale, the
// shared depth-range block and the mirror and refraction camera poses.
#include "engine/gfx/shaders/water_shader_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/system.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shaders/shader_inputs.h"
#include "engine/gfx/shaders/water_features.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel;
constexpr u8 kF = E_SHADER_PARAMETER_FLOAT, kF3 = E_SHADER_PARAMETER_FLOAT3, kF4 = E_SHADER_PARAMETER_FLOAT4;

const S_SHADER_PARAMETER_DECL kWaterDecls[] = {
    {"wtCol0", P, kF4, 0},    {"wtCol1", P, kF4, 0},    {"wtCol2", P, kF4, 0}, {"wtFad", P, kF4, 0},
    {"wtFDif", P, kF3, 0},    {"wtFAmb", P, kF3, 0},    {"wtF0", P, kF4, 0},   {"wtF1", P, kF4, 0},
    {"wtW2T", V | P, kF4, 3}, {"wtW2E", V | P, kF4, 3}, {"wtAmp", P, kF, 0},   {"wtRGBS", P, kF, 0},
    {"wtRfIdx", 0, kF4, 0},   {"wtDep", 0, kF, 0},      {"wtRfCol", 0, kF3, 0}};
const S_SHADER_PARAMETER_TABLE kWaterTable{nullptr, 0, CWaterShaderBase::kParameterCount, kWaterDecls};
const S_SHADER_PARAMETER_DECL kDepthRangeDecl{"wtDRange", V | P, kF4, 0};
const S_SHADER_PARAMETER_TABLE kDepthRangeTable{nullptr, 0, 1, &kDepthRangeDecl};

constexpr f32 kBaseExtinction[3] = {0.001842068f, 0.0011512926f, 0.000921034f};
constexpr f32 kAmbientFactor = 0.8267001f;
constexpr f32 kLog2E = 1.442695f;

S_VECTOR4 Read(const CShaderParameterBlock* block, s32 n) {
    S_VECTOR4 v{};
    const void* storage = CShaderParameterBlock::StoragePointer(block->Record(n));
    std::memcpy(&v, storage != nullptr ? storage : block->Record(n).value, 16);
    return v;
}

} // namespace

f32 WaterFresnelReflectance(f32 c) {
    const f32 n = kWaterRefractionIndex;
    const f32 g = std::sqrt(c * c + n * n - 1.0f);
    const f32 a = (g - c) * (g - c) / (2.0f * (g + c) * (g + c));
    const f32 b = (c * (g + c) - 1.0f) / (c * (g - c) + 1.0f);
    return a * (1.0f + b * b);
}

void ComputeWaterFresnelTerms(const f32 index[3], const f32 colour[3], bool perPixel, S_VECTOR4* f0,
                              S_VECTOR4* f1) {
    f32 r[3];
    for (int i = 0; i < 3; ++i) {
        const f32 q = (index[i] - 1.0f) / (index[i] + 1.0f);
        r[i] = q * q;
    }
    const f32 t = perPixel ? 3.0f / (index[0] + index[1] + index[2]) : 1.0f;
    *f0 = {r[0] * colour[0], r[1] * colour[1], r[2] * colour[2], t};
    *f1 = {(1 - r[0]) * colour[0], (1 - r[1]) * colour[1], (1 - r[2]) * colour[2], 1 - t};
}

void ComputeWaterOptics(const S_WATER_OPTICS_INPUT& in, S_WATER_OPTICS_ROWS* out) {
    const f32 z = in.depth;
    const f32 d =
        std::fabs(z) > 1.1920929e-05f ? -0.5f * std::log(1.0f - std::min(in.scene.w, 0.9999f)) / z : 0.0f;
    f32 s[3], k[3];
    const f32 q[3] = {in.scene.x, in.scene.y, in.scene.z};
    for (int i = 0; i < 3; ++i) {
        s[i] = d + kBaseExtinction[i];
        k[i] = d / s[i] * q[i];
    }
    f32 f = in.sunHeight, t = 0.0f;
    if (f > 0.0f)
        t = 1.0f - WaterFresnelReflectance(f);
    else
        f = 1e-4f;
    const f32 A[3] = {in.ambient.x, in.ambient.y, in.ambient.z};
    f32 a[3];
    for (int i = 0; i < 3; ++i)
        a[i] = kAmbientFactor * A[i];
    const f32* S = in.lightSum;
    if (in.perPixel) {
        out->colour[0] = {S[0] * t * k[0], S[1] * t * k[1], S[2] * t * k[2], 0};
        out->colour[1] = {a[0] * k[0], a[1] * k[1], a[2] * k[2], 0};
        out->colour[2] = {(S[0] + A[0]) * k[0], (S[1] + A[1]) * k[1], (S[2] + A[2]) * k[2], 0};
        for (int i = 0; i < 3; ++i) {
            out->directShare[i] = std::log2(S[i] * t / (S[i] + A[i]));
            out->ambientShare[i] = std::log2(a[i] / (S[i] + A[i]));
        }
        out->fade = {-s[0] * kLog2E, -s[1] * kLog2E, -s[2] * kLog2E, 1.0f / f};
        return;
    }
    f32 v = 1.0f;
    S_VECTOR4 dir{in.p0.x - in.p1.x, in.p0.y - in.p1.y, in.p0.z - in.p1.z, 0};
    const f32 length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    const f32 y = length > 0.0f ? dir.y / length : 0.0f;
    if (y > 0.0f)
        v = 1.0f / (1.0f + y);
    f32 e[3];
    for (int i = 0; i < 3; ++i)
        e[i] = std::exp2(-z * s[i] * kLog2E * (1.0f + 1.0f / f));
    const f32 w = S[0] + A[0] > 0.0f ? -(a[0] * e[0] + S[0] * t) / (S[0] + A[0]) : -1.0f;
    out->colour[0] = {S[0] * t * k[0], S[1] * t * k[1], S[2] * t * k[2], 0};
    out->colour[1] = {a[0] * v * k[0], a[1] * v * k[1], a[2] * v * k[2], 1};
    out->colour[2] = {e[0] * a[0] * v * k[0], e[1] * a[1] * v * k[1], e[2] * a[2] * v * k[2], w};
    out->fade = {-z * s[0] * kLog2E, -z * s[1] * kLog2E, -z * s[2] * kLog2E, 1.0f / f};
}

// ---------------------------------------------------------------- the class

const S_SHADER_PARAMETER_TABLE* CWaterShaderBase::ParameterList() {
    return &kWaterTable;
}

const S_SHADER_PARAMETER_TABLE* CWaterShaderBase::DepthRangeList() {
    return &kDepthRangeTable;
}

CWaterShaderBase::~CWaterShaderBase() {
    if (m_depthRange != nullptr)
        m_depthRange->Release();
    SwapCounted(&m_environmentOwner, nullptr);
    SwapCounted(&m_secondTexture, nullptr);
    m_environmentTexture = nullptr;
}

bool CWaterShaderBase::IsSameCreateRecord(const s32 a[4], const s32 b[4]) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && (a[3] == 0) == (b[3] == 0);
}

bool CWaterShaderBase::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CShader::AcceptsVariation(candidate, requested))
        return false;
    if (SwitchRowSize(this) < 16)
        return true;
    s32 a[4], b[4];
    std::memcpy(a, candidate, sizeof a);
    std::memcpy(b, requested, sizeof b);
    return IsSameCreateRecord(a, b);
}

bool CWaterShaderBase::PerPixelMode() const {
    s32 v = 0;
    if (m_currentVariation != nullptr && SwitchRowSize(this) >= 8)
        std::memcpy(&v, m_currentVariation + 4, 4);
    return v > 0;
}

f32 CWaterShaderBase::ReadTextureColourScale(const S_TEXTURE* texture) {
    const void* data = nullptr;
    u32 bytes = 0;
    if (texture == nullptr || !CTexture::FindExtraData(texture, 0, &data, &bytes) || bytes < 8)
        return 1.0f;
    u32 flags;
    f32 scale;
    std::memcpy(&flags, data, 4);
    std::memcpy(&scale, static_cast<const u8*>(data) + 4, 4);
    return (flags & 1) != 0 ? scale : 1.0f;
}

s32 CWaterShaderBase::ReadTextureTag3(const S_TEXTURE* texture) {
    const void* data = nullptr;
    u32 bytes = 0;
    if (texture == nullptr || !CTexture::FindExtraData(texture, 3, &data, &bytes) || bytes < 8)
        return 0;
    u32 flags;
    s32 value;
    std::memcpy(&flags, data, 4);
    std::memcpy(&value, static_cast<const u8*>(data) + 4, 4);
    return (flags & 1) != 0 ? value : 0;
}

CShaderParameterBlock* CWaterShaderBase::CreateDepthRangeBlock(IMemoryAllocator* allocator) {
    CShaderParameterBlock* block = CShaderParameterBlock::Create(allocator, &kDepthRangeTable, 0);
    if (block != nullptr) {
        const f32 zero[4] = {};
        block->SetVector4(0, zero);
    }
    return block;
}

bool CWaterShaderBase::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    if (m_depthRange == nullptr) {
        if (CShaderParameterBlock* shared = FindExtraBlockByTable(&kDepthRangeTable)) {
            shared->AddReference();
            m_depthRange = shared;
        } else {
            m_depthRange = CreateDepthRangeBlock(m_ownerAllocator);
            if (m_depthRange == nullptr)
                return false;
            if (!AddExtraBlock(m_depthRange))
                return false;
        }
    }
    m_colourScale = 1.0f;
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return true;
    block->BindExternalArray(kW2T, m_textureTransform, sizeof m_textureTransform);
    block->BindExternalArray(kW2E, &m_environmentTransform, 3 * sizeof(S_VECTOR4));
    block->SetFloat(kAmp, 0.1f);
    const f32 index[4] = {kWaterRefractionIndex, kWaterRefractionIndex, kWaterRefractionIndex, 1.0f};
    block->SetVector4(kRfIdx, index);
    block->SetFloat(kDep, 1.0f);
    block->SetFloat(kRGBS, m_colourScale);
    block->SetVector3(kRfCol, 1.0f, 1.0f, 1.0f);
    return true;
}

bool CWaterShaderBase::FilterWaterTexture(s32 /*kind*/, void* /*texture*/, void* /*owner*/) {
    return false;
}

void CWaterShaderBase::SetTexture(s32 kind, void* texture, void* owner) {
    if (kind == 6 || kind == 27) {
        const bool filtered = FilterWaterTexture(kind, texture, owner);
        if ((kind == 6 && filtered) || (kind == 27 && !filtered))
            return;
        m_environmentTexture = static_cast<const S_TEXTURE*>(texture);
        SwapCounted(&m_environmentOwner, static_cast<CResource*>(owner));
        if (m_environmentTexture != nullptr) {
            m_colourScale = ReadTextureColourScale(m_environmentTexture);
            RequestSwitchWord(this, 3, m_colourScale != 1.0f ? 1 : 0);
        }
        return;
    }
    CShader::SetTexture(kind, texture, owner);
}

void CWaterShaderBase::SetTextureFromList(const S_WATER_TEXTURE_LIST* list, s32 index) {
    if (list == nullptr) {
        m_environmentTexture = nullptr;
        SwapCounted(&m_environmentOwner, nullptr);
        return;
    }
    m_environmentTexture = index >= 0 && index < list->count ? list->elements[index] : nullptr;
    if (m_environmentTexture != nullptr) {
        m_colourScale = ReadTextureColourScale(m_environmentTexture);
        RequestSwitchWord(this, 3, m_colourScale != 1.0f ? 1 : 0);
    }
    SwapCounted(&m_environmentOwner, list->owner);
}

void CWaterShaderBase::SetTextureFromMaterialSet(const S_WATER_MATERIAL_SET* set, s32 index) {
    if (set == nullptr) {
        SetTextureFromList(nullptr, index);
        return;
    }
    const bool inside = index >= 0 && index < set->count;
    const f32 scale = inside && set->scales != nullptr ? set->scales[index] : 0.0f;
    const s32 value = inside && set->values != nullptr ? set->values[index] : 0;
    RequestSwitchWord(this, 3, scale > 0.0f ? 1 : 0);
    m_colourScale = scale > 0.0f ? scale : 1.0f;
    RequestSwitchWord(this, 0, value);
    SetTextureFromList(set->list, index);
}

void CWaterShaderBase::UnbindResources() {
    if (m_device != nullptr) {
        CmdSetTextureAndSampler(m_device, E_STAGE_PIXEL, 0, nullptr);
        CmdSetTextureAndSampler(m_device, E_STAGE_PIXEL, 1, nullptr);
    }
    CShader::UnbindResources();
}

void CWaterShaderBase::SetOpticsScene(const S_VECTOR4& scene, const S_VECTOR4& p0, const S_VECTOR4& p1) {
    m_scene = scene;
    m_p0 = p0;
    m_p1 = p1;
    if (m_mainParameters != nullptr)
        m_mainParameters->m_dirtyMask |= CShaderParameterBlock::Bit(kDep); // the optics follow
}

void CWaterShaderBase::UpdateFresnelTerms() {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return;
    const S_VECTOR4 n = Read(block, kRfIdx), c = Read(block, kRfCol);
    const f32 index[3] = {n.x, n.y, n.z}, colour[3] = {c.x, c.y, c.z};
    S_VECTOR4 f0, f1;
    ComputeWaterFresnelTerms(index, colour, PerPixelMode(), &f0, &f1);
    block->SetVector4(kF0, &f0.x);
    block->SetVector4(kF1, &f1.x);
}

void CWaterShaderBase::UpdateWaterOptics() {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return;
    S_WATER_OPTICS_INPUT in{};
    in.depth = Read(block, kDep).x;
    in.scene = m_scene;
    in.p0 = m_p0;
    in.p1 = m_p1;
    in.perPixel = PerPixelMode();
    // Directional lights are (direction, colour) pairs and hemisphere lights carry two colours after
    // their direction row.
    const S_SHADER_VIEW_ENVIRONMENT* environment = m_context != nullptr ? m_context->m_environment : nullptr;
    if (environment != nullptr) {
        in.ambient = environment->ambient;
        bool sunFound = false;
        for (s32 i = 0; i < environment->lightCounts[E_LIGHT_DIRECTIONAL]; ++i) {
            const S_VECTOR4* light = environment->lights[E_LIGHT_DIRECTIONAL] + 2 * i;
            in.lightSum[0] += light[1].x;
            in.lightSum[1] += light[1].y;
            in.lightSum[2] += light[1].z;
            if (!sunFound && light[0].y != 0.0f) {
                in.sunHeight = -light[0].y;
                sunFound = true;
            }
        }
        for (s32 i = 0; i < environment->lightCounts[E_LIGHT_HEMISPHERE]; ++i) {
            const S_VECTOR4* light = environment->lights[E_LIGHT_HEMISPHERE] + 3 * i;
            in.lightSum[0] += light[1].x + light[2].x;
            in.lightSum[1] += light[1].y + light[2].y;
            in.lightSum[2] += light[1].z + light[2].z;
        }
    }
    S_WATER_OPTICS_ROWS rows{};
    ComputeWaterOptics(in, &rows);
    for (s32 i = 0; i < 3; ++i)
        block->SetVector4(kCol0 + i, &rows.colour[i].x);
    block->SetVector4(kFad, &rows.fade.x);
    if (in.perPixel) {
        block->SetVector3(kFDif, rows.directShare[0], rows.directShare[1], rows.directShare[2]);
        block->SetVector3(kFAmb, rows.ambientShare[0], rows.ambientShare[1], rows.ambientShare[2]);
    }
}

s32 CWaterShaderBase::CommitParameters() {
    if ((m_flags & kShaderFlagVariationPending) != 0)
        ResolveVariation();
    m_samplerTextures[0] = m_environmentTexture;
    m_samplerTextures[1] = m_secondTexture != nullptr ? m_secondTextureView : nullptr;
    if (CShaderParameterBlock* block = m_mainParameters) {
        const u64 fresnel = CShaderParameterBlock::Bit(kF0) | CShaderParameterBlock::Bit(kF1) |
                            CShaderParameterBlock::Bit(kRfIdx) | CShaderParameterBlock::Bit(kRfCol);
        if ((block->m_dirtyMask & fresnel) != 0)
            UpdateFresnelTerms();
        const u64 optics = 0x3Fu | CShaderParameterBlock::Bit(kDep);
        if ((block->m_dirtyMask & optics) != 0)
            UpdateWaterOptics();
        block->SetFloat(kRGBS, m_colourScale);
    }
    return CShader::CommitParameters();
}

// ---------------------------------------------------------------- camera poses

S_WATER_CAMERA_POSE MakeMirrorCamera(const S_WATER_CAMERA_POSE& source, const S_VECTOR4& plane) {
    auto reflect = [&](const S_VECTOR4& p) {
        const f32 d = plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w * p.w;
        return S_VECTOR4{p.x - 2 * d * plane.x, p.y - 2 * d * plane.y, p.z - 2 * d * plane.z, p.w};
    };
    return {reflect(source.position), reflect(source.target), -source.roll};
}

S_WATER_CAMERA_POSE MakeMirrorCameraAtHeight(const S_WATER_CAMERA_POSE& source, f32 height) {
    S_WATER_CAMERA_POSE out = source;
    out.position.y = 2 * height - source.position.y;
    out.target.y = 2 * height - source.target.y;
    out.roll = -source.roll;
    return out;
}

S_WATER_CAMERA_POSE MakeRefractionCamera(const S_WATER_CAMERA_POSE& source, const S_VECTOR4& plane) {
    auto move = [&](const S_VECTOR4& p) {
        const f32 d = 0.33299005f * (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w * p.w);
        return S_VECTOR4{p.x + d * plane.x, p.y + d * plane.y, p.z + d * plane.z, p.w};
    };
    return {move(source.position), move(source.target), source.roll};
}

S_WATER_CAMERA_POSE MakeRefractionCameraAtHeight(const S_WATER_CAMERA_POSE& source, f32 height) {
    S_WATER_CAMERA_POSE out = source;
    out.position.y = (source.position.y - height) * kWaterRefractionIndex + height;
    out.target.y = (source.target.y - height) * kWaterRefractionIndex + height;
    return out;
}

} // namespace qhgl
