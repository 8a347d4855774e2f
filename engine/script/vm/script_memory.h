// Allocation helpers of the script layer: every block is tagged 30, and a process-wide default
// allocator serves code that has no allocator of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {

// The allocation tag every machine, module and store allocation carries.
inline constexpr uint32_t kScriptAllocationTag = 30;

void* Allocate(qhgl::IMemoryAllocator* allocator, size_t size);
void* AllocateAligned(qhgl::IMemoryAllocator* allocator, size_t size, size_t alignment);
void Free(qhgl::IMemoryAllocator* allocator, void* block);

void SetDefaultAllocator(qhgl::IMemoryAllocator* allocator);
qhgl::IMemoryAllocator* GetDefaultAllocator();
void ClearDefaultAllocator();
void* DefaultAllocate(size_t size);
void DefaultFree(void* block);

class CBuiltinTable;

// The record every machine and module of an engine's scripts is created with: the owner value machines
// keep and the built-in function table every store of the engine's modules shares.
struct S_SCRIPT_ENVIRONMENT {
    uint64_t m_ownerValue = 0;
    CBuiltinTable* m_builtins = nullptr;
};
void SetScriptEnvironment(S_SCRIPT_ENVIRONMENT* environment);
S_SCRIPT_ENVIRONMENT* GetScriptEnvironment();

// A small record that carries an allocator to the version-stamp routines.
struct S_ALLOCATOR_HOLDER {
    qhgl::IMemoryAllocator* m_allocator;
};
S_ALLOCATOR_HOLDER* CreateAllocatorHolder(qhgl::IMemoryAllocator* allocator);
void DestroyAllocatorHolder(S_ALLOCATOR_HOLDER* holder);

inline size_t RoundUp(size_t value, size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Capacities of the one-block layouts are multiplied by element sizes and summed; larger ones than
// this cannot be laid out without the sizes wrapping (and far exceed the 16-bit depths anyway).
inline constexpr uint64_t kMaxBlockCapacity = uint64_t{1} << 32;

} // namespace zop
