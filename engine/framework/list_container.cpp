// List and stack contents.
#include "engine/framework/list_container.h"

#include "engine/framework/engine.h"
#include "engine/framework/wait.h"

namespace wexo {

namespace {
void DropStrong(CWorkerContext* context, CEngine* engine, CObject* object) {
    if (object == nullptr) {
        return;
    }
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
}

bool GrowArray(qhgl::IMemoryAllocator* allocator, CObject**& entries, std::uint32_t& capacity,
               std::uint32_t growth, std::uint32_t needed) {
    if (needed <= capacity) {
        return true;
    }
    const std::uint32_t step = growth == 0 ? 1 : growth;
    const std::uint64_t fresh = ((static_cast<std::uint64_t>(needed) + step - 1) / step) * step;
    if (fresh > 0x10000000u || allocator == nullptr) {
        return false;
    }
    auto* grown =
        static_cast<CObject**>(allocator->Reallocate(entries, sizeof(CObject*) * fresh, &kFrameworkTag));
    if (grown == nullptr) {
        return false; // the old array stays valid and unchanged
    }
    for (std::uint64_t i = capacity; i < fresh; ++i) {
        grown[i] = nullptr;
    }
    entries = grown;
    capacity = static_cast<std::uint32_t>(fresh);
    return true;
}
} // namespace

CListContainer::CListContainer(qhgl::IMemoryAllocator* allocator, std::uint32_t growth)
    : m_allocator(allocator), m_growth(growth) {}

CListContainer::~CListContainer() {
    if (m_allocator != nullptr) {
        m_allocator->Free(m_entries);
    }
}

bool CListContainer::Grow(std::uint32_t needed) {
    return GrowArray(m_allocator, m_entries, m_capacity, m_growth, needed);
}

void CListContainer::Drop(CWorkerContext* context, CEngine* engine, CObject* object) {
    if (object != nullptr) {
        object->ReleaseWeak(context, engine);
    }
}

bool CListContainer::Add(CObject* const* objects, std::uint32_t n) {
    AcquireBit(m_lock, 1u, nullptr);
    if (!Grow(m_count + n)) {
        ReleaseBit(m_lock, 1u);
        return false;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        if (objects[i] != nullptr) {
            objects[i]->AddWeakRef();
        }
        m_entries[m_count++] = objects[i];
    }
    ReleaseBit(m_lock, 1u);
    return true;
}

std::uint32_t CListContainer::LockAndCount() {
    AcquireBit(m_lock, 1u, nullptr);
    return m_count;
}

void CListContainer::Unlock() {
    ReleaseBit(m_lock, 1u);
}

CObject* CListContainer::GetEntryLocked(std::uint32_t index) {
    AcquireBit(m_lock, 1u, nullptr);
    CObject* object = index < m_count ? m_entries[index] : nullptr;
    ReleaseBit(m_lock, 1u);
    return object;
}

std::uint32_t CListContainer::GetCount() {
    AcquireBit(m_lock, 1u, nullptr);
    const std::uint32_t count = m_count;
    ReleaseBit(m_lock, 1u);
    return count;
}

void CListContainer::Clear(CWorkerContext* context, CEngine* engine) {
    AcquireBit(m_lock, 1u, context);
    const std::uint32_t count = m_count;
    m_count = 0;
    // Each slot is cleared before its drop, so a destroyed object is never reachable from the list.
    for (std::uint32_t i = 0; i < count; ++i) {
        CObject* object = m_entries[i];
        m_entries[i] = nullptr;
        Drop(context, engine, object);
    }
    ReleaseBit(m_lock, 1u);
}

void CListContainer::RemoveDead(CWorkerContext* context, CEngine* engine) {
    AcquireBit(m_lock, 1u, context);
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        CObject* object = m_entries[i];
        if (object != nullptr && object->m_instance == nullptr) {
            Drop(context, engine, object);
            continue;
        }
        m_entries[kept++] = object;
    }
    for (std::uint32_t i = kept; i < m_count; ++i) {
        m_entries[i] = nullptr;
    }
    m_count = kept;
    ReleaseBit(m_lock, 1u);
}

void CListContainer::GetRange(S_LIST_RANGE* out, std::uint32_t start, std::uint32_t n, bool flag) {
    AcquireBit(m_lock, 1u, nullptr);
    if (start > m_count) {
        start = m_count;
    }
    if (n > m_count - start) {
        n = m_count - start;
    }
    out->data = n != 0 ? m_entries + start : nullptr;
    out->typeCode = n | 0x1000000u | (flag ? 0x80000000u : 0u);
    ReleaseBit(m_lock, 1u);
}

bool CListContainer::AddUnique(CWorkerContext* context, CEngine* engine, CObject* object) {
    AcquireBit(m_lock, 1u, context);
    std::uint32_t reuse = m_count;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (m_entries[i] == object) {
            ReleaseBit(m_lock, 1u);
            return true;
        }
        if (reuse == m_count && m_entries[i] != nullptr && m_entries[i]->m_instance == nullptr) {
            reuse = i;
        }
    }
    if (reuse == m_count && !Grow(m_count + 1)) {
        ReleaseBit(m_lock, 1u);
        return false;
    }
    if (object != nullptr) {
        object->AddWeakRef();
    }
    if (reuse < m_count) {
        CObject* placeholder = m_entries[reuse];
        m_entries[reuse] = object;
        Drop(context, engine, placeholder);
    } else {
        m_entries[m_count++] = object;
    }
    ReleaseBit(m_lock, 1u);
    return true;
}

void CListContainer::RemoveAndRelease(CWorkerContext* context, CEngine* engine, CObject* object) {
    AcquireBit(m_lock, 1u, context);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (m_entries[i] == object) {
            for (std::uint32_t j = i; j + 1 < m_count; ++j) {
                m_entries[j] = m_entries[j + 1];
            }
            m_entries[--m_count] = nullptr;
            Drop(context, engine, object);
            break;
        }
    }
    ReleaseBit(m_lock, 1u);
}

void CListContainer::ReleaseAt(CWorkerContext* context, CEngine* engine, std::uint32_t index) {
    AcquireBit(m_lock, 1u, context);
    if (index < m_count) {
        CObject* object = m_entries[index];
        m_entries[index] = nullptr;
        Drop(context, engine, object);
    }
    ReleaseBit(m_lock, 1u);
}

void CListContainer::RemoveAt(CWorkerContext* context, CEngine* engine, std::uint32_t index) {
    AcquireBit(m_lock, 1u, context);
    if (index < m_count) {
        CObject* object = m_entries[index];
        for (std::uint32_t j = index; j + 1 < m_count; ++j) {
            m_entries[j] = m_entries[j + 1];
        }
        m_entries[--m_count] = nullptr;
        Drop(context, engine, object);
    }
    ReleaseBit(m_lock, 1u);
}

void CObjectList::RemoveAndRelease(CListContainer* list, CWorkerContext* context, CEngine* engine,
                                   CObject* object) {
    if (list != nullptr) {
        list->RemoveAndRelease(context, engine, object);
    }
}

bool CObjectList::AddUnique(CListContainer* list, CWorkerContext* context, CEngine* engine, CObject* object) {
    return list != nullptr && list->AddUnique(context, engine, object);
}

std::uint32_t CObjectList::GetEntryCount(CListContainer* list) {
    return list != nullptr ? list->GetCount() : 0;
}

std::uint32_t CObjectList::GetEntryNameHash(CListContainer* list, std::uint32_t index) {
    CObject* object = list != nullptr ? list->GetEntryLocked(index) : nullptr;
    return object != nullptr ? object->GetLinkedObjectWord() : 0;
}

// ---------------------------------------------------------------------------------------------------------

CObjectStack::CObjectStack(qhgl::IMemoryAllocator* allocator, std::uint32_t growth)
    : m_allocator(allocator), m_growth(growth) {}

CObjectStack::~CObjectStack() {
    if (m_allocator != nullptr) {
        m_allocator->Free(m_entries);
    }
}

bool CObjectStack::Push(CEngine*, CObject* object) {
    AcquireBit(m_lock, 1u, nullptr);
    if (!GrowArray(m_allocator, m_entries, m_capacity, m_growth, m_count + 1)) {
        ReleaseBit(m_lock, 1u);
        return false;
    }
    if (object != nullptr) {
        object->AddRef();
    }
    m_entries[m_count++] = object;
    ReleaseBit(m_lock, 1u);
    return true;
}

CObject* CObjectStack::Pop(CWorkerContext* context, CEngine* engine) {
    AcquireBit(m_lock, 1u, context);
    CObject* object = nullptr;
    if (m_count != 0) {
        object = m_entries[--m_count];
        m_entries[m_count] = nullptr;
        DropStrong(context, engine, object);
    }
    ReleaseBit(m_lock, 1u);
    return object;
}

bool CObjectStack::Replace(CWorkerContext* context, CEngine* engine, CObject* oldObject, CObject* newObject) {
    AcquireBit(m_lock, 1u, context);
    for (std::uint32_t i = m_count; i-- > 0;) {
        if (m_entries[i] == oldObject) {
            if (newObject != nullptr) {
                newObject->AddRef();
            }
            m_entries[i] = newObject;
            DropStrong(context, engine, oldObject);
            ReleaseBit(m_lock, 1u);
            return true;
        }
    }
    ReleaseBit(m_lock, 1u);
    return false;
}

std::uint32_t CObjectStack::GetCount() {
    AcquireBit(m_lock, 1u, nullptr);
    const std::uint32_t count = m_count;
    ReleaseBit(m_lock, 1u);
    return count;
}

CObject* CObjectStack::GetTop() {
    AcquireBit(m_lock, 1u, nullptr);
    CObject* top = m_count != 0 ? m_entries[m_count - 1] : nullptr;
    ReleaseBit(m_lock, 1u);
    return top;
}

} // namespace wexo
