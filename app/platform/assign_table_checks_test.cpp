// Table repair: fixed pad buttons, impossible pad codes, reserved keys, extras; and the loader using it.
#include "app/platform/assign_table_checks.h"

#include <gtest/gtest.h>

#include "app/game/main_game.h"
#include "app/platform/key_config.h"
#include "platform/fs/temp_folder_test_support.h"

namespace {

TEST(AssignTableChecks, RepairRestoresFixedButtonsAndReplacesReservedKeys) {
    CMain::GetInstance().ResetForTest();
    CKeyConfig table;
    InitDefaultButtonAssign(&table);
    SetAssignCode(&table, 0, 0, 5);                   // a fixed button moved
    SetAssignCode(&table, 1, 4, 20);                  // a pad code of a fixed button
    SetAssignCode(&table, 2, 5, 140);                 // a DirectInput code no default non-fixed button has
    SetAssignCode(&table, 3, 6, 13);                  // the default of logical 5: kept
    SetAssignCode(&table, 4, 7, 28);                  // Enter is reserved
    SetAssignCode(&table, 5, 8, 77);                  // an ordinary key: kept
    CKeyConfig::SetExtraActionKey(&table, 2, 200, 1); // Up is reserved
    RepairButtonAssign(&table);
    EXPECT_EQ(GetAssignCode(&table, 0, 0), 0);
    EXPECT_EQ(GetAssignCode(&table, 1, 4), 4);
    EXPECT_EQ(GetAssignCode(&table, 2, 5), 13);
    EXPECT_EQ(GetAssignCode(&table, 3, 6), 13);
    EXPECT_EQ(GetAssignCode(&table, 4, 7), 18);
    EXPECT_EQ(GetAssignCode(&table, 5, 8), 77);
    EXPECT_EQ(CKeyConfig::GetExtraActionKey(&table, 2, 1), 5);
    EXPECT_EQ(GetAssignCode(&table, 7, 0), 255);
    EXPECT_TRUE(IsReservedKeyCode(230));
    EXPECT_TRUE(IsReservedKeyCode(256));
    EXPECT_FALSE(IsReservedKeyCode(13)); // reserved only with layout index 5
    EXPECT_TRUE(IsMouseCodeOutOfRange(10));
    EXPECT_EQ(GetButtonAssignSize(), 324u);
}

TEST(AssignTableChecks, LoaderRepairsAValidTableThroughTheHook) {
    CMain::GetInstance().ResetForTest();
    SetButtonAssignRepair(&RepairButtonAssign);
    plat::testing_support::CTempFolder folder;
    CKeyConfig table;
    InitDefaultButtonAssign(&table);
    SetKeyboardButtonAssign(&table, 9, 0, 28);
    ASSERT_TRUE(CKeyConfig::Save(&table, folder.Path() + "/", "inputmap.dat"));
    CKeyConfig loaded;
    CKeyConfig::Load(&loaded, folder.Path() + "/", "inputmap.dat");
    EXPECT_EQ(GetKeyboardButtonAssign(&loaded, 0, 9), 29);
    SetButtonAssignRepair(nullptr);
}

} // namespace
