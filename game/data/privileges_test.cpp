// Bonus privileges: availability from installed packs, pending items, handed-out bits.
#include "game/data/privileges.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "game/data/addin_tables.h"
#include "game/data/dlc.h"
#include "game/data/save_data_manager.h"
#include "platform/fs/temp_folder_test_support.h"
#include "testing/gamedata/addin_table_writer.h"
#include "testing/gamedata/text_table_writer.h"

namespace {

TEST(PrivilegesTest, PacksMakePrivilegesAvailableUntilHandedOut) {
    plat::testing_support::CTempFolder temp;
    std::filesystem::create_directories(temp / "dlc1");
    DlcMgr* dlc = GetDlcMgr();
    dlc->SetRoot(temp.Path());
    ASSERT_TRUE(CreateDlcContent(dlc));
    ASSERT_TRUE(StartDlcRegistration(dlc, 0));
    while (dlc->GetState() == DlcChecker::kStateRegistering) {
        std::this_thread::yield();
    }
    dlc->Poll();

    const std::vector<uint8_t> packs =
        qhgl::test::BuildTextTable(8, 6, 1, {{5, {kDlcItemPackName}}, {6, {kDlcMusicPackName}}});
    CAllDlcFixData::CreateInstance()->Bind(packs.data(), static_cast<uint32_t>(packs.size()));
    qhgl::test::CAddInTableWriter writer(privilegedata::kSize);
    for (int8_t id : {0, 5, 6}) {
        const uint32_t row = writer.AddRow();
        writer.Set<int8_t>(row, 50, id);
        for (uint32_t item = 0; item < 12; ++item) {
            writer.Set<uint8_t>(row, 52 + item, 255);
        }
        writer.Set<uint8_t>(row, 52, 1);   // item 0: kind 1
        writer.Set<int16_t>(row, 2, 1600); // item id
        writer.Set<int16_t>(row, 4, 3);    // count
    }
    const std::vector<uint8_t> privileges = writer.Build();
    CAllPrivilegeFixData::CreateInstance()->Bind(privileges.data(), static_cast<uint32_t>(privileges.size()));
    CSaveDataManager::CreateInstance();

    EXPECT_EQ(CountPendingPrivileges(), 0); // no manager yet
    CPrivilegeManager::CreateInstance();
    UpdatePrivilegeAvailability();
    EXPECT_TRUE(IsPrivilegePending(0));
    EXPECT_TRUE(IsPrivilegePending(5));  // its pack is installed
    EXPECT_FALSE(IsPrivilegePending(6)); // the music pack is not
    EXPECT_EQ(CountPendingPrivileges(), 2);
    EXPECT_EQ(GetPrivilegeItemKind(5, 0), 1);
    EXPECT_EQ(GetPrivilegeItemKind(5, 1), 255);
    EXPECT_TRUE(IsPrivilegeItemPending(5, 0));
    EXPECT_FALSE(IsPrivilegeItemPending(5, 1));
    int32_t value = 0;
    int32_t count = 0;
    EXPECT_TRUE(GetPrivilegeItemValue(5, 0, 1, &value, &count));
    EXPECT_EQ(value, 1600);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(GetPrivilegeItemValue(5, 0, 4, &value, &count));

    RecordPrivilegeGiven(5);
    EXPECT_FALSE(IsPrivilegePending(5));
    EXPECT_EQ(CountPendingPrivileges(), 1);

    DestroyPrivilegeManager();
    CSaveDataManager::DestroyInstance();
    CAllPrivilegeFixData::DestroyInstance();
    CAllDlcFixData::DestroyInstance();
    DestroyDlcContent(dlc);
}

} // namespace
