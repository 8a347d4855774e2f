// Skeleton pose: per-joint local and global SRT transforms, dirty flags and parent indices in one
// block, reference counted.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl {

// Joint arrays, in storage order: local transforms, global transforms (48 bytes each), then three
// 32-bit arrays: global-dirty flags (the global must be recomputed from the local), local-dirty flags
// (the local must be recomputed from the global) and parent indices (-1 for none). All five live in one
// 16-byte aligned block of jointCount * 108 bytes rounded up to 16, tag 18.
class CPose : public CResource {
public:
    // A pose of `jointCount` joints from `allocator` (the system's default allocator when null), with
    // reference count 1; null when the count is negative or memory or an allocator is missing. Every
    // joint starts as a root (-1) with identity local and global transforms and both flags clear.
    static CPose* Create(s32 jointCount, IMemoryAllocator* allocator = nullptr);

    // Replaces the joint block with a fresh one for `jointCount` joints (initialised as by Create) and
    // returns the old block to the allocator. On failure answers false and keeps the old block.
    bool Allocate(s32 jointCount);

    // When the joint's global is dirty: brings the parent's global up to date first, then
    // global = TransformPointBySRT(parent global, local); a root copies its local; clears the flag.
    // Out-of-range joints are ignored; a parent index outside the pose counts as no parent.
    void UpdateGlobalTransform(s32 joint);
    static void UpdateGlobalTransform(CPose* pose, s32 joint) { pose->UpdateGlobalTransform(joint); }

    // Copies the five joint arrays of `source` when both poses have the same joint count; false otherwise.
    static bool CopyFrom(CPose* destination, const CPose* source);
    // Brings the joint's global transform up to date and returns it; null for a joint outside the pose.
    static const S_SRT* GetTransform(CPose* pose, s32 joint);

    s32 GetJointCount() const { return m_jointCount; }
    IMemoryAllocator* GetAllocator() const { return m_allocator; }
    S_SRT* GetLocalTransforms() const { return m_local; }
    S_SRT* GetGlobalTransforms() const { return m_global; }
    s32* GetGlobalDirtyFlags() const { return m_globalDirty; }
    s32* GetLocalDirtyFlags() const { return m_localDirty; }
    s32* GetParentIndices() const { return m_parent; }

    // Destroys the pose and frees it and its block through its allocator.
    void DeleteThis() override;

private:
    explicit CPose(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CPose() override;

    IMemoryAllocator* m_allocator;
    void* m_block = nullptr;
    s32 m_jointCount = 0;
    S_SRT* m_local = nullptr;
    S_SRT* m_global = nullptr;
    s32* m_globalDirty = nullptr;
    s32* m_localDirty = nullptr;
    s32* m_parent = nullptr;
};

// The pose under the name its buffer operations use.
using CPoseBuffer = CPose;

} // namespace qhgl
