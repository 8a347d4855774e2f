// Terrain editing compute shaders: their constants and defaults, unordered-view and texture bindings, tile
// counts and dispatch sizes.
#include "engine/gfx/shaders/terrain_compute_shaders.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 C = kParameterStageCompute;
constexpr u8 kI = E_SHADER_PARAMETER_INT, kF = E_SHADER_PARAMETER_FLOAT, kF4 = E_SHADER_PARAMETER_FLOAT4;
// "0000" read as an unsigned little-endian word.
constexpr u32 kMinimumVersion = 0x30303030u;

const S_SHADER_PARAMETER_DECL kCopyDecls[] = {
    {"nTileNum", C, kI, 0}, {"nSrcOfsW", C, kI, 0}, {"nSrcOfsH", C, kI, 0}, {"nDstOfsW", C, kI, 0},
    {"nDstOfsH", C, kI, 0}, {"nSrcResW", C, kI, 0}, {"nSrcResH", C, kI, 0}, {"nDstResW", C, kI, 0},
    {"nDstResH", C, kI, 0}, {"nCpySizW", C, kI, 0}, {"nCpySizH", C, kI, 0}};
const S_SHADER_PARAMETER_TABLE kCopyTable{nullptr, 0, 11, kCopyDecls};
const S_SHADER_PARAMETER_DECL kMaterialBrushDecls[] = {
    {"nTileNum", C, kI, 0},  {"vTrnRange", C, kF4, 0}, {"vCrlBrsh0", C, kF4, 0}, {"vCrlBrsh1", C, kF4, 0},
    {"nBckMatID", C, kI, 0}, {"nOvlMatID", C, kI, 0},  {"fHgtBdOfs", C, kF, 0}};
const S_SHADER_PARAMETER_TABLE kMaterialBrushTable{nullptr, 0, 7, kMaterialBrushDecls};
const S_SHADER_PARAMETER_TABLE kBrushTable{nullptr, 0, 4, kMaterialBrushDecls};

void RecordUnordered(CGraphicsDevice* device, u32 slot, const void* view) {
    if (device == nullptr)
        return;
    u32 words[2];
    WritePointer(words, view);
    device->WriteCommand(dl::SetComputeUAV, slot, words, 2);
}

const void* UnorderedViewOf(const CTexture* t) {
    return t != nullptr ? t->m_record.unorderedView : nullptr;
}

void BindComputeTexture(CShader* shader, s32 kind, const CTexture* t) {
    const s32 slot = shader->GetComputeSamplerRegister(kind);
    if (shader->m_device != nullptr && slot >= 0 && slot < s32(kShaderSamplerSlots))
        CmdSetTextureAndSampler(shader->m_device, E_STAGE_COMPUTE, u32(slot),
                                t != nullptr ? &t->m_record : nullptr);
}

void PrepareCommit(CShader* shader) {
    if ((shader->m_flags & kShaderFlagVariationPending) != 0)
        shader->ResolveVariation();
    shader->RefreshShaderVariationIfDirty();
    if ((shader->m_flags & kShaderFlagRebuildBindings) != 0 && shader->m_samplerDescriptions.blocking == 0)
        shader->RebuildTextureBindings();
    shader->m_flags &= ~u32(kShaderFlagRebuildBindings);
}

bool VersionAccepted(const CShader* shader) {
    return shader->m_shaderBinary != nullptr && shader->m_shaderBinary->m_fileVersion >= kMinimumVersion;
}

bool SameRows(const CShader* shader, const void* a, const void* b) {
    return std::memcmp(a, b, SwitchRowSize(shader)) == 0;
}

} // namespace

s32 TerrainTileCount(const CTexture* a, const CTexture* b) {
    if (a == nullptr || b == nullptr)
        return 1;
    const s32 side = std::max(
        {s32(a->m_record.width), s32(a->m_record.height), s32(b->m_record.width), s32(b->m_record.height)});
    return side / 32 + 1;
}

// ---------------------------------------------------------------- tile copies

const S_SHADER_PARAMETER_TABLE* CTerrainTileCopyShaderBase::ParameterList() {
    return &kCopyTable;
}

CTerrainTileCopyShaderBase::~CTerrainTileCopyShaderBase() {
    for (CTexture*& owner : m_owners)
        SwapCounted(&owner, nullptr);
}

bool CTerrainTileCopyShaderBase::WriteDefaults(s32 tiles, s32 resolution) {
    if (!VersionAccepted(this) || !CShader::InitializeParameters())
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->SetInt(kTileNum, tiles);
        for (s32 n = kSrcOfsW; n <= kDstOfsH; ++n)
            block->SetInt(n, 0);
        for (s32 n = kSrcResW; n <= kDstResH; ++n)
            block->SetInt(n, resolution);
        block->SetInt(kCpySizW, 64);
        block->SetInt(kCpySizH, 64);
    }
    return true;
}

void CTerrainTileCopyShaderBase::SetOwners(CTexture* first, CTexture* second) {
    SwapCounted(&m_owners[0], first);
    SwapCounted(&m_owners[1], second);
    if (m_mainParameters != nullptr)
        m_mainParameters->SetInt(kTileNum, TerrainTileCount(first, second));
}

void CTerrainTileCopyShaderBase::SetCopyRegion(const s32 values[10]) {
    if (m_mainParameters == nullptr)
        return;
    for (s32 i = 0; i < 10; ++i)
        m_mainParameters->SetInt(kSrcOfsW + i, values[i]);
}

bool CTerrainTileCopyShaderBase::GetDispatchSize(u32* x, u32* y, u32* z) {
    if (m_owners[0] == nullptr || m_owners[1] == nullptr)
        return false;
    const u32 n = std::max(u32(m_owners[0]->m_record.width), u32(m_owners[1]->m_record.width)) / 32 + 1;
    *x = *y = n;
    *z = 1;
    return true;
}

bool CTerrainTileCopyShaderBase::AcceptsVariation(const void* candidate, const void* requested) {
    return CShader::AcceptsVariation(candidate, requested) && SameRows(this, candidate, requested);
}

void CTerrainTileCopyShader2048::SetCopyTextures(CTexture* destination, CTexture* source) {
    SetOwners(destination, source);
}

s32 CTerrainTileCopyShader2048::CommitParameters() {
    PrepareCommit(this);
    RecordUnordered(m_device, 0, UnorderedViewOf(m_owners[0]));
    BindComputeTexture(this, 128, m_owners[1]);
    return CShader::CommitParameters();
}

void CTerrainTileCopyShader2048::InvalidatePass() {
    CShader::InvalidatePass();
    RecordUnordered(m_device, 0, nullptr);
    BindComputeTexture(this, 128, nullptr);
}

void CTerrainTileCopyShader4096::SetCopyTextures(CTexture* first, CTexture* second) {
    SetOwners(first, second);
}

s32 CTerrainTileCopyShader4096::CommitParameters() {
    PrepareCommit(this);
    RecordUnordered(m_device, 1, UnorderedViewOf(m_owners[0]));
    RecordUnordered(m_device, 0, UnorderedViewOf(m_owners[1]));
    return CShader::CommitParameters();
}

void CTerrainTileCopyShader4096::InvalidatePass() {
    CShader::InvalidatePass();
    RecordUnordered(m_device, 0, nullptr);
    RecordUnordered(m_device, 1, nullptr);
}

// ---------------------------------------------------------------- brushes

CTerrainBrushShaderBase::~CTerrainBrushShaderBase() {
    SwapCounted(&m_output, nullptr);
    SwapCounted(&m_inputA, nullptr);
    SwapCounted(&m_inputB, nullptr);
}

bool CTerrainBrushShaderBase::WriteDefaults(s32 tiles) {
    if (!VersionAccepted(this) || !CShader::InitializeParameters())
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->SetInt(kTileNum, tiles);
        const f32 range[4] = {0, 0, 64000, 64000}, zero[4] = {};
        block->SetVector4(kTrnRange, range);
        block->SetVector4(kCrlBrsh0, zero);
        block->SetVector4(kCrlBrsh1, zero);
    }
    return true;
}

void CTerrainBrushShaderBase::SetBrushTextures(CTexture* output, CTexture* inputA, CTexture* inputB,
                                               s32 mapSize) {
    SwapCounted(&m_output, output);
    SwapCounted(&m_inputA, inputA);
    SwapCounted(&m_inputB, inputB);
    m_mapSize = mapSize;
    if (m_mainParameters != nullptr)
        m_mainParameters->SetInt(kTileNum, mapSize / 32 + 1);
}

void CTerrainBrushShaderBase::SetTerrainRange(const f32 range[4]) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector4(kTrnRange, range);
}

void CTerrainBrushShaderBase::SetStaticSwitch0(s32 value) {
    RequestSwitchWord(this, 0, value);
}

s32 CTerrainBrushShaderBase::CommitParameters() {
    PrepareCommit(this);
    RecordUnordered(m_device, 0, UnorderedViewOf(m_output));
    BindComputeTexture(this, 128, m_inputA);
    BindComputeTexture(this, 129, m_inputB);
    return CShader::CommitParameters();
}

void CTerrainBrushShaderBase::InvalidatePass() {
    CShader::InvalidatePass();
    RecordUnordered(m_device, 0, nullptr);
    BindComputeTexture(this, 128, nullptr);
    BindComputeTexture(this, 129, nullptr);
}

bool CTerrainBrushShaderBase::GetDispatchSize(u32* x, u32* y, u32* z) {
    *x = *y = u32(std::max(m_mapSize, 0)) / 32 + 1;
    *z = 1;
    return true;
}

bool CTerrainBrushShaderBase::AcceptsVariation(const void* candidate, const void* requested) {
    return CShader::AcceptsVariation(candidate, requested) && SameRows(this, candidate, requested);
}

const S_SHADER_PARAMETER_TABLE* CTerrainMaterialBrushShader::ParameterList() {
    return &kMaterialBrushTable;
}

bool CTerrainMaterialBrushShader::InitializeParameters() {
    if (!WriteDefaults(65))
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->SetInt(kBckMatID, 0);
        block->SetInt(kOvlMatID, 0);
        block->SetFloat(kHgtBdOfs, 1.0f);
    }
    return true;
}

void CTerrainMaterialBrushShader::SetCircleBrushes(const f32 values[4]) {
    if (m_mainParameters == nullptr)
        return;
    const f32 second[4] = {values[0], 0, 0, 0};
    m_mainParameters->SetVector4(kCrlBrsh0, values);
    m_mainParameters->SetVector4(kCrlBrsh1, second);
}

void CTerrainMaterialBrushShader::SetBackgroundMaterial(s32 id) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetInt(kBckMatID, id);
}

void CTerrainMaterialBrushShader::SetOverlayMaterial(s32 id) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetInt(kOvlMatID, id);
}

void CTerrainMaterialBrushShader::SetHeightBoundOffset(f32 offset) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetFloat(kHgtBdOfs, offset);
}

void CTerrainMaterialBrushShader::SetStaticSwitch1(s32 value) {
    RequestSwitchWord(this, 1, value);
}

void CTerrainMaterialBrushShader::SetStaticSwitch2(u8 value) {
    RequestSwitchWord(this, 2, value);
}

const S_SHADER_PARAMETER_TABLE* CTerrainBrushShader::ParameterList() {
    return &kBrushTable;
}

void CTerrainBrushShader::SetCircleBrushes(const f32 values[8]) {
    if (m_mainParameters == nullptr)
        return;
    m_mainParameters->SetVector4(kCrlBrsh0, values);
    m_mainParameters->SetVector4(kCrlBrsh1, values + 4);
}

void CTerrainBrushShader::SetStaticSwitch1(u8 value) {
    RequestSwitchWord(this, 1, value);
}

} // namespace qhgl
