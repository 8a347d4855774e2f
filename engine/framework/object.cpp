// Reference and build words of framework objects, staged build and the dependency list.
#include "engine/framework/object.h"

#include "engine/framework/engine.h"
#include "engine/framework/wait.h"

namespace wexo {

std::uint32_t CObject::AddRef() {
    const std::uint32_t previous = m_referenceWord.fetch_add(0x10001u, std::memory_order_acq_rel);
    return ((previous + 0x10001u) & kReferenceStrongMask) >> kReferenceStrongShift;
}

std::uint32_t CObject::AddWeakRef() {
    return (m_referenceWord.fetch_add(1u, std::memory_order_acq_rel) + 1u) & kReferenceTotalMask;
}

void CObject::ReleaseContentsNow(CWorkerContext* context, CEngine* engine) {
    if (m_creationChild != nullptr) {
        CObject* child = m_creationChild;
        m_creationChild = nullptr;
        if (child->m_heldReference != nullptr) {
            CObjectReference::ReleaseStrong(child->m_heldReference, context, engine);
        } else {
            child->Release(nullptr, engine);
        }
    }
    if (m_typeInfo != nullptr) {
        m_typeInfo->ReleaseContents(context, engine, this);
    }
    m_instance = nullptr;
    CObjectList::Clear(this, engine);
}

void CObject::FreeSelf(CEngine* engine) {
    engine->FreeObjectMemory(this);
}

std::uint32_t CObject::Release(CWorkerContext* context, CEngine* engine) {
    const std::uint32_t word = m_referenceWord.fetch_sub(0x10001u, std::memory_order_acq_rel) - 0x10001u;
    const std::uint32_t strong = (word & kReferenceStrongMask) >> kReferenceStrongShift;
    if (strong == 0 && m_instance != nullptr) {
        ReleaseContentsNow(context, engine);
    }
    if ((word & kReferenceTotalMask) == 0) {
        Destroy(context, engine);
        FreeSelf(engine);
    }
    return strong;
}

std::uint32_t CObject::ReleaseWeak(CWorkerContext* context, CEngine* engine) {
    const std::uint32_t word = m_referenceWord.fetch_sub(1u, std::memory_order_acq_rel) - 1u;
    if (word == 0) {
        Destroy(context, engine);
        FreeSelf(engine);
    }
    return word & kReferenceTotalMask;
}

void CObject::Destroy(CWorkerContext* context, CEngine* engine) {
    m_buildWord.fetch_or(kBuildDestroyingBit, std::memory_order_acq_rel);
    if (m_creationChild != nullptr) {
        CObject* child = m_creationChild;
        m_creationChild = nullptr;
        child->Release(context, engine);
    }
    CObjectList::Clear(this, engine);
    m_heldReference = nullptr;
    m_linkedRecord = nullptr;
}

std::uint32_t CObject::CompletedSteps() const {
    const std::uint32_t steps =
        (m_buildWord.load(std::memory_order_acquire) & kBuildStepMask) >> kBuildStepShift;
    std::uint32_t n = 0;
    while (n < kMaxBuildSteps && (steps & (1u << n)) != 0) {
        ++n;
    }
    return n;
}

void CObject::PresetBuildSteps(std::uint32_t stepMask) {
    m_buildWord.fetch_or((stepMask & 0xFFu) << kBuildStepShift, std::memory_order_acq_rel);
}

ResultWord CObject::Build(CWorkerContext* context, CEngine* engine) {
    if (IsBuildComplete()) {
        return MakeResult(true);
    }
    AcquireBit(m_buildWord, kBuildLockBit, context);
    if (IsBuildComplete()) { // another thread finished it while we waited
        ReleaseBit(m_buildWord, kBuildLockBit);
        return MakeResult(true);
    }
    std::uint32_t step = CompletedSteps();
    bool failed = false;
    const ResultWord result = m_typeInfo->BuildStep(context, engine, this, &step, &failed);
    if (failed) {
        ReleaseContentsNow(context, engine);
        m_buildWord.fetch_or(kBuildStepMask, std::memory_order_acq_rel);
        ReleaseBit(m_buildWord, kBuildLockBit);
        return MakeResult(true);
    }
    if (step > kMaxBuildSteps) {
        step = kMaxBuildSteps;
    }
    m_buildWord.fetch_or((((1u << step) - 1u) & 0xFFu) << kBuildStepShift, std::memory_order_acq_rel);
    ReleaseBit(m_buildWord, kBuildLockBit);
    return MakeResult(IsSuccess(result));
}

ResultWord CObject::BeginBuildStep(CWorkerContext* context, std::uint32_t* step) {
    if (IsBuildComplete()) {
        return MakeResult(false);
    }
    AcquireBit(m_buildWord, kBuildLockBit, context);
    if (IsBuildComplete()) {
        ReleaseBit(m_buildWord, kBuildLockBit);
        return MakeResult(false);
    }
    *step = CompletedSteps();
    return MakeResult(true);
}

void CObject::EndBuildStep(std::uint32_t first, std::uint32_t count) {
    std::uint32_t bits = 0;
    for (std::uint32_t i = first; i < first + count && i < kMaxBuildSteps; ++i) {
        bits |= 1u << i;
    }
    m_buildWord.fetch_or(bits << kBuildStepShift, std::memory_order_acq_rel);
    ReleaseBit(m_buildWord, kBuildLockBit);
}

// ---------------------------------------------------------------------------------------------------------

bool CObjectList::Append(CObject* list, CEngine* engine, CObjectEntry* const* entries, std::uint32_t count) {
    if (count == 0) {
        return true;
    }
    auto* nodes = static_cast<S_OBJECT_LIST_NODE*>(
        engine->GetObjectAllocator()->Allocate(sizeof(S_OBJECT_LIST_NODE) * (count + 1), &kFrameworkTag));
    if (nodes == nullptr) {
        return false;
    }
    // Chain: entries last-to-first, then the block head, so position 0 is the last array element and the
    // head follows the block's entries.
    for (std::uint32_t i = 0; i < count; ++i) {
        nodes[i + 1].value = reinterpret_cast<std::uintptr_t>(entries[count - 1 - i]);
        nodes[i + 1].next = i + 1 < count ? &nodes[i + 2] : &nodes[0];
    }
    nodes[0].value = 1;
    AcquireBit(list->m_buildWord, kBuildListLockBit, nullptr);
    nodes[0].next = list->m_listChain;
    list->m_listChain = &nodes[1];
    std::uint32_t word = list->m_buildWord.load(std::memory_order_relaxed);
    std::uint32_t newCount;
    do {
        newCount = (word & kBuildListCountMask) + count;
        if (newCount > kBuildListCountMask) {
            newCount = kBuildListCountMask;
        }
    } while (!list->m_buildWord.compare_exchange_weak(word, (word & ~kBuildListCountMask) | newCount,
                                                      std::memory_order_acq_rel, std::memory_order_relaxed));
    ReleaseBit(list->m_buildWord, kBuildListLockBit);
    return true;
}

void CObjectList::Clear(CObject* list, CEngine* engine) {
    AcquireBit(list->m_buildWord, kBuildListLockBit, nullptr);
    S_OBJECT_LIST_NODE* node = list->m_listChain;
    list->m_listChain = nullptr;
    list->m_buildWord.fetch_and(~kBuildListCountMask, std::memory_order_acq_rel);
    ReleaseBit(list->m_buildWord, kBuildListLockBit);
    // Entries come before their block's head in the chain, so a head is freed only after its entries.
    while (node != nullptr) {
        S_OBJECT_LIST_NODE* next = node->next;
        if (node->value == 1) {
            engine->GetObjectAllocator()->Free(node);
        } else if (node->value != 0) {
            CObjectTable::ReleaseUse(&engine->GetObjectTable(), reinterpret_cast<CObjectEntry*>(node->value));
        }
        node = next;
    }
}

CObjectEntry* CObjectList::GetFirst(const CObject* list) {
    return GetAt(list, 0);
}

CObjectEntry* CObjectList::GetAt(const CObject* list, std::uint32_t position) {
    std::uint32_t i = 0;
    for (const S_OBJECT_LIST_NODE* node = list->m_listChain; node != nullptr; node = node->next) {
        if (node->value == 1) {
            continue;
        }
        if (i == position) {
            return reinterpret_cast<CObjectEntry*>(node->value);
        }
        ++i;
    }
    return nullptr;
}

CObjectEntry* CObjectList::GetNext(const CObject* list, const CObjectEntry* current) {
    bool passed = false;
    for (const S_OBJECT_LIST_NODE* node = list->m_listChain; node != nullptr; node = node->next) {
        if (node->value == 1) {
            continue;
        }
        if (passed) {
            return reinterpret_cast<CObjectEntry*>(node->value);
        }
        passed = reinterpret_cast<const CObjectEntry*>(node->value) == current;
    }
    return nullptr;
}

bool CObjectList::IsAllReady(const CObject* list, CEngine* engine) {
    for (const S_OBJECT_LIST_NODE* node = list->m_listChain; node != nullptr; node = node->next) {
        if (node->value == 0 || node->value == 1) {
            continue;
        }
        auto* entry = reinterpret_cast<CObjectEntry*>(node->value);
        const std::uint32_t state = entry->m_state.load(std::memory_order_acquire);
        if ((state & kEntryCountMask) != 0 && engine->GetObjectTable().IsPending(entry->m_index)) {
            return false;
        }
        if ((state & kEntryCountMask) == 0 || entry->m_instance.load(std::memory_order_acquire) == nullptr) {
            if (!engine->IsShuttingDown()) {
                CObjectTable::WakeScheduler(&engine->GetObjectTable());
            }
            return false;
        }
    }
    return true;
}

} // namespace wexo
