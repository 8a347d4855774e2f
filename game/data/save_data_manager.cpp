// The save-data manager and the save image codec.
#include "game/data/save_data_manager.h"

#include <atomic>
#include <new>

#include "game/data/archive.h"
#include "game/data/load_refusal.h"

namespace {

CSaveDataManager* g_manager = nullptr;
std::atomic<CSaveDataManager::JobRunningQuery> g_jobRunning{nullptr};

uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

const char* GetSaveLoadErrorName(E_SAVE_LOAD_ERROR error) {
    switch (error) {
    case E_SAVE_LOAD_ERROR::NONE:
        return "none";
    case E_SAVE_LOAD_ERROR::MISSING:
        return "no save file";
    case E_SAVE_LOAD_ERROR::READ_FAILED:
        return "save file unreadable";
    case E_SAVE_LOAD_ERROR::EMPTY:
        return "save file empty";
    case E_SAVE_LOAD_ERROR::TOO_LARGE:
        return "save file larger than any save image";
    case E_SAVE_LOAD_ERROR::TOO_SHORT:
        return "save image shorter than its header says";
    case E_SAVE_LOAD_ERROR::CHECKSUM:
        return "save checksum mismatch";
    case E_SAVE_LOAD_ERROR::NEWER_VERSION:
        return "save from a newer version";
    case E_SAVE_LOAD_ERROR::OLDER_VERSION:
        return "save from an unreadable older version";
    case E_SAVE_LOAD_ERROR::BAD_SLOT_COUNT:
        return "bad save slot count";
    case E_SAVE_LOAD_ERROR::BAD_RECORD_SIZE:
        return "bad save record size";
    case E_SAVE_LOAD_ERROR::BAD_SLOT_INDEX:
        return "save slot index out of range";
    case E_SAVE_LOAD_ERROR::BAD_VALID_BITS:
        return "save slot bits out of range";
    }
    return "unknown";
}

void EncodeSaveHeader(const S_SAVE_HEADER& header, uint8_t* out) {
    CArchive archive;
    archive.Open(E_ARCHIVE_MODE_WRITE, kSaveHeaderSize, out);
    S_SAVE_HEADER h = header;
    archive.Transfer32(&h.version);
    archive.Transfer32(&h.slotCount);
    archive.Transfer32(&h.recordSize);
    archive.Transfer32(&h.currentSlot);
    archive.Transfer32(&h.lastUsedSlot);
    archive.Transfer32(&h.validBits);
    archive.Transfer32(&h.reserved);
    archive.Close();
}

E_SAVE_LOAD_ERROR DecodeSaveHeader(const uint8_t* bytes, uint32_t size, S_SAVE_HEADER* header) {
    if (bytes == nullptr || size < kSaveHeaderSize) {
        return E_SAVE_LOAD_ERROR::TOO_SHORT;
    }
    S_SAVE_HEADER h;
    h.version = Load32(bytes);
    h.slotCount = Load32(bytes + 4);
    h.recordSize = Load32(bytes + 8);
    h.currentSlot = static_cast<int32_t>(Load32(bytes + 12));
    h.lastUsedSlot = static_cast<int32_t>(Load32(bytes + 16));
    h.validBits = Load32(bytes + 20);
    h.reserved = Load32(bytes + 24);
    if (h.version > kSaveVersion) {
        return E_SAVE_LOAD_ERROR::NEWER_VERSION;
    }
    if (h.version < kSaveOldestReadableVersion) {
        return E_SAVE_LOAD_ERROR::OLDER_VERSION;
    }
    if (h.slotCount == 0 || h.slotCount > kSaveSlotCount) {
        return E_SAVE_LOAD_ERROR::BAD_SLOT_COUNT;
    }
    if (h.recordSize != kSaveRecordSize) {
        return E_SAVE_LOAD_ERROR::BAD_RECORD_SIZE;
    }
    if (size < kSaveHeaderSize + static_cast<uint64_t>(h.slotCount) * kSaveRecordSize) {
        return E_SAVE_LOAD_ERROR::TOO_SHORT;
    }
    if (h.currentSlot < 0 || static_cast<uint32_t>(h.currentSlot) >= h.slotCount) {
        return E_SAVE_LOAD_ERROR::BAD_SLOT_INDEX;
    }
    if ((h.validBits >> h.slotCount) != 0) {
        return E_SAVE_LOAD_ERROR::BAD_VALID_BITS;
    }
    // The last-used slot is a hint: any value outside the slots means none.
    if (header != nullptr) {
        *header = h;
    }
    return E_SAVE_LOAD_ERROR::NONE;
}

CSaveDataManager::CSaveDataManager()
    : m_live(new SaveDataRecord), m_slots(new SaveDataRecord[kSaveSlotCount]),
      m_spares(new SaveDataRecord[kSpareRecordCount]) {
    InitSaveDataRecord(m_live.get());
    for (uint32_t i = 0; i < kSaveSlotCount; ++i) {
        InitSaveDataRecord(&m_slots[i]);
    }
    for (uint32_t i = 0; i < kSpareRecordCount; ++i) {
        InitSaveDataRecord(&m_spares[i]);
    }
}

CSaveDataManager::~CSaveDataManager() = default;

CSaveDataManager* CSaveDataManager::CreateInstance() {
    if (g_manager == nullptr) {
        g_manager = new (std::nothrow) CSaveDataManager();
    }
    return g_manager;
}

CSaveDataManager* CSaveDataManager::GetInstance() {
    return g_manager;
}

void CSaveDataManager::DestroyInstance() {
    delete g_manager;
    g_manager = nullptr;
}

void CSaveDataManager::SetJobRunningQuery(JobRunningQuery query) {
    g_jobRunning.store(query, std::memory_order_release);
}

bool CSaveDataManager::IsJobRunning() {
    const JobRunningQuery query = g_jobRunning.load(std::memory_order_acquire);
    return query != nullptr && query();
}

CUmbraneSaveData* CSaveDataManager::GetUmbraneRecord(int32_t n) {
    // Callers pass 0..100; any other index would address bytes outside the array.
    if (g_manager == nullptr || static_cast<uint32_t>(n) >= kUmbraneRecordCount) {
        return nullptr;
    }
    return reinterpret_cast<CUmbraneSaveData*>(g_manager->m_live->At(SaveDataRecord::UmbraneRecord(n)));
}

uint32_t* CSaveDataManager::GetFlagBits(int32_t set) {
    if (g_manager == nullptr || set < 0 || static_cast<uint32_t>(set) >= kFlagSetCount) {
        return nullptr;
    }
    return reinterpret_cast<uint32_t*>(g_manager->m_live->At(save_offset::kFlagWords + set * kFlagSetSize));
}

SaveDataRecord* CSaveDataManager::GetSlotRecord(int32_t slot) {
    if (slot >= 0 && static_cast<uint32_t>(slot) < kSaveSlotCount) {
        return &m_slots[slot];
    }
    return &m_spares[0];
}

SaveDataRecord* CSaveDataManager::GetSpareRecord(uint32_t spare) {
    return spare < kSpareRecordCount ? &m_spares[spare] : nullptr;
}

void CSaveDataManager::InitSaveDataInMemory() {
    InitSaveDataRecord(m_live.get());
}

void InitSaveDataInMemory(CSaveDataManager* manager) {
    if (manager != nullptr) {
        manager->InitSaveDataInMemory();
    }
}

void CSaveDataManager::StoreOptionsInto(SaveDataRecord* record) const {
    std::memcpy(record->At(save_offset::kOptionBlock), m_options, kOptionBlockSize);
}

bool CSaveDataManager::IsSlotValid(int32_t slot) const {
    return slot >= 0 && static_cast<uint32_t>(slot) < kSaveSlotCount &&
           (m_header.validBits & (1u << slot)) != 0;
}

bool CSaveDataManager::StoreLiveToSlot(int32_t slot) {
    if (slot < 1 || static_cast<uint32_t>(slot) >= kSaveSlotCount || IsJobRunning()) {
        return false;
    }
    StoreOptionsInto(m_live.get());
    std::memcpy(m_slots[slot].Bytes(), m_live->Bytes(), kSaveRecordSize);
    m_header.validBits |= 1u << slot;
    m_header.lastUsedSlot = slot;
    return true;
}

uint32_t CSaveDataManager::SerializeHeader(void* buffer, uint32_t capacity) {
    if (buffer == nullptr || capacity < kSaveHeaderSize) {
        return 0;
    }
    S_SAVE_HEADER header = m_header;
    header.version = kSaveVersion;
    header.slotCount = kSaveSlotCount;
    header.recordSize = kSaveRecordSize;
    EncodeSaveHeader(header, static_cast<uint8_t*>(buffer));
    return kSaveHeaderSize;
}

uint32_t CSaveDataManager::SerializeCurrent(void* buffer, uint32_t capacity) {
    if (buffer == nullptr || capacity < kSaveRecordSize) {
        return 0;
    }
    StoreOptionsInto(m_live.get());
    CArchive archive;
    archive.Open(E_ARCHIVE_MODE_WRITE, kSaveRecordSize, buffer);
    const uint32_t written = ArchiveTransferBytes(&archive, m_live->Bytes(), kSaveRecordSize);
    archive.Close();
    return written;
}

uint32_t CSaveDataManager::SerializeAll(void* buffer, uint32_t capacity) {
    if (buffer == nullptr || capacity < kSaveImageSize) {
        return 0;
    }
    StoreOptionsInto(m_live.get());
    uint8_t* out = static_cast<uint8_t*>(buffer);
    SerializeHeader(out, kSaveHeaderSize);
    CArchive archive;
    archive.Open(E_ARCHIVE_MODE_WRITE, kSaveImageSize - kSaveHeaderSize, out + kSaveHeaderSize);
    for (uint32_t i = 0; i < kSaveSlotCount; ++i) {
        ArchiveTransferBytes(&archive, m_slots[i].Bytes(), kSaveRecordSize);
    }
    const uint32_t written = kSaveHeaderSize + archive.GetPosition();
    archive.Close();
    return written;
}

bool CSaveDataManager::DeserializeAll(const void* buffer, uint32_t size, uint32_t /*flags*/,
                                      E_SAVE_LOAD_ERROR* error) {
    S_SAVE_HEADER header;
    const E_SAVE_LOAD_ERROR result = DecodeSaveHeader(static_cast<const uint8_t*>(buffer), size, &header);
    if (error != nullptr) {
        *error = result;
    }
    if (result != E_SAVE_LOAD_ERROR::NONE) {
        NoteLoadRefusal("save image", GetSaveLoadErrorName(result));
        return false;
    }
    CArchive archive;
    // Read mode never writes through the pointer.
    archive.Open(E_ARCHIVE_MODE_READ, size - kSaveHeaderSize,
                 const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)) + kSaveHeaderSize);
    archive.SetVersion(header.version);
    for (uint32_t i = 0; i < header.slotCount; ++i) {
        ArchiveTransferBytes(&archive, m_slots[i].Bytes(), kSaveRecordSize);
    }
    archive.Close();
    for (uint32_t i = header.slotCount; i < kSaveSlotCount; ++i) {
        InitSaveDataRecord(&m_slots[i]);
    }
    m_header = header;
    if (IsSlotValid(header.currentSlot)) {
        std::memcpy(m_live->Bytes(), m_slots[header.currentSlot].Bytes(), kSaveRecordSize);
        std::memcpy(m_options, m_live->At(save_offset::kOptionBlock), kOptionBlockSize);
    }
    return true;
}

uint8_t* CSaveDataManager::GetProgressEntry(int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= kUmbraneRecordCount) {
        return nullptr;
    }
    return m_live->At(SaveDataRecord::RosterRecord(static_cast<uint32_t>(index)));
}

void CSaveDataManager::BringLiveUpToDate() {
    StoreOptionsInto(m_live.get());
    constexpr uint32_t kPlaySecondsOffset = save_offset::kWallet + 20;
    constexpr uint32_t kPlaySecondsLimit = 3599999;
    if (m_live->Get<uint32_t>(kPlaySecondsOffset) > kPlaySecondsLimit) {
        m_live->Set<uint32_t>(kPlaySecondsOffset, kPlaySecondsLimit);
    }
}

bool CSaveDataManager::TakeSaveBackup(int32_t slot) {
    if ((slot != 0 && slot != 1 && slot != 3) || IsJobRunning()) {
        return false;
    }
    BringLiveUpToDate();
    std::memcpy(m_spares[slot].Bytes(), m_live->Bytes(), kSaveRecordSize);
    m_sparePresent[slot] = 1;
    return true;
}

bool CSaveDataManager::TakeSaveBackupTagged(int32_t tag) {
    if (tag < 0 || tag > 2 || IsJobRunning()) {
        return false;
    }
    BringLiveUpToDate();
    std::memcpy(m_spares[2].Bytes(), m_live->Bytes(), kSaveRecordSize);
    if (m_storyWork != nullptr) {
        if (m_spareStoryWork == nullptr) {
            m_spareStoryWork.reset(new (std::nothrow) uint8_t[kStoryWorkSize]);
        }
        if (m_spareStoryWork != nullptr) {
            std::memcpy(m_spareStoryWork.get(), m_storyWork.get(), kStoryWorkSize);
        }
    } else {
        m_spareStoryWork.reset();
    }
    m_sparePresent[2] = 1;
    m_spareTag = tag;
    return true;
}

bool CSaveDataManager::RestoreSaveBackup(int32_t slot) {
    if (slot < 0 || slot > 3 || m_sparePresent[slot] == 0 || IsJobRunning()) {
        return false;
    }
    std::memcpy(m_live->Bytes(), m_spares[slot].Bytes(), kSaveRecordSize);
    if (slot == 2 && m_spareStoryWork != nullptr && m_storyWork != nullptr) {
        std::memcpy(m_storyWork.get(), m_spareStoryWork.get(), kStoryWorkSize);
    }
    return true;
}

bool CSaveDataManager::CopyLiveToSpare() {
    if (IsJobRunning()) {
        return false;
    }
    std::memcpy(m_spares[1].Bytes(), m_live->Bytes(), kSaveRecordSize);
    m_sparePresent[1] = 1;
    return true;
}

bool CSaveDataManager::ClearSparePending(int32_t spare) {
    if (spare < 0 || spare > 3) {
        return false;
    }
    m_sparePresent[spare] = 0;
    return true;
}

bool CSaveDataManager::IsSparePresent(int32_t spare) const {
    return spare >= 0 && spare <= 3 && m_sparePresent[spare] != 0;
}

bool CSaveDataManager::StoreSnapshotToSlot(int32_t slot) {
    if (slot < 1 || static_cast<uint32_t>(slot) >= kSaveSlotCount || m_sparePresent[3] == 0 ||
        IsJobRunning()) {
        return false;
    }
    StoreOptionsInto(&m_spares[3]);
    std::memcpy(m_slots[slot].Bytes(), m_spares[3].Bytes(), kSaveRecordSize);
    m_header.validBits |= 1u << slot;
    m_header.lastUsedSlot = slot;
    return true;
}

bool CSaveDataManager::BackupCurrent() {
    if (IsJobRunning()) {
        return false;
    }
    if (m_currentBackup == nullptr) {
        m_currentBackup.reset(new (std::nothrow) SaveDataRecord);
        if (m_currentBackup == nullptr) {
            return false;
        }
    }
    CArchive archive;
    archive.Open(E_ARCHIVE_MODE_WRITE, kSaveRecordSize, m_currentBackup->Bytes());
    ArchiveTransferBytes(&archive, m_live->Bytes(), kSaveRecordSize);
    archive.Close();
    return true;
}

bool CSaveDataManager::RestoreCurrent() {
    if (m_currentBackup == nullptr || IsJobRunning()) {
        return false;
    }
    CArchive archive;
    archive.Open(E_ARCHIVE_MODE_READ, kSaveRecordSize, m_currentBackup->Bytes());
    ArchiveTransferBytes(&archive, m_live->Bytes(), kSaveRecordSize);
    archive.Close();
    m_currentBackup.reset();
    return true;
}

void CSaveDataManager::InitNewSaveData() {
    InitSaveDataRecord(m_live.get());
    for (uint32_t i = 0; i < kSpareRecordCount; ++i) {
        InitSaveDataRecord(&m_spares[i]);
        m_sparePresent[i] = 0;
    }
    m_spareTag = -1;
    m_spareStoryWork.reset();
}

bool CSaveDataManager::LoadSaveChapter(int32_t chapter, int32_t /*flags*/) {
    if (chapter < 0 || static_cast<uint32_t>(chapter) >= kSaveSlotCount || IsJobRunning()) {
        return false;
    }
    m_header.currentSlot = chapter;
    if (!IsSlotValid(chapter)) {
        return false;
    }
    std::memcpy(m_live->Bytes(), m_slots[chapter].Bytes(), kSaveRecordSize);
    std::memcpy(m_options, m_live->At(save_offset::kOptionBlock), kOptionBlockSize);
    return true;
}

bool CSaveDataManager::StartSaveChapter(int32_t chapter) {
    if (chapter < 0 || static_cast<uint32_t>(chapter) >= kSaveSlotCount) {
        return false;
    }
    m_header.currentSlot = chapter;
    return true;
}

bool CSaveDataManager::AllocateStoryWork() {
    if (m_storyWorkBlocked || m_storyWork != nullptr) {
        return false;
    }
    m_storyWork.reset(new (std::nothrow) uint8_t[kStoryWorkSize]());
    return m_storyWork != nullptr;
}

void CSaveDataManager::FreeStoryWork() {
    m_storyWorkBlocked = false;
    m_storyWork.reset();
}

void InitNewSaveData(CSaveDataManager* manager) {
    if (manager != nullptr) {
        manager->InitNewSaveData();
    }
}

bool LoadSaveChapter(CSaveDataManager* manager, int32_t chapter, int32_t flags) {
    return manager != nullptr && manager->LoadSaveChapter(chapter, flags);
}

bool StartSaveChapter(CSaveDataManager* manager, int32_t chapter) {
    return manager != nullptr && manager->StartSaveChapter(chapter);
}

void AllocateStoryWork(CSaveDataManager* manager) {
    if (manager != nullptr) {
        manager->AllocateStoryWork();
    }
}

void FreeStoryWork(CSaveDataManager* manager) {
    if (manager != nullptr) {
        manager->FreeStoryWork();
    }
}

bool CopyLiveToSpare(CSaveDataManager* manager) {
    return manager != nullptr && manager->CopyLiveToSpare();
}

bool ClearSparePending(CSaveDataManager* manager, int32_t spare) {
    return manager != nullptr && manager->ClearSparePending(spare);
}

bool TakeSaveBackup(int32_t slot) {
    return g_manager != nullptr && g_manager->TakeSaveBackup(slot);
}

bool TakeSaveBackupTagged(int32_t tag) {
    return g_manager != nullptr && g_manager->TakeSaveBackupTagged(tag);
}

bool RestoreSaveBackup(int32_t slot) {
    return g_manager != nullptr && g_manager->RestoreSaveBackup(slot);
}
