// The ring of render lists one writer records layouts into while one reader draws an older list: the
// lists with their busy words, one dynamic vertex and index buffer pair per list, and the rules by which
// the two sides take lists without ever holding the same one.
#pragma once

#include <atomic>

#include "engine/core/resource.h"
#include "engine/core/types.h"
#include "engine/layout/layout_containers.h"
#include "engine/layout/render/layout_render_list.h"

namespace qhgl {
class CGraphicsDevice;
class CIndexBuffer;
class CLockObject;
class CVertexBuffer;
class IMemoryAllocator;
} // namespace qhgl

namespace qhgl::scl {

class CLayoutRenderContext;

// The busy words that guard the layout manager's two shared queue sub-records; the queues themselves and
// their flush belong to the manager's renderer, which does not exist yet: flushing does nothing.
class CLayoutSharedQueues final : public CResource {
public:
    struct SSubRecord {
        void* owner = nullptr;
    };
    std::atomic<u32> busyA{0};
    std::atomic<u32> busyB{0};
    SSubRecord recordA;
    SSubRecord recordB;
    u32 flushCount = 0;

    void FlushQueueRecord() { ++flushCount; }
    void DeleteThis() override { delete this; }
};

struct SLayoutBufferPair {
    CVertexBuffer* vertices;
    CIndexBuffer* indices;
    SLayoutBufferPair* next;
};

class CLayoutRenderContext final : public CLockedResource {
public:
    struct SInit {
        CGraphicsDevice* device = nullptr;
        s32 listCount = 1;
        CLayoutRenderList::SSizes sizes;
        CLayoutSharedQueues* sharedQueues = nullptr; // required
        void* userData = nullptr;
        IMemoryAllocator* jobAllocator = nullptr; // kept only with the manager's job option
        bool jobOption = false;
        CResource* owner = nullptr;
        s32 jobValues[2] = {0, 0};
    };

    explicit CLayoutRenderContext(IMemoryAllocator* allocator);
    ~CLayoutRenderContext() override;
    void DeleteThis() override;

    // False when no shared queues are given, the list count is not 1 to 127, or a list or the lock cannot
    // be had (the ring is then left empty).
    bool Init(const SInit& init);

    // Writer side.
    CLayoutRenderList* AcquireWriteList();
    void ReleaseWriteList(bool advance);
    // Reader side.
    CLayoutRenderList* AcquireReadList(bool force);
    void ReleaseReadList();

    SLayoutBufferPair* NextBufferPair();
    CLayoutRenderList* TryAcquireList(u32 index);
    void ReleaseList(CLayoutRenderList* list);
    void ClearAllLists();
    void AdvanceListRef(CLayoutRenderList** ref);
    CLayoutSharedQueues::SSubRecord* TryAcquireSharedA();
    void ReleaseSharedA();
    CLayoutSharedQueues::SSubRecord* TryAcquireSharedB();
    void ReleaseSharedB();
    void FlushSharedQueue();

    CLayoutRenderList* GetWriteList() const { return m_writeList; }
    CLayoutRenderList* GetLastCompletedList() const { return m_writeList ? m_writeList->previous : nullptr; }
    void* GetUserData() const { return m_userData; }
    CResource* GetOwner() const { return m_owner; }
    CResource* GetExtraObject() const { return m_extra; }
    u32 GetListCount() const { return static_cast<u32>(m_lists.GetSize()); }
    const s32* GetJobValues() const { return m_jobValues; }

private:
    void ReleaseAll();
    void Lock();
    void Unlock();
    static bool TryTakeWord(std::atomic<u32>& word) {
        u32 expected = 0;
        return word.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
    }

    CArray<CLayoutRenderList*> m_lists;
    CArray<SLayoutBufferPair> m_buffers;
    IMemoryAllocator* m_jobAllocator = nullptr;
    s32 m_jobValues[2] = {0, 0};
    CResource* m_owner = nullptr;
    SLayoutBufferPair* m_currentPair = nullptr;
    CResource* m_extra = nullptr;
    IMemoryAllocator* m_allocator;
    CLockObject* m_lock = nullptr;
    CLayoutSharedQueues* m_sharedQueues = nullptr;
    CLayoutRenderList* m_writeList = nullptr;
    CLayoutRenderList* m_lastReadList = nullptr;
    CLayoutRenderList* m_readList = nullptr;
    CLayoutRenderList* m_heldWriteList = nullptr;
    s8 m_listCount = 0;
    void* m_userData = nullptr;
};

// A context from the allocator with no lists (count 0); null when the allocation fails.
CLayoutRenderContext* CreateRenderContext(IMemoryAllocator* allocator);

} // namespace qhgl::scl
