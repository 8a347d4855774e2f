// The background save-data job and its process-wide accessors.
#include "game/data/save_data_job.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/lock_object.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_file.h"

namespace {

CSaveDataJob* g_job = nullptr;

// The bytes after the image in the file: checksum and three spare bytes.
constexpr uint32_t kTrailer = kSaveFileTrailerSize;

// Status codes of the platform save I/O.
constexpr int32_t kOutcomeOk = 0;
constexpr int32_t kOutcomeReserved = 1;
constexpr int32_t kOutcomeMissing = 2;
constexpr int32_t kOutcomeWriteFailed = 8;
constexpr int32_t kOutcomeEmpty = 9;

class CJobLock {
public:
    explicit CJobLock(qhgl::CLockObject* lock) : m_lock(lock) { qhgl::EnterObjectOrSystemLock(m_lock); }
    ~CJobLock() { qhgl::LeaveObjectOrSystemLock(m_lock); }
    CJobLock(const CJobLock&) = delete;
    CJobLock& operator=(const CJobLock&) = delete;

private:
    qhgl::CLockObject* m_lock;
};

} // namespace

CSaveDataJob::CSaveDataJob(const S_SAVE_IO_PORT& port) : m_port(port) {}

CSaveDataJob::~CSaveDataJob() {
    if (m_lock != nullptr) {
        m_lock->Release();
    }
}

bool CSaveDataJob::Initialize() {
    if (m_lock == nullptr) {
        m_lock = qhgl::CreateCriticalSectionLock(static_cast<qhgl::IMemoryAllocator*>(nullptr));
    }
    m_sizes[0] = kSaveImageSize;
    m_sizes[1] = 0;
    m_sizes[2] = kSaveHeaderSize;
    m_sizes[3] = kSaveRecordSize;
    m_produced[0] = kSaveImageSize;
    m_header.reset(new (std::nothrow) uint8_t[kSaveHeaderSize]());
    m_record.reset(new (std::nothrow) uint8_t[kSaveRecordMaxSize]());
    m_work.reset(new (std::nothrow) uint8_t[kSaveWorkBufferSize]);
    counter = 0;
    flagE = 1;
    m_ready = m_header != nullptr && m_record != nullptr && m_work != nullptr;
    return m_ready;
}

bool CSaveDataJob::IsWriteKind() const {
    return m_kind == 0 || m_kind == 2 || m_kind == 3 || m_kind == 6;
}

bool CSaveDataJob::IsReadKind() const {
    return m_kind == 1 || m_kind == 4;
}

uint32_t CSaveDataJob::MaskSeed() const {
    return SaveMaskSeed(m_port.userIdLow != nullptr ? m_port.userIdLow() : 0u);
}

bool CSaveDataJob::IsBusy() {
    CJobLock lock(m_lock);
    return m_busy;
}

bool CSaveDataJob::IsWriteRunning() {
    CJobLock lock(m_lock);
    return m_busy && m_writeKind;
}

bool CSaveDataJob::IsSlotJobRunning() {
    CJobLock lock(m_lock);
    return m_busy && m_slotKind;
}

void CSaveDataJob::SetBusyFlags(bool busy, bool writeKind, bool slotKind) {
    CJobLock lock(m_lock);
    m_busy = busy;
    m_writeKind = writeKind;
    m_slotKind = slotKind;
}

void CSaveDataJob::Request(int32_t kind, int32_t slot, void* buffer) {
    {
        CJobLock lock(m_lock);
        if (m_busy) {
            return;
        }
        m_busy = true;
        m_writeKind = kind >= 2 && kind <= 4;
        m_slotKind = kind == 3;
    }
    m_reserved = 0;
    counter = 0;
    succeeded = false;
    dataDamaged = false;
    flagB = 0;
    flagC = 0;
    if (slot == 0) {
        slotResult = false;
    }
    m_slot = slot;
    m_kind = kind;
    m_endsWithoutIo = false;
    if (kind == 0 || kind == 2 || kind == 4 || kind == 6 || kind == 7) {
        m_callerBuffer = buffer;
        if (buffer != nullptr) {
            std::memset(buffer, 0, kSaveImageSize);
        }
    }
    exactSizes = !(kind == 1 || kind == 4 || kind == 7);

    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    switch (kind) {
    case 0:
    case 2:
    case 6: {
        // Serialised into the caller's buffer, then masked in the work buffer with its checksum after it.
        uint32_t written = 0;
        if (manager != nullptr && m_ready) {
            if (m_callerBuffer != nullptr) {
                written = manager->SerializeAll(m_callerBuffer, kSaveImageSize);
                std::memcpy(m_work.get(), m_callerBuffer, written);
            } else {
                written = manager->SerializeAll(m_work.get(), kSaveImageSize);
            }
        }
        m_workLength = kSaveImageSize;
        if (m_ready) {
            if (written < m_workLength) {
                std::memset(m_work.get() + written, 0, m_workLength - written);
            }
            if (m_slot == 0) {
                MaskSaveImage(m_work.get(), m_workLength, MaskSeed());
            }
            std::memset(m_work.get() + m_workLength + (m_slot == 0 ? 1 : 0), 0, m_slot == 0 ? 3 : 4);
        }
        m_workLength += kTrailer;
        break;
    }
    case 1:
    case 4:
    case 5:
    case 7:
        m_workLength = kSaveImageSize + kTrailer;
        break;
    case 3: {
        // Prepares the header and the current record for a slot write; no platform request.
        CJobLock lock(m_lock);
        m_produced[2] =
            manager != nullptr && m_ready ? manager->SerializeHeader(m_header.get(), kSaveHeaderSize) : 0;
        m_produced[3] =
            manager != nullptr && m_ready ? manager->SerializeCurrent(m_record.get(), kSaveRecordSize) : 0;
        const int32_t current = manager != nullptr ? manager->GetHeader().currentSlot : 0;
        m_results[3] = m_produced[2] + static_cast<uint32_t>(current) * kSaveRecordSize;
        succeeded = m_produced[2] != 0 && m_produced[3] != 0;
        m_endsWithoutIo = true;
        return;
    }
    default:
        succeeded = false;
        m_endsWithoutIo = true;
        return;
    }
    if (!m_ready || m_port.start == nullptr) {
        // Without buffers or a platform nothing can run: the job ends at the next poll, unsuccessful.
        m_endsWithoutIo = true;
        return;
    }
    m_port.start(kind, m_work.get(), m_workLength, m_text, m_text + 256);
}

void CSaveDataJob::Settle(int32_t outcome) {
    const bool read = IsReadKind();
    const bool write = IsWriteKind();
    switch (outcome) {
    case kOutcomeOk:
        succeeded = true;
        if (m_slot == 0) {
            slotResult = true;
        }
        if (read || write) {
            dataPresent = true;
        }
        if (read) {
            const uint64_t got = m_port.size != nullptr ? m_port.size() : 0;
            bool loaded = false;
            if (got > kTrailer && got <= kSaveWorkBufferSize) {
                const auto n = static_cast<uint32_t>(got - kTrailer);
                const bool sumMatches = m_slot != 0 || UnmaskSaveImage(m_work.get(), n, MaskSeed());
                CSaveDataManager* manager = CSaveDataManager::GetInstance();
                if (sumMatches && m_callerBuffer != nullptr && manager != nullptr) {
                    const uint32_t copied = std::min<uint32_t>(n, kSaveImageMaxSize);
                    std::memcpy(m_callerBuffer, m_work.get(), copied);
                    loaded = manager->DeserializeAll(m_callerBuffer, copied, 0);
                }
            }
            if (!loaded) {
                succeeded = false;
                if (m_slot == 0) {
                    slotResult = false;
                }
                dataPresent = false;
                dataDamaged = true;
            }
        }
        break;
    case kOutcomeReserved:
        if (write) {
            if (m_slot == 0) {
                slotResult = true;
            }
            dataPresent = true;
        } else if (read) {
            dataPresent = false;
        }
        break;
    case kOutcomeMissing:
        if (read) {
            dataPresent = false;
        }
        if (m_slot == 0) {
            slotResult = false;
        }
        break;
    case kOutcomeWriteFailed:
        succeeded = false;
        break;
    case kOutcomeEmpty:
        if (m_slot == 0) {
            slotResult = false;
        }
        dataDamaged = true;
        break;
    default:
        break;
    }
}

void CSaveDataJob::EndJob() {
    {
        CJobLock lock(m_lock);
        m_writeKind = false;
    }
    CJobLock lock(m_lock);
    m_busy = false;
}

void CSaveDataJob::Poll() {
    if (m_endsWithoutIo) {
        m_endsWithoutIo = false;
        EndJob();
        return;
    }
    if (m_port.poll == nullptr || !m_port.poll()) {
        return;
    }
    // Kinds 5 and 6 do no I/O: the platform ends them with no result, which the job counts as success.
    const int32_t outcome = m_kind == 5 || m_kind == 6 ? kOutcomeOk : m_port.status();
    Settle(outcome);
    EndJob();
}

void* CSaveDataJob::GetBuffer(int32_t index) const {
    switch (index) {
    case 0:
        return m_callerBuffer;
    case 2:
        return m_header.get();
    case 3:
        return m_record.get();
    default:
        return nullptr;
    }
}

uint32_t CSaveDataJob::GetSize(int32_t index) const {
    if (index < 0 || index > 3) {
        return 0;
    }
    if (!exactSizes && index == 0) {
        return kSaveImageMaxSize;
    }
    if (!exactSizes && index == 3) {
        return kSaveRecordMaxSize;
    }
    return m_sizes[index];
}

uint32_t CSaveDataJob::GetProducedSize(int32_t index) const {
    if (index < 0 || index > 3) {
        return 0;
    }
    if (!exactSizes && index == 0) {
        return kSaveImageMaxSize;
    }
    if (!exactSizes && index == 3) {
        return kSaveRecordMaxSize;
    }
    return m_produced[index];
}

uint32_t CSaveDataJob::GetResult(int32_t index) const {
    return index >= 0 && index <= 3 ? m_results[index] : 0;
}

// --- the process-wide job ------------------------------------------------------------------------------

bool CreateSaveDataJob(const S_SAVE_IO_PORT& port) {
    if (g_job == nullptr) {
        g_job = new (std::nothrow) CSaveDataJob(port);
        if (g_job == nullptr) {
            return false;
        }
        CSaveDataManager::SetJobRunningQuery(&IsSaveDataJobRunning);
    }
    return g_job->Initialize();
}

void DestroySaveDataJob() {
    if (g_job != nullptr) {
        CSaveDataManager::SetJobRunningQuery(nullptr);
    }
    delete g_job;
    g_job = nullptr;
}

CSaveDataJob* GetSaveDataJob() {
    return g_job;
}

void RequestSaveDataJob(int32_t kind, int32_t slot, void* buffer) {
    if (g_job != nullptr) {
        g_job->Request(kind, slot, buffer);
    }
}

bool IsSaveDataJobBusy() {
    if (g_job == nullptr || !g_job->IsBusy()) {
        return false;
    }
    g_job->Poll();
    return g_job->IsBusy();
}

bool IsSaveDataJobRunning() {
    return g_job != nullptr && g_job->IsBusy();
}

bool IsSaveDataWriteRunning() {
    return g_job != nullptr && g_job->IsWriteRunning();
}

#define QH_SAVE_JOB_FIELD(Name, field, Type)                                                                 \
    Type Get##Name() {                                                                                       \
        return g_job != nullptr ? static_cast<Type>(g_job->field) : Type{};                                  \
    }                                                                                                        \
    void Set##Name(Type value) {                                                                             \
        if (g_job != nullptr) {                                                                              \
            g_job->field = value;                                                                            \
        }                                                                                                    \
    }

QH_SAVE_JOB_FIELD(SaveJobSucceeded, succeeded, bool)
QH_SAVE_JOB_FIELD(SaveDataPresent, dataPresent, bool)
QH_SAVE_JOB_FIELD(SaveDataDamaged, dataDamaged, bool)
QH_SAVE_JOB_FIELD(SaveJobFlagA, flagA, uint8_t)
QH_SAVE_JOB_FIELD(SaveJobFlagB, flagB, uint8_t)
QH_SAVE_JOB_FIELD(SaveJobFlagC, flagC, uint8_t)
QH_SAVE_JOB_FIELD(SaveJobFlagD, flagD, uint8_t)
QH_SAVE_JOB_FIELD(SaveJobCounter, counter, uint32_t)
QH_SAVE_JOB_FIELD(SaveJobExactSizes, exactSizes, bool)
#undef QH_SAVE_JOB_FIELD

uint8_t GetSaveJobFlagE() {
    return g_job != nullptr && g_job->flagA == 0 ? g_job->flagE : 0;
}

void SetSaveJobFlagE(uint8_t value) {
    if (g_job != nullptr) {
        g_job->flagE = value;
    }
}

bool GetSaveJobSlotResult(int32_t slot) {
    return g_job != nullptr && slot == 0 && g_job->slotResult;
}

void SetSaveJobSlotResult(int32_t slot, bool on) {
    if (g_job != nullptr && slot == 0) {
        g_job->slotResult = on;
    }
}

bool IsSaveJobCounterSet() {
    return g_job != nullptr && g_job->counter != 0;
}

void* GetSaveJobBuffer(int32_t index) {
    return g_job != nullptr ? g_job->GetBuffer(index) : nullptr;
}

uint32_t GetSaveJobSize(int32_t index) {
    return g_job != nullptr ? g_job->GetSize(index) : 0;
}

uint32_t GetSaveJobProducedSize(int32_t index) {
    return g_job != nullptr ? g_job->GetProducedSize(index) : 0;
}

uint32_t GetSaveJobResult(int32_t index) {
    return g_job != nullptr ? g_job->GetResult(index) : 0;
}
