// The object table: one entry per resource, its key tree, offsets, request rings and the resource scheduler.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/io/input_stream.h"
#include "engine/core/io/zlib_input_stream.h"
#include "engine/core/safe_allocator.h"
#include "engine/framework/load_refusal.h"
#include "engine/framework/packed_offset_table.h"
#include "engine/framework/resource_records.h"
#include "engine/framework/result.h"
#include "engine/framework/sorted_key_search.h"

namespace qhgl {
class CThread;
}

namespace wexo {

class CEngine;
class CWorkerContext;
class ITypeInfo;
class IResourceInformationSectionDataAnalyzer;
class CCustomDecompressInputStreamBase;
class CResourceStaging;

// Entry state word: bits 0-23 use count, 24-27 database index, 28 location kind 1, 29 location kind 2,
// 31 the last build failed (the entry stays unbuilt until it is released and requested again).
constexpr std::uint32_t kEntryCountMask = 0x00FFFFFFu;
constexpr std::uint32_t kEntryDatabaseShift = 24;
constexpr std::uint32_t kEntryLooseFileBit = 1u << 28;
constexpr std::uint32_t kEntryDataFileBit = 1u << 29;
constexpr std::uint32_t kEntryFailedBit = 1u << 31;
// Held by the scheduler while it takes an unused entry's instance away; uses wait for it to clear, so no
// thread can pick up an instance that is being released.
constexpr std::uint32_t kEntryReleasingBit = 1u << 30;

class CObjectEntry {
public:
    std::atomic<std::uint32_t> m_state{0};
    std::uint32_t m_typeHash = 0;
    std::uint32_t m_index = 0;
    std::uint32_t m_unused = 0;
    std::atomic<void*> m_instance{nullptr};

    std::uint32_t GetDatabaseIndex() const {
        return (m_state.load(std::memory_order_acquire) >> kEntryDatabaseShift) & 0xFu;
    }
    std::uint32_t GetUseCount() const { return m_state.load(std::memory_order_acquire) & kEntryCountMask; }
    // The state word of an unused entry of location kind `location` held by database `database`.
    static std::uint32_t MakeState(std::uint32_t location, std::uint32_t database);
    // The instance when the entry is used and not pending; otherwise null (waking the scheduler when the
    // entry is unused or unbuilt, never while it is pending).
    static void* GetInstanceIfReady(CObjectEntry* entry, CEngine* engine);
    void* GetInstanceIfReady(CEngine* engine) { return GetInstanceIfReady(this, engine); }
    const ITypeInfo* GetTypeInfo(const CEngine* engine) const;
    // Polls (helping the context's worker, else yielding) until the entry has its instance or its build
    // failed (state word negative); answers the instance or null.
    static void* WaitForTypeInfo(CObjectEntry* entry, CWorkerContext* context, CEngine* engine);
};
static_assert(sizeof(void*) != 8 || sizeof(CObjectEntry) == 24);
using CTypeRecord = CObjectEntry;

// Table state word bits.
constexpr std::uint32_t kTableSlotMask = 0x1Fu;
constexpr std::uint32_t kTableStopBit = 1u << 24;
constexpr std::uint32_t kTableSchedulerStartedBit = 1u << 25;
constexpr std::uint32_t kTableSchedulerRunningBit = 1u << 26;
constexpr std::uint32_t kTableBuildRequestedBit = 1u << 27;
constexpr std::uint32_t kTableReleaseRequestedBit = 1u << 28;
constexpr std::uint32_t kTableInformationOpenBit = 1u << 30;
constexpr std::uint32_t kTableStoppingBit = 1u << 31;
constexpr std::uint32_t kMaxResourceDatabases = 16;

class CObjectTable {
public:
    CObjectTable();
    ~CObjectTable();
    CObjectTable(const CObjectTable&) = delete;
    CObjectTable& operator=(const CObjectTable&) = delete;

    // Layout parameters, set at creation from the 64-byte line.
    std::uint32_t m_keysPerNode = 16;
    std::uint32_t m_entriesPerPage = 2;
    std::uint32_t m_pageSize = 64;

    StaticKeySearchTree m_keyTree{16, 64};
    std::uint8_t* m_entryBase = nullptr;
    std::uint32_t m_entryCount = 0;
    CPackedOffsetTable* m_packedOffsets = nullptr;
    IResourceInformationSectionDataAnalyzer* m_analyzer = nullptr;
    S_RESOURCE_PACKAGE* m_databases = nullptr;
    std::uint64_t* m_databaseFiles = nullptr;
    std::uint32_t* m_pendingBitmap = nullptr;
    std::uint32_t* m_buildRing = nullptr;
    std::uint32_t* m_releaseRing = nullptr;
    S_RESOURCE_SCHEDULER_START* m_startRecord = nullptr;
    // Decoder of compression kind 1: a block allocator over a buffer sized for exactly the stream object and
    // its working memory, both from the engine's object allocator, and the stream made from it.
    qhgl::CSystemSafeMemoryAllocator* m_decoderAllocator = nullptr;
    void* m_decoderBuffer = nullptr;
    qhgl::CZlibInputStream* m_zlibStream = nullptr;
    CCustomDecompressInputStreamBase* m_customStream = nullptr;
    // The scheduler's buffer for loose-file payloads: one is read into it with one file request and decoded
    // from memory. From the engine's object allocator, grown as payloads need, freed with the table.
    std::uint8_t* m_payloadBuffer = nullptr;
    std::uint64_t m_payloadCapacity = 0;
    // Resources of the package read ahead of their build by the scheduler (resource_scheduler.cpp).
    CResourceStaging* m_staging = nullptr;
    IOpenFailureHandler* m_openFailureHandler = nullptr;
    const std::uint32_t* m_typeHashList = nullptr;
    std::uint32_t m_typeHashCount = 0;
    std::atomic<std::uint32_t> m_state{0};
    void* m_block = nullptr;
    CEngine* m_engine = nullptr;

    // Ring cursors: writers claim a position, the scheduler consumes up to the claimed count.
    std::atomic<std::uint32_t> m_buildWrite{0};
    std::atomic<std::uint32_t> m_releaseWrite{0};
    std::uint32_t m_buildRead = 0;
    std::uint32_t m_releaseRead = 0;
    // The scheduler's engine thread (null while none runs); its auto-reset event wakes the scheduler.
    std::atomic<qhgl::CThread*> m_thread{nullptr};
    std::atomic<std::uint64_t> m_builtCount{0};
    std::atomic<std::uint64_t> m_failedCount{0};
    // Why the last failed build failed.
    std::atomic<ELoadRefusal> m_lastBuildRefusal{ELoadRefusal::kNone};

    // Clears the node and entry pages, records the key count, levels and root span and puts the entry base
    // behind the nodes (the keys are collected there until the tree is built).
    void SetUpKeyTree(std::uint32_t count, void* pages, std::size_t bytes);
    // Sorts the collected keys and fills the nodes.
    void BuildKeyTree(qhgl::IMemoryAllocator* scratch) { m_keyTree.Build(scratch); }

    CObjectEntry* GetEntry(std::uint32_t index) const;
    // Flat index of a key, or -1.
    std::int32_t FindIndex(std::uint32_t key) const;
    static CObjectEntry* FindEntry(CEngine* engine, std::uint32_t key);
    std::uint32_t GetKeyAt(std::uint32_t index) const;

    static void RequestBuild(CObjectTable* table, CObjectEntry* entry);
    static void RequestRelease(CObjectTable* table, CObjectEntry* entry);
    // Signals the scheduler when a request waits and it is idle; low byte 1 when signalled.
    static ResultWord WakeScheduler(CObjectTable* table);
    // +1 use (keeping bits 24-31); requests a build at 1. Answers the new count.
    static std::uint32_t AddUse(CObjectTable* table, CObjectEntry* entry);
    // -1 use; requests a release at 0. Answers the new count.
    static std::uint32_t ReleaseUse(CObjectTable* table, CObjectEntry* entry);
    bool IsPending(std::uint32_t index) const;

    static bool StartResourceScheduler(CObjectTable* table, S_RESOURCE_SCHEDULER_START* start,
                                       std::uint32_t stackSize, std::uint32_t priorityLevel);
    // Asks the scheduler thread to end and joins it.
    void StopResourceScheduler();
    // Folder of database `index` (zero-terminated text at the start of its data area).
    const char* GetDatabaseFolder(std::uint32_t index) const;
    std::uint32_t GetDatabaseCount() const {
        return m_state.load(std::memory_order_acquire) & kTableSlotMask;
    }

    // Transitions of the state word's loading bits (the scheduler's own bits change in object_table.cpp).
    // Opens resource information with `slots` database slots (the slot field holds the slot count until
    // loading puts the database count there).
    void OpenInformation(std::uint32_t slots);
    void SetDatabaseCount(std::uint32_t count);
    void CloseInformation();
    bool IsInformationOpen() const {
        return (m_state.load(std::memory_order_acquire) & kTableInformationOpenBit) != 0;
    }
    bool IsSchedulerStarted() const {
        return (m_state.load(std::memory_order_acquire) & kTableSchedulerStartedBit) != 0;
    }
    bool IsStopping() const { return (m_state.load(std::memory_order_acquire) & kTableStoppingBit) != 0; }

    // Hands a location-kind-2 record's trailer to the analyser as the entry's name.
    static bool RegisterAnalysedEntry(CObjectTable* table, CEngine* engine, std::uint32_t database,
                                      std::uint32_t entry, const S_RESOURCE_INFORMATION_HEADER& header,
                                      std::uint64_t* remaining, qhgl::IInputStream* stream);

    // --- Alternative names -------------------------------------------------------------------------------
    // Other spellings callers use for the use-count and wake operations; each only forwards.
    static std::uint32_t AddPackedRef(CObjectTable* table, CObjectEntry* entry) {
        return AddUse(table, entry);
    }
    static std::uint32_t ReleaseRefCount24(CObjectTable* table, CObjectEntry* entry) {
        return ReleaseUse(table, entry);
    }
    static ResultWord WakeObjectTableWorker(CObjectTable* table) { return WakeScheduler(table); }

    // Scheduler internals, exposed for the scheduler thread.
    void RunScheduler();
    void ServeRequests();
    // Builds the entry; `next` and `afterNext` are the entries the scheduler builds after it (null: none
    // known), whose records may be read and decoding started while this one decodes.
    bool BuildEntry(std::uint32_t index, CObjectEntry* next = nullptr, CObjectEntry* afterNext = nullptr);
    void ReleaseEntry(std::uint32_t index);
    void SetPending(std::uint32_t index, bool pending);
    // Marks the entry pending (or not), queues its index on `ring` and raises the request bit.
    void PushRequest(std::uint32_t* ring, std::atomic<std::uint32_t>& write, std::uint32_t requestBit,
                     const CObjectEntry* entry, bool pending);
    // Shut-down: hands every built instance back to its type info.
    void ReleaseAllInstances();
};

} // namespace wexo
