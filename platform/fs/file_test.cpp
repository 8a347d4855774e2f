// Files: round trips, creation rules, seeking, sizes, the read-only attribute and by-path operations.
#include "platform/fs/file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs/temp_folder_test_support.h"

namespace plat {
namespace {

using testing_support::CTempFolder;

std::string ReadAll(const std::string& path) {
    CFile file;
    if (file.Open(path, E_FILE_ACCESS::READ, E_FILE_CREATE::OPEN_EXISTING) != E_FS_ERROR::OK) {
        return "<missing>";
    }
    std::string text(static_cast<size_t>(file.GetSize()), '\0');
    size_t got = 0;
    file.Read(text.data(), text.size(), &got);
    text.resize(got);
    return text;
}

void WriteAll(const std::string& path, const std::string& text) {
    CFile file;
    ASSERT_EQ(file.Open(path, E_FILE_ACCESS::WRITE, E_FILE_CREATE::CREATE_ALWAYS), E_FS_ERROR::OK);
    size_t written = 0;
    ASSERT_EQ(file.Write(text.data(), text.size(), &written), E_FS_ERROR::OK);
    ASSERT_EQ(written, text.size());
}

TEST(FileTest, RoundTripWithFlushAndInfo) {
    CTempFolder temp;
    std::vector<unsigned char> data(100000);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
    }
    {
        CFile file;
        ASSERT_EQ(file.Open(temp / "SAVEDATA.BIN", E_FILE_ACCESS::WRITE, E_FILE_CREATE::CREATE_ALWAYS, 0),
                  E_FS_ERROR::OK);
        EXPECT_FALSE(file.Existed());
        EXPECT_EQ(file.GetShareMode(), 0u);
        EXPECT_EQ(file.GetPath(), temp / "SAVEDATA.BIN");
        size_t written = 0;
        ASSERT_EQ(file.Write(data.data(), data.size(), &written), E_FS_ERROR::OK);
        EXPECT_EQ(written, data.size());
        EXPECT_EQ(file.Flush(), E_FS_ERROR::OK);
        EXPECT_EQ(file.GetSize(), 100000);
        EXPECT_EQ(file.GetPosition(), 100000);
    }
    CFile file;
    ASSERT_EQ(file.Open(temp / "SAVEDATA.BIN", E_FILE_ACCESS::READ, E_FILE_CREATE::OPEN_EXISTING),
              E_FS_ERROR::OK);
    std::vector<unsigned char> back(data.size() + 10);
    size_t got = 0;
    ASSERT_EQ(file.Read(back.data(), back.size(), &got), E_FS_ERROR::OK);
    EXPECT_EQ(got, data.size()) << "short read at the end is a success";
    back.resize(got);
    EXPECT_EQ(back, data);
    EXPECT_EQ(file.Read(back.data(), 1, &got), E_FS_ERROR::OK);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(file.Flush(), E_FS_ERROR::ACCESS_DENIED) << "a read handle cannot flush";

    S_FILE_INFO info;
    ASSERT_EQ(file.GetInfo(&info), E_FS_ERROR::OK);
    EXPECT_EQ(info.size, 100000u);
    EXPECT_FALSE(info.isFolder);
    EXPECT_GT(info.lastWriteTime, kFileTimeOfUnixEpoch);
    EXPECT_GT(info.creationTime, kFileTimeOfUnixEpoch);
    S_FILE_INFO byPath;
    ASSERT_EQ(GetFileInfo(temp / "SAVEDATA.BIN", &byPath), E_FS_ERROR::OK);
    EXPECT_EQ(byPath.lastWriteTime, info.lastWriteTime);
}

TEST(FileTest, CreationRules) {
    CTempFolder temp;
    const std::string path = temp / "a.dat";
    struct S_CASE {
        const char* label;
        bool exists;
        E_FILE_ACCESS access;
        E_FILE_CREATE disposition;
        E_FS_ERROR result;
        bool existed;
        const char* contentAfter; // "<missing>" when no file
    };
    const S_CASE cases[] = {
        {"new on missing", false, E_FILE_ACCESS::WRITE, E_FILE_CREATE::CREATE_NEW, E_FS_ERROR::OK, false, ""},
        {"new on existing", true, E_FILE_ACCESS::WRITE, E_FILE_CREATE::CREATE_NEW, E_FS_ERROR::FILE_EXISTS,
         false, "old"},
        {"always on existing", true, E_FILE_ACCESS::WRITE, E_FILE_CREATE::CREATE_ALWAYS, E_FS_ERROR::OK, true,
         ""},
        {"existing on missing", false, E_FILE_ACCESS::READ, E_FILE_CREATE::OPEN_EXISTING,
         E_FS_ERROR::FILE_NOT_FOUND, false, "<missing>"},
        {"existing keeps data", true, E_FILE_ACCESS::READ_WRITE, E_FILE_CREATE::OPEN_EXISTING, E_FS_ERROR::OK,
         false, "old"},
        {"open always on missing", false, E_FILE_ACCESS::READ_WRITE, E_FILE_CREATE::OPEN_ALWAYS,
         E_FS_ERROR::OK, false, ""},
        {"open always on existing", true, E_FILE_ACCESS::READ, E_FILE_CREATE::OPEN_ALWAYS, E_FS_ERROR::OK,
         true, "old"},
        {"truncate existing", true, E_FILE_ACCESS::WRITE, E_FILE_CREATE::TRUNCATE_EXISTING, E_FS_ERROR::OK,
         false, ""},
        {"truncate missing", false, E_FILE_ACCESS::WRITE, E_FILE_CREATE::TRUNCATE_EXISTING,
         E_FS_ERROR::FILE_NOT_FOUND, false, "<missing>"},
        {"truncate without write access", true, E_FILE_ACCESS::READ, E_FILE_CREATE::TRUNCATE_EXISTING,
         E_FS_ERROR::INVALID_PARAMETER, false, "old"},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove(path.c_str());
        if (c.exists) {
            WriteAll(path, "old");
        }
        CFile file;
        EXPECT_EQ(file.Open(path, c.access, c.disposition), c.result);
        EXPECT_EQ(file.IsOpen(), c.result == E_FS_ERROR::OK);
        if (file.IsOpen()) {
            EXPECT_EQ(file.Existed(), c.existed);
        }
        file.Close();
        EXPECT_EQ(ReadAll(path), c.contentAfter);
    }
}

TEST(FileTest, OpenFailures) {
    CTempFolder temp;
    CFile file;
    EXPECT_EQ(file.Open(temp / "missing/deeper.dat", E_FILE_ACCESS::READ, E_FILE_CREATE::OPEN_EXISTING),
              E_FS_ERROR::PATH_NOT_FOUND);
    EXPECT_EQ(file.Open(temp / "missing/deeper.dat", E_FILE_ACCESS::WRITE, E_FILE_CREATE::CREATE_ALWAYS),
              E_FS_ERROR::PATH_NOT_FOUND);
    EXPECT_EQ(file.Open(temp.Path(), E_FILE_ACCESS::READ, E_FILE_CREATE::OPEN_EXISTING),
              E_FS_ERROR::ACCESS_DENIED)
        << "a folder is not a file";
    EXPECT_EQ(file.Open("", E_FILE_ACCESS::READ, E_FILE_CREATE::OPEN_EXISTING),
              E_FS_ERROR::INVALID_PARAMETER);
    EXPECT_EQ(file.Open(temp / "x", static_cast<E_FILE_ACCESS>(0), E_FILE_CREATE::OPEN_ALWAYS),
              E_FS_ERROR::INVALID_PARAMETER);
    EXPECT_EQ(file.Open(temp / "x", E_FILE_ACCESS::READ, static_cast<E_FILE_CREATE>(9)),
              E_FS_ERROR::INVALID_PARAMETER);
    EXPECT_FALSE(file.IsOpen());

    // Every operation on a closed file fails without touching anything.
    char byte = 0;
    size_t count = 99;
    EXPECT_EQ(file.Read(&byte, 1, &count), E_FS_ERROR::INVALID_HANDLE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file.Write(&byte, 1, &count), E_FS_ERROR::INVALID_HANDLE);
    EXPECT_EQ(file.Seek(0, E_SEEK_ORIGIN::BEGIN, nullptr), E_FS_ERROR::INVALID_HANDLE);
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(file.GetPosition(), -1);
    EXPECT_EQ(file.Flush(), E_FS_ERROR::INVALID_HANDLE);
}

TEST(FileTest, SeekFromEachOrigin) {
    CTempFolder temp;
    WriteAll(temp / "s.dat", "0123456789");
    CFile file;
    ASSERT_EQ(file.Open(temp / "s.dat", E_FILE_ACCESS::READ_WRITE, E_FILE_CREATE::OPEN_EXISTING),
              E_FS_ERROR::OK);
    struct S_CASE {
        int64_t distance;
        E_SEEK_ORIGIN origin;
        E_FS_ERROR result;
        int64_t position; // after the call
    };
    const S_CASE cases[] = {
        {3, E_SEEK_ORIGIN::BEGIN, E_FS_ERROR::OK, 3},
        {2, E_SEEK_ORIGIN::CURRENT, E_FS_ERROR::OK, 5},
        {-1, E_SEEK_ORIGIN::CURRENT, E_FS_ERROR::OK, 4},
        {-2, E_SEEK_ORIGIN::END, E_FS_ERROR::OK, 8},
        {-9, E_SEEK_ORIGIN::CURRENT, E_FS_ERROR::NEGATIVE_SEEK, 8},
        {-11, E_SEEK_ORIGIN::END, E_FS_ERROR::NEGATIVE_SEEK, 8},
        {INT64_MAX, E_SEEK_ORIGIN::END, E_FS_ERROR::INVALID_PARAMETER, 8},
        {0, E_SEEK_ORIGIN::END, E_FS_ERROR::OK, 10},
        {4, E_SEEK_ORIGIN::END, E_FS_ERROR::OK, 14},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " from " << static_cast<int>(c.origin));
        int64_t reported = -7;
        EXPECT_EQ(file.Seek(c.distance, c.origin, &reported), c.result);
        EXPECT_EQ(file.GetPosition(), c.position);
        if (c.result == E_FS_ERROR::OK) {
            EXPECT_EQ(reported, c.position);
        }
    }
    // Writing past the end fills the gap with zeros and grows the file.
    size_t written = 0;
    ASSERT_EQ(file.Write("X", 1, &written), E_FS_ERROR::OK);
    EXPECT_EQ(file.GetSize(), 15);
    ASSERT_EQ(file.Seek(7, E_SEEK_ORIGIN::BEGIN, nullptr), E_FS_ERROR::OK);
    char three[3] = {};
    size_t got = 0;
    ASSERT_EQ(file.Read(three, 3, &got), E_FS_ERROR::OK);
    EXPECT_EQ(std::string(three, got), "789");
    file.Close();
    EXPECT_EQ(ReadAll(temp / "s.dat"), std::string("0123456789\0\0\0\0X", 15));
}

TEST(FileTest, PositionedReadsAndWritesLeaveThePositionAlone) {
    CTempFolder temp;
    WriteAll(temp / "p.dat", "abcdefgh");
    CFile file;
    ASSERT_EQ(file.Open(temp / "p.dat", E_FILE_ACCESS::READ_WRITE, E_FILE_CREATE::OPEN_EXISTING),
              E_FS_ERROR::OK);
    ASSERT_EQ(file.Seek(2, E_SEEK_ORIGIN::BEGIN, nullptr), E_FS_ERROR::OK);
    char buffer[8] = {};
    size_t got = 0;
    EXPECT_EQ(file.ReadAt(5, buffer, 8, &got), E_FS_ERROR::OK);
    EXPECT_EQ(std::string(buffer, got), "fgh");
    EXPECT_EQ(file.ReadAt(100, buffer, 8, &got), E_FS_ERROR::OK);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(file.WriteAt(0, "AB", 2, &got), E_FS_ERROR::OK);
    EXPECT_EQ(file.GetPosition(), 2);
    file.Close();
    EXPECT_EQ(ReadAll(temp / "p.dat"), "ABcdefgh");
}

TEST(FileTest, TransfersTheHandleWasNotOpenedForFailWithNothingMoved) {
    CTempFolder temp;
    WriteAll(temp / "q.dat", "abcdefgh");
    CFile reader;
    CFile writer;
    ASSERT_EQ(reader.Open(temp / "q.dat", E_FILE_ACCESS::READ, E_FILE_CREATE::OPEN_EXISTING), E_FS_ERROR::OK);
    ASSERT_EQ(writer.Open(temp / "q.dat", E_FILE_ACCESS::WRITE, E_FILE_CREATE::OPEN_EXISTING),
              E_FS_ERROR::OK);
    char buffer[4] = {};
    struct S_CASE {
        const char* what;
        E_FS_ERROR (*call)(CFile&, CFile&, char*, size_t*);
    };
    const S_CASE cases[] = {
        {"write", [](CFile& r, CFile&, char* b, size_t* n) { return r.Write(b, 4, n); }},
        {"write at", [](CFile& r, CFile&, char* b, size_t* n) { return r.WriteAt(2, b, 4, n); }},
        {"read", [](CFile&, CFile& w, char* b, size_t* n) { return w.Read(b, 4, n); }},
        {"read at", [](CFile&, CFile& w, char* b, size_t* n) { return w.ReadAt(2, b, 4, n); }},
    };
    for (const S_CASE& c : cases) {
        size_t moved = 99;
        EXPECT_EQ(c.call(reader, writer, buffer, &moved), E_FS_ERROR::INVALID_HANDLE) << c.what;
        EXPECT_EQ(moved, 0u) << c.what;
    }
    reader.Close();
    writer.Close();
    EXPECT_EQ(ReadAll(temp / "q.dat"), "abcdefgh");
}

TEST(FileTest, ReadOnlyAttributeRefusesWritersUntilCleared) {
    CTempFolder temp;
    const std::string path = temp / "SAVEDATA.BIN";
    WriteAll(path, "kept");
    ASSERT_EQ(SetReadOnly(path, true), E_FS_ERROR::OK);
    EXPECT_TRUE(IsReadOnly(path));
    S_FILE_INFO info;
    ASSERT_EQ(GetFileInfo(path, &info), E_FS_ERROR::OK);
    EXPECT_TRUE(info.readOnly);

    CFile file;
    EXPECT_EQ(file.Open(path, E_FILE_ACCESS::WRITE, E_FILE_CREATE::CREATE_ALWAYS), E_FS_ERROR::ACCESS_DENIED);
    EXPECT_EQ(file.Open(path, E_FILE_ACCESS::READ_WRITE, E_FILE_CREATE::OPEN_EXISTING),
              E_FS_ERROR::ACCESS_DENIED);
    EXPECT_EQ(RemoveFile(path), E_FS_ERROR::ACCESS_DENIED);
    EXPECT_EQ(ReadAll(path), "kept") << "reading is still allowed and nothing was truncated";

    ASSERT_EQ(SetReadOnly(path, false), E_FS_ERROR::OK);
    EXPECT_FALSE(IsReadOnly(path));
    WriteAll(path, "new");
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(SetReadOnly(temp / "missing", true), E_FS_ERROR::FILE_NOT_FOUND);
}

TEST(FileTest, ExistenceRemovalAndRenaming) {
    CTempFolder temp;
    const std::string a = temp / "a.txt";
    const std::string b = temp / "b.txt";
    WriteAll(a, "A");
    EXPECT_TRUE(FileExists(a));
    EXPECT_FALSE(FileExists(temp.Path())) << "a folder is not a file";
    EXPECT_FALSE(FileExists(b));
    EXPECT_FALSE(FileExists(""));

    EXPECT_EQ(RenameFile(a, b, false), E_FS_ERROR::OK);
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(ReadAll(b), "A");
    EXPECT_EQ(RenameFile(a, b, false), E_FS_ERROR::FILE_NOT_FOUND);

    WriteAll(a, "second");
    EXPECT_EQ(RenameFile(a, b, false), E_FS_ERROR::ALREADY_EXISTS);
    EXPECT_EQ(ReadAll(b), "A") << "refused rename leaves the target alone";
    EXPECT_EQ(RenameFile(a, b, true), E_FS_ERROR::OK);
    EXPECT_EQ(ReadAll(b), "second");
    EXPECT_EQ(RenameFile(b, temp.Path(), true), E_FS_ERROR::ACCESS_DENIED) << "a folder is never replaced";

    EXPECT_EQ(RemoveFile(b), E_FS_ERROR::OK);
    EXPECT_FALSE(FileExists(b));
    EXPECT_EQ(RemoveFile(b), E_FS_ERROR::FILE_NOT_FOUND);
    EXPECT_EQ(RemoveFile(temp / "no/such.txt"), E_FS_ERROR::PATH_NOT_FOUND);
    EXPECT_EQ(RemoveFile(temp.Path()), E_FS_ERROR::ACCESS_DENIED);
    S_FILE_INFO info;
    EXPECT_EQ(GetFileInfo(b, &info), E_FS_ERROR::FILE_NOT_FOUND);
}

TEST(FileTest, BackslashPathsAreAccepted) {
    CTempFolder temp;
    WriteAll(temp / "w.dat", "win");
    std::string backslashed = temp.Path() + "\\w.dat";
    EXPECT_TRUE(FileExists(backslashed));
    EXPECT_EQ(ReadAll(backslashed), "win");
}

TEST(FileTest, MovedFileKeepsItsHandle) {
    CTempFolder temp;
    WriteAll(temp / "m.dat", "moved");
    CFile first;
    ASSERT_EQ(first.Open(temp / "m.dat", E_FILE_ACCESS::READ, E_FILE_CREATE::OPEN_EXISTING), E_FS_ERROR::OK);
    CFile second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.IsOpen());
    CFile third;
    third = std::move(second);
    EXPECT_EQ(third.GetSize(), 5);
}

TEST(FileTest, FileTimeConversion) {
    EXPECT_EQ(FileTimeFromUnix(0, 0), kFileTimeOfUnixEpoch);
    EXPECT_EQ(FileTimeFromUnix(1, 250), kFileTimeOfUnixEpoch + 10'000'000 + 2);
    EXPECT_EQ(FileTimeFromUnix(-11644473600LL, 0), 0u) << "1601-01-01";
    EXPECT_EQ(FileTimeFromUnix(-11644473601LL, 0), 0u) << "before 1601 clamps to 0";
    // Out of the 64-bit tick range: clamped, without overflowing on the way.
    EXPECT_EQ(FileTimeFromUnix(INT64_MIN, 0), 0u);
    EXPECT_EQ(FileTimeFromUnix(INT64_MAX, 999'999'999), static_cast<uint64_t>(INT64_MAX));
    EXPECT_EQ(FileTimeFromUnix(922'337'203'686LL - 11'644'473'600LL, 0), static_cast<uint64_t>(INT64_MAX));
}

} // namespace
} // namespace plat
