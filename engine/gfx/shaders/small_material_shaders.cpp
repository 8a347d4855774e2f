// Small material shader kinds: colour tables and their texture-kind switches, the pulse value and its
// device state, the eye view matrix and its range row, and the hair defaults.
#include "engine/gfx/shaders/small_material_shaders.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel, VP = V | P;
constexpr u8 kF = E_SHADER_PARAMETER_FLOAT, kF2 = E_SHADER_PARAMETER_FLOAT2, kF3 = E_SHADER_PARAMETER_FLOAT3,
             kF4 = E_SHADER_PARAMETER_FLOAT4, kI = E_SHADER_PARAMETER_INT, kM = E_SHADER_PARAMETER_MATRIX;

const S_SHADER_PARAMETER_DECL kColorTableDecls[] = {{"Nsc", P, kF3, 4}, {"NDFNum", P, kI, 0}};
const S_SHADER_PARAMETER_TABLE kColorTableTable{nullptr, 0, 2, kColorTableDecls};
const S_SHADER_PARAMETER_DECL kPulseDecls[] = {{"g_fAmplitude", P, kF4, 0},
                                               {"alpha_offset", P, kF4, 0},
                                               {"threshold", P, kF4, 0},
                                               {"params", 0, kF4, 0},
                                               {"pulse", 0, kI, 0}};
const S_SHADER_PARAMETER_TABLE kPulseTable{nullptr, 0, 5, kPulseDecls};
const S_SHADER_PARAMETER_DECL kEyeDecls[] = {
    {"mTwinkleW2V", VP, kM, 0}, {"spMax", 0, kF4, 0}, {"prvSpMax", P, kF4, 0}};
const S_SHADER_PARAMETER_TABLE kEyeTable{nullptr, 0, 3, kEyeDecls};
const S_SHADER_PARAMETER_DECL kEyeExtDecls[] = {
    {"mTwinkleRGBScale", P, kF, 0}, {"mTwinkleAlphaScale", P, kF, 0}, {"mTwLtSdEfFade", P, kF2, 0}};
const S_SHADER_PARAMETER_DECL kHairDecls[] = {{"clSp2", P, kF4, 0}, {"spShif", P, kF2, 0}};
const S_SHADER_PARAMETER_TABLE kHairTable{nullptr, 0, 2, kHairDecls};

S_VECTOR4 Read(const CShaderParameterBlock* block, s32 n) {
    S_VECTOR4 v{};
    const void* storage = CShaderParameterBlock::StoragePointer(block->Record(n));
    std::memcpy(&v, storage != nullptr ? storage : block->Record(n).value, 16);
    return v;
}

s32 Word(const void* row, u32 index, u32 rowSize) {
    s32 v = 0;
    if (4 * index + 4 <= rowSize)
        std::memcpy(&v, static_cast<const u8*>(row) + 4 * index, 4);
    return v;
}

// The entry of the material record whose kind (its third field) is `kind`, or null.
const S_MATERIAL_TEXTURE_ENTRY* EntryOfKind(const CShader* shader, u16 kind) {
    const S_MATERIAL_TEXTURE_LIST& list = shader->m_materialRecord;
    for (u32 i = 0; i < list.totalCount && i < kMaterialTextureEntries; ++i)
        if (list.entries[i].codeT == kind)
            return &list.entries[i];
    return nullptr;
}

} // namespace

f32 PulseValue(f32 seconds, u32 hours, const S_VECTOR4& p3, s32 n) {
    const f32 t = f32(hours) * 3600.0f + seconds;
    f32 whole;
    const f32 f = std::modf(t, &whole);
    return p3.x + p3.y * std::sin(3.14159265f * f32(n) * f);
}

// ---------------------------------------------------------------- colour tables

const S_SHADER_PARAMETER_TABLE* CColorTableShader::ParameterList() {
    return &kColorTableTable;
}

bool CColorTableShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    for (auto& row : m_table)
        row[0] = row[1] = row[2] = 1.0f;
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->BindExternalData(kTable, m_table, sizeof m_table);
        block->m_dirtyMask |= CShaderParameterBlock::Bit(kTable);
        block->SetInt(kIndex, 0);
    }
    return true;
}

void CColorTableShader::UpdateTableSwitches() {
    if ((m_options.flags & 0x2000) == 0)
        return;
    if ((m_flags & kShaderFlagVariationPending) != 0)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if ((m_flags & kShaderFlagRebuildBindings) != 0 && m_samplerDescriptions.blocking == 0)
        RebuildTextureBindings();
    m_flags &= ~u32(kShaderFlagRebuildBindings);
    CShaderParameterBlock* block = m_mainParameters;
    bool changed = false;
    if (EntryOfKind(this, 129) != nullptr && block != nullptr) {
        s32 index;
        std::memcpy(&index, block->Record(kIndex).value, 4);
        block->SetInt(kIndex, index);
        changed |= RequestSwitchWord(this, 0, index);
    } else {
        if (block != nullptr)
            block->SetInt(kIndex, 0);
        changed |= RequestSwitchWord(this, 0, 0);
    }
    changed |= RequestSwitchWord(this, 1, EntryOfKind(this, 130) != nullptr ? 1 : 0);
    if (changed) {
        ResolveVariation();
        RefreshShaderVariationIfDirty();
    }
}

s32 CColorTableShader::CommitParameters() {
    UpdateTableSwitches();
    return CShader::CommitParameters();
}

bool CColorTableShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CShader::AcceptsVariation(candidate, requested))
        return false;
    const u32 size = SwitchRowSize(this);
    return Word(candidate, 0, size) == Word(requested, 0, size) &&
           Word(candidate, 1, size) == Word(requested, 1, size);
}

void CColorTableShader::SetSecondSwitch(bool on) {
    RequestSwitchWord(this, 1, on ? 1 : 0);
}

s32 CColorTableSwitchShader::CommitParameters() {
    UpdateMaterialTextureSwitches(this, m_options, 3, 4);
    UpdateTableSwitches();
    return CShader::CommitParameters();
}

bool CColorTableSwitchShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CShader::AcceptsVariation(candidate, requested))
        return false;
    const u32 size = SwitchRowSize(this);
    const s32 r3 = Word(candidate, 3, size), q3 = Word(requested, 3, size);
    return Word(candidate, 0, size) == Word(requested, 0, size) &&
           Word(candidate, 1, size) == Word(requested, 1, size) &&
           Word(candidate, 2, size) == Word(requested, 2, size) &&
           (Word(candidate, 4, size) != 0) == (Word(requested, 4, size) != 0) &&
           (r3 == q3 || (r3 == 1 && q3 == 0));
}

// ---------------------------------------------------------------- pulse

const S_SHADER_PARAMETER_TABLE* CPulseShader::ParameterList() {
    return &kPulseTable;
}

bool CPulseShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    m_enabled = true;
    m_seconds = 0.0f;
    m_hours = 0;
    m_state = 2;
    return true;
}

bool CPulseShader::Activate() {
    if (!CShader::Activate())
        return false;
    if (m_enabled && m_device != nullptr) {
        m_savedState = m_device->m_cullMode;
        if (m_device->m_cullMode != m_state) {
            m_device->WriteCommand(dl::SetCullMode, u32(m_state), nullptr, 0);
            m_device->m_cullMode = m_state;
        }
    }
    return true;
}

void CPulseShader::UnbindResources() {
    if (m_enabled && m_device != nullptr && m_device->m_cullMode != m_savedState) {
        m_device->WriteCommand(dl::SetCullMode, u32(m_savedState), nullptr, 0);
        m_device->m_cullMode = m_savedState;
    }
    CShader::UnbindResources();
}

s32 CPulseShader::CommitParameters() {
    if (CShaderParameterBlock* block = m_mainParameters) {
        s32 n;
        std::memcpy(&n, block->Record(kFrequency).value, 4);
        const f32 v = PulseValue(m_seconds, m_hours, Read(block, kPulse), n);
        S_VECTOR4 value = Read(block, kValue);
        value.x = v;
        block->SetVector4(kValue, &value.x);
    }
    return CShader::CommitParameters();
}

// ---------------------------------------------------------------- eyes

const S_SHADER_PARAMETER_TABLE* CEyeShader::ParameterList() {
    return &kEyeTable;
}

bool CEyeShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    m_transform = S_MATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    if (CShaderParameterBlock* block = m_mainParameters) {
        S_VECTOR4 p1 = Read(block, kParam1), p2 = Read(block, kParam2);
        p1.x = 0.0f;
        p2.x = FLT_MAX;
        block->SetVector4(kParam1, &p1.x);
        block->SetVector4(kParam2, &p2.x);
        block->BindExternalData(kView, &m_transform, sizeof m_transform);
    }
    return true;
}

s32 CEyeShader::CommitParameters() {
    CShaderParameterBlock* block = m_mainParameters;
    if (block != nullptr) {
        if ((block->m_boundMask & CShaderParameterBlock::Bit(kView)) != 0 && m_context != nullptr &&
            m_context->m_camera != nullptr)
            block->SetMatrix(kView, &m_context->m_camera->view.r[0].x);
        if ((block->m_dirtyMask & CShaderParameterBlock::Bit(kParam1)) != 0) {
            const f32 a = Read(block, kParam1).x;
            S_VECTOR4 p2 = Read(block, kParam2);
            p2.x = a == 0.0f ? FLT_MAX : a;
            block->SetVector4(kParam2, &p2.x);
        }
    }
    return CShader::CommitParameters();
}

const S_SHADER_PARAMETER_TABLE* CEyeExtShader::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{&kEyeTable, CEyeShader::kParameterCount, 3, kEyeExtDecls};
    return &table;
}

bool CEyeExtShader::InitializeParameters() {
    if (!CEyeShader::InitializeParameters())
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->SetFloat(kParam3, 1.0f);
        block->SetFloat(kParam4, 1.0f);
        block->SetVector2(kParam5, 1.0f, 1.0f);
    }
    return true;
}

void CEyeExtShader::SetParam3(f32 x) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetFloat(kParam3, x);
}

void CEyeExtShader::SetParam4(f32 x) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetFloat(kParam4, x);
}

// ---------------------------------------------------------------- hair

const S_SHADER_PARAMETER_TABLE* CHairShader::ParameterList() {
    return &kHairTable;
}

bool CHairShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        // Three single-precision steps above the float nearest 0.1 and one above the float nearest 0.7.
        const f32 x = std::nextafter(std::nextafter(std::nextafter(0.1f, 1.0f), 1.0f), 1.0f);
        const f32 y = std::nextafter(0.7f, 1.0f);
        block->SetVector2(kParam, x, y);
        const f32 colour[4] = {1, 1, 1, 5};
        block->SetVector4(kColour, colour);
    }
    return true;
}

bool CHairShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CShader::AcceptsVariation(candidate, requested))
        return false;
    const u32 size = SwitchRowSize(this);
    return Word(candidate, 0, size) == Word(requested, 0, size);
}

void CHairShader::SetSwitch(bool on) {
    RequestSwitchWord(this, 0, on ? 1 : 0);
}

} // namespace qhgl
