// Personal data: sub-table records and keys, rows built from two five-entry files, reference counts.
#include "game/data/personal_data.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/data/file_threads.h"
#include "platform/fs/temp_folder_test_support.h"
#include "testing/gamedata/container_writer.h"
#include "testing/gamedata/link_archive_writer.h"

namespace {

using qhgl::test::BuildContainer;
using qhgl::test::CRecordStream;

bool Read(IAllDataPolymorphism& table, const CRecordStream& stream) {
    std::vector<uint8_t> bytes = stream.Bytes();
    uint8_t none = 0;
    CArchive archive;
    archive.Open(E_ARCHIVE_MODE_READ, static_cast<uint32_t>(bytes.size()),
                 bytes.empty() ? &none : bytes.data());
    return table.ReadAll(&archive, true, true);
}

CRecordStream Joints(std::initializer_list<std::pair<uint8_t, uint8_t>> keys) {
    CRecordStream stream;
    for (auto [key, second] : keys) {
        stream.Repeat<int16_t>(3, 18).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(key).Put<uint8_t>(second);
        stream.Put<uint8_t>(7).Put<uint8_t>(0);
    }
    return stream;
}

TEST(PersonalDataTest, SubTableRecordSizesAndKeys) {
    auto joints = std::make_unique<CAllJointData>();
    ASSERT_TRUE(Read(*joints, Joints({{1, 0}, {2, 255}, {64, 0}})));
    EXPECT_EQ(joints->GetCount(), 1); // byte 39 = 255 and key 64 dropped
    EXPECT_EQ(joints->FindById(1)->m_bytes[4], 7);

    auto parts = std::make_unique<CAllPartsParamData>();
    CRecordStream ten;
    for (int i = 0; i < 10; ++i) {
        ten.Put<uint16_t>(0).Put<uint8_t>(static_cast<uint8_t>(i)).Put<uint8_t>(0);
        ten.Put<int32_t>(1)
            .Put<int32_t>(100 + i)
            .Put<int32_t>(-1)
            .Put<uint16_t>(0)
            .Put<uint16_t>(0)
            .Put<int32_t>(0);
    }
    ASSERT_EQ(ten.Size(), 240u);
    ASSERT_TRUE(Read(*parts, ten));
    EXPECT_EQ(parts->GetCount(), 10);
    EXPECT_EQ(parts->FindById(4)->m_copyOfWord8, 104);
    CRecordStream longer = ten;
    longer.Repeat<uint8_t>(0, 40); // 280 bytes do not divide into 24
    EXPECT_FALSE(Read(*parts, longer));

    auto switches = std::make_unique<CAllSwitchData>();
    CRecordStream switchStream;
    for (int i = 0; i < 10; ++i) {
        switchStream.Put<uint16_t>(0)
            .Repeat<int32_t>(0, 5)
            .Put<uint8_t>(static_cast<uint8_t>(i))
            .Repeat<uint8_t>(0, 5);
    }
    ASSERT_EQ(switchStream.Size(), 280u);
    ASSERT_TRUE(Read(*switches, switchStream));
    EXPECT_EQ(switches->GetCount(), 10);
}

TEST(PersonalDataTest, RowsComeFromTwoFilesAndAreShared) {
    plat::testing_support::CTempFolder temp;
    CRecordStream conditions;
    conditions.Put<int16_t>(1).Put<int16_t>(2).Put<uint8_t>(5).Put<uint8_t>(0);
    CRecordStream modelPoints;
    modelPoints.Put<uint16_t>(9).Repeat<int16_t>(4, 7).Put<uint16_t>(0);
    const std::vector<uint8_t> empty;
    const std::vector<uint8_t> firstFile =
        BuildContainer({conditions.Bytes(), Joints({{0, 0}, {1, 0}}).Bytes(), empty, empty, empty});
    // The second file's joints 0 and 62 become 2 and 64 (past the keys: left out).
    const std::vector<uint8_t> secondFile =
        BuildContainer({Joints({{0, 0}, {62, 0}}).Bytes(), empty, empty, empty, modelPoints.Bytes()});
    qhgl::test::CLinkArchiveWriter archive(14468);
    archive.AddFile(kPersonalFileBase + 3, firstFile, true);
    archive.AddFile(kSecondPersonalFileBase + 4, secondFile, true);
    archive.AddFile(kPersonalFileBase + 5, BuildContainer({empty, empty}), false); // not five entries
    ASSERT_TRUE(archive.WriteTo(temp / "LINKDATA.BIN"));
    ASSERT_TRUE(StartFileThreadsAt(temp / "LINKDATA.BIN"));

    CAllPersonalData* table = CAllPersonalData::CreateInstance();
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->Add(256, 4));
    EXPECT_FALSE(table->Add(5, 4));
    EXPECT_FALSE(table->Add(6, 4)); // no file
    ASSERT_TRUE(table->Add(3, 4));
    EXPECT_EQ(table->GetReferenceCount(3), 1);
    const CPersonalData* row = table->FindById(E_PERSONAL_ID{3});
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->m_secondId, 4);
    EXPECT_EQ(row->m_conditionChanges.GetCount(), 1);
    EXPECT_EQ(row->m_joints.GetCount(), 3); // the second file's joints follow the first's
    CAllJointData& joints = const_cast<CAllJointData&>(row->m_joints);
    ASSERT_NE(joints.FindById(2), nullptr);
    EXPECT_EQ(joints.FindById(2)->m_bytes[2], 2);
    EXPECT_NE(joints.FindById(0), nullptr);
    EXPECT_EQ(joints.FindById(3), nullptr);
    EXPECT_EQ(row->m_modelPoints.GetCount(), 1);

    EXPECT_TRUE(table->Add(3, 4));
    EXPECT_EQ(table->GetReferenceCount(3), 2);
    EXPECT_TRUE(table->Remove(E_PERSONAL_ID{3}));
    EXPECT_NE(table->FindById(E_PERSONAL_ID{3}), nullptr);
    EXPECT_TRUE(table->Remove(E_PERSONAL_ID{3}));
    EXPECT_EQ(table->FindById(E_PERSONAL_ID{3}), nullptr);
    EXPECT_FALSE(table->Remove(E_PERSONAL_ID{3}));
    EXPECT_FALSE(table->IsExtended());
    CAllPersonalData::DestroyInstance();
    StopFileThreads();
}

} // namespace
