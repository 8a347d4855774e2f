// Skeleton pose storage and global-transform updates.
#include "engine/core/math/pose.h"

#include <cstring>
#include <new>

#include "engine/core/math/srt.h"
#include "engine/core/system.h"

namespace qhgl {
namespace {

constexpr u64 kBytesPerJoint = 2 * sizeof(S_SRT) + 3 * sizeof(s32);
static_assert(kBytesPerJoint == 108);

inline u64 BlockSize(s32 jointCount) {
    return (static_cast<u64>(jointCount) * kBytesPerJoint + 15u) & ~u64{15};
}

} // namespace

CPose* CPose::Create(s32 jointCount, IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr || jointCount < 0) {
        return nullptr;
    }
    const AllocationTag tag(kTagPose);
    void* memory = allocator->AllocateAligned(sizeof(CPose), alignof(CPose), &tag);
    if (memory == nullptr) {
        return nullptr;
    }
    CPose* pose = new (memory) CPose(allocator);
    if (!pose->Allocate(jointCount)) {
        pose->~CPose();
        allocator->Free(memory);
        return nullptr;
    }
    pose->SetReferenceCount(1);
    return pose;
}

bool CPose::Allocate(s32 jointCount) {
    if (jointCount < 0) {
        return false;
    }
    void* block = nullptr;
    if (jointCount > 0) {
        const AllocationTag tag(kTagPose);
        block = m_allocator->AllocateAligned(BlockSize(jointCount), 16, &tag);
        if (block == nullptr) {
            return false;
        }
    }
    if (m_block != nullptr) {
        m_allocator->Free(m_block);
    }
    m_block = block;
    m_jointCount = jointCount;
    if (block == nullptr) {
        m_local = m_global = nullptr;
        m_globalDirty = m_localDirty = m_parent = nullptr;
        return true;
    }
    const size_t n = static_cast<size_t>(jointCount);
    auto* bytes = static_cast<unsigned char*>(block);
    m_local = reinterpret_cast<S_SRT*>(bytes);
    m_global = m_local + n;
    m_globalDirty = reinterpret_cast<s32*>(m_global + n);
    m_localDirty = m_globalDirty + n;
    m_parent = m_localDirty + n;
    const S_SRT identity = SRTIdentity();
    for (size_t i = 0; i < n; ++i) {
        m_local[i] = identity;
        m_global[i] = identity;
        m_globalDirty[i] = 0;
        m_localDirty[i] = 0;
        m_parent[i] = -1;
    }
    return true;
}

CPose::~CPose() {
    if (m_block != nullptr) {
        m_allocator->Free(m_block);
        m_block = nullptr;
    }
}

void CPose::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CPose();
    allocator->Free(this);
}

void CPose::UpdateGlobalTransform(s32 joint) {
    if (joint < 0 || joint >= m_jointCount || m_globalDirty[joint] == 0) {
        return;
    }
    // Cleared before the parent is visited, so that a parent chain that loops back ends here instead of
    // recursing without bound.
    m_globalDirty[joint] = 0;
    const s32 parent = m_parent[joint];
    if (parent >= 0 && parent < m_jointCount && parent != joint) {
        UpdateGlobalTransform(parent);
        TransformPointBySRT(&m_global[joint], &m_global[parent], &m_local[joint]);
    } else {
        m_global[joint] = m_local[joint];
    }
}

bool CPose::CopyFrom(CPose* destination, const CPose* source) {
    if (destination == nullptr || source == nullptr || destination->m_jointCount != source->m_jointCount) {
        return false;
    }
    if (destination != source && destination->m_jointCount > 0) {
        std::memcpy(destination->m_block, source->m_block,
                    static_cast<size_t>(source->m_jointCount) * static_cast<size_t>(kBytesPerJoint));
    }
    return true;
}

const S_SRT* CPose::GetTransform(CPose* pose, s32 joint) {
    if (pose == nullptr || joint < 0 || joint >= pose->m_jointCount) {
        return nullptr;
    }
    pose->UpdateGlobalTransform(joint);
    return &pose->m_global[joint];
}

} // namespace qhgl
