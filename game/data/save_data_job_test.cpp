// The background save-data job over an in-memory platform save I/O: write then read round trips through
// the mask, damaged and missing files, the kinds without I/O, the slot preparation, requests while busy.
#include "game/data/save_data_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/data/save_data_manager.h"
#include "game/data/save_file.h"

namespace {

constexpr uint32_t kUserId = 0x00C0FFEEu;

// The platform save I/O as a byte vector: a request ends at the next poll but one, so a test can see a
// job still running.
struct S_FAKE_IO {
    bool exists = false;
    std::vector<uint8_t> file;
    int32_t status = 12;
    uint64_t size = 0;
    int pollsLeft = -1;
    int starts = 0;
    int32_t lastKind = -1;
};
S_FAKE_IO g_io;

void FakeStart(int32_t kind, void* buffer, uint64_t size, char*, char*) {
    ++g_io.starts;
    g_io.lastKind = kind;
    g_io.pollsLeft = 1;
    g_io.size = size;
    switch (kind) {
    case 0:
    case 2: {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        g_io.file.assign(bytes, bytes + size);
        g_io.exists = true;
        g_io.status = 0;
        break;
    }
    case 1:
    case 4:
    case 7:
        if (!g_io.exists) {
            g_io.status = 2;
        } else if (g_io.file.empty()) {
            g_io.status = 9;
            g_io.size = 0;
        } else if (g_io.file.size() > size) {
            g_io.status = 12;
        } else {
            g_io.status = 0;
            g_io.size = g_io.file.size();
            if (kind != 7) {
                std::memcpy(buffer, g_io.file.data(), g_io.file.size());
            }
        }
        break;
    default:
        g_io.status = 12; // no I/O, no result
        break;
    }
}

bool FakePoll() {
    if (g_io.pollsLeft < 0) {
        return false;
    }
    return g_io.pollsLeft-- == 0;
}

S_SAVE_IO_PORT FakePort() {
    S_SAVE_IO_PORT port;
    port.start = &FakeStart;
    port.poll = &FakePoll;
    port.status = [] { return g_io.status; };
    port.size = [] { return g_io.size; };
    port.userIdLow = [] { return kUserId; };
    return port;
}

class SaveDataJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_io = S_FAKE_IO{};
        CSaveDataManager::CreateInstance()->InitSaveDataInMemory();
        ASSERT_TRUE(CreateSaveDataJob(FakePort()));
        m_buffer.reset(new uint8_t[kSaveWorkBufferSize]);
    }
    void TearDown() override {
        DestroySaveDataJob();
        CSaveDataManager::DestroyInstance();
    }
    // Requests a job and polls it to its end; the number of polls that saw it running.
    int RunJob(int32_t kind, int32_t slot = 0) {
        RequestSaveDataJob(kind, slot, m_buffer.get());
        int polls = 0;
        while (IsSaveDataJobBusy()) {
            if (++polls > 10) {
                ADD_FAILURE() << "job of kind " << kind << " never ended";
                break;
            }
        }
        return polls;
    }
    // A recognisable save in slot 4.
    static void MarkSlot4(int16_t level) {
        CSaveDataManager* manager = CSaveDataManager::GetInstance();
        manager->GetSaveData()->Set<uint16_t>(SaveDataRecord::CharaRecord(3) + chara_offset::kLevel, level);
        ASSERT_TRUE(manager->StoreLiveToSlot(4));
    }
    static uint16_t Slot4Level() {
        return CSaveDataManager::GetInstance()->GetSlotRecord(4)->Get<uint16_t>(
            SaveDataRecord::CharaRecord(3) + chara_offset::kLevel);
    }

    std::unique_ptr<uint8_t[]> m_buffer;
};

TEST_F(SaveDataJobTest, AWriteThenAReadRestoresTheSaveThroughTheMask) {
    MarkSlot4(42);
    EXPECT_EQ(RunJob(kSaveJobKindWrite), 1);
    EXPECT_TRUE(GetSaveJobSucceeded());
    EXPECT_TRUE(GetSaveDataPresent());
    EXPECT_TRUE(GetSaveJobSlotResult(0));
    ASSERT_EQ(g_io.file.size(), size_t{kSaveImageSize} + 4);

    // The file is the shared codec's file for the same user: masked, checksum, three spare bytes.
    EXPECT_EQ(g_io.file, BuildSaveFile(CSaveDataManager::GetInstance(), SaveMaskSeed(kUserId)));

    // A fresh manager reads it back.
    CSaveDataManager::DestroyInstance();
    CSaveDataManager::CreateInstance()->InitSaveDataInMemory();
    EXPECT_FALSE(CSaveDataManager::GetInstance()->IsSlotValid(4));
    RunJob(kSaveJobKindReadChecked);
    EXPECT_TRUE(GetSaveJobSucceeded());
    EXPECT_TRUE(GetSaveDataPresent());
    EXPECT_FALSE(GetSaveDataDamaged());
    EXPECT_TRUE(CSaveDataManager::GetInstance()->IsSlotValid(4));
    EXPECT_EQ(Slot4Level(), 42);
}

TEST_F(SaveDataJobTest, DamagedAndMissingFilesSetTheFlagsTheCallersRead) {
    MarkSlot4(7);
    RunJob(kSaveJobKindWrite);
    std::vector<uint8_t> good = g_io.file;
    CSaveDataManager::GetInstance()->GetSaveData()->Set<uint16_t>(
        SaveDataRecord::CharaRecord(3) + chara_offset::kLevel, 9);
    ASSERT_TRUE(CSaveDataManager::GetInstance()->StoreLiveToSlot(4));

    struct S_CASE {
        const char* name;
        bool exists;
        std::vector<uint8_t> file;
        bool present, damaged, slotResult;
    };
    std::vector<uint8_t> badSum = good;
    badSum[kSaveImageSize] ^= 0x5A;
    std::vector<uint8_t> shortFile(good.begin(), good.begin() + 3);
    const S_CASE cases[] = {
        {"checksum byte wrong", true, badSum, false, true, false},
        // An empty file only marks damage; data present keeps what the last job left.
        {"empty file", true, {}, true, true, false},
        {"too short for a checksum", true, shortFile, false, true, false},
        {"missing file", false, {}, false, false, false},
    };
    for (const S_CASE& c : cases) {
        SetSaveDataPresent(true);
        g_io.exists = c.exists;
        g_io.file = c.file;
        RunJob(kSaveJobKindReadChecked);
        EXPECT_FALSE(GetSaveJobSucceeded()) << c.name;
        EXPECT_EQ(GetSaveDataPresent(), c.present) << c.name;
        EXPECT_EQ(GetSaveDataDamaged(), c.damaged) << c.name;
        EXPECT_EQ(GetSaveJobSlotResult(0), c.slotResult) << c.name;
        // Nothing was loaded: slot 4 keeps what memory had.
        EXPECT_EQ(Slot4Level(), 9) << c.name;
    }

    // The probe finds the file and its size and reads nothing.
    g_io.exists = true;
    g_io.file = good;
    RunJob(kSaveJobKindProbe);
    EXPECT_TRUE(GetSaveJobSucceeded());
    EXPECT_TRUE(GetSaveJobSlotResult(0));
    EXPECT_EQ(Slot4Level(), 9);
}

TEST_F(SaveDataJobTest, ARequestWhileBusyChangesNothing) {
    RequestSaveDataJob(kSaveJobKindWrite, 0, m_buffer.get());
    EXPECT_TRUE(IsSaveDataJobRunning());
    EXPECT_FALSE(IsSaveDataWriteRunning()); // kind 0 is not one of the flagged write kinds 2..4
    RequestSaveDataJob(kSaveJobKindProbe, 0, m_buffer.get());
    EXPECT_EQ(g_io.starts, 1);
    EXPECT_EQ(GetSaveDataJob()->GetKind(), kSaveJobKindWrite);
    while (IsSaveDataJobBusy()) {
    }
    EXPECT_EQ(g_io.lastKind, kSaveJobKindWrite);
    // While a job runs the manager refuses its record copies.
    RequestSaveDataJob(kSaveJobKindWriteAuto, 0, m_buffer.get());
    EXPECT_TRUE(IsSaveDataWriteRunning());
    EXPECT_FALSE(CSaveDataManager::GetInstance()->StoreLiveToSlot(2));
    while (IsSaveDataJobBusy()) {
    }
    EXPECT_TRUE(CSaveDataManager::GetInstance()->StoreLiveToSlot(2));
}

TEST_F(SaveDataJobTest, KindsWithoutIoEndAtTheNextPoll) {
    RunJob(kSaveJobKindNoIo);
    EXPECT_TRUE(GetSaveJobSucceeded());
    EXPECT_TRUE(GetSaveJobSlotResult(0));
    EXPECT_FALSE(GetSaveDataPresent());
    RunJob(kSaveJobKindPrepareOnly);
    EXPECT_TRUE(GetSaveJobSucceeded());
    EXPECT_TRUE(GetSaveDataPresent()); // a write kind

    // The slot preparation writes the header and the current record and the record's file offset.
    const int starts = g_io.starts;
    EXPECT_EQ(RunJob(kSaveJobKindPrepareSlot), 0);
    EXPECT_EQ(g_io.starts, starts);
    EXPECT_EQ(GetSaveJobProducedSize(2), kSaveHeaderSize);
    EXPECT_EQ(GetSaveJobProducedSize(3), kSaveRecordSize);
    EXPECT_EQ(GetSaveJobResult(3),
              kSaveHeaderSize +
                  uint32_t(CSaveDataManager::GetInstance()->GetHeader().currentSlot) * kSaveRecordSize);
    EXPECT_FALSE(IsSaveDataJobRunning());

    // A kind outside 0..7 starts nothing and ends unsuccessful.
    RunJob(9);
    EXPECT_FALSE(GetSaveJobSucceeded());
    EXPECT_EQ(g_io.starts, starts);
}

TEST_F(SaveDataJobTest, AJobOnAnotherSlotWritesTheImageUnmasked) {
    MarkSlot4(3);
    RunJob(kSaveJobKindWrite, 1);
    ASSERT_EQ(g_io.file.size(), size_t{kSaveImageSize} + 4);
    std::vector<uint8_t> plain(kSaveImageSize);
    CSaveDataManager::GetInstance()->SerializeAll(plain.data(), kSaveImageSize);
    EXPECT_EQ(std::memcmp(g_io.file.data(), plain.data(), kSaveImageSize), 0);
    EXPECT_EQ(g_io.file[kSaveImageSize], 0);
    // Its slot result is not kept (slot 0 only).
    EXPECT_FALSE(GetSaveJobSlotResult(1));
}

TEST(SaveDataJobAbsentTest, WithoutAJobRequestsDoNothingAndQueriesAnswerZero) {
    DestroySaveDataJob();
    RequestSaveDataJob(kSaveJobKindWrite, 0, nullptr);
    EXPECT_FALSE(IsSaveDataJobBusy());
    EXPECT_FALSE(IsSaveDataJobRunning());
    EXPECT_FALSE(GetSaveDataPresent());
    EXPECT_EQ(GetSaveJobBuffer(3), nullptr);
    EXPECT_EQ(GetSaveJobSize(0), 0u);
    EXPECT_EQ(GetSaveJobFlagE(), 0);
}

TEST(SaveMaskTest, MaskThenUnmaskRestoresTheBytesAndMatchesTheSum) {
    std::vector<uint8_t> bytes(1000 + 1);
    for (size_t i = 0; i < 1000; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    const std::vector<uint8_t> original = bytes;
    MaskSaveImage(bytes.data(), 1000, SaveMaskSeed(kUserId));
    EXPECT_NE(std::memcmp(bytes.data(), original.data(), 1000), 0);
    EXPECT_TRUE(UnmaskSaveImage(bytes.data(), 1000, SaveMaskSeed(kUserId)));
    EXPECT_EQ(std::memcmp(bytes.data(), original.data(), 1000), 0);
    // The generator is the C library's example one: the first value from seed 1 is 16838.
    SetMaskSeed(1);
    EXPECT_EQ(NextMaskRandom() & 0x7FFF, 16838u);
}

} // namespace
