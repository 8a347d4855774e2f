// Button-assignment table: defaults with and without the Japanese swap, edits, and "inputmap.dat".
#include "app/platform/key_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "app/game/main_game.h"
#include "platform/fs/temp_folder_test_support.h"

namespace {

class KeyConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        CMain::GetInstance().ResetForTest();
        std::memset(m_table.bytes, 0xAB, sizeof(m_table.bytes));
        InitDefaultButtonAssign(&m_table);
    }
    void TearDown() override { CMain::GetInstance().ResetForTest(); }
    CKeyConfig m_table;
};

TEST_F(KeyConfigTest, DefaultsAreValidAndAnswerTheDocumentedCodes) {
    EXPECT_TRUE(IsButtonAssignValid(&m_table));
    EXPECT_EQ(GetPadButtonAssign(&m_table, 10, 1), 10);
    EXPECT_EQ(GetDInputButtonAssign(&m_table, 0, 0), 128);
    EXPECT_EQ(GetKeyboardButtonAssign(&m_table, 0, 18), 17);
    EXPECT_EQ(GetMouseButtonAssign(&m_table, 12), 0);
    EXPECT_EQ(GetMouseButtonAssign(&m_table, 5), 255);
    EXPECT_EQ(CKeyConfig::GetExtraActionKey(&m_table, 3, 1), 54);
    EXPECT_EQ(CKeyConfig::GetExtraActionKey(&m_table, 4, 0), 255);
    EXPECT_EQ(CKeyConfig::GetExtraActionMouseButton(&m_table, 0), 255);
    EXPECT_EQ(m_table.bytes[168], 0xAB); // the unused slots keep what they held
    EXPECT_EQ(m_table.bytes[196], 0);
    EXPECT_EQ(m_table.bytes[323], 0);
    EXPECT_EQ(GetPadButtonAssign(&m_table, 24, 0), 255);
    EXPECT_EQ(GetPadButtonAssign(&m_table, 0, 2), 255);
}

TEST_F(KeyConfigTest, JapaneseSwapsConfirmAndCancelInMenuRowsOnly) {
    CMain::GetInstance().SetLanguageIndex(4);
    InitDefaultButtonAssign(&m_table);
    EXPECT_EQ(GetPadButtonAssign(&m_table, 10, 1), 11);
    EXPECT_EQ(GetPadButtonAssign(&m_table, 10, 0), 10);
    EXPECT_EQ(GetDInputButtonAssign(&m_table, 10, 1), 2);
    EXPECT_EQ(GetDInputButtonAssign(&m_table, 11, 1), 1);
    EXPECT_EQ(GetKeyboardButtonAssign(&m_table, 1, 10), 49);
    EXPECT_EQ(GetKeyboardButtonAssign(&m_table, 1, 11), 57);
    EXPECT_EQ(GetKeyboardButtonAssign(&m_table, 0, 10), 57);
    CKeyConfig::ResetDefaults(&m_table, 2);
    EXPECT_EQ(GetKeyboardButtonAssign(&m_table, 1, 10), 38);
    EXPECT_EQ(GetKeyboardButtonAssign(&m_table, 1, 11), 57);
    EXPECT_EQ(GetKeyboardButtonAssign(&m_table, 0, 22), 145);
}

TEST_F(KeyConfigTest, EditsFindsAndRemovals) {
    SetPadButtonAssignWithDInput(&m_table, 12, 11, 0);
    EXPECT_EQ(GetPadButtonAssign(&m_table, 12, 0), 11);
    EXPECT_EQ(GetDInputButtonAssign(&m_table, 12, 0), 2);
    EXPECT_EQ(FindPadLogicalButton(&m_table, 11, 0), 11); // lowest index wins
    SetPadButtonAssign(&m_table, 0, 24, 0);               // out of range: ignored
    EXPECT_EQ(GetPadButtonAssign(&m_table, 0, 0), 0);
    SetDInputButtonAssign(&m_table, 0, 148, 0);
    EXPECT_EQ(GetDInputButtonAssign(&m_table, 0, 0), 128);

    RemoveKeyFromKeyboardAssign(&m_table, 0, 20);
    EXPECT_EQ(CKeyConfig::GetExtraActionKey(&m_table, 0, 0), 255);
    EXPECT_EQ(CKeyConfig::GetExtraActionKey(&m_table, 0, 1), 20);
    ClearKeyboardButtonAssigns(&m_table, 1);
    EXPECT_EQ(GetKeyboardButtonAssign(&m_table, 0, 0), 45);
    EXPECT_EQ(GetKeyboardButtonAssign(&m_table, 1, 0), 255);
    EXPECT_FALSE(IsButtonAssignValid(&m_table));
    EXPECT_TRUE(IsKeyAssigned(&m_table, 0, 45));
    EXPECT_FALSE(IsKeyAssigned(&m_table, 1, 45));

    RemoveMouseButtonFromAssign(&m_table, 0);
    EXPECT_EQ(FindMouseLogicalButton(&m_table, 0), 255);
    CKeyConfig::SetExtraActionMouseButton(&m_table, 1, 2);
    EXPECT_EQ(CKeyConfig::GetExtraActionMouseButton(&m_table, 1), 2);
    EXPECT_TRUE(IsMouseButtonAssigned(&m_table, 2));
    ClearPadButtonAssigns(&m_table);
    EXPECT_FALSE(IsPadCodeAssigned(&m_table, 5, 0) && GetPadButtonAssign(&m_table, 5, 0) != 255);
    EXPECT_TRUE(IsPadCodeAssigned(&m_table, 5, 0)); // its DirectInput translation is still there
    EXPECT_EQ(PadCodeToDInputCode(4), 9);
    EXPECT_EQ(DInputCodeToPadCode(9), 4);
    EXPECT_EQ(DInputCodeToPadCode(140), 255);
    EXPECT_TRUE(IsFixedLogicalButton(3));
    EXPECT_FALSE(IsFixedLogicalButton(4));
    EXPECT_TRUE(IsFixedLogicalButton(200));
}

TEST_F(KeyConfigTest, InputMapFilesOfTheWrongSizeOrInvalidLoadAsDefaults) {
    plat::testing_support::CTempFolder folder;
    const std::string base = folder.Path() + "/";
    CKeyConfig edited = m_table;
    SetKeyboardButtonAssign(&edited, 0, 0, 99);
    ASSERT_TRUE(CKeyConfig::Save(&edited, base, "inputmap.dat"));
    CKeyConfig loaded = m_table;
    EXPECT_TRUE(CKeyConfig::Load(&loaded, base, "inputmap.dat"));
    EXPECT_EQ(GetKeyboardButtonAssign(&loaded, 0, 0), 99);

    auto writeBytes = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream(base + "inputmap.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    std::vector<uint8_t> bytes(edited.bytes, edited.bytes + sizeof(edited.bytes));
    for (size_t size : {323u, 325u, 0u}) {
        std::vector<uint8_t> resized = bytes;
        resized.resize(size, 0);
        writeBytes(resized);
        loaded = edited;
        EXPECT_TRUE(CKeyConfig::Load(&loaded, base, "inputmap.dat"));
        EXPECT_EQ(GetKeyboardButtonAssign(&loaded, 0, 0), 45) << size;
    }
    bytes[4 * 24 + 7] = 255; // a hole in row 4
    writeBytes(bytes);
    EXPECT_TRUE(CKeyConfig::Load(&loaded, base, "inputmap.dat"));
    EXPECT_TRUE(IsButtonAssignValid(&loaded));
    EXPECT_EQ(GetKeyboardButtonAssign(&loaded, 0, 0), 45);
    EXPECT_TRUE(CKeyConfig::Load(&loaded, base, "missing.dat"));
    EXPECT_FALSE(CKeyConfig::Save(&loaded, "", "inputmap.dat"));
    EXPECT_FALSE(CKeyConfig::Save(nullptr, base, "inputmap.dat"));
}

} // namespace
