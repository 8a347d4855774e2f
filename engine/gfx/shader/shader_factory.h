// The shader factory and the shader decorator: every shader class is created from a shader binary in one
// allocation holding the object, its feature modules, its parameter block, its program tables and its
// static-switch row buffers; a binary naming feature modules gets the decorated class, which walks them.
#pragma once

#include <new>

#include "engine/core/allocator.h"
#include "engine/core/system.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_feature.h"
#include "engine/gfx/shader/shadow_map.h"

namespace qhgl {

class IInputStream;

// T is CShader or a class derived from it with a default constructor and a static ParameterList() (null
// for none) declaring the shader's own parameters.
template <class T> class CShaderDecorator : public T {
public:
    CShaderDecorator() { this->m_flags &= ~kShaderFlagCommitting; }
    // The feature modules first, then T.
    ~CShaderDecorator() override { ShaderFeatureChainDestroy(m_chain); }

    bool Activate() override { return T::Activate() && ShaderFeatureChainValidate(m_chain, this); }
    void UnbindResources() override {
        ShaderFeatureChainUnbindResources(m_chain, this);
        T::UnbindResources();
    }
    s32 CommitParameters() override {
        if (this->m_flags & kShaderFlagVariationPending)
            this->ResolveVariation();
        this->m_flags |= kShaderFlagCommitting;
        this->RefreshShaderVariationIfDirty();
        ShaderFeatureChainUpdateConstants(m_chain, this);
        const s32 result = T::CommitParameters();
        this->m_flags &= ~kShaderFlagCommitting;
        return result;
    }
    CShaderFeature* FindFeature(const char* name) override { return ShaderFeatureChainFind(m_chain, name); }
    void SetTexture(s32 code, void* view, void* texture) override {
        T::SetTexture(code, view, texture);
        ShaderFeatureChainSetTexture(m_chain, code, view, texture);
    }
    bool InitializeParameters() override {
        return T::InitializeParameters() && ShaderFeatureChainSetDefaults(m_chain, this);
    }
    void ApplySamplerBindings(S_SAMPLER_DESCRIPTIONS* descriptions) override {
        T::ApplySamplerBindings(descriptions);
        ShaderFeatureChainApplySamplerBindings(m_chain, descriptions);
    }
    bool SelectVariation(u32 n) override {
        const bool selected = T::SelectVariation(n);
        // A variation chosen in the middle of a commit sees fresh feature constants.
        if (selected && (this->m_flags & kShaderFlagCommitting) &&
            (this->m_flags & kShaderFlagRefreshOnVariation))
            ShaderFeatureChainUpdateConstants(m_chain, this);
        return selected;
    }
    bool WantsPlainDraw(void*, s32, s32) override { return true; }

    // Consumes the caller's reference on the binary on every path. The new shader with one reference, or
    // null.
    static T* Create(CGraphicsDevice* device, CShaderBinary* binary, u32 extraCount,
                     CShaderParameterBlock* const* extraBlocks, IMemoryAllocator* allocator,
                     bool createPrograms, bool releaseProgramBlock, CShaderContext* context) {
        return CreateAs<CShaderDecorator<T>>(device, binary, extraCount, extraBlocks, allocator,
                                             createPrograms, releaseProgramBlock, context);
    }

    // The factory with D as the decorated class (CShaderDecorator<T> or a class derived from it).
    template <class D>
    static T* CreateAs(CGraphicsDevice* device, CShaderBinary* binary, u32 extraCount,
                       CShaderParameterBlock* const* extraBlocks, IMemoryAllocator* allocator,
                       bool createPrograms, bool releaseProgramBlock, CShaderContext* context) {
        if (binary == nullptr)
            return nullptr;
        allocator = ResolveAllocator(allocator);
        u32 featureBytes = 0, featureParameters = 0;
        if (allocator == nullptr || extraCount > kShaderMaxExtraBlocks ||
            !binary->ComputeFeatureStorage(&featureBytes, &featureParameters)) {
            binary->Release();
            return nullptr;
        }
        const bool decorated = featureBytes != 0;
        const S_SHADER_PARAMETER_TABLE* list = T::ParameterList();
        const u32 parameterCount = CShaderParameterBlock::GetParameterCount(list) + featureParameters;
        u32 programCount = 0;
        for (u32 s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s)
            programCount += binary->GetProgramCount(s);
        const u32 rowSize = binary->Header().switchRowSize;
        const bool rows = rowSize != 0 && binary->GetStateRecordCount(kShaderStateGroupCount) != 0;
        const u64 classBytes = Align16(decorated ? sizeof(D) : sizeof(T));
        const u64 objectBytes = classBytes + featureBytes;
        const u64 blockBytes =
            parameterCount
                ? Align16(sizeof(CShaderParameterBlock) + u64(parameterCount) * sizeof(S_SHADER_PARAMETER))
                : 0;
        const u64 tableBytes = Align16(u64(programCount) * sizeof(void*));
        const u64 rowBytes = rows ? Align16(2 * u64(rowSize)) : 0;
        static constexpr AllocationTag kTag(kTagShader);
        auto* memory = static_cast<u8*>(
            allocator->AllocateAlignedCleared(objectBytes + blockBytes + tableBytes + rowBytes, 16, &kTag));
        if (memory == nullptr) {
            binary->Release();
            return nullptr;
        }
        T* shader = nullptr;
        CShaderParameterBlock* blocks[kShaderMaxExtraBlocks] = {};
        u32 blockCount = 0;
        if (!decorated) {
            shader = new (memory) T();
            shader->m_ownerAllocator = allocator;
            for (u32 i = 0; i < extraCount; ++i)
                blocks[blockCount++] = extraBlocks[i];
        } else {
            auto* wrapped = new (memory) D();
            shader = wrapped;
            shader->m_ownerAllocator = allocator;
            void* chain = memory + classBytes;
            const u32 collected =
                CreateShaderFeatureChain(chain, binary, 0, nullptr)
                    ? ShaderFeatureChainCollect(static_cast<CShaderFeature*>(chain), blocks, allocator) + 1
                    : 0;
            if (collected == 0 || collected - 1 + extraCount > kShaderMaxExtraBlocks) {
                if (collected != 0)
                    wrapped->m_chain = static_cast<CShaderFeature*>(chain);
                shader->Release();
                binary->Release();
                return nullptr;
            }
            wrapped->m_chain = static_cast<CShaderFeature*>(chain);
            list = ShaderFeatureChainDeclareConstants(wrapped->m_chain, list);
            // The block was sized from the descriptors' counts; modules must declare no more than that.
            if (CShaderParameterBlock::GetParameterCount(list) > parameterCount) {
                shader->Release();
                binary->Release();
                return nullptr;
            }
            blockCount = collected - 1;
            for (u32 i = 0; i < extraCount; ++i)
                blocks[blockCount++] = extraBlocks[i];
        }
        u8* at = memory + objectBytes;
        void* blockStorage = parameterCount ? at : nullptr;
        at += blockBytes;
        S_SHADER_STAGE_PROGRAM** programs[E_SHADER_BINARY_STAGE_COUNT];
        auto** table = reinterpret_cast<S_SHADER_STAGE_PROGRAM**>(at);
        for (u32 s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s) {
            programs[s] = table;
            table += binary->GetProgramCount(s);
        }
        at += tableBytes;
        if (!shader->Initialize(device, allocator, binary, blockStorage, parameterCount ? list : nullptr,
                                blockCount, blocks, programs, rows ? at : nullptr, context)) {
            shader->Release();
            shader = nullptr;
        }
        if (shader != nullptr && createPrograms && !shader->CreatePrograms(releaseProgramBlock)) {
            binary->Release();
            shader->Release();
            return nullptr;
        }
        binary->Release();
        return shader;
    }

    static T* CreateFromBinary(CGraphicsDevice* device, CShaderBinary* binary, u32 extraCount,
                               CShaderParameterBlock* const* extraBlocks, IMemoryAllocator* allocator,
                               bool createPrograms, CShaderContext* context) {
        return Create(device, binary, extraCount, extraBlocks, allocator, createPrograms, true, context);
    }

    static T* CreateFromStream(CGraphicsDevice* device, IInputStream* stream, u32 extraCount,
                               CShaderParameterBlock* const* extraBlocks, IMemoryAllocator* allocator,
                               bool createPrograms, CShaderContext* context,
                               IMemoryAllocator* blockAllocator) {
        allocator = ResolveAllocator(allocator);
        CShaderBinary* binary = LoadShaderBinary(
            stream, allocator, createPrograms && blockAllocator ? blockAllocator : allocator);
        if (binary == nullptr)
            return nullptr;
        return Create(device, binary, extraCount, extraBlocks, allocator, createPrograms, true, context);
    }

    // As CreateFromStream with the shadow-map object's block appended to at most three caller blocks; the
    // shader keeps a reference on the object.
    static T* CreateFromStreamWithShadowMap(CGraphicsDevice* device, IInputStream* stream,
                                            CShadowMap* shadowMap, u32 extraCount,
                                            CShaderParameterBlock* const* extraBlocks,
                                            IMemoryAllocator* allocator, bool createPrograms,
                                            CShaderContext* context, IMemoryAllocator* blockAllocator) {
        if (shadowMap == nullptr || extraCount > kShaderMaxExtraBlocks - 1)
            return nullptr;
        CShaderParameterBlock* blocks[kShaderMaxExtraBlocks] = {};
        for (u32 i = 0; i < extraCount; ++i)
            blocks[i] = extraBlocks[i];
        blocks[extraCount] = shadowMap->m_parameters;
        T* shader = CreateFromStream(device, stream, extraCount + 1, blocks, allocator, createPrograms,
                                     context, blockAllocator);
        if (shader != nullptr)
            shader->SetShadowMap(shadowMap);
        return shader;
    }

    // A shadow-map shader for `shadowMap` (any variant): the object's block takes the place after at most
    // three caller blocks, and the shader keeps one reference on the object. Adds its own binary reference,
    // so the caller's is untouched; allocator null: the system's default. Null on failure, with the counts
    // of the binary and the object as they were.
    static T* CreateWithShadowmap(CGraphicsDevice* device, CShaderBinary* binary, CShadowMap* shadowMap,
                                  u32 extraCount, CShaderParameterBlock* const* extraBlocks,
                                  IMemoryAllocator* allocator, bool createPrograms, CShaderContext* context) {
        if (binary == nullptr || shadowMap == nullptr || extraCount > kShaderMaxExtraBlocks - 1)
            return nullptr;
        CShaderParameterBlock* blocks[kShaderMaxExtraBlocks] = {};
        for (u32 i = 0; i < extraCount; ++i)
            blocks[i] = extraBlocks[i];
        blocks[extraCount] = shadowMap->m_parameters;
        binary->AddReference();
        T* shader = Create(device, binary, extraCount + 1, blocks, ResolveAllocator(allocator),
                           createPrograms, false, context);
        if (shader != nullptr)
            shader->SetShadowMap(shadowMap);
        return shader;
    }

    CShaderFeature* m_chain = nullptr; // the first module, right behind the object
protected:
    static u64 Align16(u64 v) { return (v + 15) & ~u64(15); }
};

// The decorated form of compute shader classes: the feature modules also take part in the compute steps.
template <class T> class CShaderDecoratorWithAsyncCompute : public CShaderDecorator<T> {
public:
    bool BeginCompute(void* a, void* b, void* c) override {
        if (!T::BeginCompute(a, b, c))
            return false;
        for (CShaderFeature* f = this->m_chain; f != nullptr; f = f->m_next)
            if (!f->BeginCompute(a, this))
                return false;
        return true;
    }
    void UnbindCompute(void* a) override {
        for (CShaderFeature* f = this->m_chain; f != nullptr; f = f->m_next)
            f->UnbindCompute(a, this);
        T::UnbindCompute(a);
    }
    void CommitCompute(void* a) override {
        if (this->m_flags & kShaderFlagVariationPending)
            this->ResolveVariation();
        this->m_flags |= kShaderFlagCommitting;
        this->RefreshShaderVariationIfDirty();
        for (CShaderFeature* f = this->m_chain; f != nullptr; f = f->m_next)
            f->CommitCompute(a, this);
        T::CommitCompute(a);
        this->m_flags &= ~kShaderFlagCommitting;
    }

    static T* Create(CGraphicsDevice* device, CShaderBinary* binary, u32 extraCount,
                     CShaderParameterBlock* const* extraBlocks, IMemoryAllocator* allocator,
                     bool createPrograms, bool releaseProgramBlock, CShaderContext* context) {
        return CShaderDecorator<T>::template CreateAs<CShaderDecoratorWithAsyncCompute<T>>(
            device, binary, extraCount, extraBlocks, allocator, createPrograms, releaseProgramBlock, context);
    }
};

// The creator's entry points: the binary read from the caller's holder (a reference added for the call),
// allocator null: the system's default, programs created.
template <class X>
X* CreateShader(CShaderBinary* const* binaryHolder, CGraphicsDevice* device, u32 extraCount,
                CShaderParameterBlock* const* extraBlocks, IMemoryAllocator* allocator,
                CShaderContext* context) {
    CShaderBinary* binary = *binaryHolder;
    if (binary == nullptr)
        return nullptr;
    binary->AddReference();
    return CShaderDecorator<X>::Create(device, binary, extraCount, extraBlocks, ResolveAllocator(allocator),
                                       true, false, context);
}
template <class X>
X* CreateShader(CShaderBinary* const* binaryHolder, CGraphicsDevice* device, IMemoryAllocator* allocator,
                CShaderContext* context) {
    return CreateShader<X>(binaryHolder, device, 0, nullptr, allocator, context);
}

// The shadow-map shader entry points: the binary read from the caller's holder, programs created.
template <class X>
X* CreateShadowmapShader(CShaderBinary* const* binaryHolder, CGraphicsDevice* device, CShadowMap* shadowMap,
                         u32 extraCount, CShaderParameterBlock* const* extraBlocks,
                         IMemoryAllocator* allocator, CShaderContext* context) {
    return CShaderDecorator<X>::CreateWithShadowmap(device, *binaryHolder, shadowMap, extraCount, extraBlocks,
                                                    allocator, true, context);
}
template <class X>
X* CreateShadowmapShader(CShaderBinary* const* binaryHolder, CGraphicsDevice* device, CShadowMap* shadowMap,
                         IMemoryAllocator* allocator, CShaderContext* context) {
    return CreateShadowmapShader<X>(binaryHolder, device, shadowMap, 0, nullptr, allocator, context);
}

} // namespace qhgl
