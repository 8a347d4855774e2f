// Feature descriptor registry and the walkers over a shader's feature chain.
#include "engine/gfx/shader/shader_feature.h"

#include <cstring>

#include "engine/core/global_lock.h"
#include "engine/core/hash.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_binary.h"

namespace qhgl {

namespace {
CShaderFeatureDesc* g_descriptors = nullptr; // ascending hash; changed under the engine's global lock
}

bool CShaderFeature::MatchName(const char* name, u32 hash) const {
    return m_descriptor != nullptr && hash == m_descriptor->m_hash &&
           std::strcmp(name, m_descriptor->m_name) == 0;
}

CShaderFeatureDesc::CShaderFeatureDesc(const char* name) : m_name(name), m_hash(ComputeFeatureHash(name)) {
    CEngineGlobalLockGuard guard;
    CShaderFeatureDesc** at = &g_descriptors;
    while (*at != nullptr && (*at)->m_hash < m_hash)
        at = &(*at)->m_next;
    m_next = *at;
    *at = this;
}

CShaderFeatureDesc::~CShaderFeatureDesc() {
    CEngineGlobalLockGuard guard;
    for (CShaderFeatureDesc** at = &g_descriptors; *at != nullptr; at = &(*at)->m_next) {
        if (*at == this) {
            *at = m_next;
            break;
        }
    }
}

const CShaderFeatureDesc* CShaderFeatureDesc::First() {
    return g_descriptors;
}

const CShaderFeatureDesc* CShaderFeatureDesc::FindForRecord(const S_SHADER_FEATURE_PARAMS* record) {
    const char* name = CShaderBinary::GetFeatureName(record);
    for (const CShaderFeatureDesc* d = g_descriptors; d != nullptr && d->m_hash <= record->nameHash;
         d = d->m_next)
        if (d->m_hash == record->nameHash && std::strcmp(d->m_name, name) == 0)
            return d;
    return nullptr;
}

const S_SHADER_FEATURE_KEY* CShaderFeatureDesc::FindParameter(const S_SHADER_FEATURE_PARAMS* record,
                                                              const char* key) {
    const u32 hash = ComputeFeatureHash(key);
    const S_SHADER_FEATURE_KEY* keys = CShaderBinary::GetFeatureKeys(record);
    for (u32 i = 0; i < record->keyCount; ++i)
        if (keys[i].keyHash == hash)
            return &keys[i];
    return nullptr;
}

bool CreateShaderFeatureChain(void* storage, const CShaderBinary* binary, u32 extraCount,
                              const S_SHADER_FEATURE_PARAMS* const* extraRecords) {
    auto* at = static_cast<u8*>(storage);
    CShaderFeature* previous = nullptr;
    bool built = false;
    const u32 total = binary->GetFeatureCount() + extraCount;
    for (u32 i = 0; i < total; ++i) {
        const S_SHADER_FEATURE_PARAMS* record = i < binary->GetFeatureCount()
                                                    ? binary->GetFeatureRecord(i)
                                                    : extraRecords[i - binary->GetFeatureCount()];
        const CShaderFeatureDesc* descriptor = CShaderFeatureDesc::FindForRecord(record);
        if (descriptor == nullptr)
            continue;
        const u32 size = descriptor->GetInstanceSize(record);
        if (size == 0)
            continue;
        if (!descriptor->CreateInstance(at, record, binary))
            return false;
        auto* instance = reinterpret_cast<CShaderFeature*>(at);
        instance->m_next = nullptr;
        instance->m_record = record;
        instance->m_descriptor = descriptor;
        if (previous != nullptr)
            previous->m_next = instance;
        previous = instance;
        built = true;
        at += (size + 15) & ~15u;
    }
    return built;
}

const S_SHADER_PARAMETER_TABLE* ShaderFeatureChainDeclareConstants(CShaderFeature* chain,
                                                                   const S_SHADER_PARAMETER_TABLE* table) {
    for (CShaderFeature* f = chain; f != nullptr; f = f->m_next)
        table = f->DeclareParameters(table);
    return table;
}

u32 ShaderFeatureChainCollect(CShaderFeature* chain, CShaderParameterBlock* blocks[4],
                              IMemoryAllocator* allocator) {
    u32 count = 0;
    for (CShaderFeature* f = chain; f != nullptr; f = f->m_next) {
        if (CShaderParameterBlock* block = f->GetSharedBlock(allocator)) {
            if (count < 4)
                blocks[count] = block;
            ++count;
        }
    }
    return count;
}

void ShaderFeatureChainDestroy(CShaderFeature* chain) {
    while (chain != nullptr) {
        CShaderFeature* next = chain->m_next;
        chain->~CShaderFeature();
        chain = next;
    }
}

CShaderFeature* ShaderFeatureChainFind(CShaderFeature* chain, const char* name) {
    const u32 hash = ComputeFeatureHash(name);
    for (CShaderFeature* f = chain; f != nullptr; f = f->m_next)
        if (f->MatchName(name, hash))
            return f;
    return nullptr;
}

bool ShaderFeatureChainSetDefaults(CShaderFeature* chain, CShader* shader) {
    for (CShaderFeature* f = chain; f != nullptr; f = f->m_next)
        if (!f->SetDefaults(shader))
            return false;
    return true;
}

bool ShaderFeatureChainValidate(CShaderFeature* chain, CShader* shader) {
    for (CShaderFeature* f = chain; f != nullptr; f = f->m_next)
        if (!f->OnActivate(shader))
            return false;
    return true;
}

void ShaderFeatureChainUpdateConstants(CShaderFeature* chain, CShader* shader) {
    for (CShaderFeature* f = chain; f != nullptr; f = f->m_next)
        f->UpdateConstants(shader);
}

void ShaderFeatureChainNotify7(CShaderFeature* chain, CShader* shader) {
    for (CShaderFeature* f = chain; f != nullptr; f = f->m_next)
        f->UnbindResources(shader);
}

void ShaderFeatureChainNotify10(CShaderFeature* chain, S_SAMPLER_DESCRIPTIONS* descriptions) {
    for (CShaderFeature* f = chain; f != nullptr; f = f->m_next)
        f->ApplySamplerBindings(descriptions);
}

void ShaderFeatureChainSetTexture(CShaderFeature* chain, s32 code, void* view, void* texture) {
    for (CShaderFeature* f = chain; f != nullptr; f = f->m_next)
        f->SetTexture(code, view, texture);
}

void SetVelocityFlag(CShaderFeature* /*module*/, CShader* shader, u32 on) {
    if (shader == nullptr)
        return;
    if ((on & 1) != 0)
        shader->m_flags |= kShaderFlag2000;
    else
        shader->m_flags &= ~u32(kShaderFlag2000);
}

} // namespace qhgl
