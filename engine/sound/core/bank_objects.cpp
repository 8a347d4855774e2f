// Bank objects made empty for the caller to fill (in the heap it names or the default one), freed again
// once nothing is filed from them; and reader objects made, read and destroyed.
#include <cstring>
#include <memory>
#include <new>

#include "engine/sound/core/heap.h"
#include "engine/sound/core/reader_object.h"
#include "engine/sound/core/system.h"

namespace qhgl {

CQHSLReaderObject::CQHSLReaderObject(CQHSLSystem* system, IQHSLStreamSource* wrapped, std::uint32_t value,
                                     QHSLReaderReleaseCallback release)
    : m_system(system), m_wrapped(wrapped), m_value(value), m_readerRelease(release) {}

CQHSLReaderObject::CQHSLReaderObject(CQHSLSystem* system, const void* data, std::uint32_t size,
                                     QHSLMemoryReleaseCallback release)
    : m_system(system), m_memory(data, size), m_data(data), m_size(size), m_memoryRelease(release) {}

IQHSLStreamSource* CQHSLReaderObject::GetSource(std::uint32_t* value) {
    if (value != nullptr) {
        *value = m_wrapped != nullptr ? m_value : 0;
    }
    return m_wrapped != nullptr ? m_wrapped : static_cast<IQHSLStreamSource*>(this);
}

void CQHSLReaderObject::Finish() {
    if (m_wrapped != nullptr) {
        if (m_readerRelease != nullptr) {
            m_readerRelease(this, m_wrapped);
        }
    } else if (m_memoryRelease != nullptr) {
        m_memoryRelease(this, m_data, m_size);
    }
    m_readerRelease = nullptr;
    m_memoryRelease = nullptr;
}

std::uint64_t CQHSLReaderObject::GetSize() {
    return m_wrapped != nullptr ? m_wrapped->GetSize() : m_memory.GetSize();
}

QHSLResult CQHSLReaderObject::ReadAt(std::uint64_t offset, void* dest, std::uint32_t count,
                                     std::uint64_t* read) {
    return m_wrapped != nullptr ? m_wrapped->ReadAt(offset, dest, count, read)
                                : m_memory.ReadAt(offset, dest, count, read);
}

QHSLResult CQHSLReaderObject::Request(void* first, void* second, void* third) {
    return m_wrapped != nullptr ? m_wrapped->Request(first, second, third) : kQHSLUnsupported;
}

std::int32_t CQHSLReaderObject::Kind() {
    return m_wrapped != nullptr ? m_wrapped->Kind() : m_memory.Kind();
}

QHSLResult CQHSLReaderObject::BeginAccess() {
    return m_wrapped != nullptr ? m_wrapped->BeginAccess() : m_memory.BeginAccess();
}

QHSLResult CQHSLReaderObject::EndAccess() {
    return m_wrapped != nullptr ? m_wrapped->EndAccess() : m_memory.EndAccess();
}

QHSLResult CQHSLSystem::MakeDataBuffer(std::uint32_t size, CQHSLBank** out, IQHSLHeap* heap, bool bankHeap) {
    if (out == nullptr || size < 64) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    // Without a heap named: bank data's role, or for the second form the role of bank objects.
    IQHSLHeap* from = heap != nullptr ? heap : bankHeap ? m_heaps.overrideHeap : m_heaps.bankHeap;
    if (size > UINT32_MAX - CQHSLBank::kBlockOverhead) {
        return kQHSLOutOfMemory;
    }
    void* block = nullptr;
    if (from == m_mainHeap || from == m_heaps.objectHeap || from == m_heaps.bankHeap ||
        from == m_heaps.overrideHeap) {
        block = AllocateFrom(from, size + CQHSLBank::kBlockOverhead);
    } else {
        QHSLResult ignored = kQHSLOk;
        block = from->Allocate(size + CQHSLBank::kBlockOverhead, 8, true, &ignored);
    }
    if (block == nullptr) {
        return kQHSLOutOfMemory;
    }
    auto* bank = new (block) CQHSLBank(this, from, size);
    std::memset(bank->m_image, 0, 4);
    bank->m_flags |= CQHSLBank::kFlagCopied | (bankHeap ? CQHSLBank::kFlagBankHeapObject : 0u);
    m_banks.PushBack(bank);
    *out = bank;
    return kQHSLOk;
}

QHSLResult CQHSLSystem::CreateDataBuffer(std::uint32_t size, CQHSLBank** out, IQHSLHeap* heap) {
    const QHSLResult result = MakeDataBuffer(size, out, heap, false);
    ReportCall(27, {Word(size), Word(result == kQHSLOk ? *out : nullptr), Word(heap)}, result);
    return result;
}

QHSLResult CQHSLSystem::CreateDataBufferInBankHeap(std::uint32_t size, CQHSLBank** out, IQHSLHeap* heap) {
    const QHSLResult result = MakeDataBuffer(size, out, heap, true);
    ReportCall(28, {Word(size), Word(result == kQHSLOk ? *out : nullptr), Word(heap)}, result);
    return result;
}

QHSLResult CQHSLSystem::FreeBankObject(CQHSLBank* bank) {
    QHSLResult result = kQHSLBadArgument;
    if (bank != nullptr) {
        plat::CCriticalSectionGuard api(m_apiLock);
        if (IsListed(bank)) {
            bool busy = false;
            {
                plat::CCriticalSectionGuard bankLock(bank->m_lock);
                busy = (bank->m_flags & (CQHSLBank::kFlagRegistered | CQHSLBank::kFlagLent)) != 0;
                if (!busy) {
                    bank->m_flags &= ~CQHSLBank::kFlagCopied;
                    m_banks.Unlink(bank);
                }
            }
            if (!busy) {
                IQHSLHeap* heap = bank->m_heap;
                DestroyBank(bank);
                ReportHeapUse(heap);
            }
            result = busy ? kQHSLBusy : kQHSLOk;
        }
    }
    ReportCall(29, {Word(bank)}, result);
    return result;
}

QHSLResult CQHSLSystem::CreateMemoryReader(const void* data, std::uint32_t size,
                                           QHSLMemoryReleaseCallback release, IQHSLDataSource** out) {
    QHSLResult result = data == nullptr || size == 0 || out == nullptr ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        void* block = AllocateBankMemory(sizeof(CQHSLReaderObject));
        if (block == nullptr) {
            result = kQHSLOutOfMemory;
        } else {
            auto* reader = new (block) CQHSLReaderObject(this, data, size, release);
            reader->AddRef(); // the caller's
            m_readers.PushBack(reader);
            *out = reader;
        }
    }
    ReportCall(24, {Word(data), Word(size), Word(result == kQHSLOk ? *out : nullptr)}, result);
    return result;
}

QHSLResult CQHSLSystem::CreateReader(IQHSLStreamSource* source, std::uint32_t value,
                                     QHSLReaderReleaseCallback release, IQHSLDataSource** out) {
    QHSLResult result = source == nullptr || out == nullptr ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        void* block = AllocateBankMemory(sizeof(CQHSLReaderObject));
        if (block == nullptr) {
            result = kQHSLOutOfMemory;
        } else {
            auto* reader = new (block) CQHSLReaderObject(this, source, value, release);
            reader->AddRef();
            m_readers.PushBack(reader);
            *out = reader;
        }
    }
    ReportCall(25, {Word(source), Word(value), Word(result == kQHSLOk ? *out : nullptr)}, result);
    return result;
}

void CQHSLSystem::DestroyReaderObject(CQHSLReaderObject* reader) {
    reader->Release();
    reader->Finish();
    std::destroy_at(reader);
    FreeBankMemory(reader);
}

QHSLResult CQHSLSystem::DestroyReader(IQHSLDataSource* reader) {
    QHSLResult result = reader == nullptr ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        for (CQHSLBank* bank = m_banks.Head(); bank != nullptr && result == kQHSLOk;
             bank = bank->listLinks.next) {
            plat::CCriticalSectionGuard bankLock(bank->m_lock);
            if (bank->m_dataSource == reader) {
                result = kQHSLHasDataSource; // still attached: detach it first
            }
        }
        if (result == kQHSLOk) {
            // Only reader objects this system made are destroyed here; another source is the caller's.
            CQHSLReaderObject* object = nullptr;
            for (CQHSLReaderObject* it = m_readers.Head(); it != nullptr; it = it->listLinks.next) {
                if (static_cast<IQHSLDataSource*>(it) == reader) {
                    object = it;
                    break;
                }
            }
            if (object == nullptr) {
                result = kQHSLBadArgument;
            } else {
                m_readers.Unlink(object);
                DestroyReaderObject(object);
            }
        }
    }
    ReportCall(26, {Word(reader)}, result);
    return result;
}

} // namespace qhgl
