// The live save record: one block of 562,752 bytes whose byte offsets are those of the save file's slot
// records (little-endian), with the offsets of its fields and of its character and umbrane records.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "the save record is kept in its file byte order; a big-endian port transfers field by field");

inline constexpr uint32_t kSaveRecordSize = 562752;
inline constexpr uint32_t kSaveSlotCount = 10;
inline constexpr uint32_t kSaveHeaderSize = 28;
inline constexpr uint32_t kSaveImageSize = kSaveHeaderSize + kSaveSlotCount * kSaveRecordSize; // 5,627,548
// Largest image and slot record a reader accepts, and the work buffer of image plus checksum word.
inline constexpr uint32_t kSaveImageMaxSize = 6144028;
inline constexpr uint32_t kSaveRecordMaxSize = 614400;
inline constexpr uint32_t kSaveWorkBufferSize = 6144032;
static_assert(kSaveImageSize == 5627548);

// Save versions: the one written, and the oldest whose record layout this program reads (the first
// with 50,944 gimmick records).
inline constexpr uint32_t kSaveVersion = 0x20012000u;
inline constexpr uint32_t kSaveOldestReadableVersion = 0x19082600u;

// Absolute byte offsets in the record.
namespace save_offset {
inline constexpr uint32_t kStorySlots = 0;            // 64 x 12
inline constexpr uint32_t kMainGoal = 768;            // 32
inline constexpr uint32_t kSubGoals = 800;            // 5 x 32
inline constexpr uint32_t kActiveRequests = 960;      // 8 x 56
inline constexpr uint32_t kRequestStates = 1408;      // 100 x s8
inline constexpr uint32_t kReportedSet1 = 1520;       // 4 x u32
inline constexpr uint32_t kReportedSet2 = 1536;       // 4 x u32
inline constexpr uint32_t kOptionBlock = 1552;        // 96: copy of the manager's option block
inline constexpr uint32_t kSystemFlagWord = 1968;     // u32
inline constexpr uint32_t kSaveFlagWord = 1972;       // u32
inline constexpr uint32_t kStageGimmickState = 1976;  // 200 x 256 bytes
inline constexpr uint32_t kRequestOfferBits = 53672;  // 16 x u32
inline constexpr uint32_t kBits200 = 53900;           // 7 x u32
inline constexpr uint32_t kBossFlags = 53960;         // 2 x u16
inline constexpr uint32_t kSeenSpeech0 = 53968;       // 6000 bits
inline constexpr uint32_t kSeenSpeech2 = 54720;       // 6000 bits
inline constexpr uint32_t kGimmickRecords = 55472;    // 50,944 x 8
inline constexpr uint32_t kAccessPoints = 463024;     // 1000 x 4
inline constexpr uint32_t kShortcutBytes = 467024;    // 200
inline constexpr uint32_t kSafeRoomBytes = 467224;    // 200
inline constexpr uint32_t kMainGoalRow = 468104;      // s32
inline constexpr uint32_t kFlagWords = 468152;        // 64 sets of 256 bits
inline constexpr uint32_t kIdTriples = 470200;        // 20 x {s16 id, s16 value, s16 id}
inline constexpr uint32_t kBondRecord = 470320;       // 80: S_BOND_RECORD
inline constexpr uint32_t kNameRecord = 470400;       // 68: u8 language, 3 spare, 2 x 32-byte names
inline constexpr uint32_t kSystemBlock = 470468;      // 52: 2 x 6 s16 section ids, 7 x u32 section bits
inline constexpr uint32_t kEventPairs = 470520;       // 2 x 6 s16, -1 free
inline constexpr uint32_t kTimedEffectCount = 470544; // u8 countdown
inline constexpr uint32_t kTimedEffect = 470545;      // u8 effect, 0 none
inline constexpr uint32_t kBattlePrepared = 470546;   // u8
inline constexpr uint32_t kAllPanels = 470547;        // u8
inline constexpr uint32_t kFeatureFlagsA = 470548;    // u32
inline constexpr uint32_t kFeatureFlagsB = 470552;    // u32
inline constexpr uint32_t kAreaWords = 470556;        // 100 x u16, by area
inline constexpr uint32_t kBattleCountdowns = 470756; // 1000 x u8, one per battle
inline constexpr uint32_t kSelectionRecord = 471756;  // s32 current, 6 x s16 entries (-1 none)
inline constexpr uint32_t kShopSelection = 556700;    // 16 x s16, -1 none
inline constexpr uint32_t kPrivilegeGiven = 556804;   // 2 x u64 handed-out privilege sets
inline constexpr uint32_t kCurrentArea = 468148;      // u8
inline constexpr uint32_t kFreeUnlock = 468151;       // u8
inline constexpr uint32_t kSelectedRequest = 522573;  // u8, 255 none
inline constexpr uint32_t kCharaOptionByte = 522599;  // u8
inline constexpr uint32_t kCharaRecords = 522600;     // 16 x 136
inline constexpr uint32_t kUmbraneHeld = 524776;      // 101 x 72
inline constexpr uint32_t kUmbraneRoster = 532048;    // 101 x 72
inline constexpr uint32_t kPartyBlock = 539320;       // 1,268
inline constexpr uint32_t kPartySection = 539452;
inline constexpr uint32_t kProgressBlock = 540588;   // to the end of the record
inline constexpr uint32_t kProgressFlags = 540676;   // 2 x u32
inline constexpr uint32_t kProgressVersion = 540684; // u32
inline constexpr uint32_t kEventRecords = 540688;    // 480 x 16
inline constexpr uint32_t kAwaySet = 548370;         // u16
inline constexpr uint32_t kScenarioDataId = 548372;  // u16, above 499 none
inline constexpr uint32_t kScenarioArchive = 548374; // 3,072
inline constexpr uint32_t kChapterStatus = 551448;   // 10 x u8
inline constexpr uint32_t kItemStock = 551640;       // u16 x (500 + 200 + 180 + 1650)
inline constexpr uint32_t kFlagWord556820 = 556820;  // u32
inline constexpr uint32_t kWallet = 557128;          // 128
inline constexpr uint32_t kExpedition = 557256;      // 200 x 12 place records, then bits and bytes
inline constexpr uint32_t kCaution = 559665;         // s8 0..100
inline constexpr uint32_t kEventState = 559672;      // 3,072
inline constexpr uint32_t kEventPresent = 562744;    // u8
inline constexpr uint32_t kEventFinal = 562745;      // u8
} // namespace save_offset

inline constexpr uint32_t kStorySlotCount = 64;
inline constexpr uint32_t kStorySlotSize = 12;
inline constexpr uint32_t kGoalEntrySize = 32;
inline constexpr uint32_t kSubGoalCount = 5;
inline constexpr uint32_t kActiveRequestCount = 8;
inline constexpr uint32_t kActiveRequestSize = 56;
inline constexpr uint32_t kGimmickRecordCount = 50944;
inline constexpr uint32_t kGimmickRecordSize = 8;
inline constexpr uint32_t kAccessPointCount = 1000;
inline constexpr uint32_t kPlayableCharaCount = 16;
inline constexpr uint32_t kCharaRecordSize = 136;
inline constexpr uint32_t kUmbraneRecordCount = 101;
inline constexpr uint32_t kUmbraneRecordSize = 72;
inline constexpr uint32_t kPartyPresetCount = 6;
inline constexpr uint32_t kPlacesPerExpedition = 200;
inline constexpr uint32_t kEventStateSize = 3072;
inline constexpr uint32_t kOptionBlockSize = 96;
inline constexpr uint32_t kFlagSetCount = 64;
inline constexpr uint32_t kFlagSetSize = 32;

static_assert(save_offset::kMainGoal == kStorySlotCount * kStorySlotSize);
static_assert(save_offset::kGimmickRecords + kGimmickRecordCount * kGimmickRecordSize ==
              save_offset::kAccessPoints);
static_assert(save_offset::kCharaRecords + kPlayableCharaCount * kCharaRecordSize ==
              save_offset::kUmbraneHeld);
static_assert(save_offset::kUmbraneHeld + kUmbraneRecordCount * kUmbraneRecordSize ==
              save_offset::kUmbraneRoster);
static_assert(save_offset::kUmbraneRoster + kUmbraneRecordCount * kUmbraneRecordSize ==
              save_offset::kPartyBlock);
static_assert(save_offset::kEventState + kEventStateSize == save_offset::kEventPresent);

// Offsets inside a character record (`CPlayableCharaSaveData`).
namespace chara_offset {
inline constexpr uint32_t kWeapon = 8;
inline constexpr uint32_t kSecondEquip = 10;
inline constexpr uint32_t kArmor = 12;
inline constexpr uint32_t kAccessory = 14;
inline constexpr uint32_t kExperience = 20;
inline constexpr uint32_t kLevel = 24;
inline constexpr uint32_t kCharacterIndex = 26;
inline constexpr uint32_t kMaxHpBonus = 28;
inline constexpr uint32_t kMaxSpBonus = 30;
inline constexpr uint32_t kUmbraneIndex = 32;
inline constexpr uint32_t kMaxHpRaise = 34;
inline constexpr uint32_t kMaxSpRaise = 36;
inline constexpr uint32_t kRewardCount = 48;
inline constexpr uint32_t kGauges = 56; // three gauges of 24 bytes
inline constexpr uint32_t kGaugeSize = 24;
inline constexpr uint32_t kGaugeMax = 4;
inline constexpr uint32_t kGaugeValue = 8;
inline constexpr uint32_t kGaugeMinBound = 12;
inline constexpr uint32_t kGaugeMaxBound = 16;
inline constexpr uint32_t kFlags = 124;
} // namespace chara_offset
static_assert(chara_offset::kGauges + chara_offset::kGaugeMax == 60);
static_assert(chara_offset::kGauges + chara_offset::kGaugeSize + chara_offset::kGaugeValue == 88);
static_assert(chara_offset::kGauges + 2 * chara_offset::kGaugeSize + chara_offset::kGaugeValue == 112);

// Offsets inside an umbrane record (`CUmbraneSaveData`).
namespace umbrane_offset {
inline constexpr uint32_t kPoints = 8;   // 5 x s16: strength, vitality, intelligence, agility, luck
inline constexpr uint32_t kBonuses = 18; // 5 x u16, same order
inline constexpr uint32_t kStrengthenTotal = 28;
inline constexpr uint32_t kExperience = 32;
inline constexpr uint32_t kPreviousExperience = 36;
inline constexpr uint32_t kLevel = 48;
inline constexpr uint32_t kSkills = 50; // 8 x s16
inline constexpr uint32_t kUmbraneId = 66;
inline constexpr uint32_t kCopiedByte = 68;
inline constexpr uint32_t kRegistered = 69;
inline constexpr uint32_t kReserved = 70;
} // namespace umbrane_offset

class SaveDataRecord {
public:
    template <typename T> T Get(uint32_t offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(&value, m_bytes + offset, sizeof(T));
        return value;
    }
    template <typename T> void Set(uint32_t offset, T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(m_bytes + offset, &value, sizeof(T));
    }
    uint8_t* At(uint32_t offset) { return m_bytes + offset; }
    const uint8_t* At(uint32_t offset) const { return m_bytes + offset; }
    uint8_t* Bytes() { return m_bytes; }
    const uint8_t* Bytes() const { return m_bytes; }

    static constexpr uint32_t CharaRecord(uint32_t character) {
        return save_offset::kCharaRecords + character * kCharaRecordSize;
    }
    static constexpr uint32_t UmbraneRecord(uint32_t umbrane) {
        return save_offset::kUmbraneHeld + umbrane * kUmbraneRecordSize;
    }
    static constexpr uint32_t RosterRecord(uint32_t umbrane) {
        return save_offset::kUmbraneRoster + umbrane * kUmbraneRecordSize;
    }

private:
    alignas(16) uint8_t m_bytes[kSaveRecordSize];
};
static_assert(sizeof(SaveDataRecord) == kSaveRecordSize);

// Fills a record with the start values of a new game.
void InitSaveDataRecord(SaveDataRecord* record);
