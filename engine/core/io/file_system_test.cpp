// File system: handles, result codes, byte ranges, and requests served by the I/O thread.
#include "engine/core/io/file_system.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/io/io_test_support.h"

namespace qhgl {
namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_temp.Path().empty());
        m_folder = m_temp.Path();
        ASSERT_TRUE(m_files.Initialize());
    }
    void TearDown() override { m_files.Shutdown(); }

    std::string Write(const std::string& name, const std::string& bytes) { return m_temp.Write(name, bytes); }
    static std::string Pattern(size_t size) { return io_testing::PatternBytes(size); }

    FileHandle OpenOrFail(const std::string& path) {
        FileHandle handle = kNoFileHandle;
        EXPECT_EQ(m_files.OpenFile(path.c_str(), 0, 2, &handle, 0, false), kFileResultOk) << path;
        return handle;
    }

    io_testing::CTempFolder m_temp;
    std::string m_folder;
    CFileSystem m_files;
};

TEST_F(FileSystemTest, BlockingReadsSeeksAndInfo) {
    const std::string bytes = Pattern(1000);
    const std::string path = Write("data.bin", bytes);
    FileHandle handle = OpenOrFail(path);
    ASSERT_NE(handle, kNoFileHandle);
    EXPECT_EQ(m_files.GetFileSize(handle), 1000u);
    EXPECT_EQ(m_files.GetRequestState(handle), E_FILE_REQUEST_STATE_READY);

    std::vector<char> buffer(2000);
    uint64_t got = 99;
    ASSERT_EQ(m_files.ReadFile(handle, buffer.data(), 600, &got, false), kFileResultOk);
    EXPECT_EQ(got, 600u);
    EXPECT_EQ(std::memcmp(buffer.data(), bytes.data(), 600), 0);
    EXPECT_EQ(m_files.GetFilePosition(handle), 600u);
    // Short at the end of the file, then nothing.
    ASSERT_EQ(m_files.ReadFile(handle, buffer.data(), 600, &got, false), kFileResultOk);
    EXPECT_EQ(got, 400u);
    EXPECT_EQ(std::memcmp(buffer.data(), bytes.data() + 600, 400), 0);
    ASSERT_EQ(m_files.ReadFile(handle, buffer.data(), 10, &got, false), kFileResultOk);
    EXPECT_EQ(got, 0u);

    // Reading at an offset leaves the position alone.
    ASSERT_EQ(m_files.ReadFileAt(handle, 10, buffer.data(), 5, &got, false), kFileResultOk);
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(std::memcmp(buffer.data(), bytes.data() + 10, 5), 0);
    EXPECT_EQ(m_files.TellFile(handle), 1000u);

    struct S_SEEK {
        int64_t distance;
        uint32_t origin;
        int32_t result;
        uint64_t position; // afterwards
    };
    const S_SEEK seeks[] = {
        {100, kFileSeekBegin, kFileResultOk, 100},
        {-40, kFileSeekCurrent, kFileResultOk, 60},
        {-1, kFileSeekEnd, kFileResultOk, 999},
        {5000, kFileSeekBegin, kFileResultOk, 1000},
        {-1001, kFileSeekEnd, kFileResultRequestFailed, 1000},
        {INT64_MIN, kFileSeekCurrent, kFileResultRequestFailed, 1000},
        {INT64_MAX, kFileSeekCurrent, kFileResultOk, 1000},
        {0, 3, kFileResultRequestFailed, 1000},
        {0, kFileSeekBegin, kFileResultOk, 0},
    };
    for (const S_SEEK& seek : seeks) {
        uint64_t position = 12345;
        EXPECT_EQ(m_files.SeekFile(handle, seek.distance, seek.origin, &position, false), seek.result)
            << seek.distance << " from " << seek.origin;
        EXPECT_EQ(m_files.GetFilePosition(handle), seek.position) << seek.distance << " from " << seek.origin;
    }

    S_FILE_INFO info;
    ASSERT_EQ(m_files.GetFileInfo(handle, &info), kFileResultOk);
    EXPECT_EQ(info.path[0], '/');
    EXPECT_EQ(std::string(info.path), path);
    EXPECT_EQ(info.size, 1000u);
    EXPECT_EQ(info.fileClass, kFileClassLocalDisk);

    ASSERT_EQ(m_files.CloseFile(&handle, false), kFileResultOk);
    EXPECT_EQ(handle, kNoFileHandle);
    EXPECT_EQ(m_files.GetOpenHandleCount(), 0u);
}

TEST_F(FileSystemTest, PathsAreConvertedAndJoinedWithTheWorkingFolder) {
    Write("a.bin", "xyz");
    // Backslashes, "." and ".." collapse to the plain absolute path.
    const std::string winding = m_folder + "\\.\\sub\\..\\a.bin";
    FileHandle handle = kNoFileHandle;
    ASSERT_EQ(::mkdir((m_folder + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(m_files.OpenFile(winding.c_str(), 0, 2, &handle, 0, false), kFileResultOk);
    S_FILE_INFO info;
    ASSERT_EQ(m_files.GetFileInfo(handle, &info), kFileResultOk);
    EXPECT_EQ(std::string(info.path), m_folder + "/a.bin");
    EXPECT_EQ(m_files.CloseFile(&handle, false), kFileResultOk);

    // Letter case of stored names need not match the disk; the info reports the name on disk.
    const std::string onDisk = Write("Mixed.BIN", "case");
    const std::string asStored = m_folder + "/mixed.bin";
    ASSERT_EQ(m_files.OpenFile(asStored.c_str(), 0, 2, &handle, 0, false), kFileResultOk);
    ASSERT_EQ(m_files.GetFileInfo(handle, &info), kFileResultOk);
    EXPECT_EQ(std::string(info.path), onDisk);
    EXPECT_EQ(m_files.GetFileSize(handle), 4u);
    EXPECT_EQ(m_files.CloseFile(&handle, false), kFileResultOk);

    // A relative path is taken from the working folder.
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(::chdir(m_folder.c_str()), 0);
    const int32_t relative = m_files.OpenFile("./sub/../a.bin", 0, 2, &handle, 0, false);
    ASSERT_EQ(::chdir(previous), 0);
    ASSERT_EQ(relative, kFileResultOk);
    ASSERT_EQ(m_files.GetFileInfo(handle, &info), kFileResultOk);
    EXPECT_EQ(std::string(info.path), m_folder + "/a.bin");
    EXPECT_EQ(m_files.CloseFile(&handle, false), kFileResultOk);
}

TEST_F(FileSystemTest, OpenFailuresGiveTheirCodes) {
    Write("present.bin", "1");
    ASSERT_EQ(::mkdir((m_folder + "/folder").c_str(), 0700), 0);
    const std::string tooLong = "/" + std::string(kFilePathCapacity, 'a');
    struct S_CASE {
        const char* what;
        const char* path;
        int32_t result;
    };
    const std::string missing = m_folder + "/missing.bin";
    const std::string folder = m_folder + "/folder";
    const S_CASE cases[] = {
        {"null", nullptr, kFileResultBadPath},
        {"malformed text", "\xC3\x28.bin", kFileResultBadPath},
        {"overlong encoding", "\xC0\xAF.bin", kFileResultBadPath},
        {"cut sequence", "a\xE2\x82", kFileResultBadPath},
        {"too long", tooLong.c_str(), kFileResultBadPath},
        {"empty", "", kFileResultNoDevice},
        {"drive letter", "C:\\data\\file.bin", kFileResultNoDevice},
        {"network share", "\\\\server\\share\\file.bin", kFileResultNoDevice},
        {"missing file", missing.c_str(), kFileResultRequestFailed},
        {"folder", folder.c_str(), kFileResultRequestFailed},
    };
    for (const S_CASE& c : cases) {
        FileHandle handle = 77;
        EXPECT_EQ(m_files.OpenFile(c.path, 0, 2, &handle, 0, false), c.result) << c.what;
        EXPECT_EQ(handle, kNoFileHandle) << c.what;
    }
    EXPECT_EQ(m_files.GetOpenHandleCount(), 0u);

    // A multibyte name converts: characters, not bytes, are counted.
    const std::string accented = Write("caf\xC3\xA9.bin", "ok");
    FileHandle handle = OpenOrFail(accented);
    EXPECT_EQ(m_files.GetFileSize(handle), 2u);
    EXPECT_EQ(m_files.CloseFile(&handle, false), kFileResultOk);
}

TEST_F(FileSystemTest, BadHandlesAreRefusedEverywhere) {
    const std::string path = Write("x.bin", "abc");
    FileHandle closed = OpenOrFail(path);
    const FileHandle stale = closed;
    ASSERT_EQ(m_files.CloseFile(&closed, false), kFileResultOk);
    // The slot is reused; the old handle must not reach the new file.
    FileHandle reused = OpenOrFail(path);
    ASSERT_EQ(reused & 0xFFFFFFFFu, stale & 0xFFFFFFFFu);

    const FileHandle bad[] = {kNoFileHandle, stale, 0xFFFFFFFFull, (uint64_t{1} << 32) | 999};
    for (const FileHandle handle : bad) {
        char buffer[4];
        uint64_t got = 5;
        FileHandle copy = handle;
        FileHandle sub = 9;
        S_FILE_INFO info;
        EXPECT_EQ(m_files.ReadFile(handle, buffer, 1, &got, false), kFileResultBadHandle);
        EXPECT_EQ(m_files.ReadFileAt(handle, 0, buffer, 1, &got, true), kFileResultBadHandle);
        EXPECT_EQ(m_files.SeekFile(handle, 0, kFileSeekBegin, nullptr, false), kFileResultBadHandle);
        EXPECT_EQ(m_files.CloseFile(&copy, false), kFileResultBadHandle);
        EXPECT_EQ(copy, handle);
        EXPECT_EQ(m_files.OpenSubFile(handle, 0, 1, 0, 2, &sub), kFileResultBadHandle);
        EXPECT_EQ(sub, kNoFileHandle);
        EXPECT_EQ(m_files.GetFileInfo(handle, &info), kFileResultBadHandle);
        EXPECT_EQ(m_files.SetPriority(handle, 1), kFileResultBadHandle);
        EXPECT_EQ(m_files.GetFileSize(handle), 0u);
        EXPECT_EQ(m_files.GetFilePosition(handle), 0u);
        EXPECT_EQ(m_files.GetFileClass(handle), kFileClassLocalDisk);
        EXPECT_EQ(m_files.GetRequestState(handle), E_FILE_REQUEST_STATE_READY);
        EXPECT_EQ(got, 5u);
    }
    EXPECT_EQ(m_files.CloseFile(nullptr, false), kFileResultBadHandle);
    EXPECT_EQ(m_files.CloseFile(&reused, false), kFileResultOk);
}

TEST_F(FileSystemTest, NotReadyBeforeStartAndAfterShutdown) {
    const std::string path = Write("x.bin", "abc");
    FileHandle handle = OpenOrFail(path);
    m_files.Shutdown();
    EXPECT_FALSE(m_files.IsReady());
    char buffer[4];
    uint64_t got = 0;
    FileHandle other = kNoFileHandle;
    EXPECT_EQ(m_files.OpenFile(path.c_str(), 0, 2, &other, 0, false), kFileResultNotReady);
    EXPECT_EQ(m_files.OpenFile(nullptr, 0, 2, &other, 0, false), kFileResultBadPath);
    EXPECT_EQ(m_files.ReadFile(handle, buffer, 1, &got, false), kFileResultNotReady);
    EXPECT_EQ(m_files.SetPriority(handle, 1), kFileResultNotReady);
    EXPECT_EQ(m_files.CloseFile(&handle, false), kFileResultNotReady);
    // Shutdown closed the handle; after a restart it stays bad.
    ASSERT_TRUE(m_files.Initialize());
    EXPECT_EQ(m_files.CloseFile(&handle, false), kFileResultBadHandle);
    EXPECT_EQ(m_files.GetOpenHandleCount(), 0u);

    CFileSystem idle;
    EXPECT_EQ(idle.OpenFile(path.c_str(), 0, 2, &other, 0, false), kFileResultNotReady);
    EXPECT_FALSE(idle.Initialize(0));
}

TEST_F(FileSystemTest, TableFullGivesNoHandle) {
    m_files.Shutdown();
    ASSERT_TRUE(m_files.Initialize(2));
    const std::string path = Write("x.bin", "abc");
    FileHandle a = OpenOrFail(path);
    FileHandle b = kNoFileHandle;
    ASSERT_EQ(m_files.OpenSubFile(a, 0, 2, 0, 2, &b), kFileResultOk);
    FileHandle c = 5;
    EXPECT_EQ(m_files.OpenFile(path.c_str(), 0, 2, &c, 0, false), kFileResultNoHandle);
    EXPECT_EQ(c, kNoFileHandle);
    EXPECT_EQ(m_files.OpenSubFile(a, 0, 1, 0, 2, &c), kFileResultNoHandle);
    EXPECT_EQ(m_files.CloseFile(&b, false), kFileResultOk);
    EXPECT_EQ(m_files.OpenFile(path.c_str(), 0, 2, &c, 0, false), kFileResultOk);
    EXPECT_EQ(m_files.CloseFile(&c, false), kFileResultOk);
    EXPECT_EQ(m_files.CloseFile(&a, false), kFileResultOk);
}

TEST_F(FileSystemTest, SubFilesStayInsideTheirRange) {
    const std::string bytes = Pattern(100);
    const std::string path = Write("pack.bin", bytes);
    const uint32_t optical = kFileClassOptical;
    FileHandle whole = kNoFileHandle;
    ASSERT_EQ(m_files.OpenFileOnDevice(path.c_str(), 1, 2, &optical, 0, &whole, false), kFileResultOk);
    EXPECT_EQ(m_files.GetFileClass(whole), kFileClassOptical);

    FileHandle range = kNoFileHandle;
    ASSERT_EQ(m_files.OpenSubFile(whole, 20, 30, 1, kFileClassLocalDisk, &range), kFileResultOk);
    EXPECT_EQ(m_files.GetFileSize(range), 30u);
    EXPECT_EQ(m_files.GetFileClass(range), kFileClassOptical);

    char buffer[100] = {};
    uint64_t got = 0;
    ASSERT_EQ(m_files.ReadFile(range, buffer, 100, &got, false), kFileResultOk);
    EXPECT_EQ(got, 30u);
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 20, 30), 0);
    uint64_t position = 0;
    EXPECT_EQ(m_files.SeekFile(range, 10, kFileSeekEnd, &position, false), kFileResultOk);
    EXPECT_EQ(position, 30u);
    EXPECT_EQ(m_files.SeekFile(range, -5, kFileSeekEnd, &position, false), kFileResultOk);
    ASSERT_EQ(m_files.ReadFile(range, buffer, 100, &got, false), kFileResultOk);
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 45, 5), 0);
    ASSERT_EQ(m_files.ReadFileAt(range, 29, buffer, 100, &got, false), kFileResultOk);
    EXPECT_EQ(got, 1u);
    ASSERT_EQ(m_files.ReadFileAt(range, 31, buffer, 100, &got, false), kFileResultOk);
    EXPECT_EQ(got, 0u);
    // Offsets that would wrap around to the file's first bytes when added to the range's start.
    for (const uint64_t wrapping : {UINT64_MAX - 19, UINT64_MAX - 9, UINT64_MAX}) {
        got = 99;
        ASSERT_EQ(m_files.ReadFileAt(range, wrapping, buffer, 100, &got, false), kFileResultOk);
        EXPECT_EQ(got, 0u) << wrapping;
    }

    // A range of a range, and ranges reaching past their parent, are clamped to the parent.
    struct S_CASE {
        uint64_t offset, length, size, firstByte;
    };
    const S_CASE cases[] = {{5, 10, 10, 25},
                            {25, 100, 5, 45},
                            {30, 1, 0, 0},
                            {1000, 5, 0, 0},
                            {UINT64_MAX, UINT64_MAX, 0, 0},
                            {1, UINT64_MAX, 29, 21}};
    for (const S_CASE& c : cases) {
        FileHandle inner = kNoFileHandle;
        ASSERT_EQ(m_files.OpenFileRange(range, c.offset, c.length, 0, 2, &inner), kFileResultOk);
        EXPECT_EQ(m_files.GetFileSize(inner), c.size) << c.offset;
        S_FILE_INFO info;
        ASSERT_EQ(m_files.GetFileInfo(inner, &info), kFileResultOk);
        EXPECT_EQ(std::string(info.path), path);
        ASSERT_EQ(m_files.ReadFile(inner, buffer, 200, &got, false), kFileResultOk);
        EXPECT_EQ(got, c.size);
        if (c.size != 0) {
            EXPECT_EQ(buffer[0], bytes[c.firstByte]) << c.offset;
        }
        EXPECT_EQ(m_files.CloseFile(&inner, false), kFileResultOk);
    }

    // The range outlives the handle it was opened on.
    ASSERT_EQ(m_files.CloseFile(&whole, false), kFileResultOk);
    ASSERT_EQ(m_files.ReadFileAt(range, 0, buffer, 3, &got, false), kFileResultOk);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 20, 3), 0);
    EXPECT_EQ(m_files.CloseFile(&range, false), kFileResultOk);
}

TEST_F(FileSystemTest, NoWaitRequestsArePolledToCompletion) {
    const std::string bytes = Pattern(5000);
    const std::string path = Write("poll.bin", bytes);
    FileHandle handle = kNoFileHandle;
    ASSERT_EQ(m_files.OpenFile(path.c_str(), 0, 2, &handle, 0, true), kFileResultOk);
    ASSERT_NE(handle, kNoFileHandle);
    while (m_files.GetRequestState(handle) != E_FILE_REQUEST_STATE_READY) {
        ASSERT_NE(m_files.GetRequestState(handle), E_FILE_REQUEST_STATE_FAILED);
        std::this_thread::yield();
    }
    EXPECT_EQ(m_files.GetFileSize(handle), 5000u);

    std::vector<char> buffer(5000);
    uint64_t got = 0;
    ASSERT_EQ(m_files.ReadFile(handle, buffer.data(), 4000, &got, true), kFileResultOk);
    uint32_t state;
    while ((state = m_files.GetRequestState(handle)) < E_FILE_REQUEST_STATE_READY) {
        std::this_thread::yield();
    }
    EXPECT_EQ(state, E_FILE_REQUEST_STATE_READY);
    EXPECT_EQ(got, 4000u);
    EXPECT_EQ(std::memcmp(buffer.data(), bytes.data(), 4000), 0);
    EXPECT_EQ(m_files.GetFilePosition(handle), 4000u);
    EXPECT_EQ(m_files.CloseFile(&handle, false), kFileResultOk);

    // A no-wait open of a missing file fails on the I/O thread; the handle must still be closed.
    const std::string missing = m_folder + "/missing.bin";
    ASSERT_EQ(m_files.OpenFile(missing.c_str(), 0, 2, &handle, 0, true), kFileResultOk);
    while ((state = m_files.GetRequestState(handle)) < E_FILE_REQUEST_STATE_READY) {
        std::this_thread::yield();
    }
    EXPECT_EQ(state, E_FILE_REQUEST_STATE_FAILED);
    EXPECT_EQ(m_files.ReadFile(handle, buffer.data(), 1, &got, false), kFileResultRequestFailed);
    EXPECT_EQ(m_files.GetFileSize(handle), 0u);
    EXPECT_EQ(m_files.CloseFile(&handle, true), kFileResultOk);
    EXPECT_EQ(m_files.GetOpenHandleCount(), 0u);
}

// A named pipe holds the I/O thread inside an open until the test opens the writing end, which makes
// the order in which queued requests are served observable.
class CPipeGate {
public:
    explicit CPipeGate(const std::string& path) : m_path(path) { EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); }
    ~CPipeGate() {
        if (m_writer >= 0) {
            ::close(m_writer);
        }
    }
    void Release() { m_writer = ::open(m_path.c_str(), O_WRONLY); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_writer = -1;
};

void WaitForState(const CFileSystem& files, FileHandle handle, uint32_t state) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (files.GetRequestState(handle) != state && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(files.GetRequestState(handle), state);
}

TEST_F(FileSystemTest, QueuedRequestsAreServedByPriorityThenInCallOrder) {
    const std::string path = Write("data.bin", Pattern(64));
    FileHandle low = OpenOrFail(path);
    FileHandle mid1 = OpenOrFail(path);
    FileHandle mid2 = OpenOrFail(path);
    ASSERT_EQ(m_files.SetPriority(low, kFilePriorityLowest), kFileResultOk);
    CPipeGate first(m_folder + "/gate1");
    CPipeGate second(m_folder + "/gate2");
    CPipeGate third(m_folder + "/gate3");

    FileHandle gate1 = kNoFileHandle;
    ASSERT_EQ(m_files.OpenFile(first.Path().c_str(), 0, 2, &gate1, 0, true), kFileResultOk);
    WaitForState(m_files, gate1, E_FILE_REQUEST_STATE_RUNNING);
    // The handle is busy: no-wait calls refuse and nothing is closed.
    FileHandle copy = gate1;
    EXPECT_EQ(m_files.CloseFile(&copy, true), kFileResultBusy);
    EXPECT_EQ(copy, gate1);
    char scratch[4][64];
    uint64_t got[4] = {};
    EXPECT_EQ(m_files.ReadFile(gate1, scratch[0], 1, &got[0], true), kFileResultBusy);
    EXPECT_EQ(m_files.SeekFile(gate1, 0, kFileSeekBegin, nullptr, true), kFileResultBusy);

    ASSERT_EQ(m_files.ReadFile(low, scratch[0], 64, &got[0], true), kFileResultOk);
    ASSERT_EQ(m_files.ReadFile(mid1, scratch[1], 64, &got[1], true), kFileResultOk);
    FileHandle gate2 = kNoFileHandle;
    ASSERT_EQ(m_files.OpenFile(second.Path().c_str(), 0, 2, &gate2, 0, true), kFileResultOk);
    ASSERT_EQ(m_files.ReadFile(mid2, scratch[2], 64, &got[2], true), kFileResultOk);
    EXPECT_EQ(m_files.GetRequestState(low), E_FILE_REQUEST_STATE_QUEUED);
    EXPECT_EQ(m_files.ReadFile(low, scratch[3], 1, &got[3], true), kFileResultBusy);

    // Equal priorities go in call order: mid1, then gate2, which holds the thread again.
    first.Release();
    WaitForState(m_files, gate2, E_FILE_REQUEST_STATE_RUNNING);
    EXPECT_GE(m_files.GetRequestState(gate1), E_FILE_REQUEST_STATE_READY);
    EXPECT_EQ(m_files.GetRequestState(mid1), E_FILE_REQUEST_STATE_READY);
    EXPECT_EQ(got[1], 64u);
    EXPECT_EQ(m_files.GetRequestState(mid2), E_FILE_REQUEST_STATE_QUEUED);
    EXPECT_EQ(m_files.GetRequestState(low), E_FILE_REQUEST_STATE_QUEUED);

    // gate3 is queued last but has the highest priority.
    FileHandle gate3 = kNoFileHandle;
    ASSERT_EQ(m_files.OpenFile(third.Path().c_str(), 0, 2, &gate3, 0, true), kFileResultOk);
    ASSERT_EQ(m_files.SetPriority(gate3, 3), kFileResultOk);
    second.Release();
    WaitForState(m_files, gate3, E_FILE_REQUEST_STATE_RUNNING);
    EXPECT_EQ(m_files.GetRequestState(mid2), E_FILE_REQUEST_STATE_QUEUED);
    EXPECT_EQ(m_files.GetRequestState(low), E_FILE_REQUEST_STATE_QUEUED);

    // A blocking close waits for the request in flight.
    third.Release();
    EXPECT_EQ(m_files.CloseFile(&gate3, false), kFileResultOk);
    for (FileHandle* handle : {&low, &mid1, &mid2, &gate1, &gate2}) {
        EXPECT_EQ(m_files.CloseFile(handle, false), kFileResultOk);
    }
    EXPECT_EQ(got[0], 64u);
    EXPECT_EQ(got[2], 64u);
    EXPECT_EQ(std::memcmp(scratch[0], Pattern(64).data(), 64), 0);
    EXPECT_EQ(m_files.GetOpenHandleCount(), 0u);
}

TEST_F(FileSystemTest, ShutdownAbortsQueuedRequestsAndWakesTheirWaiters) {
    const std::string path = Write("data.bin", Pattern(64));
    FileHandle data = OpenOrFail(path);
    CPipeGate gate(m_folder + "/gate");
    FileHandle held = kNoFileHandle;
    ASSERT_EQ(m_files.OpenFile(gate.Path().c_str(), 0, 2, &held, 0, true), kFileResultOk);
    WaitForState(m_files, held, E_FILE_REQUEST_STATE_RUNNING);

    std::atomic<int32_t> readResult{1};
    uint64_t got = 77;
    char buffer[64];
    std::thread reader([&] { readResult = m_files.ReadFile(data, buffer, 64, &got, false); });
    WaitForState(m_files, data, E_FILE_REQUEST_STATE_QUEUED);
    std::thread stopper([&] { m_files.Shutdown(); });
    while (m_files.IsReady()) {
        std::this_thread::yield();
    }
    // While the shut-down still waits for the I/O thread, the table is not rebuilt under it.
    EXPECT_FALSE(m_files.Initialize());
    gate.Release();
    stopper.join();
    reader.join();
    EXPECT_EQ(readResult.load(), kFileResultRequestFailed);
    EXPECT_EQ(got, 77u);
    EXPECT_EQ(m_files.GetOpenHandleCount(), 0u);
}

TEST_F(FileSystemTest, ConcurrentBlockingReadersEachGetTheirOwnBytes) {
    const std::string bytes = Pattern(1 << 16);
    const std::string path = Write("shared.bin", bytes);
    FileHandle whole = OpenOrFail(path);
    constexpr int kReaders = 4;
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            FileHandle range = kNoFileHandle;
            const uint64_t base = static_cast<uint64_t>(r) * 16384;
            if (m_files.OpenSubFile(whole, base, 16384, 0, 2, &range) != kFileResultOk) {
                ++failures;
                return;
            }
            m_files.SetPriority(range, static_cast<uint32_t>(r));
            char chunk[1024];
            for (uint64_t at = 0; at < 16384; at += sizeof(chunk)) {
                uint64_t got = 0;
                if (m_files.ReadFile(range, chunk, sizeof(chunk), &got, false) != kFileResultOk ||
                    got != sizeof(chunk) ||
                    std::memcmp(chunk, bytes.data() + base + at, sizeof(chunk)) != 0) {
                    ++failures;
                }
            }
            if (m_files.CloseFile(&range, false) != kFileResultOk) {
                ++failures;
            }
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(m_files.CloseFile(&whole, false), kFileResultOk);
}

} // namespace
} // namespace qhgl
