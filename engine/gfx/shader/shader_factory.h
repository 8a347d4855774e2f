// The shader factory: every shader class is created from a shader binary in one allocation holding the
// object, its parameter block, its program tables and its static-switch row buffers.
#pragma once

#include <new>

#include "engine/core/allocator.h"
#include "engine/core/system.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

class IInputStream;

// T is CShader or a class derived from it with a default constructor; its static ParameterList() (null
// for none) declares the shader's own parameters.
template <class T> class CShaderDecorator {
public:
    // Consumes the caller's reference on the binary on every path. The new shader with one reference, or
    // null.
    static T* Create(CGraphicsDevice* device, CShaderBinary* binary, u32 extraCount,
                     CShaderParameterBlock* const* extraBlocks, IMemoryAllocator* allocator,
                     bool createPrograms, bool releaseProgramBlock, CShaderContext* context) {
        allocator = ResolveAllocator(allocator);
        u32 featureBytes = 0, featureParameters = 0;
        if (binary == nullptr)
            return nullptr;
        if (allocator == nullptr || !binary->ComputeFeatureStorage(&featureBytes, &featureParameters)) {
            binary->Release();
            return nullptr;
        }
        // Feature modules would be built behind the object; with none registered the shader is a plain T.
        const S_SHADER_PARAMETER_TABLE* list = T::ParameterList();
        const u32 parameterCount = CShaderParameterBlock::GetParameterCount(list) + featureParameters;
        u32 programCount = 0;
        for (u32 s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s)
            programCount += binary->GetProgramCount(s);
        const u32 rowSize = binary->Header().switchRowSize;
        const bool rows = rowSize != 0 && binary->GetStateRecordCount(kShaderStateGroupCount) != 0;
        const u64 objectBytes = Align16(sizeof(T)) + featureBytes;
        const u64 blockBytes = parameterCount ? Align16(CShaderParameterBlock::GetStorageSize(list)) : 0;
        const u64 tableBytes = Align16(u64(programCount) * sizeof(void*));
        const u64 rowBytes = rows ? Align16(2 * u64(rowSize)) : 0;
        static constexpr AllocationTag kTag(kTagShader);
        auto* memory = static_cast<u8*>(
            allocator->AllocateAlignedCleared(objectBytes + blockBytes + tableBytes + rowBytes, 16, &kTag));
        if (memory == nullptr) {
            binary->Release();
            return nullptr;
        }
        T* shader = new (memory) T();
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
        shader->m_ownerAllocator = allocator;
        if (!shader->Initialize(device, allocator, binary, blockStorage, parameterCount ? list : nullptr,
                                extraCount, extraBlocks, programs, rows ? at : nullptr, context)) {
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

private:
    static u64 Align16(u64 v) { return (v + 15) & ~u64(15); }
};

} // namespace qhgl
