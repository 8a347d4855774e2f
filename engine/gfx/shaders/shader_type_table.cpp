// The shader-type table and the global integer source.
#include "engine/gfx/shaders/shader_type_table.h"

#include <atomic>
#include <cstring>

#include "engine/core/allocator.h"
#include "engine/core/system.h"

namespace qhgl {

namespace {

constexpr AllocationTag kTableTag(6);

// The built-in counter is asked from the recording thread only; the word is atomic all the same.
std::atomic<u32> g_counter{0};

s32 BuiltInCounter(u64, s32, s32, s32) {
    return s32(g_counter.fetch_add(1) & 0xFF);
}

ShaderValueSource g_source = BuiltInCounter;
u64 g_context = 0;

} // namespace

bool CShaderTypeTable::Allocate(u32 capacity, IMemoryAllocator* allocator) {
    if (m_records != nullptr)
        return false;
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr)
        return false;
    void* memory = allocator->Allocate(u64(capacity) * sizeof(S_SHADER_TYPE_RECORD), &kTableTag);
    if (memory == nullptr)
        return false;
    std::memset(memory, 0, u64(capacity) * sizeof(S_SHADER_TYPE_RECORD));
    m_allocator = allocator;
    m_allocation = memory;
    m_records = static_cast<S_SHADER_TYPE_RECORD*>(memory);
    m_capacity = capacity;
    m_count = 0;
    return true;
}

u32 CShaderTypeTable::Free() {
    if (m_allocation != nullptr && m_allocator != nullptr)
        m_allocator->Free(m_allocation);
    m_allocation = nullptr;
    m_records = nullptr;
    m_capacity = m_count = 0;
    return 0;
}

S_SHADER_TYPE_RECORD* CShaderTypeTable::Find(u32 key) const {
    for (u32 i = 0; i < m_count; ++i)
        if (m_records[i].key == key)
            return &m_records[i];
    return nullptr;
}

S_SHADER_TYPE_RECORD* CShaderTypeTable::Insert(u32 key) {
    if (Find(key) != nullptr)
        return nullptr;
    for (u32 i = 0; i < m_capacity; ++i)
        if (m_records[i].key == 0) {
            m_records[i].key = key;
            ++m_count;
            return &m_records[i];
        }
    return nullptr;
}

CShaderTypeTable& GetShaderTypeTable() {
    static CShaderTypeTable table;
    return table;
}

void SetValueSource(ShaderValueSource callback, u64 context) {
    if (callback == nullptr) {
        g_source = BuiltInCounter;
        g_context = 0;
        return;
    }
    g_source = callback;
    g_context = context;
}

void GetValueSource(ShaderValueSource* callback, u64* context) {
    *callback = g_source;
    *context = g_context;
}

s32 CallValueSource(u64, s32 b, s32 c, s32 d) {
    return g_source(g_context, b, c, d);
}

} // namespace qhgl
