// Archive-read tables: one-entry containers, record streams that do not divide, keys accepted and
// dropped, capacity, duplicates, single-record reads and updates, removal; and mutated table files.
#include "game/data/data_tables.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "game/data/file_threads.h"
#include "platform/fs/temp_folder_test_support.h"
#include "testing/gamedata/container_writer.h"
#include "testing/gamedata/link_archive_writer.h"

namespace {

using qhgl::test::BuildContainer;
using qhgl::test::CRecordStream;

// One HP growth record: 16 values (value = level x 10 + column), level byte, last byte.
void PutHpRecord(CRecordStream& stream, uint8_t level) {
    for (int column = 0; column < 16; ++column) {
        stream.Put<int16_t>(static_cast<int16_t>(level * 10 + column));
    }
    stream.Put<uint8_t>(level).Put<uint8_t>(0);
}

bool ReadStream(IAllDataPolymorphism& table, const CRecordStream& stream, bool append = false) {
    std::vector<uint8_t> bytes = stream.Bytes();
    uint8_t none = 0;
    CArchive archive;
    archive.Open(E_ARCHIVE_MODE_READ, static_cast<uint32_t>(bytes.size()),
                 bytes.empty() ? &none : bytes.data());
    return table.ReadAll(&archive, append, true);
}

TEST(DataTablesTest, GrowthRowsAreKeyedByLevel) {
    auto table = std::make_unique<CAllGrowHPFixData>();
    CRecordStream stream;
    for (uint8_t level : {0, 1, 50, 99, 100, 50}) {
        PutHpRecord(stream, level);
    }
    ASSERT_TRUE(ReadStream(*table, stream));
    EXPECT_EQ(table->GetCount(), 4); // 0 and 100 dropped; both 50s stored
    ASSERT_NE(table->FindById(1u), nullptr);
    EXPECT_EQ(table->FindById(1u)->m_values[3], 13);
    EXPECT_EQ(table->FindById(99u)->m_values[0], 990);
    EXPECT_EQ(table->FindById(50u), &table->GetRowAt(3)); // the later of two equal keys
    EXPECT_EQ(table->FindById(0u), nullptr);
    EXPECT_EQ(table->FindById(100u), nullptr);
    EXPECT_STREQ(table->GetClassName(), "CAllGrowHPFixData");

    CRecordStream empty;
    auto fresh = std::make_unique<CAllGrowHPFixData>();
    EXPECT_TRUE(ReadStream(*fresh, empty));
    EXPECT_EQ(fresh->GetCount(), 0);

    CRecordStream odd;
    PutHpRecord(odd, 1);
    odd.Put<uint8_t>(0); // 35 bytes
    EXPECT_FALSE(ReadStream(*fresh, odd));
    EXPECT_EQ(fresh->GetCount(), 0);
}

TEST(DataTablesTest, KeysCapacityAndSingleRecordReads) {
    auto bonuses = std::make_unique<CAllActionSkillBonusFixData>();
    CRecordStream stream;
    stream.Repeat<int16_t>(-1, 7); // key 0xFFFF: dropped
    for (int key = 0; key < 130; ++key) {
        stream.Put<uint16_t>(static_cast<uint16_t>(key % 128)).Repeat<int16_t>(static_cast<int16_t>(key), 6);
    }
    ASSERT_TRUE(ReadStream(*bonuses, stream));
    EXPECT_EQ(bonuses->GetCount(), 128); // the 129th accepted record is not stored
    EXPECT_EQ(bonuses->FindById(E_ACTION_SKILL_BONUS_ID{0})->m_values[1], 0);

    auto bullets = std::make_unique<CAllGimmickUseBulletFixData>();
    CRecordStream shots;
    for (int16_t key : {-1, 200, 199, 0}) {
        shots.Put<int16_t>(key).Repeat<int16_t>(7, 32);
    }
    ASSERT_TRUE(ReadStream(*bullets, shots));
    EXPECT_EQ(bullets->GetCount(), 2);
    EXPECT_NE(bullets->FindById(E_STAGE_ID{199}), nullptr);
    EXPECT_EQ(bullets->FindById(E_STAGE_ID{200}), nullptr);

    // ReadUpdate replaces a row that exists, and only that.
    CRecordStream update;
    update.Put<int16_t>(199).Repeat<int16_t>(42, 32);
    update.Put<int16_t>(5).Repeat<int16_t>(42, 32);
    std::vector<uint8_t> bytes = update.Bytes();
    CArchive archive;
    archive.Open(E_ARCHIVE_MODE_READ, static_cast<uint32_t>(bytes.size()), bytes.data());
    EXPECT_EQ(bullets->ReadUpdate(&archive), 199);
    EXPECT_EQ(bullets->FindById(E_STAGE_ID{199})->m_values[31], 42);
    EXPECT_EQ(bullets->ReadUpdate(&archive), -1);
    EXPECT_EQ(bullets->GetCount(), 2);

    // ReadOne appends a new key and overwrites a known one.
    CRecordStream one;
    one.Put<int16_t>(5).Repeat<int16_t>(1, 32);
    one.Put<int16_t>(5).Repeat<int16_t>(2, 32);
    bytes = one.Bytes();
    archive.Open(E_ARCHIVE_MODE_READ, static_cast<uint32_t>(bytes.size()), bytes.data());
    EXPECT_EQ(bullets->ReadOne(&archive), 5);
    EXPECT_EQ(bullets->ReadOne(&archive), 5);
    EXPECT_EQ(bullets->GetCount(), 3);
    EXPECT_EQ(bullets->FindById(E_STAGE_ID{5})->m_values[0], 2);

    // Remove closes the gap.
    EXPECT_TRUE(bullets->Remove(E_STAGE_ID{199}));
    EXPECT_EQ(bullets->GetCount(), 2);
    EXPECT_EQ(bullets->FindById(E_STAGE_ID{0}), &bullets->GetRowAt(0));
    EXPECT_EQ(bullets->FindById(E_STAGE_ID{5}), &bullets->GetRowAt(1));
    EXPECT_FALSE(bullets->Remove(E_STAGE_ID{199}));
    bullets->Clear();
    EXPECT_EQ(bullets->FindById(E_STAGE_ID{5}), nullptr);
}

TEST(DataTablesTest, PairedByteRowsAndKeyBytes) {
    auto resources = std::make_unique<CAllWeaponResourceData>();
    CRecordStream stream;
    stream.Put<uint8_t>(3);
    for (int k = 0; k < 4; ++k) {
        stream.Put<uint8_t>(static_cast<uint8_t>(10 + k)).Put<uint8_t>(static_cast<uint8_t>(20 + k));
    }
    stream.Put<uint8_t>(15).Repeat<uint8_t>(0, 8); // key 15: dropped
    ASSERT_TRUE(ReadStream(*resources, stream));
    ASSERT_EQ(resources->GetCount(), 1);
    const CWeaponResourceData* row = resources->FindById(WEAPONTYPE_ID{3});
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->m_first[2], 12);
    EXPECT_EQ(row->m_second[3], 23);
    EXPECT_STREQ(resources->GetClassName(), "CAllWeaponResourceData");
}

TEST(DataTablesTest, LoadNeedsAOneEntryContainer) {
    plat::testing_support::CTempFolder temp;
    CRecordStream hp;
    PutHpRecord(hp, 7);
    CRecordStream odd = hp;
    odd.Put<uint8_t>(1);
    qhgl::test::CLinkArchiveWriter archive(8);
    archive.AddFile(0, BuildContainer({hp.Bytes()}), true);
    archive.AddFile(1, BuildContainer({hp.Bytes(), hp.Bytes()}), false);
    archive.AddFile(2, BuildContainer({}), false);
    archive.AddFile(3, BuildContainer({odd.Bytes()}), false);
    std::vector<uint8_t> lying = BuildContainer({hp.Bytes()});
    lying[8] = 0xFF; // entry size past the end
    archive.AddFile(4, lying, false);
    ASSERT_TRUE(archive.WriteTo(temp / "LINKDATA.BIN"));
    ASSERT_TRUE(StartFileThreadsAt(temp / "LINKDATA.BIN"));

    auto table = std::make_unique<CAllGrowHPFixData>();
    EXPECT_FALSE(table->Load(1));
    EXPECT_FALSE(table->Load(2));
    EXPECT_FALSE(table->Load(4));
    EXPECT_FALSE(table->Load(5)); // no file
    EXPECT_TRUE(table->Load(3));  // read, but the stream does not divide: still empty
    EXPECT_EQ(table->GetCount(), 0);
    EXPECT_TRUE(table->Load(0));
    ASSERT_NE(table->FindById(7u), nullptr);
    EXPECT_EQ(table->FindById(7u)->m_values[15], 85);
    StopFileThreads();
}

TEST(DataTablesTest, MutatedStreamsNeverCrashTheReaders) {
    CRecordStream base;
    for (uint8_t level = 1; level <= 20; ++level) {
        PutHpRecord(base, level);
    }
    std::mt19937 random(11);
    auto hp = std::make_unique<CAllGrowHPFixData>();
    auto skills = std::make_unique<CAllGrowSkillFixData>();
    auto parts = std::make_unique<CAllBukataPartsData>();
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = base.Bytes();
        bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        bytes.resize(random() % (bytes.size() + 1));
        for (IAllDataPolymorphism* table :
             {static_cast<IAllDataPolymorphism*>(hp.get()), static_cast<IAllDataPolymorphism*>(skills.get()),
              static_cast<IAllDataPolymorphism*>(parts.get())}) {
            CArchive archive;
            uint8_t none = 0;
            archive.Open(E_ARCHIVE_MODE_READ, static_cast<uint32_t>(bytes.size()),
                         bytes.empty() ? &none : bytes.data());
            table->ReadAll(&archive, false, true);
            EXPECT_FALSE(archive.IsOverrun());
        }
        hp->Clear();
        skills->Clear();
        parts->Clear();
    }
}

} // namespace
