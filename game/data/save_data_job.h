// The background save-data job: the main thread prepares and masks the save image, the platform's save
// I/O writes or reads "SAVEDATA.BIN" on its own thread, and the main thread polls until the I/O has ended,
// then unmasks, checks and loads what was read into the save-data manager. One job at a time.
#pragma once

#include <cstdint>
#include <memory>

namespace qhgl {
class CLockObject;
}

// The platform save I/O the job drives (one request at a time; the application supplies it). `start`
// queues a request of a kind on the buffer (bytes to write, or the capacity to read into); `poll` is
// true exactly once per request, when it has ended; `status` is then 0 success, 1 reserved, 2 file
// missing, 8 write failed, 9 file empty, 12 anything else; `size` the bytes read or found.
struct S_SAVE_IO_PORT {
    void (*start)(int32_t kind, void* buffer, uint64_t size, char* text, char* secondText) = nullptr;
    bool (*poll)() = nullptr;
    int32_t (*status)() = nullptr;
    uint64_t (*size)() = nullptr;
    // The low 32 bits of the signed-in store user's id: part of the mask seed.
    uint32_t (*userIdLow)() = nullptr;
};

// Job kinds, the same numbers as the platform's save I/O kinds.
inline constexpr int32_t kSaveJobKindWrite = 0;
inline constexpr int32_t kSaveJobKindRead = 1;
inline constexpr int32_t kSaveJobKindWriteAuto = 2;
inline constexpr int32_t kSaveJobKindPrepareSlot = 3;
inline constexpr int32_t kSaveJobKindReadChecked = 4;
inline constexpr int32_t kSaveJobKindNoIo = 5;
inline constexpr int32_t kSaveJobKindPrepareOnly = 6;
inline constexpr int32_t kSaveJobKindProbe = 7;

class CSaveDataJob {
public:
    explicit CSaveDataJob(const S_SAVE_IO_PORT& port);
    ~CSaveDataJob();
    CSaveDataJob(const CSaveDataJob&) = delete;
    CSaveDataJob& operator=(const CSaveDataJob&) = delete;

    // Creates the lock, sets the sizes and allocates the buffers; false when a buffer cannot be had.
    bool Initialize();
    // Starts a job unless one is busy; no result, the caller polls.
    void Request(int32_t kind, int32_t slot, void* buffer);
    // Takes the platform's end report, if any, and settles the job's outcome.
    void Poll();

    bool IsBusy();
    bool IsWriteRunning();
    bool IsSlotJobRunning();
    void SetBusyFlags(bool busy, bool writeKind, bool slotKind);

    bool succeeded = false;
    uint8_t flagA = 0;
    bool dataPresent = false;
    bool dataDamaged = false;
    uint8_t flagB = 0;
    uint8_t flagC = 0;
    uint8_t flagD = 0;
    bool slotResult = false;
    uint8_t flagE = 0;
    uint32_t counter = 0;
    bool exactSizes = true;

    void* GetBuffer(int32_t index) const;
    uint32_t GetSize(int32_t index) const;
    uint32_t GetProducedSize(int32_t index) const;
    uint32_t GetResult(int32_t index) const;
    int32_t GetKind() const { return m_kind; }
    int32_t GetSlot() const { return m_slot; }

private:
    bool IsWriteKind() const;
    bool IsReadKind() const;
    uint32_t MaskSeed() const;
    void Settle(int32_t outcome);
    void EndJob();

    S_SAVE_IO_PORT m_port;
    qhgl::CLockObject* m_lock = nullptr;
    void* m_callerBuffer = nullptr;
    std::unique_ptr<uint8_t[]> m_header;
    std::unique_ptr<uint8_t[]> m_record;
    std::unique_ptr<uint8_t[]> m_work;
    uint32_t m_sizes[4] = {};
    uint32_t m_produced[4] = {};
    uint32_t m_results[4] = {};
    uint64_t m_reserved = 0;
    bool m_ready = false;
    // Under the lock.
    bool m_busy = false;
    bool m_writeKind = false;
    bool m_slotKind = false;
    // A job that started no platform request (slot preparation, a kind outside 0..7) ends at the next
    // poll, so nobody waits on it for ever.
    bool m_endsWithoutIo = false;
    int32_t m_slot = 0;
    int32_t m_kind = -1;
    char m_text[1280] = {};
    uint32_t m_workLength = 0;
};

// The process-wide job.
bool CreateSaveDataJob(const S_SAVE_IO_PORT& port);
void DestroySaveDataJob();
CSaveDataJob* GetSaveDataJob();

void RequestSaveDataJob(int32_t kind, int32_t slot, void* buffer);
// False without a job or while none is busy; otherwise polls once and answers whether it still runs.
bool IsSaveDataJobBusy();
// The busy flag without polling.
bool IsSaveDataJobRunning();
bool IsSaveDataWriteRunning();
bool GetSaveJobSucceeded();
void SetSaveJobSucceeded(bool on);
bool GetSaveDataPresent();
void SetSaveDataPresent(bool on);
bool GetSaveDataDamaged();
void SetSaveDataDamaged(bool on);
uint8_t GetSaveJobFlagA();
void SetSaveJobFlagA(uint8_t value);
uint8_t GetSaveJobFlagB();
void SetSaveJobFlagB(uint8_t value);
uint8_t GetSaveJobFlagC();
void SetSaveJobFlagC(uint8_t value);
uint8_t GetSaveJobFlagD();
void SetSaveJobFlagD(uint8_t value);
// Flag E reads 0 while flag A is set.
uint8_t GetSaveJobFlagE();
void SetSaveJobFlagE(uint8_t value);
// Slot 0 only; other slots read false and are not written.
bool GetSaveJobSlotResult(int32_t slot);
void SetSaveJobSlotResult(int32_t slot, bool on);
uint32_t GetSaveJobCounter();
void SetSaveJobCounter(uint32_t value);
bool IsSaveJobCounterSet();
bool GetSaveJobExactSizes();
void SetSaveJobExactSizes(bool on);
void* GetSaveJobBuffer(int32_t index);
uint32_t GetSaveJobSize(int32_t index);
uint32_t GetSaveJobProducedSize(int32_t index);
uint32_t GetSaveJobResult(int32_t index);
