// Packed archive reader: round trips through the writer, byte ranges, refusals, damaged archives, patch
// files, reads served by the "FileReader" thread from several threads, and mutated archives.
#include "game/data/file_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/engine_heap.h"
#include "game/data/file_threads.h"
#include "game/data/link_keystream.h"
#include "platform/fs/temp_folder_test_support.h"
#include "testing/gamedata/link_archive_writer.h"

namespace {

using qhgl::test::CLinkArchiveWriter;

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(seed);
    for (size_t i = 0; i < size; ++i) {
        // Compressible, but not trivially.
        bytes[i] = static_cast<uint8_t>((i / 7) ^ (random() & 3));
    }
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
}

class FileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_raw = Pattern(1000, 1);
        m_packed = Pattern(5000, 2);
        CLinkArchiveWriter writer(16);
        writer.AddFile(0, m_raw, false);
        writer.AddFile(3, m_packed, true);
        writer.AddFile(5, "x", false);
        m_image = writer.Build();
        m_path = m_temp / "LINKDATA.BIN";
        WriteBytes(m_path, m_image);
    }
    void TearDown() override { SetApplicationFileReadRefusal(false); }

    void* Read(CFileReader& reader, int32_t id, uint64_t offset, uint64_t count, E_LINK_READ_RESULT* result) {
        return reader.ReadFile(id, nullptr, offset, count, nullptr, result);
    }

    plat::testing_support::CTempFolder m_temp;
    std::string m_path;
    std::vector<uint8_t> m_raw;
    std::vector<uint8_t> m_packed;
    std::vector<uint8_t> m_image;
};

TEST_F(FileReaderTest, WholeFilesAndRangesComeBackAsWritten) {
    CFileReader reader;
    ASSERT_EQ(reader.Open(m_path), E_LINK_ARCHIVE_ERROR::NONE);
    EXPECT_EQ(reader.GetFileSize(0), 1000u);
    EXPECT_EQ(reader.GetFileSize(3), 5000u);
    EXPECT_EQ(reader.GetFileSize(1), 0u);

    struct S_CASE {
        int32_t id;
        uint64_t offset;
        uint64_t count;
    };
    const S_CASE cases[] = {{0, 0, 0}, {0, 1, 0},    {0, 13, 101}, {0, 999, 1},
                            {3, 0, 0}, {3, 4097, 9}, {3, 0, 4999}};
    for (const S_CASE& c : cases) {
        const std::vector<uint8_t>& source = c.id == 0 ? m_raw : m_packed;
        const uint64_t length = c.count != 0 ? c.count : source.size() - c.offset;
        E_LINK_READ_RESULT result = E_LINK_READ_RESULT::READ_FAILED;
        uint64_t got = 0;
        void* block = reader.ReadFile(c.id, nullptr, c.offset, c.count, nullptr, &result, &got);
        ASSERT_NE(block, nullptr) << c.id << " " << c.offset;
        EXPECT_EQ(result, E_LINK_READ_RESULT::OK);
        EXPECT_EQ(got, length);
        EXPECT_EQ(qhgl::CEngineHeap::Get().GetBlockSize(block) >= length, true);
        EXPECT_EQ(std::memcmp(block, source.data() + c.offset, length), 0) << c.id << " " << c.offset;
        qhgl::CEngineHeap::Get().Free(block);
    }

    // Into a caller's buffer.
    std::vector<uint8_t> buffer(5000);
    EXPECT_EQ(reader.ReadFile(3, buffer.data(), 0, 0, nullptr), buffer.data());
    EXPECT_EQ(buffer, m_packed);
}

TEST_F(FileReaderTest, RefusedReadsNameTheirReason) {
    CFileReader reader;
    ASSERT_EQ(reader.Open(m_path), E_LINK_ARCHIVE_ERROR::NONE);
    struct S_CASE {
        int32_t id;
        uint64_t offset;
        uint64_t count;
        E_LINK_READ_RESULT expected;
    };
    const S_CASE cases[] = {
        {kLinkFileNone, 0, 0, E_LINK_READ_RESULT::NO_FILE},
        {-1, 0, 0, E_LINK_READ_RESULT::BAD_ID},
        {14469, 0, 0, E_LINK_READ_RESULT::BAD_ID},
        {16, 0, 0, E_LINK_READ_RESULT::BAD_ID},
        {1, 0, 0, E_LINK_READ_RESULT::NO_FILE},
        {0, 1000, 0, E_LINK_READ_RESULT::EMPTY},
        {0, 1001, 0, E_LINK_READ_RESULT::BAD_RANGE},
        {0, 10, 991, E_LINK_READ_RESULT::BAD_RANGE},
        {3, 0, 5001, E_LINK_READ_RESULT::BAD_RANGE},
    };
    for (const S_CASE& c : cases) {
        E_LINK_READ_RESULT result = E_LINK_READ_RESULT::OK;
        EXPECT_EQ(Read(reader, c.id, c.offset, c.count, &result), nullptr) << c.id;
        EXPECT_EQ(result, c.expected) << c.id << " " << c.offset << " " << c.count;
    }

    E_LINK_READ_RESULT result = E_LINK_READ_RESULT::OK;
    reader.SetRefusing(true);
    EXPECT_EQ(Read(reader, 0, 0, 0, &result), nullptr);
    EXPECT_EQ(result, E_LINK_READ_RESULT::REFUSED);
    reader.SetRefusing(false);
    SetApplicationFileReadRefusal(true);
    EXPECT_EQ(Read(reader, 0, 0, 0, &result), nullptr);
    EXPECT_EQ(result, E_LINK_READ_RESULT::REFUSED);
    SetApplicationFileReadRefusal(false);

    CFileReader closed;
    EXPECT_EQ(Read(closed, 0, 0, 0, &result), nullptr);
    EXPECT_EQ(result, E_LINK_READ_RESULT::NOT_OPEN);
}

TEST_F(FileReaderTest, DamagedArchivesAreRefusedWithTheirReason) {
    auto patched = [&](size_t at, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> image = m_image;
        std::memcpy(image.data() + at, bytes.data(), bytes.size());
        return image;
    };
    auto u32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    const size_t entry0 = CLinkArchiveWriter::IndexEntryOffset(0);
    struct S_CASE {
        const char* name;
        std::vector<uint8_t> image;
        E_LINK_ARCHIVE_ERROR expected;
    };
    const S_CASE cases[] = {
        {"empty", {}, E_LINK_ARCHIVE_ERROR::TOO_SHORT},
        {"header only", std::vector<uint8_t>(m_image.begin(), m_image.begin() + 32),
         E_LINK_ARCHIVE_ERROR::TOO_SHORT},
        {"magic", patched(0, u32(0x12345678)), E_LINK_ARCHIVE_ERROR::BAD_MAGIC},
        {"version", patched(4, u32(2)), E_LINK_ARCHIVE_ERROR::BAD_VERSION},
        {"entry size", patched(12, u32(16)), E_LINK_ARCHIVE_ERROR::BAD_ENTRY_SIZE},
        {"count", patched(8, u32(14469)), E_LINK_ARCHIVE_ERROR::TOO_MANY_ENTRIES},
        {"count and start disagree", patched(8, u32(20)), E_LINK_ARCHIVE_ERROR::BAD_PAYLOAD_START},
        {"offset into the index", patched(entry0, u32(40)), E_LINK_ARCHIVE_ERROR::ENTRY_PAST_END},
        {"offset past the end", patched(entry0, u32(0x7FFFFFF0)), E_LINK_ARCHIVE_ERROR::ENTRY_PAST_END},
        {"size past the end", patched(entry0 + 8, u32(0xFFFFFFF0)), E_LINK_ARCHIVE_ERROR::ENTRY_PAST_END},
        {"raw sizes differ", patched(entry0 + 12, u32(999)), E_LINK_ARCHIVE_ERROR::BAD_SIZES},
        {"flags", patched(entry0 + 16, u32(7)), E_LINK_ARCHIVE_ERROR::BAD_FLAGS},
        {"inflate ratio", patched(CLinkArchiveWriter::IndexEntryOffset(3) + 12, u32(0x7FFFFFFF)),
         E_LINK_ARCHIVE_ERROR::BAD_SIZES},
        {"truncated payload", std::vector<uint8_t>(m_image.begin(), m_image.end() - 40),
         E_LINK_ARCHIVE_ERROR::ENTRY_PAST_END},
    };
    for (const S_CASE& c : cases) {
        WriteBytes(m_path, c.image);
        CFileReader reader;
        EXPECT_EQ(reader.Open(m_path), c.expected) << c.name;
        EXPECT_FALSE(reader.IsOpen()) << c.name;
    }
    CFileReader reader;
    EXPECT_EQ(reader.Open(m_temp / "absent.bin"), E_LINK_ARCHIVE_ERROR::MISSING);
}

TEST_F(FileReaderTest, CorruptCompressedEntryReadsAsNothing) {
    std::vector<uint8_t> image = m_image;
    // Damage the middle of file 3's stored bytes.
    uint64_t offset = 0;
    std::memcpy(&offset, image.data() + CLinkArchiveWriter::IndexEntryOffset(3), sizeof offset);
    image[offset + 20] ^= 0x5A;
    image[offset + 21] ^= 0xA5;
    WriteBytes(m_path, image);
    CFileReader reader;
    ASSERT_EQ(reader.Open(m_path), E_LINK_ARCHIVE_ERROR::NONE);
    E_LINK_READ_RESULT result = E_LINK_READ_RESULT::OK;
    EXPECT_EQ(Read(reader, 3, 0, 0, &result), nullptr);
    EXPECT_EQ(result, E_LINK_READ_RESULT::CORRUPT);
    EXPECT_EQ(Read(reader, 3, 100, 10, &result), nullptr);
    EXPECT_EQ(result, E_LINK_READ_RESULT::CORRUPT);
    // Other files are unaffected.
    void* block = Read(reader, 0, 0, 0, &result);
    ASSERT_NE(block, nullptr);
    qhgl::CEngineHeap::Get().Free(block);
}

TEST_F(FileReaderTest, PatchFilesReplaceArchiveFilesById) {
    std::filesystem::create_directories(m_temp / "patch_data");
    const std::vector<uint8_t> patch = {'n', 'e', 'w', '!'};
    WriteBytes(m_temp / "patch_data/3.bin", patch);
    WriteBytes(m_temp / "patch_data/notes.txt", patch);
    CFileReader reader;
    ASSERT_EQ(reader.Open(m_path), E_LINK_ARCHIVE_ERROR::NONE);
    EXPECT_EQ(reader.GetFileSize(3), 4u);
    char buffer[4] = {};
    ASSERT_NE(reader.ReadFile(3, buffer, 1, 2, nullptr), nullptr);
    EXPECT_EQ(std::memcmp(buffer, "ew", 2), 0);
    EXPECT_EQ(reader.GetFileSize(0), 1000u);
}

TEST_F(FileReaderTest, ReaderThreadServesConcurrentCallers) {
    CFileReader reader;
    ASSERT_EQ(reader.Open(m_path), E_LINK_ARCHIVE_ERROR::NONE);
    ASSERT_TRUE(reader.StartThread());
    std::atomic<int> mismatches{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const int32_t id = (i + t) % 2 == 0 ? 0 : 3;
                const std::vector<uint8_t>& source = id == 0 ? m_raw : m_packed;
                const uint64_t offset = static_cast<uint64_t>(i * 7) % 500;
                void* block = reader.ReadFile(id, nullptr, offset, 100, nullptr);
                if (block == nullptr || std::memcmp(block, source.data() + offset, 100) != 0) {
                    ++mismatches;
                }
                qhgl::CEngineHeap::Get().Free(block);
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    reader.StopThread();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(FileReaderTest, StartFileThreadsServesReadsByIdUntilStopped) {
    EXPECT_FALSE(StartFileThreadsAt(m_temp / "absent.bin"));
    EXPECT_EQ(ReadLinkFile(0, nullptr, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLinkFileSize(0), 0u);

    ASSERT_TRUE(StartFileThreadsAt(m_path));
    EXPECT_EQ(GetLinkFileSize(3), 5000u);
    EXPECT_EQ(GetLinkFileSize(kLinkFileNone), 0u);
    void* block = ReadLinkFile(3, nullptr, 0, 0, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, m_packed.data(), m_packed.size()), 0);
    qhgl::CEngineHeap::Get().Free(block);
    EXPECT_FALSE(IsGameFileAborted());
    StopFileThreads();
    EXPECT_EQ(ReadLinkFile(3, nullptr, 0, 0, nullptr), nullptr);
}

// Mutated archives: opening and reading every file never crashes, never reads out of bounds (run under
// the address sanitizer), and every refusal carries a reason.
TEST_F(FileReaderTest, MutatedArchivesNeverCrashTheReader) {
    std::mt19937 random(1234);
    const std::string path = m_temp / "mutated.bin";
    int opened = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> image = m_image;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const uint32_t pick = random() % 10;
            if (pick < 6) {
                // Bias edits to the header and index, where a wrong word changes the most.
                const size_t span = pick < 4 ? CLinkArchiveWriter::IndexEntryOffset(16) : image.size();
                image[random() % span] ^= static_cast<uint8_t>(1u << (random() % 8));
            } else if (pick < 8) {
                image.resize(random() % (image.size() + 1));
                if (image.empty()) {
                    break;
                }
            } else {
                const size_t at = random() % image.size();
                image[at] = static_cast<uint8_t>(random());
            }
        }
        WriteBytes(path, image);
        CFileReader reader;
        if (reader.Open(path) != E_LINK_ARCHIVE_ERROR::NONE) {
            continue;
        }
        ++opened;
        for (int32_t id = 0; id < 16; ++id) {
            const uint32_t size = reader.GetFileSize(id);
            E_LINK_READ_RESULT result = E_LINK_READ_RESULT::OK;
            void* block = reader.ReadFile(id, nullptr, 0, 0, nullptr, &result);
            EXPECT_EQ(block == nullptr, result != E_LINK_READ_RESULT::OK);
            qhgl::CEngineHeap::Get().Free(block);
            if (size > 2) {
                block = reader.ReadFile(id, nullptr, size / 2, 1, nullptr, &result);
                qhgl::CEngineHeap::Get().Free(block);
            }
        }
    }
    EXPECT_GT(opened, 100); // payload-only edits still open
}

TEST(LinkKeystreamTest, RangesDecipherAtTheirPosition) {
    std::vector<uint8_t> plain = Pattern(301, 9);
    std::vector<uint8_t> stream = plain;
    ApplyLinkFileKeystream(LinkFileKey(42), stream.data(), stream.size());
    EXPECT_NE(stream, plain);
    for (size_t from : {0u, 1u, 3u, 4u, 5u, 150u, 300u}) {
        std::vector<uint8_t> part(stream.begin() + from, stream.end());
        ApplyLinkFileKeystreamAt(LinkFileKey(42), from, part.data(), part.size());
        EXPECT_TRUE(std::equal(part.begin(), part.end(), plain.begin() + from)) << from;
    }
    // Neighbouring ids do not share a keystream.
    std::vector<uint8_t> other = plain;
    ApplyLinkFileKeystream(LinkFileKey(43), other.data(), other.size());
    EXPECT_NE(other, stream);
}

} // namespace
