// Streams that decode masked, block-compressed payloads with a pool of "zlib_worker" threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/io/block_job_queue.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/io/zlib_input_stream.h"
#include "engine/framework/load_refusal.h"
#include "engine/framework/resource_records.h"
#include "engine/framework/result.h"

namespace qhgl {
class CThread;
}

namespace wexo {

class CEngine;
class CObjectEntry;

constexpr std::uint32_t kMaskedBlockSize = 16384;
constexpr std::uint32_t kMaskedInputCapacity = 19664;
constexpr std::uint32_t kMaskedWorkerStride = kMaskedBlockSize + kMaskedInputCapacity; // 36,048

std::uint32_t XorShift32(std::uint32_t x);
// XORs a run with the keystream that starts afresh at `seed`.
void MaskRun(std::uint8_t* bytes, std::uint64_t count, std::uint32_t seed);
// Writes the first `count` bytes of the keystream that starts at `seed`: the bytes MaskRun XORs with.
void BuildKeystream(std::uint8_t* keystream, std::uint64_t count, std::uint32_t seed);
// XORs a run with a keystream built by BuildKeystream; the same bytes as MaskRun with its seed, without
// stepping the generator for every byte.
void ApplyKeystream(std::uint8_t* bytes, std::uint64_t count, const std::uint8_t* keystream);

// The decode operation a stream hands a payload to.
class IResourcePayloadReader {
public:
    virtual ~IResourcePayloadReader() = default;
    virtual ResultWord DecodePayload(std::uint32_t index, CEngine* engine, std::uint32_t flag,
                                     CObjectEntry* entry, const S_RESOURCE_INFORMATION_HEADER* header,
                                     qhgl::IInputStream* stream, const void* decoderArguments) = 0;
};

// Pass-through base: reads through the inner stream byte by byte; worker operations do nothing.
class CCustomDecompressInputStreamBase : public qhgl::IInputStream {
public:
    ~CCustomDecompressInputStreamBase() override;
    void Close() override;
    std::uint64_t Skip(std::uint64_t count) override;
    std::uint64_t ReadByte(std::uint8_t* destination) override;
    std::uint64_t Read(void* buffer, std::uint64_t offset, std::uint64_t count) override;
    virtual bool OpenMasked(qhgl::IInputStream* inner, std::uint32_t seed);
    // Names the masked payload the caller opens next (its source, read from its start, and its seed) while
    // one is open: once the open payload has no block left to post, workers that it leaves free take the
    // next one's blocks. OpenMasked with the same source and seed takes them over; an open of another
    // payload drops them. False (nothing named) when there are no workers, nothing is open, one is named
    // already, or the source has no header. The base has no workers.
    virtual bool PrefetchMasked(qhgl::IInputStream* next, std::uint32_t seed);
    // Forgets the payload named by PrefetchMasked (its blocks in flight are settled and dropped).
    virtual void DropPrefetch() {}
    // Posts the open payload's blocks until the ring is full, as a read does first: a payload opened ahead
    // of its reading then inflates meanwhile. The base has no workers.
    virtual void PostAhead() {}
    virtual bool Attach(qhgl::IInputStream* inner);
    virtual bool ShutdownWorkers();
    // True once a block of the open payload failed to read or inflate.
    virtual bool HasFailed() const { return false; }
    // Why the last open or block of the payload failed (kNone while none did).
    virtual ELoadRefusal GetFailure() const { return ELoadRefusal::kNone; }
    virtual ResultWord ReadResource(IResourcePayloadReader* reader, std::uint32_t index, CEngine* engine,
                                    std::uint32_t flag, CObjectEntry* entry,
                                    const S_RESOURCE_INFORMATION_HEADER* header, qhgl::IInputStream* stream);
    virtual ResultWord ReadResourceFromMemory(void* context, const void* buffer, std::uint64_t size,
                                              IResourcePayloadReader* reader, std::uint32_t index,
                                              CEngine* engine, std::uint32_t flag, CObjectEntry* entry,
                                              const S_RESOURCE_INFORMATION_HEADER* header);

protected:
    qhgl::IInputStream* m_inner = nullptr;
};

class CCustomDecompressInputStream final : public CCustomDecompressInputStreamBase {
public:
    struct S_WORKER;

    CCustomDecompressInputStream() = default;
    ~CCustomDecompressInputStream() override;

    ResultWord StartWorkers(std::uint32_t count, qhgl::IMemoryAllocator* allocator,
                            const S_WORKER_THREAD_PARAMETERS* parameters);
    void Close() override;
    std::uint64_t Skip(std::uint64_t count) override;
    std::uint64_t ReadByte(std::uint8_t* destination) override;
    std::uint64_t Read(void* buffer, std::uint64_t offset, std::uint64_t count) override;
    bool OpenMasked(qhgl::IInputStream* inner, std::uint32_t seed) override;
    bool PrefetchMasked(qhgl::IInputStream* next, std::uint32_t seed) override;
    void DropPrefetch() override;
    void PostAhead() override;
    bool Attach(qhgl::IInputStream* inner) override;
    bool ShutdownWorkers() override;

    std::uint32_t GetWorkerCount() const { return m_workerCount; }
    bool HasFailed() const override { return m_open.failed; }
    ELoadRefusal GetFailure() const override { return m_open.failure; }
    // Blocks inflated so far (for tests of the skip path).
    std::uint64_t GetInflatedBlockCount() const { return m_inflated.load(std::memory_order_relaxed); }

private:
    // What the stream keeps of one payload: the open one (its source is m_inner) and one named next.
    struct S_PAYLOAD {
        qhgl::IInputStream* source = nullptr;
        // Keystream table, built as far as the payload's blocks need (inside the worker block).
        std::uint8_t* keystream = nullptr;
        std::uint32_t keystreamLength = 0;
        std::uint32_t keystreamState = 0;
        std::uint32_t seed = 0;
        // Size of the payload's next block to post (0: none left).
        std::uint32_t nextBlockSize = 0;
        bool failed = false;
        ELoadRefusal failure = ELoadRefusal::kNone;
    };

    // Jobs of the ring, as many as the zlib stream's: workers go on with the next blocks while the reader
    // holds the last ones, and the reader need not wake for every block. Position r < w holds worker r's own
    // job.
    std::uint32_t GetRingSize() const {
        return m_workerCount != 0 ? qhgl::CZlibInputStream::GetRingSize(m_workerCount) : 0;
    }
    // Jobs held for the open payload (the first of the held ones; the rest carry the named payload's).
    std::uint32_t GetCurrentHeld() const { return m_held - m_followHeld; }
    // Reads the payload's next block from `source` into the job and posts it; false when nothing was
    // posted. Leaves the size of the block after it in the payload (0 when none or when it failed).
    bool PostBlock(S_PAYLOAD& payload, qhgl::IInputStream* source, S_WORKER& worker);
    // Posts blocks behind the ones held (the open payload's, then the named one's) until `limit` are held
    // or there are none.
    void TopUp(std::uint32_t limit);
    std::uint64_t ReadMaskedBlock(S_PAYLOAD& payload, qhgl::IInputStream* source, S_WORKER& worker,
                                  std::uint64_t length);
    // Reads the payload's 4-byte header (the first block's size); false when it is short.
    bool ReadBlockHeader(S_PAYLOAD& payload, qhgl::IInputStream* source);
    // Extends the payload's keystream table to at least `count` bytes.
    static void EnsureKeystream(S_PAYLOAD& payload, std::uint64_t count);
    // Marks the payload failed for `reason` (the first reason stays).
    static void Fail(S_PAYLOAD& payload, ELoadRefusal reason);
    std::uint64_t TakeOutput(S_WORKER& worker, void* buffer, std::uint64_t offset, std::uint64_t count);
    std::uint64_t SkipOutput(S_WORKER& worker, std::uint64_t count);
    // Passes the next block in the source (not posted to a worker); answers its plain length, or kNoBlock
    // when the source or the framing fails.
    static constexpr std::uint64_t kNoBlock = ~std::uint64_t{0};
    std::uint64_t SkipSourceBlock();
    void SettleWorker(S_WORKER& worker);
    // Unmasks and inflates a taken job, stores done and sets its event (a worker, or the reader waiting).
    static void RunJob(S_WORKER& job);
    void StopWorker(std::uint32_t worker);
    // Settles every job and forgets every payload's blocks, a named one's too.
    void Reset();
    // Moves past a drained current job and posts the next block behind the ones held, so as many stay held.
    void AdvanceIfDrained();
    // Body of a "zlib_worker" engine thread; the record is its first S_WORKER.
    static std::uint32_t WorkerMain(qhgl::CThread* thread, void* record);

    qhgl::IMemoryAllocator* m_workerAllocator = nullptr;
    std::uint8_t* m_workerBlock = nullptr;
    // Buffers of a block a skip passes in the source (inside the worker block).
    std::uint8_t* m_skipOutput = nullptr;
    std::uint8_t* m_skipInput = nullptr;
    S_PAYLOAD m_open;
    S_PAYLOAD m_follow;
    // The jobs in ring order; the queue workers take them from, with the workers' threads and its sleep
    // mask (inside the worker block).
    S_WORKER* m_workers = nullptr;
    qhgl::CBlockJobQueue m_queue;
    std::atomic<qhgl::CThread*>* m_threads = nullptr;
    std::atomic<std::uint64_t>* m_sleeping = nullptr;
    std::uint32_t m_blockSize = 0;
    std::uint32_t m_workerCount = 0;
    // Ring position of the job being read, how many jobs from there on hold posted blocks, and how many of
    // those (the last ones) carry the named payload's.
    std::uint32_t m_currentWorker = 0;
    std::uint32_t m_held = 0;
    std::uint32_t m_followHeld = 0;
    std::uint32_t m_bufferStride = 0;
    std::atomic<std::uint64_t> m_inflated{0};
};

} // namespace wexo
