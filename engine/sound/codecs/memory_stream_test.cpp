// Tests of the memory stream: ranges, loops, consumption, availability and attachment.
#include "engine/sound/codecs/memory_stream.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace qhgl {
namespace {

class MemoryStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::iota(m_data.begin(), m_data.end(), 0);
        ASSERT_EQ(CQHSLMemoryStream::Create(m_block + 1, sizeof m_block - 1, &m_stream), kQHSLOk);
        ASSERT_EQ(m_stream->Attach(m_data.data(), m_data.size()), kQHSLOk);
    }
    void TearDown() override {
        void* block = nullptr;
        EXPECT_EQ(CQHSLMemoryStream::Destroy(m_stream, &block), kQHSLOk);
        EXPECT_EQ(block, m_block + 1);
    }
    std::vector<std::uint8_t> m_data = std::vector<std::uint8_t>(100);
    alignas(8) std::uint8_t m_block[sizeof(CQHSLMemoryStream) + 16] = {};
    CQHSLMemoryStream* m_stream = nullptr;
};

TEST_F(MemoryStreamTest, RangeWithoutLoopEndsAtItsEnd) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m_stream) % 8, 0u);
    EXPECT_EQ(m_stream->SetRange(10, 5, kQHSLStreamNoLoop), kQHSLBadArgument);
    EXPECT_EQ(m_stream->SetRange(10, 101, kQHSLStreamNoLoop), kQHSLBadArgument);
    EXPECT_EQ(m_stream->SetRange(10, 40, 40), kQHSLBadArgument);
    ASSERT_EQ(m_stream->SetRange(10, 40, kQHSLStreamNoLoop), kQHSLOk);
    std::uint64_t start = 0, end = 0, loop = 0;
    m_stream->GetRange(&start, &end, &loop);
    EXPECT_EQ(start, 10u);
    EXPECT_EQ(end, 40u);
    EXPECT_EQ(loop, kQHSLStreamNoLoop);
    EXPECT_EQ(m_stream->Seek(30), kQHSLPositionRange);
    ASSERT_EQ(m_stream->Seek(5), kQHSLOk);
    std::uint32_t count = 0;
    EXPECT_EQ(*m_stream->GetData(&count), 15);
    EXPECT_EQ(count, 25u);
    EXPECT_EQ(m_stream->Consume(26), kQHSLPositionRange);
    EXPECT_EQ(m_stream->GetPosition(), 5u);
    ASSERT_EQ(m_stream->Consume(25), kQHSLOk);
    EXPECT_TRUE(m_stream->IsAtEnd());
    m_stream->GetData(&count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(m_stream->GetAvailable(), 0u);
}

TEST_F(MemoryStreamTest, LoopWrapsByWholeLoopLengths) {
    ASSERT_EQ(m_stream->SetRange(0, 50, 30), kQHSLOk);
    EXPECT_FALSE(m_stream->IsAtEnd());
    ASSERT_EQ(m_stream->Consume(50), kQHSLOk); // exactly the end: the loop start
    EXPECT_EQ(m_stream->GetPosition(), 30u);
    EXPECT_EQ(m_stream->GetAvailable(), 20u);
    ASSERT_EQ(m_stream->Consume(20 * 7 + 5), kQHSLOk);
    EXPECT_EQ(m_stream->GetPosition(), 35u);
    EXPECT_EQ(m_stream->GetAvailable(), 20u); // a whole loop's worth inside the loop
    ASSERT_EQ(m_stream->Seek(3), kQHSLOk);
    EXPECT_EQ(m_stream->GetAvailable(), 47u);
    EXPECT_EQ(m_stream->Consume(~0ull), kQHSLOk);
    EXPECT_GE(m_stream->GetPosition(), 30u);
    EXPECT_LT(m_stream->GetPosition(), 50u);
}

TEST_F(MemoryStreamTest, AttachDetachAndCallbacks) {
    EXPECT_EQ(m_stream->Attach(m_data.data(), 10), kQHSLAlreadyDone);
    std::uint64_t size = 0;
    EXPECT_EQ(m_stream->Detach(&size), m_data.data());
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(m_stream->Detach(nullptr), nullptr);
    EXPECT_TRUE(m_stream->IsAtEnd());
    EXPECT_FALSE(m_stream->IsFullyBuffered());
    EXPECT_EQ(m_stream->SetRange(0, 1, kQHSLStreamNoLoop), kQHSLBadArgument);
    EXPECT_EQ(m_stream->Attach(nullptr, 10), kQHSLBadArgument);
    ASSERT_EQ(m_stream->Attach(m_data.data(), 10), kQHSLOk);
    int calls = 0;
    m_stream->SetCallback([](std::int32_t result, void* user) { *static_cast<int*>(user) += result == 0; },
                          &calls);
    EXPECT_EQ(m_stream->Request(4, 4), kQHSLOk);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_stream->LoadHeadBlock(0, 4), kQHSLUnsupported);
    EXPECT_EQ(m_stream->GetHeadBlock(), nullptr);
    CQHSLMemoryStream* other = nullptr;
    EXPECT_EQ(CQHSLMemoryStream::Create(nullptr, 88, &other), kQHSLBadArgument);
    EXPECT_EQ(CQHSLMemoryStream::Destroy(nullptr, nullptr), kQHSLBadArgument);
}

} // namespace
} // namespace qhgl
