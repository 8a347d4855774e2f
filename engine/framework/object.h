// The framework object: reference and build words, staged build, and its dependency list.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/framework/property.h"
#include "engine/framework/result.h"

namespace wexo {

class CEngine;
class CWorkerContext;
class CObjectEntry;
class CObjectReference;
class IObjectTypeInfo;

// Reference word: bits 0-14 total count, bits 16-30 strong count, bit 31 lock.
constexpr std::uint32_t kReferenceTotalMask = 0x7FFFu;
constexpr std::uint32_t kReferenceStrongShift = 16;
constexpr std::uint32_t kReferenceStrongMask = 0x7FFF0000u;
constexpr std::uint32_t kReferenceLockBit = 0x80000000u;
// Build word: bits 0-15 dependency-list count, 20-27 completed steps, 29 build lock, 30 destroying,
// 31 dependency-list lock. Every change keeps the other fields.
constexpr std::uint32_t kBuildListCountMask = 0xFFFFu;
constexpr std::uint32_t kBuildStepShift = 20;
constexpr std::uint32_t kBuildStepMask = 0xFFu << kBuildStepShift;
constexpr std::uint32_t kBuildLockBit = 1u << 29;
constexpr std::uint32_t kBuildDestroyingBit = 1u << 30;
constexpr std::uint32_t kBuildListLockBit = 1u << 31;
constexpr std::uint32_t kMaxBuildSteps = 8;

// A node of a dependency list chain: value 1 heads an allocation block, other values are entries.
struct S_OBJECT_LIST_NODE {
    std::uintptr_t value;
    S_OBJECT_LIST_NODE* next;
};
static_assert(sizeof(S_OBJECT_LIST_NODE) == 16);

class CObject {
public:
    std::atomic<std::uint32_t> m_referenceWord{0};
    std::atomic<std::uint32_t> m_buildWord{0};
    S_OBJECT_LIST_NODE* m_listChain = nullptr;
    IObjectTypeInfo* m_typeInfo = nullptr;
    void* m_instance = nullptr;
    CObject* m_creationChild = nullptr;
    CObjectReference* m_heldReference = nullptr;
    const S_PARAMETER_INDEX* m_parameterIndex = nullptr;
    // Record naming the object (its second 32-bit word is the name hash), or null.
    const std::uint32_t* m_linkedRecord = nullptr;
    std::uint32_t m_allocationSize = 0;

    // +1 strong, +1 total; answers the new strong count.
    std::uint32_t AddRef();
    // -1 strong and total. At strong 0 the contents are released; at total 0 the object is destroyed and
    // freed. Answers the new strong count.
    std::uint32_t Release(CWorkerContext* context, CEngine* engine);
    std::uint32_t AddWeakRef();
    // -1 total only; destroys and frees the object when the word reaches 0. Answers the new total.
    std::uint32_t ReleaseWeak(CWorkerContext* context, CEngine* engine);
    // Marks the object as being destroyed and unlinks what it holds; the caller frees it.
    void Destroy(CWorkerContext* context, CEngine* engine);

    // Runs the next staged build step; low byte 1 when the build is complete (or was complete already).
    ResultWord Build(CWorkerContext* context, CEngine* engine);
    // Takes the build lock and writes the first open step; low byte 0 when every step is done.
    ResultWord BeginBuildStep(CWorkerContext* context, std::uint32_t* step);
    // Marks steps first..first+count-1 done and drops the build lock.
    void EndBuildStep(std::uint32_t first, std::uint32_t count);
    void EndBuildStep(std::uint32_t count) { EndBuildStep(CompletedSteps(), count); }
    // Presets step bits (kinds call this from Create for the steps they do not use).
    void PresetBuildSteps(std::uint32_t stepMask);

    bool IsBuildComplete() const {
        return (m_buildWord.load(std::memory_order_acquire) & kBuildStepMask) == kBuildStepMask;
    }
    std::uint32_t CompletedSteps() const;
    std::uint32_t GetStrongCount() const {
        return (m_referenceWord.load(std::memory_order_acquire) & kReferenceStrongMask) >>
               kReferenceStrongShift;
    }
    std::uint32_t GetTotalCount() const {
        return m_referenceWord.load(std::memory_order_acquire) & kReferenceTotalMask;
    }
    std::uint32_t GetLinkedObjectWord() const { return m_linkedRecord != nullptr ? m_linkedRecord[1] : 0; }
    void ClearInstance() { m_instance = nullptr; }
    // Bytes behind the header inside the object's own allocation.
    std::uint8_t* GetStorage() { return reinterpret_cast<std::uint8_t*>(this + 1); }
    // Writes 16-bit element `element` of the property `*descriptor` (as the name-hash lookup leaves it) to
    // `*result` and answers `result`. The element is read 2 x element bytes past the property's start, in
    // the object itself (type-code bit 30) or its contents; the caller keeps it below the element count.
    // A missing descriptor or one without a byte offset reads 0.
    std::uint16_t* ReadPropertyU16(std::uint16_t* result, const S_PROPERTY_DESCRIPTOR* const* descriptor,
                                   std::uint32_t element);

private:
    void ReleaseContentsNow(CWorkerContext* context, CEngine* engine);
    void FreeSelf(CEngine* engine);
};

// An object's dependency list: entries it uses, each holding one use of its object-table entry. The list
// word is the object's build word (count in bits 0-15, lock in bit 31).
class CListContainer;

class CObjectList {
public:
    // List-container forms of the same family of names.
    static void RemoveAndRelease(CListContainer* list, CWorkerContext* context, CEngine* engine,
                                 CObject* object);
    static bool AddUnique(CListContainer* list, CWorkerContext* context, CEngine* engine, CObject* object);

    // Links `count` entries (nulls too) in front; position 0 is the last of the array. Entry use counts are
    // left alone. False when the node block cannot be allocated.
    static bool Append(CObject* list, CEngine* engine, CObjectEntry* const* entries, std::uint32_t count);
    // Detaches the list, drops one use of every entry (release request at 0) and frees the node blocks.
    static void Clear(CObject* list, CEngine* engine);
    static CObjectEntry* GetFirst(const CObject* list);
    static CObjectEntry* GetAt(const CObject* list, std::uint32_t position);
    // The entry after the first occurrence of `current`, or null.
    static CObjectEntry* GetNext(const CObject* list, const CObjectEntry* current);
    // Names listed by a list container: the entry count and the name hash of entry `index` (0 when absent).
    static std::uint32_t GetEntryCount(CListContainer* list);
    static std::uint32_t GetEntryNameHash(CListContainer* list, std::uint32_t index);
    static std::uint32_t GetCount(const CObject* list) {
        return list->m_buildWord.load(std::memory_order_acquire) & kBuildListCountMask;
    }
    // True when every entry is used, not pending and built; wakes the resource scheduler for entries that
    // are unused or unbuilt.
    static bool IsAllReady(const CObject* list, CEngine* engine);
};

// What a kind's Create and ReleaseContents work on of an object (its build word, dependency list and
// instance) is the object header itself; tools name it by this name.
using CCreationRecord = CObject;

} // namespace wexo
