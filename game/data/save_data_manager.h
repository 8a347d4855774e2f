// The save-data manager: the live save record, the ten slot records of the save file, the spare
// records, the option block, and the serialised save image (28-byte header, ten slot records).
#pragma once

#include <cstdint>
#include <memory>

#include "game/data/save_record.h"

// Why a save image was not loaded.
enum class E_SAVE_LOAD_ERROR : uint32_t {
    NONE = 0,
    MISSING,         // no file (none)
    READ_FAILED,     // the file could not be read (none)
    EMPTY,           // damaged
    TOO_LARGE,       // damaged: more bytes than any save image has
    TOO_SHORT,       // damaged: no room for the checksum word, or fewer bytes than the header promises
    CHECKSUM,        // damaged
    NEWER_VERSION,   // damaged
    OLDER_VERSION,   // damaged: a layout this program does not read
    BAD_SLOT_COUNT,  // damaged
    BAD_RECORD_SIZE, // damaged
    BAD_SLOT_INDEX,  // damaged: current or last-used slot out of range
    BAD_VALID_BITS,  // damaged
};
const char* GetSaveLoadErrorName(E_SAVE_LOAD_ERROR error);

// Decoded save header.
struct S_SAVE_HEADER {
    uint32_t version = kSaveVersion;
    uint32_t slotCount = kSaveSlotCount;
    uint32_t recordSize = kSaveRecordSize;
    int32_t currentSlot = 0;
    int32_t lastUsedSlot = -1; // above 9 or negative: none
    uint32_t validBits = 0;    // bit n: slot n holds a save
    uint32_t reserved = 0;
};

inline constexpr uint32_t kSpareRecordCount = 4;

class CUmbraneSaveData;

class CSaveDataManager {
public:
    CSaveDataManager();
    ~CSaveDataManager();
    CSaveDataManager(const CSaveDataManager&) = delete;
    CSaveDataManager& operator=(const CSaveDataManager&) = delete;

    // The singleton the application data creates; null until then.
    static CSaveDataManager* CreateInstance();
    static CSaveDataManager* GetInstance();
    static void DestroyInstance();

    SaveDataRecord* GetSaveData() { return m_live.get(); }
    // Slot records 0..9; any other index gives the first spare record.
    SaveDataRecord* GetSlotRecord(int32_t slot);
    SaveDataRecord* GetSpareRecord(uint32_t spare);
    uint8_t* GetOptionBlock() { return m_options; }
    const S_SAVE_HEADER& GetHeader() const { return m_header; }

    // Start values in the live record.
    void InitSaveDataInMemory();
    // Copies the live record (with the option block) into slot 1..9, marks it valid and last used.
    // False for other slots, or while a save-data job runs.
    bool StoreLiveToSlot(int32_t slot);
    bool HasValidSlot() const { return (m_header.validBits & ((1u << kSaveSlotCount) - 1)) != 0; }
    bool IsSlotValid(int32_t slot) const;

    // The save image: header then the ten slot records. Each returns the bytes written, 0 when the
    // capacity cannot hold them.
    uint32_t SerializeAll(void* buffer, uint32_t capacity);
    uint32_t SerializeHeader(void* buffer, uint32_t capacity);
    // The live record, as it will stand at the current slot's place in the image.
    uint32_t SerializeCurrent(void* buffer, uint32_t capacity);
    // Loads an image. Checks the whole header before changing anything, so a refused image leaves the
    // manager as it was. The live record and the option block are taken from the current slot when it
    // holds a save. `flags` is reserved (callers pass 0).
    bool DeserializeAll(const void* buffer, uint32_t size, uint32_t flags,
                        E_SAVE_LOAD_ERROR* error = nullptr);

    // Record n (0..100) of the live record's first umbrane array; null without a manager or for other n.
    static CUmbraneSaveData* GetUmbraneRecord(int32_t n);
    // Flag set `set` (256 bits) of the live record's flag words, set 0 = their start; null without a
    // manager or for a set outside 0..kFlagSetCount-1.
    static uint32_t* GetFlagBits(int32_t set = 0);

    // Sections of the live record.
    uint8_t* GetSaveSection() { return m_live->At(save_offset::kItemStock); }
    uint8_t* GetSaveSection539452() { return m_live->At(save_offset::kPartySection); }
    uint8_t* GetSaveSection557256() { return m_live->At(save_offset::kExpedition); }
    uint8_t* GetProgressSubBlock() { return m_live->At(save_offset::kWallet); }
    // 72-byte entry 0..100 of the roster array; null for other indexes.
    uint8_t* GetProgressEntry(int32_t index);

    // Backups (spare records 0..3 with a present byte; spare 2 also keeps a tag and a copy of the story
    // work block; spare 3 is the snapshot taken by the save dialog). Copies are refused (false) while a
    // save-data job runs.
    bool TakeSaveBackup(int32_t slot);      // 0, 1 or 3
    bool TakeSaveBackupTagged(int32_t tag); // 0..2, into spare 2
    bool RestoreSaveBackup(int32_t slot);   // 0..3, when present
    bool CopyLiveToSpare();                 // into spare 1
    bool ClearSparePending(int32_t spare);
    bool IsSparePresent(int32_t spare) const;
    int32_t GetSpareTag() const { return m_spareTag; }
    // When the snapshot spare is present: the option block into it, then it into slot 1..9.
    bool StoreSnapshotToSlot(int32_t slot);
    // The live record into a buffer of its own, and back (the buffer is freed).
    bool BackupCurrent();
    bool RestoreCurrent();
    // A new game: the live record and the four spare records to their start values.
    void InitNewSaveData();
    // Makes slot `chapter` (0..9) current; with a save in it, the live record becomes a copy of it.
    bool LoadSaveChapter(int32_t chapter, int32_t flags);
    bool StartSaveChapter(int32_t chapter);
    // Forgets the last-used slot (none).
    void ForgetLastUsedSlot() { m_header.lastUsedSlot = -1; }
    // Whether the last immediate save (`SaveNow`) was handed to the writer.
    void SetSaveDone(bool done) { m_saveDone = done; }
    bool IsSaveDone() const { return m_saveDone; }

    // The story work block (537,448 bytes), allocated on demand while the block flag is clear.
    static constexpr uint32_t kStoryWorkSize = 537448;
    bool AllocateStoryWork();
    void FreeStoryWork();
    uint8_t* GetStoryWork() { return m_storyWork.get(); }

    // Hook of the save-data job: while it answers true, record copies are refused.
    using JobRunningQuery = bool (*)();
    static void SetJobRunningQuery(JobRunningQuery query);

private:
    static bool IsJobRunning();
    void StoreOptionsInto(SaveDataRecord* record) const;
    // Options into the live record and the play time held below 3,600,000 seconds.
    void BringLiveUpToDate();

    std::unique_ptr<SaveDataRecord> m_live;
    std::unique_ptr<SaveDataRecord[]> m_slots;
    std::unique_ptr<SaveDataRecord[]> m_spares;
    uint8_t m_sparePresent[kSpareRecordCount] = {};
    int32_t m_spareTag = -1;
    std::unique_ptr<uint8_t[]> m_spareStoryWork; // copy of the story work block kept with spare 2
    std::unique_ptr<uint8_t[]> m_storyWork;
    bool m_storyWorkBlocked = false;
    std::unique_ptr<SaveDataRecord> m_currentBackup;
    uint8_t m_options[kOptionBlockSize] = {};
    S_SAVE_HEADER m_header;
    bool m_saveDone = false;
};

// Free forms of the operations the start-up code calls.
void InitSaveDataInMemory(CSaveDataManager* manager);

// Header codec (28 bytes).
void EncodeSaveHeader(const S_SAVE_HEADER& header, uint8_t* out);
// Decodes and checks a header against the image size it heads.
E_SAVE_LOAD_ERROR DecodeSaveHeader(const uint8_t* bytes, uint32_t size, S_SAVE_HEADER* header);

// Free forms on a manager (or the running one), answering false or nothing without it.
void InitNewSaveData(CSaveDataManager* manager);
bool LoadSaveChapter(CSaveDataManager* manager, int32_t chapter, int32_t flags);
bool StartSaveChapter(CSaveDataManager* manager, int32_t chapter);
void AllocateStoryWork(CSaveDataManager* manager);
void FreeStoryWork(CSaveDataManager* manager);
bool CopyLiveToSpare(CSaveDataManager* manager);
bool ClearSparePending(CSaveDataManager* manager, int32_t spare);
bool TakeSaveBackup(int32_t slot);
bool TakeSaveBackupTagged(int32_t tag);
bool RestoreSaveBackup(int32_t slot);
