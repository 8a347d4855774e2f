// Material library shaders: the embedded library loaded at set-up, the four selected entries copied into
// the slot arrays at every commit, the entries listed and looked up by name for the material tools.
#include "engine/gfx/shaders/material_library_shaders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/allocator.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shaders/material_library.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 P = kParameterStagePixel;
const S_SHADER_PARAMETER_DECL kLibraryDecls[] = {
    {"MBNum", P, E_SHADER_PARAMETER_INT, 0},    {"MBIdx", P, E_SHADER_PARAMETER_INT, 4},
    {"rDirt", P, E_SHADER_PARAMETER_FLOAT, 0},  {"MBOff", P, E_SHADER_PARAMETER_FLOAT4, 4},
    {"MBSiz", P, E_SHADER_PARAMETER_FLOAT4, 4}, {"MBsc", P, E_SHADER_PARAMETER_FLOAT4, 4},
    {"MBAmb", P, E_SHADER_PARAMETER_FLOAT4, 4}};
const S_SHADER_PARAMETER_TABLE kLibraryTable{nullptr, 0, CMaterialLibraryShader::kParameterCount,
                                             kLibraryDecls};
constexpr s32 kTexture128 = 128, kTexture129 = 129;

const char* RecordName(const S_SHADER_DEFAULT_RECORD* record) {
    return record != nullptr ? reinterpret_cast<const char*>(record) + record->nameOffset : "";
}

s32 ReadInt(const CShaderParameterBlock* block, s32 n, u32 i = 0) {
    s32 v = 0;
    const void* storage = CShaderParameterBlock::StoragePointer(block->Record(n));
    std::memcpy(&v, static_cast<const u8*>(storage ? storage : block->Record(n).value) + 4 * i, 4);
    return v;
}

// "equal, or the row has the texture (1) that the request does without (0)".
bool Serves(s32 row, s32 request) {
    return row == request || (row == 1 && request == 0);
}

} // namespace

const S_SHADER_PARAMETER_TABLE* CMaterialLibraryShader::ParameterList() {
    return &kLibraryTable;
}

CMaterialLibraryShader::~CMaterialLibraryShader() {
    SetLibrary(nullptr);
}

void CMaterialLibraryShader::SetLibrary(CMaterialLibrary* library) {
    SwapCounted(&m_library, library);
}

s32 CMaterialLibraryShader::RowWord(const void* row, u32 i, s32 fallback) const {
    if (row == nullptr || (i + 1) * 4 > SwitchRowSize(this))
        return fallback;
    s32 v;
    std::memcpy(&v, static_cast<const u8*>(row) + 4 * i, 4);
    return v;
}

void CMaterialLibraryShader::SetTexture129State(s32 v) {
    RequestSwitchWord(this, 1, v);
}

void CMaterialLibraryShader::SetTexture128State(s32 v) {
    RequestSwitchWord(this, 2, v);
}

bool CMaterialLibraryShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    u32 size = 0;
    const u8* bytes = m_shaderBinary != nullptr ? m_shaderBinary->GetEmbeddedLibrary(&size) : nullptr;
    if (bytes != nullptr && m_library == nullptr) {
        CMemoryInputStream stream;
        if (stream.Open(bytes, 0, size)) {
            m_library = LoadMaterialLibrary(&stream, m_device, m_ownerAllocator,
                                            m_shaderBinary->EmbeddedLibraryHasNames(), size);
            stream.Close();
        }
    }
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return true;
    block->BindExternalArray(kSlotsA, m_a, sizeof m_a);
    block->BindExternalArray(kSlotsB, m_b, sizeof m_b);
    block->BindExternalArray(kSlotsC, m_c, sizeof m_c);
    block->BindExternalArray(kSlotsD, m_d, sizeof m_d);
    block->SetFloat(kScale, 1.0f);
    block->SetInt(kSlotCount, 1);
    const s32 zero[4] = {};
    block->SetValues(kIndices, 0, 4, zero);
    return true;
}

void CMaterialLibraryShader::ApplySamplerBindings(S_SAMPLER_DESCRIPTIONS* descriptions) {
    CShader::ApplySamplerBindings(descriptions);
    if (m_bindingList == nullptr || m_shaderBinary == nullptr)
        return;
    const S_SHADER_BINDING_ELEMENT* element = m_shaderBinary->GetBindingElements(m_bindingList);
    for (u32 i = 0; i < m_bindingList->count; ++i)
        if (element[i].codeA == kLibraryTextureKind)
            m_libraryTextureSlot = element[i].samplerRegister;
}

void CMaterialLibraryShader::FillSlots() {
    CShaderParameterBlock* block = m_mainParameters;
    const u64 inputs = CShaderParameterBlock::Bit(kSlotCount) | CShaderParameterBlock::Bit(kIndices);
    if (m_library == nullptr || block == nullptr || (block->m_dirtyMask & inputs) == 0)
        return;
    const s32 n = std::min(ReadInt(block, kSlotCount), s32(kSlots));
    RequestSwitchWord(this, 0, n);
    for (s32 i = 0; i < n; ++i) {
        const S_MATERIAL_LIBRARY_ENTRY* e = m_library->Entry(u32(ReadInt(block, kIndices, u32(i))));
        if (e != nullptr) {
            std::memcpy(m_a[i], &e->a, 16);
            std::memcpy(m_b[i], &e->b, 16);
            std::memcpy(m_c[i], e->c, 12);
            std::memcpy(m_d[i], &e->d, 16);
        } else {
            const f32 none[4] = {0, 0, 0, 0}, c[4] = {0, 0, 0, 1};
            std::memcpy(m_b[i], none, 16);
            std::memcpy(m_c[i], c, 16);
            std::memcpy(m_d[i], none, 16);
        }
    }
    if (n > 0)
        for (s32 p = kSlotsA; p <= kSlotsD; ++p)
            CShaderContext::MarkParameterRangeDirty(block, p, 0, u32(n));
}

void CMaterialLibraryShader::UpdateTextureStates() {
    if (!(m_options.flags & 0x2000))
        return;
    if (m_flags & kShaderFlagRebuildBindings) {
        if (m_flags & kShaderFlagVariationPending)
            ResolveVariation();
        RefreshShaderVariationIfDirty();
        if (m_samplerDescriptions.blocking == 0)
            RebuildTextureBindings();
        m_flags &= ~kShaderFlagRebuildBindings;
    }
    const S_MATERIAL_TEXTURE_LIST& list = m_materialRecord;
    for (s32 kind : {kTexture128, kTexture129}) {
        const S_SAMPLER_DESCRIPTION* d = FindSamplerDescription(m_samplerDescriptions.t, kind);
        const s32 at = d != nullptr ? d->listPosition : -1;
        s32 state = -1;
        if (at >= 0 && at < s32(std::min<u32>(list.totalCount, kMaterialTextureEntries)) &&
            list.entries[at].codeT == kind) {
            const S_MATERIAL_TEXTURE_ENTRY& e = list.entries[at];
            const bool differs = (list.stageCount != 0 || e.value != 0) &&
                                 (list.stageCount == 0 || list.entries[0].value != e.value);
            state = differs || ((m_options.flags & 0x100) && (m_options.optionByte & 0x8)) ? 1 : 0;
        }
        RequestSwitchWord(this, kind == kTexture128 ? 2 : 1, state);
    }
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if ((m_flags & kShaderFlagRebuildBindings) && m_samplerDescriptions.blocking == 0) {
        RebuildTextureBindings();
        m_flags &= ~kShaderFlagRebuildBindings;
    }
}

s32 CMaterialLibraryShader::CommitParameters() {
    FillSlots();
    UpdateTextureStates();
    if (m_libraryTextureSlot >= 0 && m_libraryTextureSlot < s32(kShaderSamplerSlots)) {
        CTextureSet* set = m_library != nullptr ? m_library->m_textures : nullptr;
        m_samplerTextures[m_libraryTextureSlot] = set != nullptr ? set->Entry(0) : nullptr;
    }
    return CShader::CommitParameters();
}

u32 CMaterialLibraryShader::CountListItems(const S_SHADER_DEFAULT_RECORD* record) {
    if (std::strcmp(RecordName(record), "MBIdx") != 0)
        return CShader::CountListItems(record);
    return m_library != nullptr ? m_library->m_entryCount : 0;
}

u32 CMaterialLibraryShader::GetListItem(char* buffer, u32 capacity, const S_SHADER_DEFAULT_RECORD* record,
                                        u32 n) {
    if (std::strcmp(RecordName(record), "MBIdx") != 0)
        return CShader::GetListItem(buffer, capacity, record, n);
    if (capacity > 0)
        buffer[0] = 0;
    if (m_library == nullptr || n >= m_library->m_entryCount)
        return 0;
    if (m_library->HasNames()) {
        const u32 length = m_library->NameLength(n);
        if (length < capacity)
            std::memcpy(buffer, m_library->NameOf(n), length + 1);
        return length;
    }
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%u", n);
    if (length <= 0 || u32(length) >= capacity)
        return 0;
    std::memcpy(buffer, digits, size_t(length) + 1);
    return u32(length);
}

void CMaterialLibraryShader::ResolveParameterHandles(S_SHADER_PARAMETER_REFERENCE_LIST* list) {
    CShader::ResolveParameterHandles(list);
    if (list == nullptr || list->records == nullptr || m_library == nullptr || !m_library->HasNames())
        return;
    S_SHADER_PARAMETER_REFERENCE* indices = nullptr;
    S_SHADER_PARAMETER_REFERENCE* names = nullptr;
    for (u32 r = 0; r < list->count; ++r) {
        S_SHADER_PARAMETER_REFERENCE& record = list->records[r];
        if (record.name == nullptr || record.data == nullptr)
            continue;
        if (record.kind == kParameterReferenceIntegers && std::strcmp(record.name, "MBIdx") == 0)
            indices = &record;
        else if (record.kind == kParameterReferenceText && std::strcmp(record.name, "MBName") == 0)
            names = &record;
    }
    if (indices == nullptr || names == nullptr)
        return;
    const char* text = static_cast<const char*>(names->data);
    const size_t length = strnlen(text, names->count);
    static constexpr AllocationTag kTag(kTagShader);
    char* line = static_cast<char*>(m_ownerAllocator->Allocate(length + 1, &kTag));
    if (line == nullptr)
        return;
    auto* data = static_cast<s32*>(indices->data);
    const char* at = text;
    const char* end = text + length;
    for (u32 i = 0; i < std::min<u32>(4, indices->count) && at < end; ++i) {
        const char* stop = std::find(at, end, '\n');
        size_t n = size_t(stop - at);
        if (n > 0 && at[n - 1] == '\r')
            --n;
        std::memcpy(line, at, n);
        line[n] = 0;
        const s32 found = m_library->FindIndex(line);
        if (found >= 0 && data[i] != found)
            data[i] = found;
        at = stop < end ? stop + 1 : end;
    }
    m_ownerAllocator->Free(line);
}

bool CMaterialLibraryShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CShader::AcceptsVariation(candidate, requested))
        return false;
    const s32 r2 = RowWord(candidate, 2, -1), q2 = RowWord(requested, 2, -1);
    if (RowWord(candidate, 0, 0) != RowWord(requested, 0, 0) && !(r2 == -1 && q2 == -1))
        return false;
    return Serves(RowWord(candidate, 1, -1), RowWord(requested, 1, -1)) && Serves(r2, q2);
}

s32 CMaterialLibrarySwitchShader::CommitParameters() {
    UpdateMaterialTextureSwitches(this, m_options, 4, 5);
    return CMaterialLibraryShader::CommitParameters();
}

bool CMaterialLibrarySwitchShader::AcceptsVariation(const void* candidate, const void* requested) {
    return CMaterialLibraryShader::AcceptsVariation(candidate, requested) &&
           RowWord(candidate, 3, 0) == RowWord(requested, 3, 0) &&
           Serves(RowWord(candidate, 4, 0), RowWord(requested, 4, 0)) &&
           (RowWord(candidate, 5, 0) != 0) == (RowWord(requested, 5, 0) != 0);
}

} // namespace qhgl
