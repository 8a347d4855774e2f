// The shader base class: set-up from the shader binary, program creation with location tables, passes,
// activation and commit, state-group and variation selection, parameter access and destruction.
#include "engine/gfx/shader/shader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shadow_map.h"

namespace qhgl {

namespace {

constexpr AllocationTag kShaderTag(kTagShader);

// Byte offsets inside the group-0 record.
constexpr u32 kGroup0LightLimits = 4;
constexpr u32 kGroup0MainLight = 20;
constexpr u32 kGroup0FogMode = 24;
constexpr u32 kGroup0FogSubMode = 28;
constexpr u32 kGroup0ShadowWord = 32;

s32 ReadS32(const u8* p) {
    s32 v;
    std::memcpy(&v, p, 4);
    return v;
}

bool OneOf(u32 code, std::initializer_list<u32> accepted) {
    return std::find(accepted.begin(), accepted.end(), code) != accepted.end();
}

// The profile codes a shader accepts (a stage without programs counts as 0).
bool ProfilesAccepted(const CShaderBinary& binary) {
    const S_SHADER_BINARY_HEADER& h = binary.Header();
    auto code = [&](u32 stage) {
        return binary.GetProgramCount(stage) ? ShaderBinaryStageProfile(h, stage) : 0u;
    };
    const u32 vertex = code(E_SHADER_BINARY_STAGE_VERTEX);
    const u32 compute = code(E_SHADER_BINARY_STAGE_COMPUTE);
    if (!OneOf(vertex, {0, 0x41, 0x3a, 0x3b}))
        return false;
    if (binary.GetProgramCount(E_SHADER_BINARY_STAGE_HULL) &&
        (!OneOf(h.pixelProfile, {0x10041, 0x1003a, 0x1003b}) || h.hullProfile != 0x20041))
        return false;
    if (binary.GetProgramCount(E_SHADER_BINARY_STAGE_DOMAIN) && h.domainProfile != 0x40041)
        return false;
    if (!OneOf(code(E_SHADER_BINARY_STAGE_GEOMETRY), {0, 0x80041, 0x8003a, 0x8003b}))
        return false;
    if (!OneOf(compute, {0, 0x100041, 0x10003a, 0x10003b}))
        return false;
    return vertex != 0 || compute != 0;
}

} // namespace

CShader::CShader() {
    m_referenceCount = 1;
    m_flags = (m_flags & ~0x2407u) | 0x3c0u;
}

CShader::~CShader() {
    if (m_shaderBinary != nullptr) {
        CShader::ReleasePrograms();
        m_shaderBinary->Release();
        m_shaderBinary = nullptr;
    }
    if (m_mainParameters != nullptr && m_context != nullptr && m_context->m_currentShader == this)
        m_context->BindShader(nullptr);
    for (CShaderParameterBlock*& block : m_extraParameters) {
        if (block != nullptr)
            block->Release();
        block = nullptr;
    }
    if (m_boundTextures != nullptr)
        m_boundTextures->Release();
    if (m_shadowMap != nullptr)
        m_shadowMap->Release();
    if (m_context != nullptr)
        ReleaseEngineObjectRef(m_context);
    if (m_device != nullptr)
        ReleaseEngineObjectRef(m_device);
}

void CShader::DeleteThis() {
    IMemoryAllocator* owner = m_ownerAllocator;
    this->~CShader();
    if (owner != nullptr)
        owner->Free(this);
}

bool CShader::Initialize(CGraphicsDevice* device, IMemoryAllocator* owner, CShaderBinary* binary,
                         void* mainBlockStorage, const S_SHADER_PARAMETER_TABLE* mainTable, u32 extraCount,
                         CShaderParameterBlock* const* extraBlocks,
                         S_SHADER_STAGE_PROGRAM** const programs[E_SHADER_BINARY_STAGE_COUNT],
                         void* rowStorage, CShaderContext* context) {
    m_device = device;
    if (device != nullptr)
        AddReferenceUnderGlobalLock(device);
    m_ownerAllocator = owner;
    if (binary == nullptr)
        return false;
    // The binary is shared with the resource scheduler's thread, which drops its file's reference there.
    binary->LockedAddReference();
    m_shaderBinary = binary;
    if (context != nullptr) {
        AddReferenceUnderGlobalLock(context);
        m_context = context;
    } else {
        m_context = CShaderContext::GetOrCreate(device, owner);
    }
    if (mainTable != nullptr && mainBlockStorage != nullptr)
        m_mainParameters = CShaderParameterBlock::Construct(mainBlockStorage, mainTable);
    if (extraCount > kShaderMaxExtraBlocks)
        return false;
    for (u32 i = 0; i < extraCount; ++i) {
        m_extraParameters[i] = extraBlocks[i];
        if (extraBlocks[i] != nullptr)
            extraBlocks[i]->AddReference();
    }
    for (u32 s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s) {
        m_programs[s] = programs ? programs[s] : nullptr;
        if (m_programs[s] != nullptr)
            std::fill_n(m_programs[s], binary->GetProgramCount(s), nullptr);
    }
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    std::fill(std::begin(m_samplerNames), std::end(m_samplerNames), nullptr);
    if (!ProfilesAccepted(*binary))
        return false;

    // State groups: record 0 of every present group, row 0 of the static switches in both row buffers.
    m_stateGroups = 0;
    for (u32 g = 0; g < kShaderSelectionCount; ++g) {
        const u32 count = binary->GetStateRecordCount(g);
        m_stateGroups |= (count > 0 ? 1u : 0u) << (2 * g) | (count > 1 ? 1u : 0u) << (2 * g + 1);
        if (g < kShaderStateGroupCount && count > 0)
            std::memcpy(m_stateRecords[g], binary->GetStateRecord(g, 0), kShaderStateRecordSizes[g]);
    }
    const u32 rowSize = binary->Header().switchRowSize;
    if (rowSize != 0 && rowStorage != nullptr) {
        m_currentVariation = static_cast<u8*>(rowStorage);
        m_requestedVariation = m_currentVariation + rowSize;
        if (binary->GetStateRecordCount(kShaderStateGroupCount) > 0) {
            std::memcpy(m_currentVariation, binary->GetStateRecord(kShaderStateGroupCount, 0), rowSize);
            std::memcpy(m_requestedVariation, m_currentVariation, rowSize);
        }
    }
    std::fill(std::begin(m_selectedState), std::end(m_selectedState), 0u);
    m_passEntries = binary->GetEntry(m_selectedState);
    SwitchBindingList(0);
    m_flags |= kShaderFlagCreatePrograms | kShaderFlagLookUpEntries;
    m_currentPass = -1;
    m_boundTextures = nullptr;
    if (!InitializeParameters())
        return false;
    ResetSamplerDescriptions(&m_samplerDescriptions);
    ApplySamplerBindings(&m_samplerDescriptions);
    m_flags |= kShaderFlagRebuildBindings;
    return true;
}

S_SHADER_STAGE_PROGRAM* CShader::MakeProgram(u32 stage, u32 index) {
    CShaderProgram* program = m_shaderBinary->GetStageProgram(stage, m_device, index);
    if (program == nullptr)
        return nullptr;
    // The blocks the location table lists: the context's five, the main block, the extra blocks.
    const CShaderParameterBlock* blocks[5 + 1 + kShaderMaxExtraBlocks] = {};
    u32 blockCount = 0;
    for (u32 i : kContextProgramBlocks)
        blocks[blockCount++] = m_context ? m_context->GetBlock(i) : nullptr;
    blocks[blockCount++] = m_mainParameters;
    for (CShaderParameterBlock* extra : m_extraParameters)
        blocks[blockCount++] = extra;
    // The context's global block lists only the parameters this shader's programs use.
    const u64 used = m_shaderBinary->Header().usedContextParameters;
    auto listed = [&](u32 b, s32 n) {
        if (blocks[b]->Record(n).stageIndex[stage] < 0)
            return false;
        return !blocks[b]->HasActiveSet() || (n < 64 && (used >> n & 1));
    };
    u32 entries = 0;
    for (u32 b = 0; b < blockCount; ++b)
        for (s32 n = 0; blocks[b] && n < blocks[b]->m_paramCount; ++n)
            entries += listed(b, n) ? 1 : 0;
    auto* record = static_cast<S_SHADER_STAGE_PROGRAM*>(m_ownerAllocator->Allocate(
        sizeof(S_SHADER_STAGE_PROGRAM) + u64(entries) * sizeof(S_STAGE_CONSTANT_ENTRY), &kShaderTag));
    if (record == nullptr) {
        program->Release();
        return nullptr;
    }
    record->program = program;
    record->table.identity = u64(reinterpret_cast<uintptr_t>(program));
    record->table.entryCount = entries;
    record->table.padding = 0;
    S_STAGE_CONSTANT_ENTRY* entry = record->table.Entries();
    for (u32 b = 0; b < blockCount; ++b) {
        for (s32 n = 0; blocks[b] && n < blocks[b]->m_paramCount; ++n) {
            if (!listed(b, n))
                continue;
            const u32 location = program->FindConstant(blocks[b]->GetDeclaration(n)->name);
            entry->location = location;
            entry->registerLocation =
                location ? CShaderProgram::MakeConstantLocation(location >> 28, location & 0xFFFF, 1) : 0;
            entry->elementCount = u16((location >> 16) & 0xFFF);
            entry->notRead = 0;
            ++entry;
        }
    }
    return record;
}

bool CShader::CreatePrograms(bool releaseProgramBlock) {
    if (m_shaderBinary == nullptr)
        return true;
    bool result = true;
    for (u32 s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s) {
        for (u32 i = 0; m_programs[s] && i < m_shaderBinary->GetProgramCount(s); ++i) {
            if (m_programs[s][i] != nullptr)
                continue;
            m_programs[s][i] = MakeProgram(s, i);
            result = result && m_programs[s][i] != nullptr;
        }
    }
    if (result && releaseProgramBlock)
        m_shaderBinary->ReleaseProgramBlock();
    return result;
}

bool CShader::CreatePassPrograms() {
    m_flags &= ~kShaderFlagCreatePrograms;
    RefreshShaderVariationIfDirty();
    if (m_shaderBinary == nullptr || m_passEntries == nullptr)
        return true;
    for (u32 p = 0; p < m_shaderBinary->GetPassCount(); ++p) {
        const S_SHADER_ENTRY& e = m_passEntries[p];
        const s16 indices[E_SHADER_BINARY_STAGE_COUNT] = {e.vertexProgram,   e.pixelProgram,
                                                          e.hullProgram,     e.domainProgram,
                                                          e.geometryProgram, e.computeProgram};
        for (u32 s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s) {
            if (indices[s] < 0 || m_programs[s] == nullptr || m_programs[s][indices[s]] != nullptr)
                continue;
            m_programs[s][indices[s]] = MakeProgram(s, u32(indices[s]));
            if (m_programs[s][indices[s]] == nullptr)
                return false;
        }
    }
    return true;
}

void CShader::ReleasePrograms() {
    if (m_shaderBinary == nullptr)
        return;
    for (u32 s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s) {
        for (u32 i = 0; m_programs[s] && i < m_shaderBinary->GetProgramCount(s); ++i) {
            S_SHADER_STAGE_PROGRAM* record = m_programs[s][i];
            if (record == nullptr)
                continue;
            if (m_context != nullptr) {
                if (m_context->GetStageProgram(s) == record)
                    m_context->m_programs[s] = nullptr;
                m_context->ForgetRecordedProgram(record->program);
            }
            record->program->Release();
            m_ownerAllocator->Free(record);
            m_programs[s][i] = nullptr;
        }
    }
}

// ---- Passes ----

void CShader::BindPassProgram(u32 stage, s16 index) {
    S_SHADER_STAGE_PROGRAM* program = nullptr;
    if (index >= 0 && m_programs[stage] != nullptr && u32(index) < m_shaderBinary->GetProgramCount(stage))
        program = m_programs[stage][index];
    m_context->SetStageProgram(stage, program);
}

bool CShader::ApplyPass(s32 n) {
    if ((m_flags & kShaderFlagCreatePrograms) && !CreatePassPrograms())
        return false;
    if (m_shaderBinary == nullptr || m_context == nullptr || m_passEntries == nullptr || n < 0 ||
        u32(n) >= m_shaderBinary->GetPassCount())
        return false;
    const S_SHADER_ENTRY& e = m_passEntries[n];
    BindPassProgram(E_SHADER_BINARY_STAGE_VERTEX, e.vertexProgram);
    BindPassProgram(E_SHADER_BINARY_STAGE_HULL, e.hullProgram);
    BindPassProgram(E_SHADER_BINARY_STAGE_DOMAIN, e.domainProgram);
    BindPassProgram(E_SHADER_BINARY_STAGE_GEOMETRY, e.geometryProgram);
    BindPassProgram(E_SHADER_BINARY_STAGE_COMPUTE, e.computeProgram);
    BindPassProgram(E_SHADER_BINARY_STAGE_PIXEL, e.pixelProgram);
    return true;
}

bool CShader::ApplyComputePass(void* /*a*/, s32 n) {
    if ((m_flags & kShaderFlagCreatePrograms) && !CreatePassPrograms())
        return false;
    if (m_shaderBinary == nullptr || m_context == nullptr || m_passEntries == nullptr || n < 0 ||
        u32(n) >= m_shaderBinary->GetPassCount())
        return false;
    BindPassProgram(E_SHADER_BINARY_STAGE_COMPUTE, m_passEntries[n].computeProgram);
    return true;
}

bool CShader::SetPass(s32 n) {
    if (!ApplyPass(n))
        return false;
    m_currentPass = n;
    SwitchBindingList(n);
    if (m_context->GetStageProgram(E_PARAMETER_STAGE_COMPUTE) != nullptr) {
        if (m_context->IsInComputeSection()) {
            OnComputeSectionContinued(n);
            return true;
        }
        m_context->SetComputeSection(true);
    } else {
        m_context->SetComputeSection(false);
    }
    return true;
}

bool CShader::SetComputePass(void* a, s32 n) {
    if (!ApplyComputePass(a, n))
        return false;
    m_currentPass = n;
    OnComputePassSet(a, n);
    return true;
}

bool CShader::BeginCompute(void* a, void* b, void* c) {
    if (!AcceptsComputeBegin(a, b, c) || m_context == nullptr)
        return false;
    m_context->BindShader(this);
    if (!ApplyComputePass(a, 0)) {
        m_context->SetBlockSlot(E_CONTEXT_BLOCK_SHADER_MAIN, nullptr);
        return false;
    }
    return true;
}

bool CShader::Activate() {
    if (m_context == nullptr)
        return false;
    m_context->BindShader(this);
    if (m_stateGroups & 1) {
        const u8* group0 = m_stateRecords[0];
        m_context->SelectMainLight(ReadS32(group0 + kGroup0MainLight));
        if (ReadS32(group0 + kGroup0ShadowWord) != 0 &&
            m_context->m_environment->shadowMapProvider != nullptr) {
            m_context->m_environment->shadowMapProvider->OnShadowShaderActivated(this);
            m_flags |= kShaderFlagFetchShadowMaps;
        }
        const s32 fogMode = ReadS32(group0 + kGroup0FogMode);
        const s32 fogSubMode = ReadS32(group0 + kGroup0FogSubMode);
        if (fogMode != m_context->m_fogMode || fogSubMode != m_context->m_fogSubMode) {
            m_context->m_fogMode = fogMode;
            m_context->m_fogSubMode = fogSubMode;
            m_context->UpdateFog(m_context->m_environment->fog);
        }
    }
    if (!ApplyPass(0)) {
        m_context->SetBlockSlot(E_CONTEXT_BLOCK_SHADER_MAIN, nullptr);
        return false;
    }
    return true;
}

void CShader::CommitCompute(void* a) {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    if (m_flags & kShaderFlagCreatePrograms)
        ApplyComputePass(a, m_currentPass);
    if (m_context != nullptr)
        m_context->UploadDirtyBlocks();
}

s32 CShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    UpdateBindings();
    if (m_flags & kShaderFlagCreatePrograms)
        ApplyPass(m_currentPass);
    if (m_context == nullptr)
        return 0;
    // The light arrays are written straight into the display list, never uploaded by their block.
    CShaderParameterBlock* lights = m_context->GetBlock(E_CONTEXT_BLOCK_LIGHT);
    CShaderParameterBlock* arrays = m_context->GetBlock(E_CONTEXT_BLOCK_LIGHT_ARRAY);
    constexpr u64 kLightBits = 0x3f8; // "litDir" to "litOcc"
    constexpr u64 kArrayBits = 0x0f;  // "DirLit" to "HemiLit"
    if ((lights->m_dirtyMask & kLightBits) || (arrays->m_dirtyMask & kArrayBits)) {
        const s32 limits[4] = {GetLightLimit(0), GetLightLimit(1), GetLightLimit(2), GetLightLimit(3)};
        m_context->AssembleLightParameters(limits);
        lights->m_dirtyMask &= ~kLightBits;
        arrays->m_dirtyMask &= ~kArrayBits;
    }
    return m_context->UploadDirtyBlocks();
}

void CShader::UnbindCompute(void* /*a*/) {
    if (m_boundTextures != nullptr) {
        m_boundTextures->Release();
        m_boundTextures = nullptr;
        m_flags |= 0x1c0;
    }
    if (m_context != nullptr)
        m_context->SetStageProgram(E_PARAMETER_STAGE_COMPUTE, nullptr);
}

void CShader::UnbindResources() {
    if (m_boundTextures != nullptr) {
        m_boundTextures->Release();
        m_boundTextures = nullptr;
        m_flags |= 0x1c0;
    }
    if (m_context == nullptr)
        return;
    m_context->SetStageProgram(E_PARAMETER_STAGE_VERTEX,
                               m_context->GetStageProgram(E_PARAMETER_STAGE_VERTEX));
    for (u32 s : {E_PARAMETER_STAGE_HULL, E_PARAMETER_STAGE_DOMAIN, E_PARAMETER_STAGE_GEOMETRY,
                  E_PARAMETER_STAGE_COMPUTE})
        m_context->SetStageProgram(s, nullptr);
    m_context->SetStageProgram(E_PARAMETER_STAGE_PIXEL, m_context->GetStageProgram(E_PARAMETER_STAGE_PIXEL));
}

void CShader::EndComputeSection() {
    if (m_context != nullptr)
        m_context->SetComputeSection(false);
}

u32 CShader::GetComputePassCount() {
    return m_shaderBinary ? m_shaderBinary->GetPassCount() : 0;
}

u32 CShader::GetPassCount() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    return m_shaderBinary ? m_shaderBinary->GetPassCount() : 0;
}

void CShader::RefreshShaderVariationIfDirty() {
    if (!(m_flags & kShaderFlagLookUpEntries) || m_shaderBinary == nullptr)
        return;
    m_passEntries = m_shaderBinary->GetEntry(m_selectedState);
    SwitchBindingList(std::max(m_currentPass, 0));
    m_flags &= ~kShaderFlagLookUpEntries;
}

// ---- State groups and variations ----

bool CShader::SelectState(u32 group, u32 n) {
    if (m_shaderBinary == nullptr || n >= m_shaderBinary->GetStateRecordCount(group))
        return false;
    m_selectedState[group] = n;
    std::memcpy(m_stateRecords[group], m_shaderBinary->GetStateRecord(group, n),
                kShaderStateRecordSizes[group]);
    m_flags |= kShaderFlagCreatePrograms | kShaderFlagLookUpEntries;
    if (group == 0 || group == 4)
        m_flags |= kShaderFlagRebuildBindings; // the sampler slot names follow the records
    return true;
}

bool CShader::SelectStateByKey(u32 group, const void* key) {
    if (m_shaderBinary == nullptr)
        return false;
    bool exact = false;
    const s32 index = m_shaderBinary->FindStateRecord(group, key, &exact);
    if (index >= 0 && u32(index) != m_selectedState[group] &&
        u32(index) < m_shaderBinary->GetStateRecordCount(group)) {
        switch (group) {
        case 0:
            SelectState0(u32(index));
            break;
        case 1:
            SelectState1(u32(index));
            break;
        case 2:
            SelectState2(u32(index));
            break;
        case 3:
            SelectState3(u32(index));
            break;
        case 4:
            SelectState4(u32(index));
            break;
        default:
            SelectState5(u32(index));
            break;
        }
    }
    return exact;
}

bool CShader::SelectVariation(u32 n) {
    if (m_shaderBinary == nullptr || m_currentVariation == nullptr ||
        n >= m_shaderBinary->GetStateRecordCount(kShaderStateGroupCount))
        return false;
    const u32 rowSize = m_shaderBinary->Header().switchRowSize;
    m_selectedState[kShaderStateGroupCount] = n;
    std::memcpy(m_currentVariation, m_shaderBinary->GetStateRecord(kShaderStateGroupCount, n), rowSize);
    std::memcpy(m_requestedVariation, m_currentVariation, rowSize);
    m_flags = (m_flags & ~kShaderFlagVariationPending) | kShaderFlagCreatePrograms | kShaderFlagLookUpEntries;
    if (m_flags & kShaderFlagRefreshOnVariation)
        RefreshShaderVariationIfDirty();
    return true;
}

bool CShader::ResolveVariation() {
    m_flags &= ~kShaderFlagVariationPending;
    const u32 rows = m_shaderBinary && m_currentVariation
                         ? m_shaderBinary->GetStateRecordCount(kShaderStateGroupCount)
                         : 0;
    if (m_selectedState[kShaderStateGroupCount] < rows &&
        AcceptsVariation(m_currentVariation, m_requestedVariation))
        return true;
    for (u32 i = 0; i < rows; ++i) {
        if (AcceptsVariation(m_shaderBinary->GetStateRecord(kShaderStateGroupCount, i),
                             m_requestedVariation)) {
            m_flags &= ~kShaderFlagVariationPending;
            if (i != m_selectedState[kShaderStateGroupCount])
                SelectVariation(i);
            return true;
        }
    }
    OnNoVariationAccepted();
    if (m_currentVariation != nullptr)
        std::memcpy(m_requestedVariation, m_currentVariation, m_shaderBinary->Header().switchRowSize);
    return false;
}

bool CShader::UpdateGroup1Key(u32 key) {
    u32 current;
    std::memcpy(&current, m_stateRecords[1], 4);
    if ((m_stateGroups & (1u << 3)) && ((key ^ current) & 0xf1ff1u) != 0)
        return SelectState1ByKey(key);
    return true;
}

bool CShader::SetStateKey(u32 key, const S_VECTOR4* colours) {
    if (!(m_stateGroups & (1u << 6)))
        return true;
    bool result = true;
    u32 compatibility, current;
    std::memcpy(&compatibility, m_stateRecords[3], 4);
    std::memcpy(&current, m_stateRecords[3] + 4, 4);
    if (key != current && (m_stateGroups & (1u << 7))) {
        bool keep = (key & current) == key;
        for (u32 i = 0; i < 4 && keep; ++i) {
            const u32 bit = 1u << (1 + 4 * i);
            keep = ((key ^ current) & bit) == 0 || (compatibility >> i & 1);
        }
        if (!keep) {
            const u32 wanted[2] = {0, key};
            result = SelectState3ByKey(wanted);
        }
    }
    if (m_context != nullptr)
        m_context->SetMaterialColourKey(key, colours);
    return result;
}

bool CShader::SetSkinning(s32 blendCount, s32 paletteSize, u32 skinningFlags, s32 thirdCount) {
    if (!(m_stateGroups & (1u << 4)))
        return true;
    bool result = true;
    auto limits = [&](u32* flags, s32* blend, s32* palette, s32* third) {
        std::memcpy(flags, m_stateRecords[2], 4);
        std::memcpy(blend, m_stateRecords[2] + 4, 4);
        std::memcpy(palette, m_stateRecords[2] + 8, 4);
        std::memcpy(third, m_stateRecords[2] + 12, 4);
    };
    u32 flags;
    s32 blend, palette, third;
    limits(&flags, &blend, &palette, &third);
    if (m_stateGroups & (1u << 5)) {
        const bool fits = ((flags & 4) || ((palette == 0) == (paletteSize == 0))) &&
                          (palette >= paletteSize || paletteSize < 2) && third >= thirdCount &&
                          (third == 0 || thirdCount != 0) && ((flags & 1) || blendCount == blend) &&
                          ((skinningFlags & 0x20) || !(flags & 0x20)) &&
                          ((flags & 0xc0) == (skinningFlags & 0xc0));
        if (!fits) {
            const u32 key[4] = {skinningFlags & 0xe0, u32(blendCount), u32(paletteSize), u32(thirdCount)};
            if (!SelectState2ByKey(key)) {
                result = false;
                limits(&flags, &blend, &palette, &third);
                paletteSize = std::min(paletteSize, palette);
            }
        }
    } else {
        paletteSize = std::min(paletteSize, palette);
    }
    if (m_context == nullptr)
        return result;
    m_context->SetBlendCount(blendCount);
    s32 matrices = paletteSize != 0 ? paletteSize : blendCount + 1;
    if (skinningFlags & 0x80)
        matrices *= 2;
    // Three float4 rows per matrix; the pending upload range is cut to the new length.
    CShaderParameterBlock* transform = m_context->GetBlock(E_CONTEXT_BLOCK_TRANSFORM);
    S_SHADER_PARAMETER& l2w = transform->Record(kTransformL2W);
    const u32 declared = transform->GetDeclaration(kTransformL2W)->arrayLength;
    const u32 length = std::min<u32>(u32(3 * std::max(matrices, 0)), declared);
    l2w.arrayLength = u16(length);
    if (l2w.dirtyFirst >= length) {
        l2w.dirtyFirst = l2w.dirtyCount = 0;
        transform->m_dirtyMask &= ~CShaderParameterBlock::Bit(kTransformL2W);
    } else if (u32(l2w.dirtyFirst) + l2w.dirtyCount > length) {
        l2w.dirtyCount = u16(length - l2w.dirtyFirst);
    }
    m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL)->SetFloat(kGlobalMatrixIndex, paletteSize != 0 ? 1.0f : 0.0f);
    return result;
}

s32 CShader::GetLightLimit(u32 kind) const {
    if (!(m_stateGroups & 1) || kind > 3)
        return 0;
    return ReadS32(m_stateRecords[0] + kGroup0LightLimits + 4 * kind);
}

// ---- Names and lists ----

const char* CShader::GetName() {
    return m_shaderBinary ? m_shaderBinary->GetName() : "";
}

u32 CShader::CountListItems(const S_SHADER_DEFAULT_RECORD* record) {
    if (record == nullptr || record->itemsOffset == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(record) + record->itemsOffset;
    const size_t length = std::strlen(text);
    const u32 separators = u32(std::count(text, text + length, ';'));
    return 1 + separators - (length > 0 && text[length - 1] == ';' ? 1 : 0);
}

u32 CShader::GetListItem(char* buffer, u32 capacity, const S_SHADER_DEFAULT_RECORD* record, u32 n) {
    if (capacity > 0)
        buffer[0] = 0;
    if (record == nullptr || record->itemsOffset == 0)
        return 0;
    const char* item = reinterpret_cast<const char*>(record) + record->itemsOffset;
    for (u32 i = 0; i < n; ++i) {
        item = std::strchr(item, ';');
        if (item == nullptr)
            return 0;
        ++item;
    }
    const char* end = std::strchr(item, ';');
    const u32 length = u32(end ? end - item : std::strlen(item));
    if (length == 0 && *item == 0)
        return 0;
    if (length < capacity) {
        std::memcpy(buffer, item, length);
        buffer[length] = 0;
    }
    return length;
}

// ---- Parameter access ----

CShaderParameterBlock* CShader::FindParameter(const char* name, s32* index) {
    *index = -1;
    if (m_mainParameters != nullptr && (*index = m_mainParameters->FindParameter(name)) >= 0)
        return m_mainParameters;
    for (CShaderParameterBlock* block : m_extraParameters)
        if (block != nullptr && (*index = block->FindParameter(name)) >= 0)
            return block;
    return nullptr;
}

bool CShader::SetParameterByName(const char* name, u32 type, u32 count, const void* data) {
    s32 index = -1;
    CShaderParameterBlock* block = FindParameter(name, &index);
    if (block == nullptr || index < 0)
        return false;
    if (block->Record(index).arrayLength != 0)
        block->SetRangeByType(index, type, count, data);
    else
        block->SetValueByType(index, type, data, m_device);
    return true;
}

bool CShader::SetParameterByHandle(s32 handle, u32 type, u32 count, const void* data, const char* name) {
    const s32 b = (handle >> 14) & 3;
    const s32 start = b > 0 ? b - 1 : 0;
    for (s32 i = 0; i < 4; ++i) {
        CShaderParameterBlock* block = m_extraParameters[(start + i) % 4];
        if (block == nullptr)
            continue;
        const s32 index = block->FindParameterIndexWithHint(handle & 0x3FFF, name);
        if (index < 0)
            continue;
        if (block->Record(index).arrayLength != 0)
            block->SetRangeByType(index, type, count, data);
        else
            block->SetValueByType(index, type, data, m_device);
        return true;
    }
    return false;
}

bool CShader::SetParameterValues(s32 handle, u32 type, u32 count, const void* data, const char* name) {
    if (handle > 0x3FFF && SetParameterByHandle(handle, type, count, data, name))
        return true;
    if (m_mainParameters != nullptr) {
        const s32 index = m_mainParameters->FindParameterIndexWithHint(handle & 0x3FFF, name);
        if (index >= 0) {
            if (m_mainParameters->Record(index).arrayLength != 0)
                m_mainParameters->SetRangeByType(index, type, count, data);
            else
                m_mainParameters->SetValueByType(index, type, data, m_device);
            return true;
        }
    }
    return handle <= 0x3FFF && SetParameterByHandle(handle, type, count, data, name);
}

CShaderParameterBlock* CShader::FindExtraBlockByTable(const S_SHADER_PARAMETER_TABLE* table) {
    for (CShaderParameterBlock* block : m_extraParameters)
        for (const S_SHADER_PARAMETER_TABLE* t = block ? block->m_paramTable : nullptr; t != nullptr;
             t = t->next)
            if (t == table)
                return block;
    return nullptr;
}

bool CShader::IsTextureListInOrder(const S_MATERIAL_TEXTURE_LIST& list) {
    for (u32 i = 0; i < list.stageCount && i < kMaterialTextureEntries; ++i)
        if (list.entries[i].value != i)
            return false;
    return true;
}

s32 CShader::GetComputeSamplerRegister(s32 code) const {
    return m_shaderBinary ? m_shaderBinary->FindComputeSamplerRegister(code) : 16;
}

void CShader::ResolveParameterHandles(S_SHADER_PARAMETER_REFERENCE_LIST* list) {
    if (m_mainParameters == nullptr || list == nullptr || list->records == nullptr)
        return;
    for (u32 r = 0; r < list->count; ++r) {
        S_SHADER_PARAMETER_REFERENCE& record = list->records[r];
        s32 result = m_mainParameters->FindParameterHandleWithHint(record.handle, record.name);
        if (result < 0) {
            for (u32 i = 0; i < kShaderMaxExtraBlocks; ++i) {
                if (m_extraParameters[i] == nullptr)
                    continue;
                const s32 found =
                    m_extraParameters[i]->FindParameterHandleWithHint(record.handle, record.name);
                if (found >= 0) {
                    // Two bits hold 1 + the block; the fourth block is named by the third, whose search
                    // goes on to it.
                    result = s32(std::min<u32>(i + 1, 3) << 14) | (found & 0x3fff);
                    break;
                }
            }
        }
        record.handle = s16(result);
    }
}

bool CShader::ComputeParameterStorageSize(const CShaderBinary* binary, u32* instanceBytes,
                                          u32* parameterCount) {
    return binary != nullptr && binary->ComputeFeatureStorage(instanceBytes, parameterCount);
}

void CShader::SetShadowMap(CShadowMap* shadowMap) {
    if (shadowMap != nullptr)
        shadowMap->AddReference();
    if (m_shadowMap != nullptr)
        m_shadowMap->Release();
    m_shadowMap = shadowMap;
}

bool CShader::AddExtraBlock(CShaderParameterBlock* block) {
    for (CShaderParameterBlock*& slot : m_extraParameters) {
        if (slot == nullptr) {
            slot = block;
            block->AddReference();
            return true;
        }
    }
    return false;
}

void CShader::SetExtraBlock(u32 i, CShaderParameterBlock* block) {
    if (i >= kShaderMaxExtraBlocks || block == nullptr)
        return;
    block->AddReference();
    if (m_extraParameters[i] != nullptr)
        m_extraParameters[i]->Release();
    m_extraParameters[i] = block;
}

bool CShader::ApplyDefaultValues() {
    const S_SHADER_DEFAULT_BLOCK* block = m_shaderBinary ? m_shaderBinary->GetDefaultValues() : nullptr;
    if (block == nullptr)
        return false;
    // One record's values; a record with more is refused rather than overflowing it.
    alignas(16) f32 values[4 * 256];
    for (u32 i = 0; i < block->recordCount; ++i) {
        const S_SHADER_DEFAULT_RECORD* record = m_shaderBinary->GetDefaultRecord(i);
        if ((record->flags & kShaderDefaultSkip) || record->valueOffset == 0)
            continue;
        const u64 bytes = u64(record->elementCount) * ShaderDefaultElementBytes(record->kind);
        if (bytes > sizeof(values))
            continue;
        const u8* from = reinterpret_cast<const u8*>(record) + record->valueOffset;
        std::memcpy(values, from, bytes);
        if (record->kind == 5 || record->kind == 6) {
            for (u32 k = 0; k < record->elementCount; ++k) {
                const s32 integer = s32(values[k]);
                std::memcpy(&values[k], &integer, 4);
            }
        }
        SetParameterByName(reinterpret_cast<const char*>(record) + record->nameOffset, record->kind,
                           record->elementCount, values);
    }
    return true;
}

} // namespace qhgl
