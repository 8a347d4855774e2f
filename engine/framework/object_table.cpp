// Object table entries, build and release requests, and the resource scheduler thread.
#include "engine/framework/object_table.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/system.h"
#include "engine/core/thread.h"
#include "engine/framework/custom_decompress_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/resource_scheduler.h"
#include "engine/framework/virtual_file_stream.h"
#include "engine/framework/wait.h"
#include "platform/kernel/clock.h"

namespace wexo {

void* CObjectEntry::GetInstanceIfReady(CObjectEntry* entry, CEngine* engine) {
    if (entry == nullptr || engine == nullptr) {
        return nullptr;
    }
    const std::uint32_t state = entry->m_state.load(std::memory_order_acquire);
    const bool used = (state & kEntryCountMask) != 0;
    if (used && engine->GetObjectTable().IsPending(entry->m_index)) {
        return nullptr;
    }
    void* instance = entry->m_instance.load(std::memory_order_acquire);
    if (used && instance != nullptr) {
        return instance;
    }
    if (!engine->IsShuttingDown()) {
        CObjectTable::WakeScheduler(&engine->GetObjectTable());
    }
    return nullptr;
}

void* CObjectEntry::WaitForTypeInfo(CObjectEntry* entry, CWorkerContext* context, CEngine* engine) {
    if (entry == nullptr || engine == nullptr) {
        return nullptr;
    }
    for (;;) {
        if (void* instance = entry->m_instance.load(std::memory_order_acquire)) {
            return instance;
        }
        if (static_cast<std::int32_t>(entry->m_state.load(std::memory_order_acquire)) < 0 ||
            engine->IsShuttingDown()) {
            return nullptr;
        }
        CObjectTable::WakeScheduler(&engine->GetObjectTable());
        HelpOrYield(context);
    }
}

const ITypeInfo* CObjectEntry::GetTypeInfo(const CEngine* engine) const {
    return engine->FindTypeInfo(m_typeHash);
}

std::uint32_t CObjectEntry::MakeState(std::uint32_t location, std::uint32_t database) {
    const std::uint32_t bits = location == kLocationLooseFile
                                   ? kEntryLooseFileBit
                                   : (location == kLocationDataFile ? kEntryDataFileBit : 0u);
    return bits | ((database & 0xFu) << kEntryDatabaseShift);
}

CObjectTable::CObjectTable() = default;

void CObjectTable::OpenInformation(std::uint32_t slots) {
    m_state.fetch_or(kTableInformationOpenBit | (slots & kTableSlotMask), std::memory_order_acq_rel);
}

void CObjectTable::SetDatabaseCount(std::uint32_t count) {
    std::uint32_t state = m_state.load(std::memory_order_relaxed);
    while (!m_state.compare_exchange_weak(state, (state & ~kTableSlotMask) | (count & kTableSlotMask),
                                          std::memory_order_acq_rel)) {
    }
}

void CObjectTable::CloseInformation() {
    m_state.fetch_and(~kTableInformationOpenBit, std::memory_order_acq_rel);
}

CObjectTable::~CObjectTable() {
    StopResourceScheduler();
    CEngine* engine = m_engine;
    if (engine == nullptr) {
        return;
    }
    // Staged resources may hold the decoders open on their payloads: dropped before the decoders go.
    CResourceScheduler::DestroyStaging(this);
    if (m_zlibStream != nullptr) {
        m_zlibStream->Shutdown(); // workers joined before the memory goes
        m_zlibStream->~CZlibInputStream();
        m_decoderAllocator->Free(m_zlibStream);
        m_zlibStream = nullptr;
    }
    if (m_decoderAllocator != nullptr) {
        m_decoderAllocator->Terminate();
        m_decoderAllocator->~CSystemSafeMemoryAllocator();
        engine->GetObjectAllocator()->Free(m_decoderAllocator);
        m_decoderAllocator = nullptr;
    }
    engine->GetObjectAllocator()->Free(m_decoderBuffer);
    m_decoderBuffer = nullptr;
    engine->GetObjectAllocator()->Free(m_payloadBuffer);
    m_payloadBuffer = nullptr;
    m_payloadCapacity = 0;
    if (m_databaseFiles != nullptr && engine->GetFileSystem() != nullptr) {
        for (std::uint32_t i = 0; i < kMaxResourceDatabases && i < (m_state.load() & kTableSlotMask); ++i) {
            if (m_databaseFiles[i] != 0) {
                engine->GetFileSystem()->CloseFile(&m_databaseFiles[i], false);
            }
        }
    }
    engine->GetObjectAllocator()->Free(m_databaseFiles);
    engine->GetObjectAllocator()->Free(m_databases);
    engine->GetObjectAllocator()->Free(m_packedOffsets);
    engine->GetObjectAllocator()->Free(m_block);
}

void CObjectTable::SetUpKeyTree(std::uint32_t count, void* pages, std::size_t bytes) {
    m_keyTree.Attach(count, pages, bytes);
    m_keyTree.m_keyCount = 0;
    m_entryBase = reinterpret_cast<std::uint8_t*>(m_keyTree.m_keys);
    m_entryCount = count;
}

CObjectEntry* CObjectTable::GetEntry(std::uint32_t index) const {
    if (m_entryBase == nullptr || index >= m_entryCount) {
        return nullptr;
    }
    return reinterpret_cast<CObjectEntry*>(m_entryBase +
                                           static_cast<std::size_t>(index / m_entriesPerPage) * m_pageSize +
                                           (index % m_entriesPerPage) * sizeof(CObjectEntry));
}

std::int32_t CObjectTable::FindIndex(std::uint32_t key) const {
    if (key == 0 || m_entryCount == 0) {
        return -1;
    }
    const std::int32_t index = FindSortedKeyIndex(m_keyTree.AsIndex(), key);
    return (index >= 0 && static_cast<std::uint32_t>(index) < m_entryCount) ? index : -1;
}

CObjectEntry* CObjectTable::FindEntry(CEngine* engine, std::uint32_t key) {
    const std::int32_t index = engine->GetObjectTable().FindIndex(key);
    return index < 0 ? nullptr : engine->GetObjectTable().GetEntry(static_cast<std::uint32_t>(index));
}

std::uint32_t CObjectTable::GetKeyAt(std::uint32_t index) const {
    const CObjectEntry* entry = GetEntry(index);
    return entry != nullptr ? entry->m_unused : 0xFFFFFFFFu;
}

bool CObjectTable::IsPending(std::uint32_t index) const {
    if (m_pendingBitmap == nullptr || index >= m_entryCount) {
        return false;
    }
    std::atomic_ref<std::uint32_t> word(m_pendingBitmap[(index / 32) * 3 + 2]);
    return (word.load(std::memory_order_acquire) & (1u << (index % 32))) != 0;
}

void CObjectTable::SetPending(std::uint32_t index, bool pending) {
    std::atomic_ref<std::uint32_t> word(m_pendingBitmap[(index / 32) * 3 + 2]);
    if (pending) {
        word.fetch_or(1u << (index % 32), std::memory_order_acq_rel);
    } else {
        word.fetch_and(~(1u << (index % 32)), std::memory_order_acq_rel);
    }
}

namespace {
void PushRing(std::uint32_t* ring, std::atomic<std::uint32_t>& write, std::uint32_t size,
              std::uint32_t index) {
    const std::uint32_t position = write.fetch_add(1, std::memory_order_acq_rel);
    // Slots hold index + 1 so the reader can tell a claimed-but-unwritten slot (0).
    std::atomic_ref<std::uint32_t>(ring[position % size]).store(index + 1, std::memory_order_release);
}
} // namespace

void CObjectTable::RequestBuild(CObjectTable* table, CObjectEntry* entry) {
    table->PushRequest(table->m_buildRing, table->m_buildWrite, kTableBuildRequestedBit, entry, true);
}

void CObjectTable::RequestRelease(CObjectTable* table, CObjectEntry* entry) {
    table->PushRequest(table->m_releaseRing, table->m_releaseWrite, kTableReleaseRequestedBit, entry, false);
}

void CObjectTable::PushRequest(std::uint32_t* ring, std::atomic<std::uint32_t>& write,
                               std::uint32_t requestBit, const CObjectEntry* entry, bool pending) {
    if (ring == nullptr || entry->m_index >= m_entryCount) {
        return;
    }
    SetPending(entry->m_index, pending);
    PushRing(ring, write, m_entryCount, entry->m_index);
    m_state.fetch_or(requestBit, std::memory_order_seq_cst);
}

ResultWord CObjectTable::WakeScheduler(CObjectTable* table) {
    const std::uint32_t state = table->m_state.load(std::memory_order_seq_cst);
    if ((state & (kTableBuildRequestedBit | kTableReleaseRequestedBit)) != 0 &&
        (state & kTableSchedulerRunningBit) == 0) {
        if (qhgl::CThread* thread = table->m_thread.load(std::memory_order_acquire)) {
            thread->Signal();
            return MakeResult(true);
        }
    }
    return MakeResult(false);
}

std::uint32_t CObjectTable::AddUse(CObjectTable* table, CObjectEntry* entry) {
    std::uint32_t state = entry->m_state.load(std::memory_order_acquire);
    std::uint32_t fresh;
    for (;;) {
        if ((state & kEntryReleasingBit) != 0) {
            plat::YieldThread();
            state = entry->m_state.load(std::memory_order_acquire);
            continue;
        }
        if ((state & kEntryCountMask) == kEntryCountMask) {
            return kEntryCountMask;
        }
        fresh = (state & ~kEntryCountMask) | ((state & kEntryCountMask) + 1);
        if (entry->m_state.compare_exchange_weak(state, fresh, std::memory_order_acq_rel)) {
            break;
        }
    }
    if ((fresh & kEntryCountMask) == 1) {
        RequestBuild(table, entry);
        WakeScheduler(table);
    }
    return fresh & kEntryCountMask;
}

std::uint32_t CObjectTable::ReleaseUse(CObjectTable* table, CObjectEntry* entry) {
    std::uint32_t state = entry->m_state.load(std::memory_order_acquire);
    std::uint32_t fresh;
    do {
        if ((state & kEntryCountMask) == 0) {
            return 0; // an unbalanced release must not wrap into the flag byte
        }
        fresh = (state & ~kEntryCountMask) | ((state & kEntryCountMask) - 1);
    } while (!entry->m_state.compare_exchange_weak(state, fresh, std::memory_order_acq_rel));
    if ((fresh & kEntryCountMask) == 0) {
        RequestRelease(table, entry);
        WakeScheduler(table);
    }
    return fresh & kEntryCountMask;
}

const char* CObjectTable::GetDatabaseFolder(std::uint32_t index) const {
    if (m_databases == nullptr || index >= GetDatabaseCount() || m_databases[index].dataArea == nullptr) {
        return "";
    }
    return reinterpret_cast<const char*>(m_databases[index].dataArea);
}

// ---------------------------------------------------------------------------------------------------------
// Scheduler thread

namespace {

std::uint32_t SchedulerThreadMain(qhgl::CThread*, void* table) {
    static_cast<CObjectTable*>(table)->RunScheduler();
    return 0;
}

} // namespace

bool CObjectTable::StartResourceScheduler(CObjectTable* table, S_RESOURCE_SCHEDULER_START* start,
                                          std::uint32_t stackSize, std::uint32_t priorityLevel) {
    if (table->m_thread.load(std::memory_order_acquire) != nullptr) {
        return false;
    }
    // Only the debug option names the thread.
    const bool debug =
        table->m_engine != nullptr && (table->m_engine->GetOptions() & kEngineOptionDebug) != 0;
    qhgl::CThread* thread = qhgl::CreateEngineThread(&SchedulerThreadMain, table, stackSize,
                                                     static_cast<std::int32_t>(priorityLevel), 0,
                                                     debug ? "WEXOResourceScheduler" : nullptr);
    if (thread == nullptr) {
        return false;
    }
    table->m_thread.store(thread, std::memory_order_release);
    if (start != nullptr) {
        start->event = &thread->GetEvent();
        start->thread = thread;
    }
    thread->Signal(); // lets the thread run its entry; later signals wake the scheduler
    return true;
}

void CObjectTable::StopResourceScheduler() {
    qhgl::CThread* thread = m_thread.load(std::memory_order_acquire);
    if (thread == nullptr) {
        return;
    }
    m_state.fetch_or(kTableStopBit | kTableStoppingBit, std::memory_order_seq_cst);
    thread->Signal();
    qhgl::CSystem::JoinThread(thread);
    m_thread.store(nullptr, std::memory_order_release);
    qhgl::ReleaseEngineObjectRef(thread);
}

void CObjectTable::RunScheduler() {
    m_state.fetch_or(kTableSchedulerStartedBit | kTableSchedulerRunningBit, std::memory_order_seq_cst);
    for (;;) {
        if ((m_state.load(std::memory_order_acquire) & kTableStopBit) != 0) {
            break;
        }
        ServeRequests();
        m_state.fetch_and(~kTableSchedulerRunningBit, std::memory_order_seq_cst);
        const std::uint32_t state = m_state.load(std::memory_order_seq_cst);
        if ((state & (kTableBuildRequestedBit | kTableReleaseRequestedBit | kTableStopBit)) == 0) {
            // Requests made without a wake (a pending entry never wakes us) are picked up on the time-out.
            m_thread.load(std::memory_order_acquire)->WaitEvent(2);
        }
        m_state.fetch_or(kTableSchedulerRunningBit, std::memory_order_seq_cst);
    }
    m_state.fetch_and(~(kTableStopBit | kTableSchedulerStartedBit | kTableSchedulerRunningBit),
                      std::memory_order_seq_cst);
}

void CObjectTable::ServeRequests() {
    m_state.fetch_and(~(kTableBuildRequestedBit | kTableReleaseRequestedBit), std::memory_order_seq_cst);
    const std::uint32_t size = m_entryCount;
    if (size == 0) {
        return;
    }
    auto drain = [&](std::uint32_t* ring, std::atomic<std::uint32_t>& write, std::uint32_t& read,
                     bool build) {
        const std::uint32_t end = write.load(std::memory_order_acquire);
        if (end - read > size) {
            // More requests than the ring holds: some were overwritten, so look at every entry instead.
            for (std::uint32_t i = 0; i < size; ++i) {
                std::atomic_ref<std::uint32_t>(ring[i]).store(0, std::memory_order_relaxed);
                if (build) {
                    BuildEntry(i);
                } else {
                    ReleaseEntry(i);
                }
            }
            read = end;
            return;
        }
        while (read != end) {
            std::atomic_ref<std::uint32_t> slot(ring[read % size]);
            std::uint32_t value;
            while ((value = slot.exchange(0, std::memory_order_acq_rel)) == 0) {
                plat::YieldThread(); // claimed by a writer that has not stored yet
            }
            ++read;
            if (build) {
                // The two requests behind this one, when their writers have stored them, are read ahead.
                CObjectEntry* ahead[2] = {nullptr, nullptr};
                for (std::uint32_t k = 0; k < 2 && read + k != end; ++k) {
                    const std::uint32_t peek = std::atomic_ref<std::uint32_t>(ring[(read + k) % size])
                                                   .load(std::memory_order_acquire);
                    ahead[k] = peek != 0 ? GetEntry(peek - 1) : nullptr;
                }
                BuildEntry(value - 1, ahead[0], ahead[1]);
            } else {
                ReleaseEntry(value - 1);
            }
        }
    };
    drain(m_buildRing, m_buildWrite, m_buildRead, true);
    // A resource read ahead whose build was not asked for after all is not kept.
    CResourceScheduler::DropStaging(this);
    drain(m_releaseRing, m_releaseWrite, m_releaseRead, false);
}

bool CObjectTable::BuildEntry(std::uint32_t index, CObjectEntry* next, CObjectEntry* afterNext) {
    CObjectEntry* entry = GetEntry(index);
    if (entry == nullptr) {
        return false;
    }
    const std::uint32_t state = entry->m_state.load(std::memory_order_acquire);
    if ((state & kEntryCountMask) == 0 || entry->m_instance.load(std::memory_order_acquire) != nullptr) {
        if ((state & kEntryCountMask) != 0) {
            SetPending(index, false);
        }
        return true;
    }
    entry->m_state.fetch_and(~kEntryFailedBit, std::memory_order_acq_rel);
    ClearLoadRefusal();
    void* instance = CResourceScheduler::LoadResource(this, m_engine, entry, next, afterNext);
    if (instance == nullptr) {
        m_lastBuildRefusal.store(GetLastLoadRefusal(), std::memory_order_relaxed);
        entry->m_state.fetch_or(kEntryFailedBit, std::memory_order_acq_rel);
        m_failedCount.fetch_add(1, std::memory_order_relaxed);
    } else {
        entry->m_instance.store(instance, std::memory_order_release);
        m_builtCount.fetch_add(1, std::memory_order_relaxed);
    }
    SetPending(index, false);
    return instance != nullptr;
}

void CObjectTable::ReleaseEntry(std::uint32_t index) {
    CObjectEntry* entry = GetEntry(index);
    if (entry == nullptr) {
        return;
    }
    // Take the instance away only while the entry stays unused.
    std::uint32_t state = entry->m_state.load(std::memory_order_acquire);
    do {
        if ((state & kEntryCountMask) != 0) {
            return;
        }
    } while (!entry->m_state.compare_exchange_weak(state, (state | kEntryReleasingBit) & ~kEntryFailedBit,
                                                   std::memory_order_acq_rel));
    void* instance = entry->m_instance.exchange(nullptr, std::memory_order_acq_rel);
    entry->m_state.fetch_and(~kEntryReleasingBit, std::memory_order_acq_rel);
    if (instance != nullptr) {
        CResourceScheduler::ReleaseResource(m_engine, entry, instance);
    }
}

void CObjectTable::ReleaseAllInstances() {
    for (std::uint32_t i = 0; i < m_entryCount; ++i) {
        CObjectEntry* entry = GetEntry(i);
        void* instance = entry->m_instance.exchange(nullptr, std::memory_order_acq_rel);
        if (instance != nullptr) {
            CResourceScheduler::ReleaseResource(m_engine, entry, instance);
        }
    }
}

} // namespace wexo
