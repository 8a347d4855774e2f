// Tests of the file cacher: image and ring modes with and without a loop, synchronous completion,
// failures, cancellation, detaching during a fetch, and the worker's name.
#include "engine/sound/codecs/file_cacher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/thread.h"

namespace qhgl {
namespace {

class ScriptedSource final : public IQHSLStreamSource {
public:
    explicit ScriptedSource(std::uint32_t size) : bytes(size) {
        for (std::uint32_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        }
    }
    std::uint64_t GetSize() override { return bytes.size(); }
    QHSLResult ReadAt(std::uint64_t offset, void* dest, std::uint32_t count, std::uint64_t* read) override {
        reads.fetch_add(1);
        {
            std::string name = plat::CurrentThreadName();
            std::lock_guard<std::mutex> lock(nameLock);
            threadName = name;
        }
        if (delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
        }
        if (fail.load() || offset >= bytes.size()) {
            return kQHSLReadFailed;
        }
        const std::uint64_t n = std::min<std::uint64_t>(count, bytes.size() - offset);
        std::memcpy(dest, bytes.data() + offset, n);
        *read = n;
        return kQHSLOk;
    }
    QHSLResult Request(void*, void*, void*) override { return kQHSLUnsupported; }
    std::int32_t Kind() override { return 1; }
    QHSLResult BeginAccess() override { return kQHSLOk; }
    QHSLResult EndAccess() override { return kQHSLOk; }

    std::vector<std::uint8_t> bytes;
    std::atomic<int> reads{0};
    std::atomic<bool> fail{false};
    std::atomic<int> delayMs{0};
    std::mutex nameLock;
    std::string threadName;
};

struct Cacher {
    explicit Cacher(std::uint32_t bufferSize) : buffer(bufferSize + 16) {
        QHSLThreadDesc settings;
        EXPECT_EQ(CQHSLFileCacher::Create(&settings, block.data(), static_cast<std::uint32_t>(block.size()),
                                          buffer.data(), static_cast<std::uint32_t>(buffer.size()), &cacher),
                  kQHSLOk);
    }
    ~Cacher() {
        if (cacher != nullptr) {
            EXPECT_EQ(CQHSLFileCacher::Destroy(cacher, nullptr), kQHSLOk);
        }
    }
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(CQHSLFileCacher::GetSize());
    std::vector<std::uint8_t> buffer;
    CQHSLFileCacher* cacher = nullptr;
};

// Reads `total` bytes through the stream from its position, requesting chunk by chunk.
std::vector<std::uint8_t> ReadThrough(CQHSLFileCacher* s, std::size_t total, std::uint32_t request) {
    std::vector<std::uint8_t> out;
    while (out.size() < total) {
        if (s->IsAtEnd()) {
            break;
        }
        EXPECT_EQ(s->Request(request, 64), kQHSLOk);
        EXPECT_EQ(s->Wait(2000), kQHSLOk);
        std::uint32_t count = 0;
        const std::uint8_t* data = s->GetData(&count);
        if (data == nullptr || count == 0) {
            ADD_FAILURE() << "no data at " << out.size();
            break;
        }
        count = static_cast<std::uint32_t>(std::min<std::size_t>(count, total - out.size()));
        out.insert(out.end(), data, data + count);
        EXPECT_EQ(s->Consume(count), kQHSLOk);
    }
    return out;
}

std::vector<std::uint8_t> Expected(const ScriptedSource& source, std::uint64_t start, std::uint64_t end,
                                   std::uint64_t loop, std::size_t total) {
    std::vector<std::uint8_t> out;
    std::uint64_t at = start;
    while (out.size() < total) {
        if (at == end) {
            if (loop == kQHSLStreamNoLoop) {
                break;
            }
            at = loop;
        }
        out.push_back(source.bytes[at++]);
    }
    return out;
}

TEST(SoundFileCacher, ImageModeCachesTheLoopOnceAndReadsNoMore) {
    ScriptedSource source(3000);
    Cacher c(4096);
    ASSERT_EQ(c.cacher->Attach(&source, 500, 1000), kQHSLOk);
    EXPECT_EQ(c.cacher->Attach(&source, 0, 0), kQHSLAlreadyAttached);
    ASSERT_EQ(c.cacher->SetRange(0, 1000, 300), kQHSLOk);
    const auto got = ReadThrough(c.cacher, 3500, 400);
    EXPECT_EQ(got, Expected(source, 500, 1500, 800, 3500));
    // Offsets above are absolute in the source: base 500, loop start 300 into the data.
    EXPECT_TRUE(c.cacher->IsFullyBuffered());
    const int reads = source.reads.load();
    const auto more = ReadThrough(c.cacher, 2000, 400);
    EXPECT_EQ(source.reads.load(), reads);
    EXPECT_EQ(more.size(), 2000u);
    {
        std::lock_guard<std::mutex> lock(source.nameLock);
        EXPECT_EQ(source.threadName, "Qhsl2FileCacher");
    }
    EXPECT_EQ(c.cacher->Detach(), &source);
    EXPECT_EQ(c.cacher->SetRange(0, 10, kQHSLStreamNoLoop), kQHSLNotAttached);
}

TEST(SoundFileCacher, RingModeFollowsThePositionWithAndWithoutALoop) {
    ScriptedSource source(5000);
    Cacher c(256);
    ASSERT_EQ(c.cacher->Attach(&source, 0, 0), kQHSLOk);
    EXPECT_EQ(c.cacher->GetTotalSize(), 5000u);
    const auto plain = ReadThrough(c.cacher, 6000, 200);
    EXPECT_EQ(plain, Expected(source, 0, 5000, kQHSLStreamNoLoop, 6000));
    EXPECT_TRUE(c.cacher->IsAtEnd());
    EXPECT_EQ(c.cacher->Request(10, 10), kQHSLWrongState);

    ASSERT_EQ(c.cacher->SetRange(100, 3100, 2000), kQHSLOk);
    const auto looped = ReadThrough(c.cacher, 9000, 160);
    EXPECT_EQ(looped, Expected(source, 100, 3100, 2000, 9000));
    EXPECT_FALSE(c.cacher->IsFullyBuffered());
}

TEST(SoundFileCacher, CachedRequestsCompleteAtOnceAndPositionsAreChecked) {
    ScriptedSource source(1000);
    Cacher c(2048);
    ASSERT_EQ(c.cacher->Attach(&source, 0, 0), kQHSLOk);
    ASSERT_EQ(c.cacher->Request(500, 500), kQHSLOk);
    ASSERT_EQ(c.cacher->Wait(0), kQHSLOk);
    int calls = 0;
    c.cacher->SetCallback(
        [](std::int32_t result, void* user) { *static_cast<int*>(user) += result == 0 ? 1 : 100; }, &calls);
    const int reads = source.reads.load();
    ASSERT_EQ(c.cacher->Request(200, 64), kQHSLOk);
    EXPECT_EQ(calls, 1); // before Request returned
    EXPECT_EQ(source.reads.load(), reads);
    EXPECT_EQ(c.cacher->GetAvailable(), 500u);
    EXPECT_EQ(c.cacher->Consume(1001), kQHSLPositionRange);
    EXPECT_EQ(c.cacher->Seek(1000), kQHSLPositionRange);
    ASSERT_EQ(c.cacher->Seek(100), kQHSLOk);
    EXPECT_EQ(c.cacher->GetAvailable(), 400u);
    ASSERT_EQ(c.cacher->Seek(700), kQHSLOk); // outside the run: the cache is dropped
    EXPECT_EQ(c.cacher->GetAvailable(), 0u);
    // A range starting inside the run keeps its bytes.
    ASSERT_EQ(c.cacher->Seek(0), kQHSLOk);
    ASSERT_EQ(c.cacher->Request(600, 600), kQHSLOk);
    ASSERT_EQ(c.cacher->Wait(0), kQHSLOk);
    ASSERT_EQ(c.cacher->SetRange(100, 900, kQHSLStreamNoLoop), kQHSLOk);
    EXPECT_GT(c.cacher->GetAvailable(), 0u);
}

TEST(SoundFileCacher, FailuresCancellationAndDetachDuringAFetch) {
    ScriptedSource source(100000);
    Cacher c(4096);
    ASSERT_EQ(c.cacher->Attach(&source, 0, 0), kQHSLOk);
    source.fail = true;
    ASSERT_EQ(c.cacher->Request(100, 100), kQHSLOk);
    EXPECT_EQ(c.cacher->Wait(0), kQHSLReadFailed);
    EXPECT_EQ(c.cacher->GetStatus(), kQHSLReadFailed);
    source.fail = false;

    source.delayMs = 20;
    ASSERT_EQ(c.cacher->Request(1000, 100), kQHSLOk);
    EXPECT_EQ(c.cacher->GetStatus(), kQHSLBusy);
    c.cacher->Cancel();
    EXPECT_EQ(c.cacher->Wait(0), kQHSLFetchCancelled);

    ASSERT_EQ(c.cacher->Request(2000, 100), kQHSLOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(c.cacher->Detach(), &source);
    const int reads = source.reads.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(source.reads.load(), reads);
    source.delayMs = 0;
}

TEST(SoundFileCacher, CreateChecksItsArguments) {
    QHSLThreadDesc settings;
    std::vector<std::uint8_t> block(CQHSLFileCacher::GetSize());
    std::uint8_t buffer[64];
    CQHSLFileCacher* cacher = nullptr;
    EXPECT_EQ(CQHSLFileCacher::Create(&settings, block.data(), 0, buffer, 64, &cacher), kQHSLBadArgument);
    EXPECT_EQ(CQHSLFileCacher::Create(&settings, block.data(), 400, buffer, 8, &cacher), kQHSLBadArgument);
    settings.priority = 3;
    EXPECT_EQ(CQHSLFileCacher::Create(&settings, block.data(), 400, buffer, 64, &cacher), kQHSLBadArgument);
    EXPECT_EQ(CQHSLFileCacher::Destroy(nullptr, nullptr), kQHSLBadArgument);
}

} // namespace
} // namespace qhgl
