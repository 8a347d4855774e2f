// Material feature modules: the registry of feature descriptors (ordered by name hash), the module
// interface every instance implements, and the walkers over a shader's chain of instances.
#pragma once

#include "engine/gfx/shader/shader_binary_format.h"
#include "engine/gfx/shader/shader_parameter_block.h"

namespace qhgl {

class CShader;
class CShaderBinary;
class CShaderFeatureDesc;
struct S_SAMPLER_DESCRIPTIONS;

// One module instance, built in its shader's storage and linked to the next.
class CShaderFeature {
public:
    CShaderFeature() = default;
    CShaderFeature(const CShaderFeature&) = delete;
    CShaderFeature& operator=(const CShaderFeature&) = delete;
    // Destroys the module in place; the storage belongs to the shader.
    virtual ~CShaderFeature() = default;
    virtual const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
        return cursor;
    }
    virtual CShaderParameterBlock* GetSharedBlock(IMemoryAllocator*) { return nullptr; }
    virtual bool SetDefaults(CShader*) { return true; }
    virtual bool BeginCompute(void*, CShader*) { return true; }
    virtual bool OnActivate(CShader*) { return true; }
    virtual void UnbindCompute(void*, CShader*) {}
    virtual void UnbindResources(CShader*) {}
    virtual void CommitCompute(void*, CShader*) {}
    virtual void UpdateConstants(CShader*) {}
    virtual void ApplySamplerBindings(S_SAMPLER_DESCRIPTIONS*) {}
    virtual void SetTexture(s32 /*code*/, void* /*view*/, void* /*texture*/) {}
    virtual bool MatchName(const char* name, u32 hash) const;

    CShaderFeature* m_next = nullptr;
    const S_SHADER_FEATURE_PARAMS* m_record = nullptr;
    const CShaderFeatureDesc* m_descriptor = nullptr;
};

// A registered feature: its name, the feature hash of the name, and how to build its instances.
class CShaderFeatureDesc {
public:
    // Registers the descriptor before the first one whose hash is not smaller (unsigned order).
    explicit CShaderFeatureDesc(const char* name);
    CShaderFeatureDesc(const CShaderFeatureDesc&) = delete;
    CShaderFeatureDesc& operator=(const CShaderFeatureDesc&) = delete;
    // Unregisters.
    virtual ~CShaderFeatureDesc();
    virtual u32 GetParameterCount(const S_SHADER_FEATURE_PARAMS*) const { return 0; }
    // 0: the record gets no instance.
    virtual u32 GetInstanceSize(const S_SHADER_FEATURE_PARAMS*) const = 0;
    virtual bool Construct(void* storage, const S_SHADER_FEATURE_PARAMS* record,
                           const CShaderBinary* binary) const = 0;
    virtual bool CreateInstance(void* storage, const S_SHADER_FEATURE_PARAMS* record,
                                const CShaderBinary* binary) const {
        return Construct(storage, record, binary);
    }

    // The descriptor with the record's hash and exact name, or null.
    static const CShaderFeatureDesc* FindForRecord(const S_SHADER_FEATURE_PARAMS* record);
    // The record's first {key hash, value} pair for a key name, or null.
    static const S_SHADER_FEATURE_KEY* FindParameter(const S_SHADER_FEATURE_PARAMS* record, const char* key);
    static const CShaderFeatureDesc* First();

    const char* m_name;
    u32 m_hash;
    CShaderFeatureDesc* m_next = nullptr;
};

// Builds an instance for every record with a registered descriptor and a non-zero size, each at the next
// 16-byte boundary; false when a creation fails or nothing was built.
bool CreateShaderFeatureChain(void* storage, const CShaderBinary* binary, u32 extraCount,
                              const S_SHADER_FEATURE_PARAMS* const* extraRecords);
const S_SHADER_PARAMETER_TABLE* ShaderFeatureChainDeclareConstants(CShaderFeature* chain,
                                                                   const S_SHADER_PARAMETER_TABLE* table);
// Stores up to four shared blocks; returns how many instances answered with one.
u32 ShaderFeatureChainCollect(CShaderFeature* chain, CShaderParameterBlock* blocks[4],
                              IMemoryAllocator* allocator);
void ShaderFeatureChainDestroy(CShaderFeature* chain);
CShaderFeature* ShaderFeatureChainFind(CShaderFeature* chain, const char* name);
bool ShaderFeatureChainSetDefaults(CShaderFeature* chain, CShader* shader);
bool ShaderFeatureChainValidate(CShaderFeature* chain, CShader* shader);
void ShaderFeatureChainUpdateConstants(CShaderFeature* chain, CShader* shader);
void ShaderFeatureChainNotify7(CShaderFeature* chain, CShader* shader);
void ShaderFeatureChainNotify10(CShaderFeature* chain, S_SAMPLER_DESCRIPTIONS* descriptions);
// The two walkers by what they pass on: the modules' resource unbinding and their sampler bindings.
inline void ShaderFeatureChainUnbindResources(CShaderFeature* chain, CShader* shader) {
    ShaderFeatureChainNotify7(chain, shader);
}
inline void ShaderFeatureChainApplySamplerBindings(CShaderFeature* chain,
                                                   S_SAMPLER_DESCRIPTIONS* descriptions) {
    ShaderFeatureChainNotify10(chain, descriptions);
}
// Sets or clears the shader's velocity flag (0x2000, answered by IsFlag2000Set) from bit 0 of `on`; the
// module that asks is not read.
void SetVelocityFlag(CShaderFeature* module, CShader* shader, u32 on);
void ShaderFeatureChainSetTexture(CShaderFeature* chain, s32 code, void* view, void* texture);

} // namespace qhgl
