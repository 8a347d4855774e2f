// Two global services of the standard-material feature modules: the shader-type table that maps a shader
// type to its G-buffer target layout, and the replaceable source of an integer asked once per commit.
#pragma once

#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl {

class IMemoryAllocator;

struct S_SHADER_TYPE_RECORD {
    u32 key; // 0: free
    u32 values[2];
};

class CShaderTypeTable final : public CResource {
public:
    // The deleting destructor frees only the object.
    void DeleteThis() override {}
    // False when records already exist.
    bool Allocate(u32 capacity, IMemoryAllocator* allocator);
    u32 Free();
    u32 Destroy() { return Free(); }
    S_SHADER_TYPE_RECORD* Find(u32 key) const;
    // Null when the key is present or no record is free; only the key is written.
    S_SHADER_TYPE_RECORD* Insert(u32 key);
    S_SHADER_TYPE_RECORD* Get(u32 i) const { return i < m_count ? &m_records[i] : nullptr; }
    u32 Capacity() const { return m_capacity; }
    u32 Count() const { return m_count; }

private:
    u32 m_capacity = 0;
    u32 m_count = 0;
    S_SHADER_TYPE_RECORD* m_records = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    void* m_allocation = nullptr;
};

CShaderTypeTable& GetShaderTypeTable();

using ShaderValueSource = s32 (*)(u64 context, s32 b, s32 c, s32 d);
// A null callback restores the built-in counter (0, 1, ..., 255, 0, ...) with context 0.
void SetValueSource(ShaderValueSource callback, u64 context);
void GetValueSource(ShaderValueSource* callback, u64* context);
// The callback's answer for (stored context, b, c, d); `a` is replaced by the stored context.
s32 CallValueSource(u64 a, s32 b, s32 c, s32 d);

} // namespace qhgl
