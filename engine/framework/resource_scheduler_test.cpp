// Checking kind-1 payloads: the block framing watch and the whole-payload rule, through the engine's zlib
// stream, on good, damaged, truncated and empty payloads.
#include "engine/framework/resource_scheduler.h"

#include <gtest/gtest.h>

#include "engine/core/io/memory_input_stream.h"
#include "engine/core/io/zlib_input_stream.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace wexo {
namespace {

using qhgl::test::Bytes;

Bytes Plain(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 300) & 0xFF);
    }
    return bytes;
}

struct S_OUTCOME {
    bool complete;
    std::uint64_t blocks;
    std::uint64_t plain;
};

// Reads the payload the way the scheduler does: the resource takes `taken` bytes, the rest is drained.
S_OUTCOME Decode(qhgl::CZlibInputStream& zlib, const Bytes& payload, std::uint64_t taken) {
    qhgl::CMemoryInputStream source;
    source.Open(payload.data(), 0, payload.size());
    CBlockFramingWatch watch(&source);
    S_OUTCOME outcome{false, 0, 0};
    if (!zlib.Open(&watch)) {
        return outcome;
    }
    Bytes sink(taken);
    const std::uint64_t read = taken != 0 ? zlib.Read(sink.data(), 0, taken) : 0;
    const std::uint64_t total = DrainZlibPayload(&zlib, read);
    zlib.Close();
    outcome.complete = watch.IsComplete();
    outcome.blocks = watch.GetBlockCount();
    outcome.plain = total;
    return outcome;
}

TEST(ZlibPayloadCheck, WholeRuleCountsFullBlocks) {
    EXPECT_TRUE(IsWholeZlibPayload(0, 0));
    EXPECT_FALSE(IsWholeZlibPayload(0, 1));
    EXPECT_TRUE(IsWholeZlibPayload(1, 1));
    EXPECT_TRUE(IsWholeZlibPayload(1, 16384));
    EXPECT_FALSE(IsWholeZlibPayload(1, 0)) << "the only block came back empty";
    EXPECT_FALSE(IsWholeZlibPayload(3, 32768)) << "one block of three lost";
    EXPECT_TRUE(IsWholeZlibPayload(3, 32769));
    EXPECT_FALSE(IsWholeZlibPayload(2, 32769));
}

TEST(ZlibPayloadCheck, GoodDamagedTruncatedAndEmptyPayloads) {
    qhgl::test::CEngineServices services;
    ASSERT_TRUE(services.IsReady());
    qhgl::test::CTestAllocator heap;
    qhgl::CZlibInputStream zlib;
    ASSERT_TRUE(zlib.Initialize(kZlibPayloadBlockSize, 2, &heap, nullptr));

    const Bytes plain = Plain(40000); // three blocks, the last 7,232 bytes
    const Bytes good = qhgl::test::FrameBlocks(plain);
    const std::uint32_t first = good[0] | good[1] << 8 | good[2] << 16 |
                                static_cast<std::uint32_t>(good[3]) << 24; // first block size

    Bytes middle = good; // a byte inside the second block's deflate data
    middle[4 + first + 4 + 10] ^= 0x55;
    Bytes last = good; // a byte near the end of the last block's deflate data (its checksum)
    last[last.size() - 6] ^= 0x01;
    const Bytes cut(good.begin(), good.end() - 20);
    const Bytes empty = qhgl::test::FrameBlocks(Bytes{});

    struct S_CASE {
        const char* name;
        const Bytes* payload;
        std::uint64_t taken;
        bool whole;
    };
    const S_CASE cases[] = {
        {"good, all read by the resource", &good, 40000, true},
        {"good, partly read", &good, 100, true},
        {"good, nothing read", &good, 0, true},
        {"middle block damaged", &middle, 40000, false},
        {"last block damaged", &last, 100, false},
        {"truncated inside the last block", &cut, 40000, false},
        {"empty payload", &empty, 10, true},
    };
    for (const S_CASE& c : cases) {
        const S_OUTCOME outcome = Decode(zlib, *c.payload, c.taken);
        EXPECT_EQ(outcome.complete && IsWholeZlibPayload(outcome.blocks, outcome.plain), c.whole) << c.name;
        if (c.whole) {
            EXPECT_EQ(outcome.plain, c.payload == &empty ? 0u : plain.size()) << c.name;
        }
    }
    zlib.Shutdown();
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

} // namespace
} // namespace wexo
