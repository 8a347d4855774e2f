// The cached virtual-file stream: refills, bypass, skips and closing.
#include "engine/framework/virtual_file_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/framework/engine.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace wexo {
namespace {

class CachedStreamFixture : public ::testing::Test {
protected:
    static constexpr std::uint64_t kSize = 600000;
    void SetUp() override {
        // One file per test: ctest runs the tests of this fixture in parallel processes.
        m_path = (std::filesystem::path(::testing::TempDir()) /
                  (std::string("fw_cached_") + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                     .string();
        qhgl::test::Bytes bytes(kSize);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
        }
        ASSERT_TRUE(qhgl::test::WriteFile(m_path, bytes));
        ASSERT_EQ(m_files.OpenFile(m_path.c_str(), 1, 0, &m_file, 0, false), qhgl::kFileResultOk);
        ASSERT_NE(m_file, 0u);
        m_stream = std::make_unique<CCachedVirtualFileInputStream<262144>>();
    }
    void TearDown() override {
        m_stream.reset();
        m_files.CloseFile(&m_file, false);
        std::filesystem::remove(m_path);
    }
    static std::uint8_t At(std::uint64_t i) { return static_cast<std::uint8_t>(i ^ (i >> 8)); }

    std::string m_path;
    qhgl::test::CTestAllocator m_heap;
    qhgl::test::CEngineServices m_services;
    qhgl::CFileSystem& m_files = m_services.Files();
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_files, 0}};
    std::uint64_t m_file = 0;
    std::unique_ptr<CCachedVirtualFileInputStream<262144>> m_stream;
};

TEST_F(CachedStreamFixture, ReadAcrossTheCacheEdgeRefills) {
    ASSERT_NE(m_stream->Open(&m_engine, m_file, 100, kSize - 100, 0, 0), 0u);
    std::vector<std::uint8_t> buffer(262144);
    ASSERT_EQ(m_stream->Read(buffer.data(), 0, 262144 - 20), 262144u - 20u) << "fills the cache";
    EXPECT_EQ(m_stream->GetFill() - m_stream->GetCursor(), 20u);
    std::uint8_t header[56];
    ASSERT_EQ(m_stream->Read(header, 0, 56), 56u) << "20 from the cache, 36 after a refill";
    for (int i = 0; i < 56; ++i) {
        ASSERT_EQ(header[i], At(100 + 262144 - 20 + static_cast<std::uint64_t>(i))) << i;
    }
}

TEST_F(CachedStreamFixture, LargeReadBypassesTheCache) {
    ASSERT_NE(m_stream->Open(&m_engine, m_file, 0, kSize, 0, 0), 0u);
    std::vector<std::uint8_t> buffer(262144);
    ASSERT_EQ(m_stream->Read(buffer.data(), 0, 262144), 262144u);
    EXPECT_EQ(m_stream->GetFill(), 0u);
    EXPECT_EQ(buffer[1000], At(1000));
    EXPECT_EQ(m_stream->Read(buffer.data(), 0, 0), 0u);
}

TEST_F(CachedStreamFixture, SkipInsideAndBeyondTheCache) {
    const std::uint64_t range = m_stream->Open(&m_engine, m_file, 0, kSize, 0, 0);
    ASSERT_NE(range, 0u);
    std::uint8_t byte = 0;
    ASSERT_EQ(m_stream->ReadByte(&byte), 1u);
    // Any read or seek of the range would move its file position.
    const std::uint64_t filePosition = m_files.GetFilePosition(range);
    EXPECT_EQ(m_stream->Skip(999), 999u);
    EXPECT_EQ(m_files.GetFilePosition(range), filePosition) << "skips inside the cache touch no file";
    ASSERT_EQ(m_stream->ReadByte(&byte), 1u);
    EXPECT_EQ(byte, At(1000));
    EXPECT_EQ(m_stream->Skip(400000), 400000u);
    ASSERT_EQ(m_stream->ReadByte(&byte), 1u);
    EXPECT_EQ(byte, At(401001));
    EXPECT_EQ(m_stream->Skip(kSize), kSize - 401002) << "stops at the end of the range";
    EXPECT_EQ(m_stream->Read(&byte, 0, 1), 0u);
}

TEST_F(CachedStreamFixture, CloseTwiceAndUseAfterClose) {
    ASSERT_NE(m_stream->Open(&m_engine, m_file, 0, 10, 0, 0), 0u);
    const std::uint32_t open = m_files.GetOpenHandleCount();
    m_stream->Close();
    m_stream->Close();
    EXPECT_EQ(m_files.GetOpenHandleCount(), open - 1);
    std::uint8_t byte;
    EXPECT_EQ(m_stream->Skip(5), 0u);
    EXPECT_EQ(m_stream->Read(&byte, 0, 1), 0u);
    EXPECT_EQ(m_stream->Open(&m_engine, m_file, kSize, 1, 0, 0), 0u) << "range beyond the file";
}

} // namespace
} // namespace wexo
