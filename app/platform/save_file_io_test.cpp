// Save-file jobs on worker row 4: probe, read, write, result codes, the once-per-job poll, and writes that
// never lose the previous save.
#include "app/platform/save_file_io.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "app/application/worker_thread_mgr.h"
#include "app/game/main_game.h"
#include "app/platform/app_test_support.h"
#include "app/platform/key_config.h"
#include "app/platform/user_folders.h"
#include "engine/core/system.h"
#include "platform/fs/folder.h"
#include "platform/kernel/clock.h"

namespace {

class SaveFileIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = qhgl::AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
        ASSERT_TRUE(CreateWorkerThreadMgr(m_system->GetDefaultAllocator()));
        ResetSaveIoForTest();
        InitDefaultButtonAssign(&m_table);
        SetPadManagerKeyConfig(&m_table);
        m_folder = GetUserSaveFolder();
    }
    void TearDown() override {
        SetPadManagerKeyConfig(nullptr);
        ReleaseWorkerThreadMgr();
        m_system->Release();
    }
    // Starts a job and polls it to its end like the save-data controller does.
    void Run(int32_t kind, void* buffer, uint64_t size) {
        S_SAVE_IO_REQUEST request;
        request.kind = kind;
        request.buffer = buffer;
        request.size = size;
        request.name = "slot";
        StartSaveIo(request);
        const int64_t deadline = plat::MillisecondsSinceStart() + 5000;
        while (!PollSaveIo()) {
            ASSERT_LT(plat::MillisecondsSinceStart(), deadline);
            plat::Sleep(0);
        }
        EXPECT_FALSE(PollSaveIo()); // once per job
    }
    void WriteSave(const std::string& bytes) {
        plat::CreateFolder(m_folder, true);
        std::ofstream(m_folder + "SAVEDATA.BIN", std::ios::binary) << bytes;
    }
    std::string ReadSave() {
        std::ostringstream out;
        out << std::ifstream(m_folder + "SAVEDATA.BIN", std::ios::binary).rdbuf();
        return out.str();
    }

    app_testing::CTempRoamingFolder m_roaming;
    qhgl::CSystem* m_system = nullptr;
    CKeyConfig m_table;
    std::string m_folder;
};

TEST_F(SaveFileIoTest, FolderIsNamedAfterTheAccount) {
    EXPECT_EQ(m_folder, m_roaming.Path() + "/Dorvane/Steam/R7T/0/"); // no store user in tests
    EXPECT_EQ(GetUserSaveFolder(1234), m_roaming.Path() + "/Dorvane/Steam/R7T/1234/");
}

TEST_F(SaveFileIoTest, ProbeAndReadReportTheFileState) {
    Run(7, nullptr, 0);
    EXPECT_EQ(GetSaveIoStatus(), 2);
    WriteSave("");
    Run(7, nullptr, 0);
    EXPECT_EQ(GetSaveIoStatus(), 9);
    EXPECT_EQ(GetSaveIoSize(), 0u);
    WriteSave("0123456789");
    Run(7, nullptr, 0);
    EXPECT_EQ(GetSaveIoStatus(), 0);
    EXPECT_EQ(GetSaveIoSize(), 10u);
    EXPECT_EQ(GetSaveIoKind(), 7);

    std::vector<char> buffer(16, 'x');
    SetKeyboardButtonAssign(&m_table, 0, 0, 99); // replaced by the defaults: no "inputmap.dat" yet
    Run(4, buffer.data(), buffer.size());
    EXPECT_EQ(GetSaveIoStatus(), 0);
    EXPECT_EQ(std::string(buffer.data(), 10), "0123456789");
    EXPECT_EQ(buffer[10], 'x');
    EXPECT_EQ(GetKeyboardButtonAssign(&m_table, 0, 0), 45);

    // A file larger than the capacity is never read past it.
    Run(1, buffer.data(), 4);
    EXPECT_EQ(GetSaveIoResult(), SAVE_IO_RESULT_READ_FAILED);
    EXPECT_EQ(GetSaveIoStatus(), 12);
    EXPECT_EQ(buffer[4], '4');
}

TEST_F(SaveFileIoTest, WritesReplaceTheSaveWholeAndFailuresKeepIt) {
    std::string data = "new save data";
    SetKeyboardButtonAssign(&m_table, 0, 0, 77);
    Run(0, data.data(), data.size());
    EXPECT_EQ(GetSaveIoStatus(), 0);
    EXPECT_EQ(ReadSave(), data);
    CKeyConfig reread;
    CKeyConfig::Load(&reread, m_folder, "inputmap.dat");
    EXPECT_EQ(GetKeyboardButtonAssign(&reread, 0, 0), 77);

    // Nothing to write: status 8, the previous save untouched, the input map still written.
    SetKeyboardButtonAssign(&m_table, 0, 0, 78);
    Run(2, nullptr, 0);
    EXPECT_EQ(GetSaveIoStatus(), 8);
    EXPECT_EQ(ReadSave(), data);
    CKeyConfig::Load(&reread, m_folder, "inputmap.dat");
    EXPECT_EQ(GetKeyboardButtonAssign(&reread, 0, 0), 78);

    // A read-only save is overwritten.
    ASSERT_EQ(plat::SetReadOnly(m_folder + "SAVEDATA.BIN", true), plat::E_FS_ERROR::OK);
    std::string next = "next";
    Run(0, next.data(), next.size());
    EXPECT_EQ(GetSaveIoStatus(), 0);
    EXPECT_EQ(ReadSave(), next);

    // A write that cannot complete (the temporary name is taken by a folder) leaves the old save.
    ASSERT_EQ(plat::CreateFolder(m_folder + "SAVEDATA.BIN.tmp", false), plat::E_FS_ERROR::OK);
    std::string lost = "this must not replace the save";
    Run(0, lost.data(), lost.size());
    EXPECT_EQ(GetSaveIoStatus(), 8);
    EXPECT_EQ(ReadSave(), next);
}

TEST_F(SaveFileIoTest, JobsWithoutIoAndWithoutAWorkerEndAtTheNextPoll) {
    S_SAVE_IO_REQUEST request;
    request.kind = 5;
    StartSaveIo(request);
    EXPECT_TRUE(PollSaveIo());
    EXPECT_EQ(GetSaveIoStatus(), 12);
    EXPECT_FALSE(PollSaveIo());
    request.kind = 0;
    request.suppress = 1;
    StartSaveIo(request);
    EXPECT_TRUE(PollSaveIo());
    EXPECT_EQ(GetSaveIoStatus(), 12);

    ReleaseWorkerThreadMgr();
    std::string data = "x";
    request = S_SAVE_IO_REQUEST{};
    request.kind = 0;
    request.buffer = data.data();
    request.size = 1;
    StartSaveIo(request);
    EXPECT_TRUE(PollSaveIo());
    EXPECT_EQ(GetSaveIoStatus(), 12);
    ASSERT_TRUE(CreateWorkerThreadMgr(m_system->GetDefaultAllocator()));
}

TEST(SaveFileTimes, DateTimeConversionsRoundTripAndRefuseBadInput) {
    S_DATE_TIME dateTime;
    const uint64_t fileTime = 116444736000000000ull + 1700000000ull * 10000000ull + 1234567ull;
    ASSERT_EQ(FileTimeToDateTime(&dateTime, fileTime), 0);
    EXPECT_EQ(dateTime.year, 2023);
    EXPECT_EQ(dateTime.month, 11);
    EXPECT_EQ(dateTime.day, 14);
    EXPECT_EQ(dateTime.hour, 22);
    EXPECT_EQ(dateTime.minute, 13);
    EXPECT_EQ(dateTime.second, 20);
    EXPECT_EQ(dateTime.subSecond, 123000u);
    uint64_t back = 0;
    ASSERT_EQ(DateTimeToFileTime(&dateTime, &back), 0);
    EXPECT_EQ(back, fileTime - 4567);
    dateTime.month = 2;
    dateTime.day = 30;
    EXPECT_EQ(DateTimeToFileTime(&dateTime, &back), -1);
    EXPECT_EQ(DateTimeToFileTime(nullptr, &back), -1);
    EXPECT_EQ(FileTimeToLocal(nullptr, &back), -1);
    EXPECT_EQ(GetLocalDateTime(nullptr), -1);
    EXPECT_EQ(GetLocalDateTime(&dateTime), 0);
    void* block = nullptr;
    EXPECT_EQ(AllocateSystemBlock(64, &block), 0);
    EXPECT_EQ(FreeSystemBlock(block), 0);
}

} // namespace
