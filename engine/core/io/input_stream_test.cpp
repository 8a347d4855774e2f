// Byte-wise defaults of the input stream interface and the memory input stream.
#include "engine/core/io/input_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/core/io/memory_input_stream.h"

namespace qhgl {
namespace {

// Implements only ReadByte, so Skip and Read run the interface defaults.
class CByteSource final : public IInputStream {
public:
    CByteSource(const uint8_t* data, uint64_t size) : m_data(data), m_size(size) {}
    uint64_t ReadByte(uint8_t* out) override {
        ++m_calls;
        if (m_position >= m_size) {
            return 0;
        }
        *out = m_data[m_position++];
        return 1;
    }
    uint64_t m_calls = 0;

private:
    const uint8_t* m_data;
    uint64_t m_size;
    uint64_t m_position = 0;
};

TEST(InputStreamDefaults, ReadAndSkipGoByteByByteAndStopAtTheEnd) {
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    CByteSource source(data, sizeof(data));
    std::array<uint8_t, 8> buffer{};
    EXPECT_EQ(source.Read(buffer.data(), 2, 2), 2u);
    EXPECT_EQ(buffer[2], 1);
    EXPECT_EQ(buffer[3], 2);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(source.Skip(1), 1u);
    // Asks for more than is left: counts only the bytes actually read.
    EXPECT_EQ(source.Read(buffer.data(), 0, 8), 2u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[1], 5);
    EXPECT_EQ(source.Skip(10), 0u);
    EXPECT_EQ(source.Read(buffer.data(), 0, 0), 0u);
    EXPECT_EQ(ReadInputStream(&source, buffer.data(), 0, 4), 0u);
    EXPECT_EQ(ReadInputStream(nullptr, buffer.data(), 0, 4), 0u);
    source.Close(); // the default does nothing
}

TEST(MemoryInputStream, OpenRefusesNullAndKeepsTheCurrentBlock) {
    const uint8_t data[4] = {9, 8, 7, 6};
    CMemoryInputStream stream;
    EXPECT_EQ(stream.GetSize(), 0u);
    uint8_t byte = 0;
    EXPECT_EQ(stream.ReadByte(&byte), 0u);
    ASSERT_TRUE(stream.Open(data, 1, 3));
    EXPECT_FALSE(stream.Open(nullptr, 0, 10));
    EXPECT_EQ(stream.GetSize(), 3u);
    EXPECT_EQ(stream.ReadByte(&byte), 1u);
    EXPECT_EQ(byte, 8);
    stream.Close();
    EXPECT_EQ(stream.GetStart(), nullptr);
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_EQ(stream.Read(&byte, 0, 1), 0u);
}

TEST(MemoryInputStream, ReadSkipAndSeekClampToTheBlock) {
    uint8_t data[10];
    for (uint8_t i = 0; i < 10; ++i) {
        data[i] = static_cast<uint8_t>(100 + i);
    }
    CMemoryInputStream stream;
    ASSERT_TRUE(stream.Open(data, 2, 6)); // bytes 102..107
    uint8_t out[16] = {};
    EXPECT_EQ(stream.Read(out, 3, 2), 2u);
    EXPECT_EQ(out[3], 102);
    EXPECT_EQ(out[4], 103);
    EXPECT_EQ(stream.Skip(3), 3u);
    EXPECT_EQ(stream.Read(out, 0, 16), 1u); // only 107 is left
    EXPECT_EQ(out[0], 107);
    EXPECT_EQ(stream.Skip(1), 0u);
    EXPECT_EQ(stream.Seek(100), 6u);
    EXPECT_EQ(stream.Seek(1), 1u);
    EXPECT_EQ(stream.Skip(100), 5u);
    EXPECT_EQ(stream.Seek(0), 0u);
    EXPECT_EQ(stream.Read(out, 0, 6), 6u);
    EXPECT_EQ(std::memcmp(out, data + 2, 6), 0);
}

} // namespace
} // namespace qhgl
