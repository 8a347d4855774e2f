// Block-framed zlib input stream, its worker pool and the worker body.
#include "engine/core/io/zlib_input_stream.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/io/block_job_queue.h"
#include "engine/core/resource.h"
#include "engine/core/system.h"
#include "engine/core/thread.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/event.h"

namespace qhgl {

namespace {

// Farthest a waiting reader looks ahead in the ring: it wakes once per that many blocks when workers lag.
constexpr uint32_t kReadAhead = 4;
// Allocation category of decompression working memory.
constexpr u32 kTagDecompression = 3;
// The zlib interface version the workers ask for; the library checks only its major number.
constexpr char kZlibInterfaceVersion[] = "1.2.3";

std::atomic_ref<uint32_t> StateOf(S_ZLIB_JOB& job) {
    return std::atomic_ref<uint32_t>(job.state);
}

// Bump arena handed to zlib: every allocation is zero-filled; freeing does nothing, the whole arena is
// dropped with the job.
struct S_WORK_ARENA {
    uint8_t* base;
    uint64_t used;
    uint64_t capacity;
};

voidpf ArenaAllocate(voidpf opaque, uInt items, uInt size) {
    auto* arena = static_cast<S_WORK_ARENA*>(opaque);
    const uint64_t bytes = static_cast<uint64_t>(items) * size;
    // Keep blocks 16-byte aligned so that zlib's records are suitably placed.
    const uint64_t start = (arena->used + 15) & ~uint64_t{15};
    if (start > arena->capacity || bytes > arena->capacity - start) {
        return Z_NULL;
    }
    uint8_t* block = arena->base + start;
    std::memset(block, 0, bytes);
    arena->used = start + bytes;
    return block;
}

void ArenaFree(voidpf, voidpf) {}

uint32_t ReadLittleEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

} // namespace

bool RunZlibJob(S_ZLIB_JOB* job) {
    alignas(16) uint8_t arenaBytes[kZlibWorkArenaSize];
    S_WORK_ARENA arena{arenaBytes, 0, sizeof(arenaBytes)};
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = const_cast<Bytef*>(job->input);
    stream.avail_in = job->inputSize;
    stream.next_out = job->output;
    stream.avail_out = job->outputCapacity;
    stream.zalloc = &ArenaAllocate;
    stream.zfree = &ArenaFree;
    stream.opaque = &arena;
    if (inflateInit_(&stream, kZlibInterfaceVersion, static_cast<int>(sizeof(z_stream))) != Z_OK) {
        return false;
    }
    // One call: the whole block is present and the output has room for all of it, so zlib needs no
    // sliding window and stays inside the arena.
    const int result = inflate(&stream, Z_FINISH);
    const bool ok = result == Z_STREAM_END;
    if (ok) {
        job->produced = stream.total_out;
    }
    inflateEnd(&stream);
    return ok;
}

// A job's completion event, set after its state became done (or ended); the reader waits on the event of the
// job it needs. `worker` is the worker whose own job this is (its thread's record), if any.
struct S_ZLIB_JOB_LINK {
    struct S_ZLIB_RING* ring = nullptr;
    uint32_t worker = 0;
    plat::CEvent done{false, false};
};

// Header of the ring memory: where it came from, the queue the workers take jobs from, then (64-byte aligned)
// the job links, the jobs beyond the workers' own, the ring order, the workers' threads, the queue's sleep
// mask and those jobs' buffers.
struct S_ZLIB_RING {
    IMemoryAllocator* allocator;
    void* block;
    S_ZLIB_JOB_LINK* links;
    uint8_t* jobs;
    S_ZLIB_JOB** order;
    std::atomic<CThread*>* threads;
    std::atomic<uint64_t>* sleeping;
    CBlockJobQueue queue;
    // The payload named by Prefetch: its source, the size of its next block to post, and how many of the
    // held jobs (the last ones) carry its blocks.
    IInputStream* follow;
    uint32_t followNextBlockSize;
    uint32_t followHeld;
};

uint32_t ZlibWorkerMain(CThread* thread, void* jobRecord) {
    auto* job = static_cast<S_ZLIB_JOB*>(jobRecord);
    S_ZLIB_JOB_LINK* link = job->link;
    if (link == nullptr) {
        // A job on its own: served when requested, until asked to quit.
        for (;;) {
            const uint32_t state = StateOf(*job).load(std::memory_order_acquire);
            if (state == kZlibJobQuitRequested) {
                StateOf(*job).exchange(kZlibJobEnded, std::memory_order_acq_rel);
                return 0;
            }
            if (state == kZlibJobRequested) {
                RunZlibJob(job);
                StateOf(*job).exchange(kZlibJobDone, std::memory_order_acq_rel);
                continue;
            }
            thread->WaitEvent(plat::kInfinite);
        }
    }
    S_ZLIB_RING& ring = *link->ring;
    const uint32_t ringSize = CZlibInputStream::GetRingSize(ring.queue.GetWorkerCount());
    for (;;) {
        uint32_t position = 0;
        if (ring.queue.TryTake(&position)) {
            S_ZLIB_JOB* ready = ring.order[position % ringSize];
            RunZlibJob(ready);
            StateOf(*ready).exchange(kZlibJobDone, std::memory_order_acq_rel);
            ready->link->done.Set();
            continue;
        }
        if (StateOf(*job).load(std::memory_order_acquire) == kZlibJobQuitRequested) {
            StateOf(*job).exchange(kZlibJobEnded, std::memory_order_acq_rel);
            link->done.Set();
            return 0;
        }
        // Marked asleep first, then looked at once more: a post or quit in between is not missed.
        if (ring.queue.PrepareSleep(link->worker)) {
            thread->WaitEvent(plat::kInfinite);
            ring.queue.Woken(link->worker);
        }
    }
}

// The resource loader budgets 64 bytes for the stream object in the decoder's allocator.
static_assert(sizeof(CZlibInputStream) <= 64);

CZlibInputStream::~CZlibInputStream() {
    Shutdown();
}

S_ZLIB_JOB& CZlibInputStream::Job(uint32_t index) const {
    if (index < m_workerCount) {
        return *reinterpret_cast<S_ZLIB_JOB*>(reinterpret_cast<uint8_t*>(m_jobs) + index * kJobSlotSize);
    }
    return *reinterpret_cast<S_ZLIB_JOB*>(m_ring->jobs + uint64_t{index - m_workerCount} * kJobSlotSize);
}

bool CZlibInputStream::Initialize(uint32_t bufferSize, uint32_t workerCount, IMemoryAllocator* allocator,
                                  const S_ZLIB_WORKER_SETTINGS* settings) {
    Shutdown();
    // Ring positions are counted in 32 bits; far more workers than that allows could never get their memory.
    if (bufferSize == 0 || workerCount == 0 || workerCount > (1u << 26)) {
        return false;
    }
    allocator = ResolveAllocator(allocator);
    IMemoryAllocator* ringAllocator = ResolveAllocator(nullptr);
    if (allocator == nullptr || ringAllocator == nullptr) {
        return false;
    }
    const S_ZLIB_WORKER_SETTINGS defaults;
    if (settings == nullptr) {
        settings = &defaults;
    }
    // The formula is taken in 64 bits; worker counts and sizes whose product would not fit are refused
    // rather than wrapped into a working memory too small for the job records written below.
    const uint64_t perWorker =
        64 + RoundUp16(bufferSize) + RoundUp16((uint64_t{bufferSize} + 15) / 16 * 192 / 10);
    const uint64_t linkSize = (sizeof(S_ZLIB_JOB_LINK) + 63) & ~uint64_t{63};
    // In the ring memory: a link and an order entry per job, the jobs beyond the workers' own with their
    // buffers, and per worker a thread entry and a share of the sleep mask.
    const uint64_t w = workerCount;
    const uint64_t r = GetRingSize(workerCount);
    const uint64_t perJob = perWorker + linkSize + sizeof(S_ZLIB_JOB*);
    if (workerCount > (~uint64_t{0} - 512) / (perWorker + 8 * perJob + 16)) {
        return false;
    }
    const uint64_t workingSize = GetWorkingSize(bufferSize, workerCount);
    const AllocationTag tag(kTagDecompression);
    void* memory = allocator->AllocateCleared(workingSize, &tag);
    if (memory == nullptr) {
        return false;
    }
    const uint64_t headerSize = (sizeof(S_ZLIB_RING) + 63) & ~uint64_t{63};
    const uint64_t ringSize = headerSize + r * perJob + w * 16 + 128;
    auto* ringBlock = static_cast<uint8_t*>(ringAllocator->AllocateAlignedCleared(ringSize, 64, &tag));
    if (ringBlock == nullptr) {
        allocator->Free(memory);
        return false;
    }
    auto* ring = new (ringBlock) S_ZLIB_RING{};
    ring->allocator = ringAllocator;
    ring->block = ringBlock;
    ring->links = reinterpret_cast<S_ZLIB_JOB_LINK*>(ringBlock + headerSize);
    ring->jobs = ringBlock + headerSize + r * linkSize;
    ring->order = reinterpret_cast<S_ZLIB_JOB**>(ring->jobs + (r - w) * kJobSlotSize);
    ring->threads = reinterpret_cast<std::atomic<CThread*>*>(ring->order + r);
    ring->sleeping = reinterpret_cast<std::atomic<uint64_t>*>(ring->threads + w);
    uint8_t* ringBuffers =
        reinterpret_cast<uint8_t*>(ring->sleeping + CBlockJobQueue::GetMaskWordCount(workerCount));
    ringBuffers =
        reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(ringBuffers) + 15) & ~uintptr_t{15});
    for (uint64_t i = 0; i < w; ++i) {
        new (&ring->threads[i]) std::atomic<CThread*>(nullptr);
    }
    for (uint64_t i = 0; i < CBlockJobQueue::GetMaskWordCount(workerCount); ++i) {
        new (&ring->sleeping[i]) std::atomic<uint64_t>(0);
    }
    ring->queue.Attach(ring->threads, ring->sleeping, workerCount);

    // Layout: up to 63 bytes to reach a 64-byte boundary, the job records (64 bytes each, so that no two
    // workers share a cache line), then per worker its output and its input buffer.
    const uint64_t outputSize = RoundUp16(bufferSize);
    const uint64_t inputSize = RoundUp16((uint64_t{bufferSize} + 15) / 16 * 192 / 10);
    auto* start = static_cast<uint8_t*>(memory);
    uint8_t* aligned = start + ((64 - reinterpret_cast<uintptr_t>(start) % 64) % 64);
    auto* jobs = reinterpret_cast<S_ZLIB_JOB*>(aligned);
    uint8_t* buffers = aligned + w * kJobSlotSize;

    m_allocator = allocator;
    m_memory = memory;
    m_jobs = jobs;
    m_ring = ring;
    m_workerCount = workerCount;
    // Every job exists before the first thread starts: any worker may take any job.
    for (uint64_t i = 0; i < r; ++i) {
        auto* link = new (reinterpret_cast<uint8_t*>(ring->links) + i * linkSize) S_ZLIB_JOB_LINK;
        link->ring = ring;
        link->worker = static_cast<uint32_t>(i % w);
        const bool first = i < w;
        S_ZLIB_JOB* job =
            new (first ? aligned + i * kJobSlotSize : ring->jobs + (i - w) * kJobSlotSize) S_ZLIB_JOB{};
        job->output =
            first ? buffers + i * (outputSize + inputSize) : ringBuffers + (i - w) * (outputSize + inputSize);
        job->input = job->output + outputSize;
        job->outputCapacity = bufferSize;
        job->inputCapacity = static_cast<uint32_t>(inputSize);
        job->link = link;
        StateOf(*job).exchange(kZlibJobIdle, std::memory_order_acq_rel);
        ring->order[i] = job;
    }
    for (uint32_t i = 0; i < workerCount; ++i) {
        S_ZLIB_JOB& job = Job(i);
        const uint32_t processor =
            settings->processorList != nullptr ? settings->processorList[i] : settings->firstProcessor + i;
        const uint32_t stackSize = static_cast<uint32_t>(std::min<uint64_t>(settings->stackSize, UINT32_MAX));
        CThread* thread =
            CreateEngineThread(&ZlibWorkerMain, &job, stackSize, static_cast<s32>(settings->priorityLevel),
                               processor, "zlib_worker");
        if (thread == nullptr) {
            Shutdown();
            return false;
        }
        for (uint32_t r = i; r < GetRingSize(); r += workerCount) {
            Job(r).thread = thread; // the thread its jobs were posted for; any worker may run them
        }
        ring->threads[i].store(thread, std::memory_order_release);
        // Lets the thread past its start wait; from then on the same event wakes it for jobs.
        thread->Signal();
    }
    return true;
}

void CZlibInputStream::Shutdown() {
    Close();
    if (m_memory == nullptr) {
        return;
    }
    Reset();
    for (uint32_t i = 0; i < m_workerCount; ++i) {
        StopWorker(i);
    }
    // The links' events go only after every worker was joined.
    const uint64_t linkSize = (sizeof(S_ZLIB_JOB_LINK) + 63) & ~uint64_t{63};
    for (uint32_t i = 0; i < GetRingSize(); ++i) {
        reinterpret_cast<S_ZLIB_JOB_LINK*>(reinterpret_cast<uint8_t*>(m_ring->links) + uint64_t{i} * linkSize)
            ->~S_ZLIB_JOB_LINK();
    }
    IMemoryAllocator* ringAllocator = m_ring->allocator;
    void* ringBlock = m_ring->block;
    m_ring->~S_ZLIB_RING();
    ringAllocator->Free(ringBlock);
    m_allocator->Free(m_memory);
    m_allocator = nullptr;
    m_memory = nullptr;
    m_jobs = nullptr;
    m_ring = nullptr;
    m_workerCount = 0;
}

void CZlibInputStream::SettleJob(S_ZLIB_JOB& job) {
    while (job.thread != nullptr) {
        const uint32_t state = StateOf(job).load(std::memory_order_acquire);
        if (state == kZlibJobRequested && m_ring != nullptr) {
            // Rather than sleep until a worker gets to it, the reader inflates the oldest job no worker took
            // yet (this one or one before it), as a worker would: on a busy machine a sleeping worker may be
            // slow to run, and one worker's stream keeps going on two threads.
            uint32_t position = 0;
            if (m_ring->queue.TryTake(&position)) {
                S_ZLIB_JOB* ready = m_ring->order[position % GetRingSize()];
                RunZlibJob(ready);
                StateOf(*ready).exchange(kZlibJobDone, std::memory_order_acq_rel);
                ready->link->done.Set();
                continue;
            }
        }
        if (state == kZlibJobRequested || state == kZlibJobQuitRequested) {
            // The worker sets the job's event after the state; an event left set by an earlier job only
            // brings another look at the state.
            job.link->done.Wait(plat::kInfinite);
            continue;
        }
        if (state == kZlibJobDone) {
            StateOf(job).exchange(kZlibJobIdle, std::memory_order_acq_rel);
        }
        return;
    }
}

void CZlibInputStream::StopWorker(uint32_t worker) {
    // Every job was settled before (Reset): only the worker's own job carries its request to end.
    S_ZLIB_JOB& job = Job(worker);
    if (job.thread != nullptr) {
        SettleJob(job);
        while (StateOf(job).load(std::memory_order_acquire) != kZlibJobEnded) {
            StateOf(job).exchange(kZlibJobQuitRequested, std::memory_order_acq_rel);
            m_ring->queue.Wake(worker);
            SettleJob(job);
        }
        CSystem::JoinThread(job.thread);
        m_ring->threads[worker].store(nullptr, std::memory_order_release);
        ReleaseEngineObjectRef(job.thread);
    }
    for (uint32_t r = worker; r < GetRingSize(); r += m_workerCount) {
        Job(r).thread = nullptr;
        Job(r).output = nullptr;
        Job(r).input = nullptr;
    }
}

bool CZlibInputStream::PostBlock(S_ZLIB_JOB& job, IInputStream* source, uint32_t* nextBlockSize) {
    const uint32_t blockSize = *nextBlockSize;
    *nextBlockSize = 0;
    if (job.readPosition != job.produced || blockSize == 0 || source == nullptr) {
        return false;
    }
    // A block and its trailer must fit the input buffer; a larger one is refused like a short read.
    if (uint64_t{blockSize} + 4 > job.inputCapacity) {
        return false;
    }
    job.inputSize = blockSize;
    job.readPosition = 0;
    job.produced = 0;
    auto* input = const_cast<uint8_t*>(job.input);
    if (source->Read(input, 0, uint64_t{blockSize} + 4) != uint64_t{blockSize} + 4) {
        return false;
    }
    *nextBlockSize = ReadLittleEndian32(input + blockSize);
    StateOf(job).exchange(kZlibJobRequested, std::memory_order_acq_rel);
    m_ring->queue.Post();
    return true;
}

void CZlibInputStream::TopUp(uint32_t limit) {
    const uint32_t ring = GetRingSize();
    S_ZLIB_RING& follow = *m_ring;
    while (m_held < limit) {
        S_ZLIB_JOB& tail = Job((m_currentJob + m_held) % ring);
        // The payload named next goes on only where the open one has no block left to post.
        if (m_nextBlockSize != 0 && follow.followHeld == 0) {
            if (PostBlock(tail, m_source, &m_nextBlockSize)) {
                ++m_held;
            }
        } else if (follow.follow != nullptr && follow.followNextBlockSize != 0) {
            if (PostBlock(tail, follow.follow, &follow.followNextBlockSize)) {
                ++m_held;
                ++follow.followHeld;
            }
        } else {
            return;
        }
    }
}

uint32_t CZlibInputStream::GetCurrentHeld() const {
    return m_held - m_ring->followHeld;
}

void CZlibInputStream::Reset() {
    for (uint32_t i = 0; i < GetRingSize(); ++i) {
        S_ZLIB_JOB& job = Job(i);
        SettleJob(job);
        job.readPosition = 0;
        job.produced = 0;
        job.inputSize = 0;
    }
    // Posting goes on at the queue's next position.
    m_currentJob = m_ring->queue.GetPosted() % GetRingSize();
    m_held = 0;
    m_ring->follow = nullptr;
    m_ring->followNextBlockSize = 0;
    m_ring->followHeld = 0;
}

bool CZlibInputStream::Prefetch(IInputStream* next) {
    if (m_source == nullptr || next == nullptr || next == m_source || m_ring->follow != nullptr) {
        return false;
    }
    uint8_t header[4];
    if (next->Read(header, 0, 4) != 4) {
        return false; // the open of this source reads its end and refuses it as before
    }
    m_ring->follow = next;
    m_ring->followNextBlockSize = ReadLittleEndian32(header);
    m_ring->followHeld = 0;
    TopUp(GetRingSize());
    return true;
}

void CZlibInputStream::DropPrefetch() {
    if (m_ring == nullptr || m_ring->follow == nullptr) {
        return;
    }
    if (m_source == nullptr) {
        Reset();
        return;
    }
    // Behind an open payload the named one's jobs stay in their ring positions, emptied: the open payload
    // reads them as blocks that gave nothing, after its own (which ended before they were posted).
    for (uint32_t k = GetCurrentHeld(); k < m_held; ++k) {
        S_ZLIB_JOB& job = Job((m_currentJob + k) % GetRingSize());
        SettleJob(job);
        job.readPosition = 0;
        job.produced = 0;
        job.inputSize = 0;
    }
    m_ring->follow = nullptr;
    m_ring->followNextBlockSize = 0;
    m_ring->followHeld = 0;
}

void CZlibInputStream::PostAhead() {
    if (m_source != nullptr) {
        TopUp(GetRingSize());
    }
}

bool CZlibInputStream::Open(IInputStream* source) {
    if (source == nullptr || m_memory == nullptr) {
        return false;
    }
    if (source == m_ring->follow) {
        // The payload named by Prefetch: its blocks in flight become the open payload's.
        Close();
        m_source = source;
        m_nextBlockSize = m_ring->followNextBlockSize;
        m_ring->follow = nullptr;
        m_ring->followNextBlockSize = 0;
        m_ring->followHeld = 0;
        TopUp(m_workerCount);
        return true;
    }
    Close();
    Reset();
    uint8_t header[4];
    if (source->Read(header, 0, 4) != 4) {
        return false;
    }
    m_source = source;
    m_nextBlockSize = ReadLittleEndian32(header);
    // One block per worker at once; reads post the blocks behind them.
    TopUp(m_workerCount);
    return true;
}

void CZlibInputStream::Close() {
    if (m_source == nullptr) {
        return;
    }
    // The source stays open: it is the caller's, and may be the very stream handed to the next Open.
    m_source = nullptr;
    m_nextBlockSize = 0;
    // The open payload's blocks still held are dropped; those of a payload named by Prefetch stay in flight.
    while (GetCurrentHeld() != 0) {
        S_ZLIB_JOB& job = Job(m_currentJob);
        SettleJob(job);
        job.readPosition = 0;
        job.produced = 0;
        job.inputSize = 0;
        m_currentJob = (m_currentJob + 1) % GetRingSize();
        --m_held;
    }
    if (m_ring->follow == nullptr) {
        Reset();
    }
}

uint64_t CZlibInputStream::TakeOutput(void* buffer, uint64_t count) {
    if (GetCurrentHeld() == 0) {
        return 0; // the open payload's blocks are all read (a named next payload's are not its own)
    }
    S_ZLIB_JOB& job = Job(m_currentJob);
    if (StateOf(job).load(std::memory_order_acquire) == kZlibJobRequested) {
        // Not done yet: wait for a job up to half a ring further on instead, so that one wake-up of the
        // reader serves several blocks while the workers go on with the rest of the ring.
        const uint32_t ahead = std::min({GetCurrentHeld(), GetRingSize() / 2, kReadAhead}) - 1;
        if (ahead != 0) {
            SettleJob(Job((m_currentJob + ahead) % GetRingSize()));
        }
    }
    SettleJob(job);
    const uint64_t available = job.produced - std::min(job.readPosition, job.produced);
    const uint64_t step = std::min(available, count);
    if (buffer != nullptr && step != 0) {
        std::memcpy(buffer, job.output + job.readPosition, step);
    }
    job.readPosition += step;
    return step;
}

void CZlibInputStream::AdvanceIfDrained() {
    S_ZLIB_JOB& job = Job(m_currentJob);
    if (GetCurrentHeld() != 0 && job.readPosition == job.produced) {
        job.readPosition = 0;
        job.produced = 0;
        m_currentJob = (m_currentJob + 1) % GetRingSize();
        --m_held;
    }
    TopUp(GetRingSize());
}

uint64_t CZlibInputStream::Read(void* buffer, uint64_t offset, uint64_t count) {
    if (m_source == nullptr || buffer == nullptr || count == 0) {
        return 0;
    }
    TopUp(GetRingSize());
    auto* out = static_cast<uint8_t*>(buffer) + offset;
    uint64_t total = 0;
    uint64_t step = 0;
    do {
        step = TakeOutput(out + total, count - total);
        AdvanceIfDrained();
        total += step;
    } while (total < count && step > 0);
    return total;
}

uint64_t CZlibInputStream::ReadByte(uint8_t* out) {
    return Read(out, 0, 1);
}

uint64_t CZlibInputStream::Skip(uint64_t count) {
    if (m_source == nullptr || count == 0) {
        return 0;
    }
    uint64_t total = 0;
    uint64_t step = 0;
    do {
        step = TakeOutput(nullptr, count - total);
        AdvanceIfDrained();
        total += step;
    } while (total < count && step > 0);
    return total;
}

} // namespace qhgl
