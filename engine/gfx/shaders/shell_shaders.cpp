// Shell shaders: the layered shells from the layer ramp with their per-layer device states, the fur shells
// with their per-layer material colours and pore transform, and the set of equally sized textures.
#include "engine/gfx/shaders/shell_shaders.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/system.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shaders/layer_ramp.h"
#include "engine/gfx/shaders/shader_inputs.h"
#include "engine/gfx/shaders/shell_features.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel, H = 0;
constexpr u8 kF = E_SHADER_PARAMETER_FLOAT, kF2 = E_SHADER_PARAMETER_FLOAT2, kF3 = E_SHADER_PARAMETER_FLOAT3,
             kF4 = E_SHADER_PARAMETER_FLOAT4, kI = E_SHADER_PARAMETER_INT;

const S_SHADER_PARAMETER_DECL kCommonDecls[] = {
    {"vTF", V, kF3, 0}, {"vOmega", V, kF4, 0}, {"vASp", V | P, kF2, 0}, {"FurUV", P, kF, 0}};
const S_SHADER_PARAMETER_TABLE kCommonTable{nullptr, 0, 4, kCommonDecls};
const S_SHADER_PARAMETER_DECL kLayeredDecls[] = {
    {"EndDif", H, kF4, 0},     {"EndAmb", H, kF4, 0},    {"lLen", H, kF, 0},       {"nLayer", H, kI, 0},
    {"RoC", H, kF2, 0},        {"Offset", H, kF4, 0},    {"vOfSc", V | P, kF4, 0}, {"curDif", V | P, kF4, 0},
    {"curSpc", V | P, kF4, 0}, {"curAmb", V | P, kF4, 0}};
const S_SHADER_PARAMETER_TABLE kLayeredTable{&kCommonTable, 4, 10, kLayeredDecls};
const S_SHADER_PARAMETER_DECL kFurDecls[] = {
    {"furEm", P, kF, 0},      {"furRt", H, kF4, 0},    {"furEnd", H, kF4, 0},   {"PoreSc", H, kF, 0},
    {"PoreIndSR", H, kF3, 0}, {"PoreIndT", H, kF2, 0}, {"mIndPore", P, kF3, 2}, {"lLen", H, kF, 0},
    {"nLayer", H, kI, 0},     {"bEqInt", H, kI, 0},    {"RoC", H, kF2, 0},      {"vFur", V, kF2, 0}};
const S_SHADER_PARAMETER_TABLE kFurTable{nullptr, 0, CFurShellShader::kParameterCount, kFurDecls};

S_VECTOR4 Read(const CShaderParameterBlock* block, s32 n) {
    S_VECTOR4 v{};
    if (block != nullptr && block->IsValidIndex(n))
        std::memcpy(&v, block->Record(n).value, 16);
    return v;
}
s32 ReadInt(const CShaderParameterBlock* block, s32 n) {
    s32 v = 0;
    if (block != nullptr && block->IsValidIndex(n))
        std::memcpy(&v, block->Record(n).value, 4);
    return v;
}

// Writes only x when y is 0, as the defaults of two-component inputs do.
void SetXWhenYZero(CShaderParameterBlock* block, s32 n, f32 x) {
    const S_VECTOR4 v = Read(block, n);
    if (v.y == 0.0f)
        block->SetVector2(n, x, 0.0f);
}

f32 CurveExponent(f32 c) {
    return std::exp(5.5f * c * std::fabs(c));
}

void RecordDepthWrite(CGraphicsDevice* d, u8 on) {
    if (d->m_depthWriteEnable == on)
        return;
    d->WriteCommand(dl::SetDepthWriteEnable, on, nullptr, 0);
    d->m_depthWriteEnable = on;
}

void RecordStencilWriteMask(CGraphicsDevice* d, u32 mask) {
    if (d->m_stencilWriteMask == mask)
        return;
    d->WriteCommand(dl::SetStencilWriteMask, mask, nullptr, 0);
    d->m_stencilWriteMask = mask;
}

void RecordBlend0(CGraphicsDevice* d, u8 on) {
    if (d->m_blendEnable[0] == on)
        return;
    d->WriteCommand(dl::SetBlendEnable, on ? 1u << 8 : 0u, nullptr, 0);
    d->m_blendEnable[0] = on;
}

} // namespace

const S_SHADER_PARAMETER_TABLE* GetLayeredShellDeclarations() {
    return &kLayeredTable;
}

// ---- Layered shells ----

u32 CLayeredShellShader::GetPassCount() {
    m_basePassCount = s32(CLayeredShellShaderBase::GetPassCount());
    if (m_mainParameters != nullptr)
        m_mainParameters->m_dirtyMask &= ~CShaderParameterBlock::Bit(kLayerCount);
    return 0xFFFF;
}

void CLayeredShellShader::DisableTessellation() {
    if (ReadInt(m_mainParameters, kLayerCount) > 0 && m_device != nullptr) {
        RecordBlend0(m_device, m_savedBlend);
        RecordDepthWrite(m_device, m_savedDepthWrite);
        RecordStencilWriteMask(m_device, m_savedStencilWriteMask);
    }
    CLayeredShellShaderBase::DisableTessellation();
}

bool CLayeredShellShader::SetPass(s32 n) {
    if (n < 0 || n >= m_basePassCount + ReadInt(m_mainParameters, kLayerCount))
        return false;
    m_requestedPass = n;
    const s32 pass = std::min(n, m_basePassCount);
    if (CLayeredShellShaderBase::SetPass(pass))
        m_currentPass = pass;
    return true;
}

s32 CLayeredShellShader::CommitParameters() {
    CShaderParameterBlock* block = m_mainParameters;
    const s32 n = m_requestedPass;
    if (block != nullptr && m_device != nullptr && m_context != nullptr) {
        if (n == 0)
            m_layerCount = ReadInt(block, kLayerCount);
        if (n == m_basePassCount) {
            m_savedBlend = m_device->m_blendEnable[0];
            m_savedDepthWrite = m_device->m_depthWriteEnable;
            m_savedStencilWriteMask = m_device->m_stencilWriteMask;
        }
        if (n >= m_basePassCount && n >= 0) {
            RecordBlend0(m_device, 1);
            CShaderParameterBlock* material = m_context->GetBlock(E_CONTEXT_BLOCK_MATERIAL);
            S_LAYER_RAMP_PARAMS ramp{};
            const S_VECTOR4 startA = Read(material, 0), startB = Read(material, 1);
            S_VECTOR4 endA = Read(block, kEndColourA), endB = Read(block, kEndColourB);
            if (m_blendColour) {
                const S_VECTOR4& c = m_context->m_blendColour;
                endA = {endA.x * c.x, endA.y * c.y, endA.z * c.z, endA.w * c.w};
                endB = {endB.x * c.x, endB.y * c.y, endB.z * c.z, endB.w * c.w};
            }
            std::memcpy(ramp.startColourA, &startA, 16);
            std::memcpy(ramp.startColourB, &startB, 16);
            std::memcpy(ramp.endColourA, &endA, 16);
            std::memcpy(ramp.endColourB, &endB, 16);
            const S_VECTOR4 offset = Read(block, kOffset), curves = Read(block, kCurves);
            ramp.offsetDirectionX = offset.x;
            ramp.offsetDirectionY = offset.y;
            ramp.offsetQuadratic = offset.z;
            ramp.offsetLinear = offset.w;
            ramp.layerCount = m_layerCount;
            ramp.length = Read(block, kLength).x;
            ramp.colourCurve = curves.x;
            ramp.weightCurve = curves.y;
            S_LAYER_RAMP_RECORD r;
            BuildLayerRampRecord(&r, n, ramp);
            const f32 layerOffset[4] = {r.offset[0], r.offset[1], r.height, r.fraction};
            block->SetVector4(kLayerOffset, layerOffset);
            block->SetVector4(kLayerColourA, r.colourA);
            const S_VECTOR4 S = Read(material, 2);
            const f32 w = r.colourB[3];
            const f32 specular[4] = {w * S.x, w * S.y, w * S.z, S.w};
            block->SetVector4(kLayerSpecular, specular);
            block->SetVector4(kLayerColourB, r.colourB);
            const f32 cutoff = GetShellCutoff();
            if (cutoff > 0.0f) {
                const bool drop = r.colourA[3] < cutoff;
                RecordDepthWrite(m_device, drop ? 0 : m_savedDepthWrite);
                RecordStencilWriteMask(m_device, drop ? 0 : m_savedStencilWriteMask);
            }
        }
    }
    return CLayeredShellShaderBase::CommitParameters();
}

bool CLayeredShellShader::InitializeParameters() {
    if (!CLayeredShellShaderBase::InitializeParameters())
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        const f32 endA[4] = {1, 1, 1, 0}, endB[4] = {1, 1, 1, 1};
        block->SetVector4(kEndColourA, endA);
        block->SetVector4(kEndColourB, endB);
        block->SetFloat(kLength, 1.0f);
        block->SetInt(kLayerCount, 12);
        SetXWhenYZero(block, kCurves, 0.44f);
        const f32 offset[4] = {0.405105f, 0.868689f, 1.0f, 0.4f};
        block->SetVector4(kOffset, offset);
    }
    m_blendColour = FindFeature("BlendColor") != nullptr;
    return true;
}

// ---- Fur shells ----

const S_SHADER_PARAMETER_TABLE* CFurShellShader::ParameterList() {
    return &kFurTable;
}

u32 CFurShellShader::GetPassCount() {
    CShader::GetPassCount();
    if (m_mainParameters != nullptr)
        m_mainParameters->m_dirtyMask &= ~CShaderParameterBlock::Bit(kLayerCount);
    return 0xFFFF;
}

void CFurShellShader::DisableTessellation() {
    if (ReadInt(m_mainParameters, kLayerCount) <= 0 || m_context == nullptr)
        return;
    CShaderParameterBlock* material = m_context->GetBlock(E_CONTEXT_BLOCK_MATERIAL);
    for (s32 i = 0; i < 3; ++i)
        material->SetVector4(i, &m_savedColours[i].x);
}

bool CFurShellShader::SetPass(s32 n) {
    if (n < 0 || n >= ReadInt(m_mainParameters, kLayerCount) + 1)
        return false;
    const s32 program = n != 0 ? 1 : 0;
    SwitchBindingList(program);
    if (CShader::SetPass(program))
        m_currentPass = n;
    return true;
}

s32 CFurShellShader::CommitParameters() {
    CShaderParameterBlock* block = m_mainParameters;
    const s32 n = m_currentPass;
    if (block != nullptr && m_context != nullptr) {
        CShaderParameterBlock* material = m_context->GetBlock(E_CONTEXT_BLOCK_MATERIAL);
        if (n == 0) {
            m_layerCount = ReadInt(block, kLayerCount);
            for (s32 i = 0; i < 3; ++i)
                m_savedColours[i] = Read(material, i);
        } else if (n > 0 && m_layerCount > 0) {
            f32 t = f32(n) / f32(m_layerCount);
            if (ReadInt(block, kEvenLayers) == 0)
                t = std::pow(t, 0.6f);
            const S_VECTOR4 curves = Read(block, kCurves);
            const f32 a = std::pow(t, CurveExponent(curves.x));
            const S_VECTOR4 root = Read(block, kRootColour), end = Read(block, kEndColour);
            const f32 colour[4] = {(1 - t) * root.x + t * end.x, (1 - t) * root.y + t * end.y,
                                   (1 - t) * root.z + t * end.z, (1 - a) * root.w + a * end.w};
            material->SetVector4(0, colour);
            material->SetVector4(1, colour);
            const f32 A = 1.0f - std::pow(t, CurveExponent(curves.y));
            const S_VECTOR4 s = Read(material, 2);
            const f32 specular[4] = {A * s.x, A * s.y, A * s.z, s.w};
            material->SetVector4(2, specular);
            block->SetVector2(kFur, t * Read(block, kLength).x, Read(block, kPoreScale).x);
        }
        if (GetPoreSwitch()) {
            if (RequestedSwitchWord(this, 0) == 0) {
                block->SetVector3(kPoreScaleRotation, 0, 0, 0);
                block->SetVector2(kPoreTranslation, 0, 0);
            }
            const u64 inputs =
                CShaderParameterBlock::Bit(kPoreScaleRotation) | CShaderParameterBlock::Bit(kPoreTranslation);
            if (block->m_dirtyMask & inputs) {
                const S_VECTOR4 sr = Read(block, kPoreScaleRotation), tr = Read(block, kPoreTranslation);
                const f32 theta = sr.z * 0.017453292f;
                const f32 c = std::cos(theta), s = std::sin(theta);
                const f32 rows[6] = {sr.x * c, -sr.x * s, tr.x, sr.y * s, sr.y * c, tr.y};
                std::memcpy(m_poreMatrix, rows, sizeof rows);
                CShaderContext::MarkParameterRangeDirty(block, kPoreMatrix, 0, 2);
            }
        }
    }
    return CShader::CommitParameters();
}

bool CFurShellShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return true;
    block->BindExternalArray(kPoreMatrix, m_poreMatrix, sizeof m_poreMatrix);
    block->SetFloat(kEmission, 0.078431375f);
    const f32 root[4] = {0, 0, 0, 0.1882353f}, end[4] = {1, 1, 1, 1};
    block->SetVector4(kRootColour, root);
    block->SetVector4(kEndColour, end);
    block->SetFloat(kPoreScale, 1.0f);
    block->SetVector3(kPoreScaleRotation, 1, 1, 0);
    SetXWhenYZero(block, kPoreTranslation, 0.0f);
    const f32 identity[5] = {1, 0, 0, 0, 1};
    std::memcpy(m_poreMatrix, identity, sizeof identity);
    block->SetFloat(kLength, 1.0f);
    block->SetInt(kLayerCount, 12);
    block->SetInt(kEvenLayers, 0);
    SetXWhenYZero(block, kCurves, 0.44f);
    return true;
}

bool CFurShellShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CShader::AcceptsVariation(candidate, requested))
        return false;
    const u32 size = SwitchRowSize(this);
    s32 r = 0, q = 0;
    if (size >= 4) {
        std::memcpy(&r, candidate, 4);
        std::memcpy(&q, requested, 4);
    }
    if (r == 0 && q != 0)
        return false;
    return m_shaderBinary == nullptr || m_shaderBinary->GetStateRecordCount(kShaderStateGroupCount) <= 1;
}

bool CFurShellShader::GetPoreSwitch() const {
    s32 v = 0;
    if (m_currentVariation != nullptr && SwitchRowSize(this) >= 4)
        std::memcpy(&v, m_currentVariation, 4);
    return v != 0;
}

void CFurShellShader::SetPoreSwitch(bool on) {
    RequestSwitchWord(this, 0, on ? 1 : 0);
}

// ---- Texture set ----

CShellTextureSet::~CShellTextureSet() {
    for (s32 i = 0; i < m_count; ++i) {
        if (Textures()[i] != nullptr)
            Textures()[i]->Release();
        Textures()[i] = nullptr;
    }
}

void CShellTextureSet::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CShellTextureSet();
    allocator->Free(this);
}

CShellTextureSet* CreateShellTextureSet(CGraphicsDevice* device, s32 count, s32 width, s32 height, u32 mips,
                                        s32 format, u32 usage, u32 flags, IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    if (device == nullptr || count <= 0 || width <= 0 || height <= 0 || allocator == nullptr)
        return nullptr;
    static constexpr AllocationTag kTag(kTagShader);
    void* memory = allocator->AllocateAlignedCleared(
        sizeof(CShellTextureSet) + u64(count) * sizeof(CTexture*), 16, &kTag);
    if (memory == nullptr)
        return nullptr;
    auto* set = new (memory) CShellTextureSet();
    set->SetReferenceCount(1);
    set->m_allocator = allocator;
    set->m_count = count;
    for (s32 k = 0; k < count; ++k) {
        // Flag bit 0 asks for textures that compute passes can write.
        set->Textures()[k] =
            device->CreateEmptyTexture2DEx(u32(width), u32(height), mips, format, usage, (flags & 1) != 0, 1);
        if (set->Textures()[k] == nullptr) {
            set->Release();
            return nullptr;
        }
    }
    return set;
}

} // namespace qhgl
