// Block-framed zlib stream: working size, round trips through the workers, broken input, shut-down.
#include "engine/core/io/zlib_input_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/core/block_allocator.h"
#include "engine/core/io/io_test_support.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/core/safe_allocator.h"
#include "engine/core/system.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

constexpr uint32_t kBlock = 16384;

// Frames a payload: first block size, then each block compressed on its own followed by the next size.
std::string Frame(const std::string& payload, uint32_t blockSize = kBlock) {
    std::vector<std::string> blocks;
    for (size_t at = 0; at < payload.size(); at += blockSize) {
        const size_t length = std::min<size_t>(blockSize, payload.size() - at);
        uLongf packedSize = compressBound(length);
        std::string packed(packedSize, '\0');
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                            reinterpret_cast<const Bytef*>(payload.data() + at), length, 6),
                  Z_OK);
        packed.resize(packedSize);
        blocks.push_back(packed);
    }
    auto size32 = [](uint32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    std::string framed = size32(blocks.empty() ? 0 : static_cast<uint32_t>(blocks[0].size()));
    for (size_t k = 0; k < blocks.size(); ++k) {
        framed += blocks[k];
        framed += size32(k + 1 < blocks.size() ? static_cast<uint32_t>(blocks[k + 1].size()) : 0);
    }
    return framed;
}

// Offsets of each block's compressed bytes in a framed stream.
std::vector<size_t> BlockOffsets(const std::string& framed) {
    std::vector<size_t> offsets;
    auto read32 = [&](size_t at) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= static_cast<uint32_t>(static_cast<uint8_t>(framed[at + i])) << (8 * i);
        }
        return value;
    };
    size_t at = 0;
    uint32_t size = read32(0);
    at = 4;
    while (size != 0) {
        offsets.push_back(at);
        at += size;
        size = read32(at);
        at += 4;
    }
    return offsets;
}

// Payload that compresses, but not to nothing.
std::string Payload(size_t size) {
    std::string bytes = io_testing::PatternBytes(size, 3);
    for (size_t i = 0; i < size; i += 7) {
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    return bytes;
}

// Compares without printing megabytes: reports sizes and the first differing byte.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
    if (got == want) {
        return ::testing::AssertionSuccess();
    }
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) {
        ++at;
    }
    return ::testing::AssertionFailure()
           << "got " << got.size() << " bytes, want " << want.size() << ", first difference at " << at;
}

size_t ThreadCount() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// The kernel lists a joined thread for a moment after it has ended: wait for the count to hold still.
size_t StableThreadCount() {
    // Sanitizer runtimes start a helper thread of their own with the first thread of the process.
    std::thread([] {}).join();
    size_t last = ThreadCount();
    for (int i = 0; i < 400; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const size_t now = ThreadCount();
        if (now == last) {
            return now;
        }
        last = now;
    }
    return last;
}

class ZlibInputStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        m_system->Release();
    }

    std::string ReadAll(CZlibInputStream& stream, uint64_t chunk) {
        std::string out;
        std::vector<char> buffer(chunk + 3);
        for (;;) {
            const uint64_t got = stream.Read(buffer.data(), 3, chunk);
            out.append(buffer.data() + 3, got);
            if (got < chunk) {
                return out;
            }
        }
    }

    CSystem* m_system = nullptr;
    test::CTestAllocator m_allocator;
};

TEST(ZlibWorkingSize, FollowsTheFormula) {
    struct S_CASE {
        uint32_t n, w;
        uint64_t size;
    };
    const S_CASE cases[] = {
        {16384, 1, 64 + 16384 + 19664 + 128},
        {16384, 5, 5 * 64 + 5 * 36048 + 128},
        {1, 1, 64 + 16 + 32 + 128},
        {100, 2, 2 * 64 + 2 * (112 + 144) + 128},
        {17, 3, 3 * 64 + 3 * (32 + 48) + 128},
    };
    for (const S_CASE& c : cases) {
        EXPECT_EQ(CZlibInputStream::GetWorkingSize(c.n, c.w), c.size) << c.n << " x " << c.w;
    }
    EXPECT_LE(sizeof(CZlibInputStream), 64u);
}

TEST(ZlibJob, InflatesInsideTheArenaAndLeavesProducedOnFailure) {
    const std::string payload = Payload(kBlock);
    const std::string framed = Frame(payload);
    const std::vector<size_t> offsets = BlockOffsets(framed);
    ASSERT_EQ(offsets.size(), 1u);
    const uint32_t packedSize = static_cast<uint32_t>(framed.size() - 8);
    std::vector<uint8_t> output(kBlock);
    std::string input = framed.substr(4, packedSize);

    S_ZLIB_JOB job{};
    job.output = output.data();
    job.input = reinterpret_cast<const uint8_t*>(input.data());
    job.inputSize = packedSize;
    job.outputCapacity = kBlock;
    job.produced = 777;
    EXPECT_TRUE(RunZlibJob(&job));
    EXPECT_EQ(job.produced, kBlock);
    EXPECT_EQ(std::memcmp(output.data(), payload.data(), kBlock), 0);

    struct S_CASE {
        const char* what;
        uint32_t inputSize;
        uint32_t outputCapacity;
        int corruptAt; // -1 none
    };
    const S_CASE failures[] = {
        {"truncated input", packedSize / 2, kBlock, -1},
        // Output too small: zlib would need its 32 KiB window, which the arena cannot give.
        {"output too small", packedSize, kBlock - 1, -1},
        {"bad header", packedSize, kBlock, 0},
        {"bad data", packedSize, kBlock, static_cast<int>(packedSize / 2)},
        {"bad checksum", packedSize, kBlock, static_cast<int>(packedSize - 1)},
        {"empty", 0, kBlock, -1},
    };
    for (const S_CASE& c : failures) {
        std::string broken = input;
        if (c.corruptAt >= 0) {
            broken[c.corruptAt] = static_cast<char>(broken[c.corruptAt] ^ 0x5A);
        }
        job.input = reinterpret_cast<const uint8_t*>(broken.data());
        job.inputSize = c.inputSize;
        job.outputCapacity = c.outputCapacity;
        job.produced = 777;
        EXPECT_FALSE(RunZlibJob(&job)) << c.what;
        EXPECT_EQ(job.produced, 777u) << c.what;
    }
}

TEST_F(ZlibInputStreamTest, RoundTripsThroughTheWorkers) {
    struct S_CASE {
        size_t payloadSize;
        uint32_t workers;
        uint64_t chunk;
    };
    const S_CASE cases[] = {
        {0, 1, 100},
        {1, 1, 100},
        {kBlock, 1, kBlock},
        {kBlock + 1, 2, 1000},
        {5 * kBlock + 17, 5, 4093},
        {12 * kBlock, 3, 3 * kBlock + 5},
        {3 * kBlock, 5, 1 << 20},
    };
    for (const S_CASE& c : cases) {
        const std::string payload = Payload(c.payloadSize);
        const std::string framed = Frame(payload);
        CZlibInputStream stream;
        ASSERT_TRUE(stream.Initialize(kBlock, c.workers, &m_allocator, nullptr));
        EXPECT_EQ(stream.GetWorkerCount(), c.workers);
        CMemoryInputStream source;
        ASSERT_TRUE(source.Open(framed.data(), 0, framed.size()));
        ASSERT_TRUE(stream.Open(&source));
        EXPECT_TRUE(SameBytes(ReadAll(stream, c.chunk), payload)) << c.payloadSize << " / " << c.workers;
        EXPECT_EQ(stream.Read(nullptr, 0, 10), 0u);
        stream.Shutdown();
        EXPECT_FALSE(stream.IsInitialized());
        // The source is the caller's: detached, not closed.
        EXPECT_EQ(source.GetSize(), framed.size());
    }
}

TEST_F(ZlibInputStreamTest, SkipAndByteReadsFollowTheSameBytes) {
    const std::string payload = Payload(9 * kBlock + 321);
    const std::string framed = Frame(payload);
    CZlibInputStream stream;
    ASSERT_TRUE(stream.Initialize(kBlock, 2, &m_allocator, nullptr));
    CMemoryInputStream source;
    ASSERT_TRUE(source.Open(framed.data(), 0, framed.size()));
    ASSERT_TRUE(stream.Open(&source));

    uint64_t at = 0;
    uint8_t byte = 0;
    EXPECT_EQ(stream.Skip(0), 0u);
    EXPECT_EQ(stream.Read(&byte, 0, 0), 0u);
    const uint64_t skips[] = {10, kBlock - 10, 3 * kBlock + 5, 1, 2 * kBlock};
    for (const uint64_t skip : skips) {
        ASSERT_EQ(stream.Skip(skip), skip);
        at += skip;
        ASSERT_EQ(stream.ReadByte(&byte), 1u);
        EXPECT_EQ(byte, static_cast<uint8_t>(payload[at])) << at;
        ++at;
    }
    EXPECT_EQ(stream.Skip(UINT64_MAX), payload.size() - at);
    EXPECT_EQ(stream.ReadByte(&byte), 0u);

    // Reopening starts from the first byte again, on the same workers.
    ASSERT_TRUE(source.Open(framed.data(), 0, framed.size()));
    ASSERT_TRUE(stream.Open(&source));
    EXPECT_TRUE(SameBytes(ReadAll(stream, 5000), payload));
}

TEST_F(ZlibInputStreamTest, BrokenInputEndsShortWithoutHarm) {
    const std::string payload = Payload(6 * kBlock);
    const std::string framed = Frame(payload);
    const std::vector<size_t> offsets = BlockOffsets(framed);
    ASSERT_EQ(offsets.size(), 6u);
    CZlibInputStream stream;
    ASSERT_TRUE(stream.Initialize(kBlock, 3, &m_allocator, nullptr));
    CMemoryInputStream source;

    // A cut source: only blocks that arrive whole with their trailer are inflated.
    struct S_CUT {
        size_t length;
        size_t wholeBlocks;
    };
    const S_CUT cuts[] = {{offsets[3] + 10, 3}, {offsets[3] - 2, 2}, {framed.size() - 1, 5}, {offsets[0], 0}};
    for (const S_CUT& cut : cuts) {
        ASSERT_TRUE(source.Open(framed.data(), 0, cut.length));
        ASSERT_TRUE(stream.Open(&source));
        const std::string got = ReadAll(stream, 7000);
        EXPECT_EQ(got.size(), cut.wholeBlocks * kBlock) << cut.length;
        EXPECT_TRUE(SameBytes(got, payload.substr(0, got.size()))) << cut.length;
    }
    // Not even the first size.
    ASSERT_TRUE(source.Open(framed.data(), 0, 3));
    EXPECT_FALSE(stream.Open(&source));

    // A corrupted block yields nothing; reading goes on with the block after it.
    std::string damaged = framed;
    damaged[offsets[1] + 40] = static_cast<char>(damaged[offsets[1] + 40] ^ 0xFF);
    damaged[offsets[1] + 41] = static_cast<char>(damaged[offsets[1] + 41] ^ 0xFF);
    ASSERT_TRUE(source.Open(damaged.data(), 0, damaged.size()));
    ASSERT_TRUE(stream.Open(&source));
    EXPECT_TRUE(SameBytes(ReadAll(stream, 1000), payload.substr(0, kBlock)));
    EXPECT_TRUE(SameBytes(ReadAll(stream, 1000), payload.substr(2 * kBlock)));

    // A block larger than the input buffer is refused: the stream ends before it.
    std::string oversized = framed;
    oversized[0] = 0x00;
    oversized[1] = 0x00;
    oversized[2] = 0x01; // 65,536 bytes
    ASSERT_TRUE(source.Open(oversized.data(), 0, oversized.size()));
    ASSERT_TRUE(stream.Open(&source));
    uint8_t byte;
    EXPECT_EQ(stream.Read(&byte, 0, 1), 0u);

    // A block that inflates past the buffer size fails like a corrupted one.
    const std::string tooLong = Frame(Payload(2 * kBlock), 2 * kBlock);
    ASSERT_TRUE(source.Open(tooLong.data(), 0, tooLong.size()));
    ASSERT_TRUE(stream.Open(&source));
    EXPECT_EQ(stream.Read(&byte, 0, 1), 0u);
}

TEST_F(ZlibInputStreamTest, RefusalsLeaveNothingBehind) {
    CZlibInputStream stream;
    CMemoryInputStream source;
    const std::string framed = Frame(Payload(10));
    ASSERT_TRUE(source.Open(framed.data(), 0, framed.size()));
    EXPECT_FALSE(stream.Open(&source)); // no workers
    EXPECT_FALSE(stream.Initialize(kBlock, 0, &m_allocator, nullptr));
    EXPECT_FALSE(stream.Initialize(0, 2, &m_allocator, nullptr));
    m_allocator.FailAfter(0, test::CTestAllocator::EFail::FromThenOn);
    const size_t threadsBefore = StableThreadCount();
    EXPECT_FALSE(stream.Initialize(kBlock, 2, &m_allocator, nullptr));
    EXPECT_EQ(StableThreadCount(), threadsBefore);
    // Sizes whose working memory does not fit 64 bits are refused before anything is asked for.
    const uint64_t requestsBefore = m_allocator.TotalRequests();
    EXPECT_FALSE(stream.Initialize(0xFFFFFFFFu, 0xFFFFFFFFu, &m_allocator, nullptr));
    EXPECT_FALSE(stream.Initialize(0xFFFFFFFFu, 0x80000000u, &m_allocator, nullptr));
    EXPECT_EQ(m_allocator.TotalRequests(), requestsBefore);
    m_allocator.FailAfter(-1);
    EXPECT_FALSE(stream.IsInitialized());
    ASSERT_TRUE(stream.Initialize(kBlock, 1, &m_allocator, nullptr));
    EXPECT_FALSE(stream.Open(nullptr));
    uint8_t byte;
    EXPECT_EQ(stream.Read(&byte, 0, 1), 0u); // nothing open
    EXPECT_EQ(stream.Skip(5), 0u);
}

// The resource loader sizes the decoder's allocator to exactly its two allocations: the stream object
// and the working memory, with the block allocator's costs measured on a scratch allocator.
TEST_F(ZlibInputStreamTest, FitsTheDecoderBudgetOfTheResourceLoader) {
    constexpr uint32_t kWorkers = 5;
    const uint64_t streamSize =
        ((CZlibInputStream::GetWorkingSize(kBlock, kWorkers) + 15) & ~uint64_t{15}) + 64;
    alignas(16) uint8_t scratch[256];
    CMemoryAllocator measure;
    ASSERT_TRUE(measure.Initialize(scratch, sizeof(scratch), 4, 4, 16));
    const uint64_t setUpCost = (256 - measure.GetLargestFreeBlock() + 15) & ~uint64_t{15};
    const uint64_t largest = measure.GetLargestFreeBlock();
    const AllocationTag tag(kTagFramework);
    ASSERT_NE(measure.Allocate(16, &tag), nullptr);
    const uint64_t allocationCost = (largest - measure.GetLargestFreeBlock() + 15) & ~uint64_t{15};
    measure.Terminate();

    const uint64_t budget = setUpCost + 2 * allocationCost + streamSize;
    std::vector<uint8_t> buffer(budget);
    CSystemSafeMemoryAllocator decoderAllocator;
    ASSERT_TRUE(decoderAllocator.Initialize(buffer.data(), budget, 4, 4, 16));
    void* place = decoderAllocator.Allocate(sizeof(CZlibInputStream), &tag);
    ASSERT_NE(place, nullptr);
    auto* stream = new (place) CZlibInputStream();
    S_ZLIB_WORKER_SETTINGS settings;
    ASSERT_TRUE(stream->Initialize(kBlock, kWorkers, &decoderAllocator, &settings));

    const std::string payload = Payload(7 * kBlock + 99);
    const std::string framed = Frame(payload);
    CMemoryInputStream source;
    ASSERT_TRUE(source.Open(framed.data(), 0, framed.size()));
    ASSERT_TRUE(stream->Open(&source));
    EXPECT_TRUE(SameBytes(ReadAll(*stream, 10000), payload));

    stream->~CZlibInputStream();
    decoderAllocator.Free(place);
    decoderAllocator.Terminate();
}

// A payload named by Prefetch goes to the workers the open payload leaves free, and is read whole, after the
// open one ends, once it is opened; an open of another source drops it.
TEST_F(ZlibInputStreamTest, PrefetchedPayloadFollowsTheOpenOne) {
    for (uint32_t workers : {1u, 3u}) {
        CZlibInputStream stream;
        ASSERT_TRUE(stream.Initialize(kBlock, workers, &m_allocator, nullptr));
        struct S_CASE {
            size_t first, second;
        };
        const S_CASE cases[] = {
            {10, 3 * kBlock + 5}, {5 * kBlock + 1, kBlock}, {7 * kBlock, 0}, {0, 2 * kBlock}};
        for (const S_CASE& c : cases) {
            const std::string a = Payload(c.first);
            const std::string b = io_testing::PatternBytes(c.second, 9);
            const std::string framedA = Frame(a);
            const std::string framedB = Frame(b);
            CMemoryInputStream sourceA;
            CMemoryInputStream sourceB;
            ASSERT_TRUE(sourceA.Open(framedA.data(), 0, framedA.size()));
            ASSERT_TRUE(sourceB.Open(framedB.data(), 0, framedB.size()));
            ASSERT_TRUE(stream.Open(&sourceA));
            ASSERT_TRUE(stream.Prefetch(&sourceB));
            EXPECT_FALSE(stream.Prefetch(&sourceB)) << "one payload is named at a time";
            EXPECT_TRUE(SameBytes(ReadAll(stream, 5000), a)) << workers << " " << c.first;
            stream.Close();
            ASSERT_TRUE(stream.Open(&sourceB));
            EXPECT_TRUE(SameBytes(ReadAll(stream, 7000), b)) << workers << " " << c.second;
            stream.Close();
        }
        // Named, then another source opened: the named blocks are dropped, the other payload reads whole.
        const std::string a = Payload(4 * kBlock);
        const std::string framedA = Frame(a);
        const std::string framedB = Frame(Payload(3 * kBlock));
        CMemoryInputStream sourceA;
        CMemoryInputStream sourceB;
        CMemoryInputStream again;
        ASSERT_TRUE(sourceA.Open(framedA.data(), 0, framedA.size()));
        ASSERT_TRUE(sourceB.Open(framedB.data(), 0, framedB.size()));
        ASSERT_TRUE(again.Open(framedA.data(), 0, framedA.size()));
        ASSERT_TRUE(stream.Open(&sourceA));
        ASSERT_TRUE(stream.Prefetch(&sourceB));
        ASSERT_TRUE(stream.Open(&again));
        EXPECT_TRUE(SameBytes(ReadAll(stream, 10000), a));
        stream.Close();
        EXPECT_FALSE(stream.Prefetch(&sourceB)) << "nothing open";
        stream.Shutdown();
    }
}

TEST_F(ZlibInputStreamTest, ShutdownJoinsEveryWorker) {
    const size_t before = StableThreadCount();
    const uint32_t processors[] = {3, 1, 4, 1, 5, 9};
    S_ZLIB_WORKER_SETTINGS settings;
    settings.processorList = processors;
    settings.priorityLevel = 2;
    {
        CZlibInputStream stream;
        ASSERT_TRUE(stream.Initialize(kBlock, 6, &m_allocator, &settings));
        EXPECT_EQ(ThreadCount(), before + 6);
        EXPECT_EQ(m_allocator.LiveBlocks(), 1);
        // Shut down with blocks still in flight.
        const std::string payload = Payload(20 * kBlock);
        const std::string framed = Frame(payload);
        CMemoryInputStream source;
        ASSERT_TRUE(source.Open(framed.data(), 0, framed.size()));
        ASSERT_TRUE(stream.Open(&source));
        stream.Shutdown();
        EXPECT_EQ(StableThreadCount(), before);
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);

        // Started again and left to the destructor.
        ASSERT_TRUE(stream.Initialize(kBlock, 2, &m_allocator, nullptr));
        EXPECT_EQ(ThreadCount(), before + 2);
    }
    EXPECT_EQ(StableThreadCount(), before);
}

} // namespace
} // namespace qhgl
