// Input stream that inflates block-framed zlib data on a pool of "zlib_worker" threads, several blocks
// ahead of the reader, and the body those threads run.
#pragma once

#include <cstdint>

#include "engine/core/io/input_stream.h"

namespace qhgl {

class CThread;
class IMemoryAllocator;
struct S_ZLIB_JOB_LINK;

// Job states, changed only by atomic exchange.
inline constexpr uint32_t kZlibJobIdle = 0;
inline constexpr uint32_t kZlibJobRequested = 10;
inline constexpr uint32_t kZlibJobDone = 20;
inline constexpr uint32_t kZlibJobQuitRequested = 30;
inline constexpr uint32_t kZlibJobEnded = 40;

// Bytes of the bump arena on a worker's stack that serves zlib's allocations for one job.
inline constexpr uint32_t kZlibWorkArenaSize = 10240;

// One worker's job. The pool writes the job fields before it sets kZlibJobRequested and signals the
// worker's event; the worker writes the output and `produced` before it sets kZlibJobDone.
struct S_ZLIB_JOB {
    uint8_t* output;
    const uint8_t* input;
    // Bytes the last successful job inflated to; a failed job leaves it unchanged.
    uint64_t produced;
    uint32_t inputSize;
    uint32_t outputCapacity;
    uint32_t state;
    // Bytes of the input buffer (a block and its 4-byte trailer must fit).
    uint32_t inputCapacity;
    // The worker's engine thread; its event wakes the worker. Null when no worker runs.
    CThread* thread;
    // Reader side: next byte of the output to hand out.
    uint64_t readPosition;
    // The job's completion event and its pool; null for a job run on its own (RunZlibJob).
    S_ZLIB_JOB_LINK* link;
};
static_assert(sizeof(S_ZLIB_JOB) <= 64, "a job record takes one 64-byte slot of the working memory");

// Thread settings of the workers.
struct S_ZLIB_WORKER_SETTINGS {
    // 0 to 6, as engine threads map them.
    uint32_t priorityLevel = 3;
    uint64_t stackSize = 32768;
    // Worker i asks for processor firstProcessor + i, or processorList[i] when the list is given.
    uint32_t firstProcessor = 0;
    const uint32_t* processorList = nullptr;
};

// Body of a "zlib_worker" thread; the record given is the worker's own job. The worker takes the pool's
// requested jobs in the order they were posted, whichever worker they were posted to: it inflates the job's
// input into its output (zlib allocations from an arena of kZlibWorkArenaSize bytes on this stack), sets
// kZlibJobDone whatever the outcome and signals the job's completion event. On kZlibJobQuitRequested of its
// own job it sets kZlibJobEnded and returns 0. With nothing to do it waits on the thread's event.
uint32_t ZlibWorkerMain(CThread* thread, void* job);

// Inflates one job on the calling thread: on a complete zlib stream that fits the output, produced =
// bytes inflated; any failure leaves produced unchanged. True on success. The state is not touched.
bool RunZlibJob(S_ZLIB_JOB* job);

// Framing read by the stream (integers little-endian): a 4-byte size S1 of the first block; then each
// block k: Sk bytes of one complete zlib stream that inflates to at most the buffer size, followed by a
// 4-byte size of the next block (0 after the last block).
class CZlibInputStream : public IInputStream {
public:
    CZlibInputStream() = default;
    // Closes and stops the workers.
    ~CZlibInputStream() override;

    // Working memory for buffer size n and w workers:
    // w x 64 + w x (round16(n) + round16(ceil(n / 16) x 192 / 10)) + 128.
    static constexpr uint64_t GetWorkingSize(uint32_t bufferSize, uint32_t workerCount) {
        const uint64_t n = bufferSize;
        const uint64_t w = workerCount;
        return w * 64 + w * (RoundUp16(n) + RoundUp16((n + 15) / 16 * 192 / 10)) + 128;
    }

    // Allocates the working memory from the allocator (null: the system's default) and starts one
    // "zlib_worker" thread per worker. Stops earlier workers first. False, with nothing left behind, on
    // a zero size or count or when the memory or a thread cannot be had.
    bool Initialize(uint32_t bufferSize, uint32_t workerCount, IMemoryAllocator* allocator,
                    const S_ZLIB_WORKER_SETTINGS* settings);
    // Closes, stops every worker (each thread joined and released) and frees the working memory.
    void Shutdown();
    bool IsInitialized() const { return m_memory != nullptr; }
    uint32_t GetWorkerCount() const { return m_workerCount; }
    // Blocks that can be in flight or waiting to be read at once: four per worker and at least eight, so that
    // workers go on with the next blocks while the reader holds the last ones, and the reader need not wake
    // for every block.
    static constexpr uint32_t GetRingSize(uint32_t workers) { return workers * 4 > 8 ? workers * 4 : 8; }
    uint32_t GetRingSize() const { return m_workerCount != 0 ? GetRingSize(m_workerCount) : 0; }

    // Closes, then reads the first block size from the source and hands the first blocks to the
    // workers. False without workers, on a null source or when the size cannot be read.
    bool Open(IInputStream* source);
    // Detaches the source (left open: it is the caller's); workers stay, idle (or go on with a payload named
    // by Prefetch).
    void Close() override;
    // Names the payload the caller opens next (its source, read from its start), while a payload is open:
    // once the open payload has no block left to post, workers that it leaves free take the next one's
    // blocks. Open with the same source takes them over; an open of another source drops them. False
    // (nothing named) without an open payload, when one is named already, or when the source has no header.
    bool Prefetch(IInputStream* next);
    // Forgets the payload named by Prefetch (its blocks in flight are settled and dropped).
    void DropPrefetch();
    // Posts the open payload's blocks until the ring is full, as a read does first: a payload opened ahead
    // of its reading then inflates meanwhile, not one block per worker only.
    void PostAhead();

    // Inflated bytes, in order. A short count means the end of the data or a block that failed to
    // inflate; a later read goes on with the following block.
    uint64_t Read(void* buffer, uint64_t offset, uint64_t count) override;
    uint64_t ReadByte(uint8_t* out) override;
    uint64_t Skip(uint64_t count) override;

private:
    static constexpr uint64_t RoundUp16(uint64_t value) { return (value + 15) & ~uint64_t{15}; }

    // Job records sit 64 bytes apart in the working memory.
    static constexpr uint64_t kJobSlotSize = 64;
    // Ring position r: worker r's own job (in the working memory) for r < w, the others (in the
    // ring memory) after that.
    S_ZLIB_JOB& Job(uint32_t index) const;
    // Reads the block of `*nextBlockSize` bytes from the source into the job and posts it; false when
    // nothing was posted. Leaves the size of the block after it (0 when none or when the block could not
    // be read) in `*nextBlockSize`.
    bool PostBlock(S_ZLIB_JOB& job, IInputStream* source, uint32_t* nextBlockSize);
    // Posts blocks behind the ones held (the open payload's, then a named next one's) until `limit` are
    // held or there are none.
    void TopUp(uint32_t limit);
    // Jobs held for the open payload (the first of the held ones).
    uint32_t GetCurrentHeld() const;
    // Settles every job and forgets every payload's blocks, a named next one's too.
    void Reset();
    // Waits until the job is not in flight; a finished job becomes idle.
    void SettleJob(S_ZLIB_JOB& job);
    void StopWorker(uint32_t worker);
    // Hands out (buffer non-null) or drops up to count inflated bytes of the current job.
    uint64_t TakeOutput(void* buffer, uint64_t count);
    // Moves past a drained current job.
    void AdvanceIfDrained();

    IInputStream* m_source = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    void* m_memory = nullptr;
    S_ZLIB_JOB* m_jobs = nullptr;
    // The ring's other jobs, the links and buffers (from the system's default allocator: the working
    // memory keeps the size callers budget for).
    struct S_ZLIB_RING* m_ring = nullptr;
    uint32_t m_workerCount = 0;
    // Ring position of the job being read, and how many jobs from there on hold posted blocks.
    uint32_t m_currentJob = 0;
    uint32_t m_held = 0;
    uint32_t m_nextBlockSize = 0;
};

} // namespace qhgl
