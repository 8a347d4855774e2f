// Package identifiers, data-file names, the part-file ring and the cached entry stream.
#include "engine/framework/resource_analyzer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "engine/framework/engine.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;

TEST(PackageIdentifier, Parsing) {
    struct S_CASE {
        const char* text;
        std::uint64_t offset;
        std::uint64_t size;
        std::uint16_t word;
        const char* suffix;
    };
    const S_CASE cases[] = {
        {"1a0@40", 0x1A0, 0x40, 0xFFFF, ".bin"},
        {"1a0@40#2&1", 0x1A0, 0x40, 0x1002, ".bin2_1"},
        {"1a0@40#2", 0x1A0, 0x40, 0xF002, ".bin2"},
        {"1a0@40&3", 0x1A0, 0x40, 0x3FFF, ".bin_3"},
        {"1A", 0x10, 0, 0xFFFF, ".bin"},
        {"", 0, 0, 0xFFFF, ".bin"},
        {"10@20#&", 0x10, 0x20, 0x0000, ".bin0_0"},
        {"5@5#1234&12", 5, 5, 0x2234, ".bin564_2"},
    };
    for (const S_CASE& c : cases) {
        const S_PACKAGE_LOCATION location = ParsePackageIdentifier(c.text, std::strlen(c.text));
        EXPECT_EQ(location.offset, c.offset) << c.text;
        EXPECT_EQ(location.size, c.size) << c.text;
        EXPECT_EQ(location.locationWord, c.word) << c.text;
        char name[64];
        ASSERT_TRUE(FormatPackageFileName(name, sizeof(name), "db", location.locationWord));
        EXPECT_EQ(std::string(name), std::string("db") + c.suffix) << c.text;
    }
    EXPECT_EQ(ParsePackageIdentifier(nullptr, 10).locationWord, 0xFFFF);
    // Only the first 48 characters count.
    const std::string longText = std::string(48, '1') + "@5";
    EXPECT_EQ(ParsePackageIdentifier(longText.c_str(), longText.size()).size, 0u);
    EXPECT_EQ(ParsePackageIdentifier("12@34", 3).size, 0u) << "length limits the text";
    char tiny[6];
    EXPECT_FALSE(FormatPackageFileName(tiny, sizeof(tiny), "database", 0xFFFF));
}

class AnalyzerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::path(::testing::TempDir()) /
                   (std::string("fwa_") + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_db = (m_folder / "p.rdb").string();
        qhgl::test::S_DATABASE db;
        ASSERT_TRUE(qhgl::test::WriteDatabase(m_db, db));
        for (int part = 1; part <= 5; ++part) {
            qhgl::test::Bytes bytes(64);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                bytes[i] = static_cast<std::uint8_t>(part * 16 + i);
            }
            ASSERT_TRUE(qhgl::test::WriteFile(m_db + ".bin" + std::to_string(part), bytes));
        }
        qhgl::test::Bytes main(300000);
        for (std::size_t i = 0; i < main.size(); ++i) {
            main[i] = static_cast<std::uint8_t>(i * 13);
        }
        ASSERT_TRUE(qhgl::test::WriteFile(m_db + ".bin", main));
        ASSERT_TRUE(IsSuccess(m_engine.BeginResourceInformation(1, nullptr, nullptr, 0)));
        ASSERT_TRUE(IsSuccess(m_engine.AddResourceDatabase(m_db.c_str(), 0, 2)));
        m_analyzer = CPackageAnalyzer::CreateAnalyzer(&m_engine, 1, 1, 2, nullptr, 0);
        ASSERT_NE(m_analyzer, nullptr);
        ASSERT_TRUE(m_analyzer->SetEntryCount(8));
        ASSERT_TRUE(m_analyzer->AllocateTables());
    }
    void TearDown() override {
        CPackageAnalyzer::DestroyAnalyzer(m_analyzer);
        fs::remove_all(m_folder);
    }

    fs::path m_folder;
    std::string m_db;
    qhgl::test::CTestAllocator m_heap;
    qhgl::test::CEngineServices m_services;
    qhgl::CFileSystem& m_files = m_services.Files();
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_files, 0}};
    CPackageAnalyzer* m_analyzer = nullptr;
};

TEST_F(AnalyzerFixture, TablesAreAllocatedOnce) {
    EXPECT_FALSE(m_analyzer->SetEntryCount(99));
    EXPECT_EQ(m_analyzer->m_entryCount, 8u);
    EXPECT_FALSE(m_analyzer->AllocateTables());
    EXPECT_EQ(m_analyzer->GetWorkBufferSize(0), 0u);
    EXPECT_FALSE(IsSuccess(m_analyzer->AnalyzeEntry(0, 9, 0, "1@1", 3))) << "entry index past the tables";
}

TEST_F(AnalyzerFixture, PartFileRingEvictsLeastRecentlyUsed) {
    std::uint16_t slot = 0;
    auto open = [&](int part) {
        return m_analyzer->GetPackageFile(0, static_cast<std::uint16_t>(0xF000 | part), &slot);
    };
    auto close = [&](std::uint16_t s) { --m_analyzer->m_useCounts[s]; };
    const std::uint32_t baseHandles = m_files.GetOpenHandleCount();
    const std::uint64_t h1 = open(1);
    const std::uint16_t s1 = slot;
    close(s1);
    const std::uint64_t h2 = open(2);
    close(slot);
    const std::uint64_t h3 = open(3);
    close(slot);
    ASSERT_NE(h1, 0u);
    ASSERT_NE(h2, 0u);
    ASSERT_NE(h3, 0u);
    EXPECT_EQ(m_files.GetOpenHandleCount(), baseHandles + 3);
    // Reopening part 1 reuses its handle and makes it the newest.
    EXPECT_EQ(open(1), h1);
    EXPECT_EQ(slot, s1);
    close(slot);
    // A fourth file evicts part 2, now the oldest.
    const std::uint64_t h4 = open(4);
    ASSERT_NE(h4, 0u);
    close(slot);
    EXPECT_EQ(m_files.GetOpenHandleCount(), baseHandles + 3);
    EXPECT_EQ(open(1), h1) << "part 1 survived";
    close(slot);
    EXPECT_EQ(open(3), h3) << "part 3 survived";
    close(slot);
    EXPECT_NE(open(2), h2) << "part 2 was evicted and reopened";
    close(slot);
    // A part file that does not exist fails with no slot.
    EXPECT_EQ(open(9), 0u);
    EXPECT_EQ(slot, 0xFFFF);
}

TEST_F(AnalyzerFixture, EntryStreamServesRangesFromTheCache) {
    struct CFailures final : IOpenFailureHandler {
        void OnOpenFailure(const char* path) override { last = path; }
        std::string last;
    } failures;
    m_analyzer->SetOpenErrorHandler(&failures);
    // Entry 0: inside the first cached block; entry 1: beside it; entry 2: one byte past the cache size.
    ASSERT_TRUE(IsSuccess(m_analyzer->AnalyzeEntry(0, 0, 0, "10@20", 5)));
    ASSERT_TRUE(IsSuccess(m_analyzer->AnalyzeEntry(0, 1, 0, "40@10", 5)));
    ASSERT_TRUE(IsSuccess(m_analyzer->AnalyzeEntry(0, 2, 0, "0@40001", 7)));
    auto readAll = [&](std::uint32_t entry, std::vector<std::uint8_t>* out) {
        qhgl::IInputStream* own = nullptr;
        std::uint64_t consumed = 1;
        qhgl::IInputStream* stream = m_analyzer->OpenEntryStream(entry, nullptr, 0, &own, &consumed);
        if (stream == nullptr) {
            return false;
        }
        EXPECT_EQ(consumed, 0u);
        std::uint8_t chunk[70000];
        for (std::uint64_t n; (n = stream->Read(chunk, 0, sizeof(chunk))) != 0;) {
            out->insert(out->end(), chunk, chunk + n);
        }
        m_analyzer->CloseEntryStream(entry, stream);
        return true;
    };
    std::vector<std::uint8_t> a;
    ASSERT_TRUE(readAll(0, &a));
    ASSERT_EQ(a.size(), 0x20u);
    EXPECT_EQ(a[0], static_cast<std::uint8_t>(0x10 * 13));
    {
        // Change those bytes on disk: a reopened range that still reads the old ones came from the cache.
        std::FILE* file = std::fopen((m_db + ".bin").c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::fseek(file, 0x10, SEEK_SET);
        for (int i = 0; i < 0x20; ++i) {
            std::fputc(0xEE, file);
        }
        std::fclose(file);
    }
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(readAll(0, &again));
    EXPECT_EQ(again, a) << "same range: no file access";
    std::vector<std::uint8_t> big;
    ASSERT_TRUE(readAll(2, &big));
    ASSERT_EQ(big.size(), 0x40001u);
    EXPECT_EQ(big[0x40000], static_cast<std::uint8_t>(0x40000 * 13));
    EXPECT_TRUE(failures.last.empty());
    // A missing part file reports its name.
    ASSERT_TRUE(IsSuccess(m_analyzer->AnalyzeEntry(0, 3, 0, "0@4#9", 5)));
    std::vector<std::uint8_t> none;
    EXPECT_FALSE(readAll(3, &none));
    EXPECT_EQ(failures.last, m_db + ".bin9");
}

} // namespace
} // namespace wexo
