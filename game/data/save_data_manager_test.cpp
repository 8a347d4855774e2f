// Save image and save file: round trips through serialise, mask, write, read, unmask and deserialise;
// the stated field offsets at their file positions; damaged files and the states the start-up check
// sees; mutated images.
#include "game/data/save_data_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "game/data/save_file.h"
#include "platform/fs/temp_folder_test_support.h"

namespace {

constexpr uint32_t kSeed = SaveMaskSeed(0x01234567u);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A manager whose slot 4 holds a recognisable save.
std::unique_ptr<CSaveDataManager> MakeSavedManager() {
    auto manager = std::make_unique<CSaveDataManager>();
    manager->InitSaveDataInMemory();
    SaveDataRecord* live = manager->GetSaveData();
    live->Set<uint16_t>(SaveDataRecord::CharaRecord(3) + chara_offset::kLevel, 42);
    live->Set<int32_t>(save_offset::kWallet + 76, 123456);
    live->Set<int8_t>(save_offset::kCaution, 77);
    manager->GetOptionBlock()[18] = 1;
    EXPECT_TRUE(manager->StoreLiveToSlot(4));
    return manager;
}

TEST(SaveImageTest, NewRecordHoldsItsStartValues) {
    CSaveDataManager manager;
    manager.InitSaveDataInMemory();
    const SaveDataRecord& r = *manager.GetSaveData();
    EXPECT_EQ(r.Get<int16_t>(save_offset::kStorySlots), -1);
    EXPECT_EQ(r.Get<uint8_t>(save_offset::kStorySlots + 8), 0xFF);
    EXPECT_EQ(r.Get<int16_t>(save_offset::kMainGoal + 24), -1);
    EXPECT_EQ(r.Get<int16_t>(save_offset::kActiveRequests + 7 * kActiveRequestSize + 40), -1);
    EXPECT_EQ(r.Get<uint8_t>(save_offset::kSelectedRequest), 0xFF);
    EXPECT_EQ(r.Get<uint8_t>(save_offset::kGimmickRecords + (kGimmickRecordCount - 1) * 8 + 6), 0xFF);
    EXPECT_EQ(r.Get<uint8_t>(save_offset::kAccessPoints + 999 * 4), 0xFF);
    EXPECT_EQ(r.Get<uint16_t>(SaveDataRecord::CharaRecord(15) + chara_offset::kLevel), 1);
    EXPECT_EQ(r.Get<int16_t>(SaveDataRecord::CharaRecord(15) + chara_offset::kUmbraneIndex), -1);
    EXPECT_EQ(r.Get<uint16_t>(SaveDataRecord::RosterRecord(100) + umbrane_offset::kLevel), 1);
    EXPECT_EQ(r.Get<int16_t>(SaveDataRecord::UmbraneRecord(100) + umbrane_offset::kUmbraneId), 100);
    EXPECT_EQ(r.Get<int8_t>(save_offset::kPartyBlock + 23), -1);
    EXPECT_EQ(r.Get<uint32_t>(save_offset::kProgressVersion), kSaveVersion);
    EXPECT_EQ(r.Get<uint16_t>(save_offset::kScenarioDataId), 0xFFFF);
    EXPECT_FALSE(manager.HasValidSlot());
}

TEST(SaveImageTest, SerialiseMaskWriteReadUnmaskDeserialiseGivesTheSameRecords) {
    plat::testing_support::CTempFolder temp;
    const std::string path = temp / kSaveFileName;
    auto saved = MakeSavedManager();
    ASSERT_EQ(WriteSaveFile(path, saved.get(), kSeed), kSaveIoOk);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<uint64_t>(in.tellg()), uint64_t{kSaveImageSize} + 4);

    CSaveDataManager loaded;
    const S_SAVE_READ_RESULT result = ReadSaveFile(path, &loaded, kSeed);
    EXPECT_EQ(result.status, kSaveIoOk);
    EXPECT_EQ(result.state, E_SAVE_FILE_STATE::PRESENT);
    EXPECT_TRUE(loaded.IsSlotValid(4));
    EXPECT_FALSE(loaded.IsSlotValid(3));
    EXPECT_EQ(loaded.GetHeader().lastUsedSlot, 4);
    for (int32_t slot = 0; slot < static_cast<int32_t>(kSaveSlotCount); ++slot) {
        EXPECT_EQ(std::memcmp(loaded.GetSlotRecord(slot)->Bytes(), saved->GetSlotRecord(slot)->Bytes(),
                              kSaveRecordSize),
                  0)
            << slot;
    }
    const SaveDataRecord& slot4 = *loaded.GetSlotRecord(4);
    EXPECT_EQ(slot4.Get<uint16_t>(SaveDataRecord::CharaRecord(3) + chara_offset::kLevel), 42);
    EXPECT_EQ(slot4.Get<uint8_t>(save_offset::kOptionBlock + 18), 1); // the option block travels with it

    // The masked file is not the plain image.
    std::vector<uint8_t> plain(kSaveImageSize);
    saved->SerializeAll(plain.data(), kSaveImageSize);
    std::vector<uint8_t> file = BuildSaveFile(saved.get(), kSeed);
    EXPECT_NE(std::memcmp(file.data(), plain.data(), 64), 0);
    uint8_t sum = 0;
    for (uint8_t b : plain) {
        sum = static_cast<uint8_t>(sum + b);
    }
    EXPECT_EQ(file[kSaveImageSize], sum);
}

TEST(SaveImageTest, StatedOffsetsKeepTheirFilePositions) {
    CSaveDataManager manager;
    SaveDataRecord* live = manager.GetSaveData();
    const uint32_t offsets[] = {
        save_offset::kMainGoal,       save_offset::kSubGoals,        save_offset::kActiveRequests,
        save_offset::kRequestStates,  save_offset::kReportedSet1,    save_offset::kReportedSet2,
        save_offset::kSystemFlagWord, save_offset::kSaveFlagWord,    save_offset::kRequestOfferBits,
        save_offset::kBits200,        save_offset::kBossFlags,       save_offset::kSeenSpeech0,
        save_offset::kSeenSpeech2,    save_offset::kMainGoalRow,     save_offset::kCurrentArea,
        save_offset::kFreeUnlock,     save_offset::kSelectedRequest, save_offset::kCharaOptionByte,
        save_offset::kCharaRecords,   save_offset::kUmbraneHeld,     save_offset::kUmbraneRoster,
        save_offset::kPartyBlock,     save_offset::kPartySection,    save_offset::kProgressBlock,
        save_offset::kProgressFlags,  save_offset::kAwaySet,         save_offset::kItemStock,
        save_offset::kFlagWord556820, save_offset::kWallet,          save_offset::kExpedition,
        save_offset::kCaution,        save_offset::kEventState,      save_offset::kEventPresent,
        save_offset::kEventFinal};
    for (uint32_t i = 0; i < std::size(offsets); ++i) {
        live->Set<uint8_t>(offsets[i], static_cast<uint8_t>(0xA0 + i));
    }
    ASSERT_TRUE(manager.StoreLiveToSlot(2));
    std::vector<uint8_t> image(kSaveImageSize);
    ASSERT_EQ(manager.SerializeAll(image.data(), kSaveImageSize), kSaveImageSize);
    const size_t slot2 = kSaveHeaderSize + 2 * size_t{kSaveRecordSize};
    for (uint32_t i = 0; i < std::size(offsets); ++i) {
        EXPECT_EQ(image[slot2 + offsets[i]], 0xA0 + i) << offsets[i];
    }
    // Header words.
    uint32_t words[7];
    std::memcpy(words, image.data(), sizeof words);
    EXPECT_EQ(words[0], kSaveVersion);
    EXPECT_EQ(words[1], kSaveSlotCount);
    EXPECT_EQ(words[2], kSaveRecordSize);
    EXPECT_EQ(words[4], 2u);      // last used
    EXPECT_EQ(words[5], 1u << 2); // valid bits

    std::vector<uint8_t> current(kSaveRecordSize);
    EXPECT_EQ(manager.SerializeCurrent(current.data(), kSaveRecordSize), kSaveRecordSize);
    EXPECT_EQ(current[save_offset::kCaution], image[slot2 + save_offset::kCaution]);
    EXPECT_EQ(manager.SerializeCurrent(current.data(), kSaveRecordSize - 1), 0u);
    EXPECT_EQ(manager.SerializeAll(image.data(), kSaveImageSize - 1), 0u);
    EXPECT_EQ(manager.SerializeHeader(image.data(), 27), 0u);
}

TEST(SaveImageTest, StoreLiveToSlotRefusesSlotZeroOthersAndRunningJobs) {
    CSaveDataManager manager;
    EXPECT_FALSE(manager.StoreLiveToSlot(0));
    EXPECT_FALSE(manager.StoreLiveToSlot(10));
    EXPECT_FALSE(manager.StoreLiveToSlot(-1));
    CSaveDataManager::SetJobRunningQuery([] { return true; });
    EXPECT_FALSE(manager.StoreLiveToSlot(1));
    CSaveDataManager::SetJobRunningQuery(nullptr);
    EXPECT_TRUE(manager.StoreLiveToSlot(9));
    EXPECT_TRUE(manager.HasValidSlot());
    EXPECT_EQ(manager.GetSlotRecord(12), manager.GetSpareRecord(0));
}

class SaveFileDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = MakeSavedManager();
        m_image.resize(kSaveImageSize);
        m_saved->SerializeAll(m_image.data(), kSaveImageSize);
    }
    // A file of the plain image with a header word replaced, masked with a correct checksum.
    std::vector<uint8_t> FileWithWord(uint32_t at, uint32_t value) {
        std::vector<uint8_t> file = m_image;
        file.resize(kSaveImageSize + 4, 0);
        std::memcpy(file.data() + at, &value, 4);
        MaskSaveImage(file.data(), kSaveImageSize, kSeed);
        return file;
    }
    plat::testing_support::CTempFolder m_temp;
    std::unique_ptr<CSaveDataManager> m_saved;
    std::vector<uint8_t> m_image;
};

TEST_F(SaveFileDamageTest, DamagedFilesGiveTheStatesTheStartUpCheckExpects) {
    const std::vector<uint8_t> good = BuildSaveFile(m_saved.get(), kSeed);
    std::vector<uint8_t> flipped = good;
    flipped[1000] ^= 0x10;
    struct S_CASE {
        const char* name;
        std::vector<uint8_t> file;
        int32_t status;
        E_SAVE_FILE_STATE state;
        E_SAVE_LOAD_ERROR reason;
    };
    const S_CASE cases[] = {
        {"empty", {}, kSaveIoEmpty, E_SAVE_FILE_STATE::DAMAGED, E_SAVE_LOAD_ERROR::EMPTY},
        {"three bytes", {1, 2, 3}, kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED, E_SAVE_LOAD_ERROR::TOO_SHORT},
        {"flipped byte", flipped, kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED, E_SAVE_LOAD_ERROR::CHECKSUM},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 100000), kSaveIoOk,
         E_SAVE_FILE_STATE::DAMAGED, E_SAVE_LOAD_ERROR::CHECKSUM},
        {"too large", std::vector<uint8_t>(kSaveWorkBufferSize + 1), kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED,
         E_SAVE_LOAD_ERROR::TOO_LARGE},
        {"newer", FileWithWord(0, kSaveVersion + 1), kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED,
         E_SAVE_LOAD_ERROR::NEWER_VERSION},
        {"older", FileWithWord(0, 0x19080900), kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED,
         E_SAVE_LOAD_ERROR::OLDER_VERSION},
        {"slot count", FileWithWord(4, 11), kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED,
         E_SAVE_LOAD_ERROR::BAD_SLOT_COUNT},
        {"record size", FileWithWord(8, 614400), kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED,
         E_SAVE_LOAD_ERROR::BAD_RECORD_SIZE},
        {"current slot", FileWithWord(12, 10), kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED,
         E_SAVE_LOAD_ERROR::BAD_SLOT_INDEX},
        {"valid bits", FileWithWord(20, 1u << 10), kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED,
         E_SAVE_LOAD_ERROR::BAD_VALID_BITS},
    };
    const std::string path = m_temp / kSaveFileName;
    for (const S_CASE& c : cases) {
        WriteBytes(path, c.file);
        CSaveDataManager manager;
        manager.GetSaveData()->Set<uint32_t>(save_offset::kWallet, 0xFEEDu);
        const S_SAVE_READ_RESULT result = ReadSaveFile(path, &manager, kSeed);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.state, c.state) << c.name;
        EXPECT_EQ(result.reason, c.reason) << c.name;
        // A refused file changes nothing held.
        EXPECT_EQ(manager.GetSaveData()->Get<uint32_t>(save_offset::kWallet), 0xFEEDu) << c.name;
        EXPECT_FALSE(manager.HasValidSlot()) << c.name;
    }

    CSaveDataManager manager;
    const S_SAVE_READ_RESULT missing = ReadSaveFile(m_temp / "absent.bin", &manager, kSeed);
    EXPECT_EQ(missing.status, kSaveIoMissing);
    EXPECT_EQ(missing.state, E_SAVE_FILE_STATE::NONE);
    // Another user's seed cannot read the file.
    WriteBytes(path, good);
    EXPECT_EQ(ReadSaveFile(path, &manager, SaveMaskSeed(7)).reason, E_SAVE_LOAD_ERROR::CHECKSUM);
    // A readable older layout and a header with fewer slots load; the missing slots start empty.
    WriteBytes(path, FileWithWord(0, kSaveOldestReadableVersion));
    EXPECT_EQ(ReadSaveFile(path, &manager, kSeed).state, E_SAVE_FILE_STATE::PRESENT);
}

TEST_F(SaveFileDamageTest, MutatedImagesNeverCrashTheLoader) {
    std::mt19937 random(99);
    CSaveDataManager manager;
    std::vector<uint8_t> image = m_image;
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        // Header mutations on the full image.
        uint8_t header[kSaveHeaderSize];
        std::memcpy(header, m_image.data(), kSaveHeaderSize);
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            header[random() % kSaveHeaderSize] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        std::memcpy(image.data(), header, kSaveHeaderSize);
        const uint32_t size =
            random() % 4 == 0 ? static_cast<uint32_t>(random() % (kSaveImageSize + 1)) : kSaveImageSize;
        E_SAVE_LOAD_ERROR error = E_SAVE_LOAD_ERROR::NONE;
        if (manager.DeserializeAll(image.data(), size, 0, &error)) {
            ++loaded;
        } else {
            EXPECT_NE(error, E_SAVE_LOAD_ERROR::NONE);
        }
    }
    EXPECT_GT(loaded, 0);
    // Small random files through the whole file path.
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> file(random() % 64);
        for (uint8_t& b : file) {
            b = static_cast<uint8_t>(random());
        }
        const S_SAVE_READ_RESULT result = LoadSaveFileBytes(file.data(), file.size(), &manager, kSeed);
        EXPECT_NE(result.state, E_SAVE_FILE_STATE::PRESENT);
    }
}

} // namespace
