// Contents of list and stack objects: growable arrays of object pointers under a spin lock. Lists hold weak
// references (the total count), stacks strong ones.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/allocator.h"

namespace wexo {

class CEngine;
class CObject;
class CWorkerContext;

struct S_LIST_RANGE {
    CObject* const* data;   // null when the range is empty
    std::uint32_t typeCode; // count | 0x1000000, bit 31 with the caller's flag
};

class CListContainer {
public:
    static constexpr std::uint32_t kDefaultGrowth = 16;

    explicit CListContainer(qhgl::IMemoryAllocator* allocator, std::uint32_t growth = kDefaultGrowth);
    // Frees the entry array; references still held are the owner's to drop first (Clear).
    virtual ~CListContainer();
    CListContainer(const CListContainer&) = delete;
    CListContainer& operator=(const CListContainer&) = delete;

    virtual bool AddOne(CObject* object) { return Add(&object, 1); }
    // Appends n entries (nulls too), taking a weak reference on each object; false when growing fails.
    virtual bool Add(CObject* const* objects, std::uint32_t n);
    virtual std::uint32_t LockAndCount();
    virtual void Unlock();
    virtual CObject* GetEntry(std::uint32_t index) const { return m_entries[index]; }
    virtual CObject* GetEntryLocked(std::uint32_t index);
    virtual std::uint32_t GetCount();
    // Drops every entry's reference and empties the list.
    virtual void Clear(CWorkerContext* context, CEngine* engine);
    // Removes entries whose objects have no contents, dropping their references.
    virtual void RemoveDead(CWorkerContext* context, CEngine* engine);

    void GetRange(S_LIST_RANGE* out, std::uint32_t start, std::uint32_t n, bool flag);
    // True when present; else reuses the first slot whose object lost its contents or appends.
    bool AddUnique(CWorkerContext* context, CEngine* engine, CObject* object);
    // Removes the first entry equal to `object` and drops its reference; nothing when absent.
    void RemoveAndRelease(CWorkerContext* context, CEngine* engine, CObject* object);
    // Drops the reference at `index` and leaves a null slot.
    void ReleaseAt(CWorkerContext* context, CEngine* engine, std::uint32_t index);
    // Drops the reference at `index` and closes the gap.
    void RemoveAt(CWorkerContext* context, CEngine* engine, std::uint32_t index);

protected:
    bool Grow(std::uint32_t needed);
    static void Drop(CWorkerContext* context, CEngine* engine, CObject* object);

    CObject** m_entries = nullptr;
    qhgl::IMemoryAllocator* m_allocator;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_count = 0;
    std::uint32_t m_growth;
    std::atomic<std::uint32_t> m_lock{0};
};
using CObjectArrayList = CListContainer;
using IListContainer = CListContainer;

// The array kind's unique insertion.
class CObjectArray {
public:
    static bool AddUnique(CListContainer* list, CWorkerContext* context, CEngine* engine, CObject* object) {
        return list != nullptr && list->AddUnique(context, engine, object);
    }
};

class CObjectStack {
public:
    explicit CObjectStack(qhgl::IMemoryAllocator* allocator,
                          std::uint32_t growth = CListContainer::kDefaultGrowth);
    ~CObjectStack();
    CObjectStack(const CObjectStack&) = delete;
    CObjectStack& operator=(const CObjectStack&) = delete;

    // Pushes with a strong reference; false when growing fails.
    bool Push(CEngine* engine, CObject* object);
    // Removes the top and drops the stack's strong reference (through the object's holding record when it
    // has one); answers the object (which may be gone) or null when empty.
    CObject* Pop(CWorkerContext* context, CEngine* engine);
    // Replaces the topmost `oldObject` with `newObject`, moving the strong reference; false when absent.
    bool Replace(CWorkerContext* context, CEngine* engine, CObject* oldObject, CObject* newObject);
    std::uint32_t GetCount();
    CObject* GetTop();

private:
    CObject** m_entries = nullptr;
    qhgl::IMemoryAllocator* m_allocator;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_count = 0;
    std::uint32_t m_growth;
    std::atomic<std::uint32_t> m_lock{0};
};

// The list contents under the name the light and model kinds use for them.
using CListContainerObject = CListContainer;

} // namespace wexo
