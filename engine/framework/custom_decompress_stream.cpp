// Masked block-compressed payload decoding with "zlib_worker" threads inflating blocks ahead of the reader.
#include "engine/framework/custom_decompress_stream.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <zlib.h>

#include "engine/core/io/memory_input_stream.h"
#include "engine/core/system.h"
#include "engine/core/thread.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/event.h"

namespace wexo {

std::uint32_t XorShift32(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

void MaskRun(std::uint8_t* bytes, std::uint64_t count, std::uint32_t seed) {
    std::uint32_t s = seed;
    for (std::uint64_t j = 0; j < count; ++j) {
        bytes[j] ^= static_cast<std::uint8_t>(s);
        s = XorShift32(s);
    }
}

void BuildKeystream(std::uint8_t* keystream, std::uint64_t count, std::uint32_t seed) {
    std::uint32_t s = seed;
    for (std::uint64_t j = 0; j < count; ++j) {
        keystream[j] = static_cast<std::uint8_t>(s);
        s = XorShift32(s);
    }
}

void ApplyKeystream(std::uint8_t* bytes, std::uint64_t count, const std::uint8_t* keystream) {
    std::uint64_t j = 0;
    for (; j + 8 <= count; j += 8) {
        std::uint64_t word;
        std::uint64_t key;
        std::memcpy(&word, bytes + j, 8);
        std::memcpy(&key, keystream + j, 8);
        word ^= key;
        std::memcpy(bytes + j, &word, 8);
    }
    for (; j < count; ++j) {
        bytes[j] ^= keystream[j];
    }
}

// ---------------------------------------------------------------------------------------------------------

CCustomDecompressInputStreamBase::~CCustomDecompressInputStreamBase() {
    if (m_inner != nullptr) {
        m_inner->Close();
        m_inner = nullptr;
    }
}

void CCustomDecompressInputStreamBase::Close() {
    if (m_inner != nullptr) {
        m_inner->Close();
        m_inner = nullptr;
    }
}

std::uint64_t CCustomDecompressInputStreamBase::Skip(std::uint64_t count) {
    std::uint64_t done = 0;
    std::uint8_t byte;
    while (done < count && ReadByte(&byte) == 1) {
        ++done;
    }
    return done;
}

std::uint64_t CCustomDecompressInputStreamBase::ReadByte(std::uint8_t* destination) {
    return m_inner != nullptr ? m_inner->ReadByte(destination) : 0;
}

std::uint64_t CCustomDecompressInputStreamBase::Read(void* buffer, std::uint64_t offset,
                                                     std::uint64_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer) + offset;
    std::uint64_t done = 0;
    while (done < count && ReadByte(out + done) == 1) {
        ++done;
    }
    return done;
}

bool CCustomDecompressInputStreamBase::OpenMasked(qhgl::IInputStream*, std::uint32_t) {
    return false;
}

bool CCustomDecompressInputStreamBase::PrefetchMasked(qhgl::IInputStream*, std::uint32_t) {
    return false;
}

bool CCustomDecompressInputStreamBase::Attach(qhgl::IInputStream* inner) {
    Close();
    m_inner = inner;
    return true;
}

bool CCustomDecompressInputStreamBase::ShutdownWorkers() {
    return true;
}

ResultWord CCustomDecompressInputStreamBase::ReadResource(IResourcePayloadReader* reader, std::uint32_t index,
                                                          CEngine* engine, std::uint32_t flag,
                                                          CObjectEntry* entry,
                                                          const S_RESOURCE_INFORMATION_HEADER* header,
                                                          qhgl::IInputStream* stream) {
    if (reader == nullptr) {
        return MakeResult(false);
    }
    return reader->DecodePayload(index, engine, flag, entry, header, stream, nullptr);
}

ResultWord CCustomDecompressInputStreamBase::ReadResourceFromMemory(
    void*, const void* buffer, std::uint64_t size, IResourcePayloadReader* reader, std::uint32_t index,
    CEngine* engine, std::uint32_t flag, CObjectEntry* entry, const S_RESOURCE_INFORMATION_HEADER* header) {
    qhgl::CMemoryInputStream memory;
    memory.Open(buffer, 0, size);
    const ResultWord result = ReadResource(reader, index, engine, flag, entry, header, &memory);
    memory.Close();
    return result;
}

// ---------------------------------------------------------------------------------------------------------

namespace {
constexpr std::uint32_t kStateIdle = 0;
constexpr std::uint32_t kStatePosted = 10;
constexpr std::uint32_t kStateDone = 20;
constexpr std::uint32_t kStateQuit = 30;
constexpr std::uint32_t kStateEnded = 40;
constexpr std::size_t kArenaSize = 10240;

struct S_ARENA {
    std::uint8_t* base;
    std::size_t used;
};

voidpf ArenaAlloc(voidpf opaque, uInt items, uInt size) {
    auto* arena = static_cast<S_ARENA*>(opaque);
    const std::size_t bytes = (static_cast<std::size_t>(items) * size + 15) & ~static_cast<std::size_t>(15);
    if (bytes > kArenaSize - arena->used) {
        return Z_NULL;
    }
    void* p = arena->base + arena->used;
    arena->used += bytes;
    std::memset(p, 0, bytes);
    return p;
}
void ArenaFree(voidpf, voidpf) {}
} // namespace

struct CCustomDecompressInputStream::S_WORKER {
    std::uint8_t* output;
    std::uint8_t* input;
    // The worker's engine thread (both of its jobs name it); its auto-reset event wakes the worker. Null when
    // stopped.
    qhgl::CThread* thread;
    std::uint64_t readPosition;
    std::uint64_t outputLength;
    std::uint32_t compressedSize;
    std::uint32_t outputCapacity;
    std::atomic<std::uint32_t> state;
    std::atomic<std::uint64_t>* inflatedCounter;
    // The keystream of the block's payload; the worker unmasks the block body with it before inflating.
    const std::uint8_t* keystream;
    // The stream, and the worker whose own job this is (its thread's record).
    CCustomDecompressInputStream* owner;
    std::uint32_t worker;
    // Set by the worker after the state became done (or ended); the reader waits on it.
    plat::CEvent done{false, false};
};

namespace {
// Inflates one whole block into `output`; answers its length, 0 when it does not inflate whole. With the
// whole output in one Z_FINISH call zlib needs no window, so the arena suffices.
std::uint64_t InflateBlock(std::uint8_t* input, std::uint32_t inputSize, std::uint8_t* output,
                           std::uint32_t capacity) {
    alignas(16) std::uint8_t arenaMemory[kArenaSize];
    S_ARENA arena{arenaMemory, 0};
    z_stream z{};
    z.zalloc = ArenaAlloc;
    z.zfree = ArenaFree;
    z.opaque = &arena;
    z.next_in = input;
    z.avail_in = inputSize;
    z.next_out = output;
    z.avail_out = capacity;
    std::uint64_t length = 0;
    if (inflateInit(&z) == Z_OK) {
        if (inflate(&z, Z_FINISH) == Z_STREAM_END) {
            length = z.total_out;
        }
        inflateEnd(&z);
    }
    return length;
}
} // namespace

void CCustomDecompressInputStream::RunJob(S_WORKER& job) {
    ApplyKeystream(job.input, job.compressedSize, job.keystream);
    const std::uint64_t length = InflateBlock(job.input, job.compressedSize, job.output, job.outputCapacity);
    if (length != 0) {
        job.outputLength = length;
        job.inflatedCounter->fetch_add(1, std::memory_order_relaxed);
    }
    job.state.exchange(kStateDone, std::memory_order_acq_rel);
    job.done.Set();
}

std::uint32_t CCustomDecompressInputStream::WorkerMain(qhgl::CThread* thread, void* record) {
    auto* own = static_cast<S_WORKER*>(record);
    CCustomDecompressInputStream& stream = *own->owner;
    const std::uint32_t ring = stream.GetRingSize();
    for (;;) {
        std::uint32_t position = 0;
        if (stream.m_queue.TryTake(&position)) {
            RunJob(stream.m_workers[position % ring]);
            continue;
        }
        if (own->state.load(std::memory_order_acquire) == kStateQuit) {
            own->state.exchange(kStateEnded, std::memory_order_acq_rel);
            own->done.Set();
            return 0;
        }
        // Marked asleep first, then looked at once more: a post in between is not missed.
        if (stream.m_queue.PrepareSleep(own->worker)) {
            thread->WaitEvent(plat::kInfinite);
            stream.m_queue.Woken(own->worker);
        }
    }
}

CCustomDecompressInputStream::~CCustomDecompressInputStream() {
    Close();
    ShutdownWorkers();
}

ResultWord CCustomDecompressInputStream::StartWorkers(std::uint32_t count, qhgl::IMemoryAllocator* allocator,
                                                      const S_WORKER_THREAD_PARAMETERS* parameters) {
    const S_WORKER_THREAD_PARAMETERS defaults;
    if (parameters == nullptr) {
        parameters = &defaults;
    }
    Close();
    ShutdownWorkers();
    if (count == 0 || count > 0x10000u || allocator == nullptr) {
        return MakeResult(false);
    }
    const qhgl::AllocationTag tag{3};
    // A buffer pair per ring job, one more for blocks a skip passes in the source, the keystream tables of
    // the open and the named payload, then the job records, the workers' threads and the queue's sleep mask.
    const std::size_t ring = qhgl::CZlibInputStream::GetRingSize(count);
    const std::size_t maskWords = qhgl::CBlockJobQueue::GetMaskWordCount(count);
    const std::size_t bytes = (ring + 1) * kMaskedWorkerStride + 2 * kMaskedInputCapacity +
                              ring * sizeof(S_WORKER) + alignof(S_WORKER) + count * sizeof(void*) +
                              maskWords * 8 + 128;
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateAlignedCleared(bytes, 16, &tag));
    if (block == nullptr) {
        return MakeResult(false);
    }
    m_workerAllocator = allocator;
    m_workerBlock = block;
    m_workerCount = count;
    m_bufferStride = kMaskedWorkerStride;
    m_skipOutput = block + ring * kMaskedWorkerStride;
    m_skipInput = m_skipOutput + kMaskedBlockSize;
    m_open = S_PAYLOAD{};
    m_follow = S_PAYLOAD{};
    m_open.keystream = block + (ring + 1) * kMaskedWorkerStride;
    m_follow.keystream = m_open.keystream + kMaskedInputCapacity;
    std::uint8_t* records = m_follow.keystream + kMaskedInputCapacity;
    records =
        reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(records) + alignof(S_WORKER) - 1) &
                                        ~std::uintptr_t(alignof(S_WORKER) - 1));
    m_workers = reinterpret_cast<S_WORKER*>(records);
    m_threads = reinterpret_cast<std::atomic<qhgl::CThread*>*>(m_workers + ring);
    m_sleeping = reinterpret_cast<std::atomic<std::uint64_t>*>(m_threads + count);
    for (std::uint32_t i = 0; i < count; ++i) {
        new (&m_threads[i]) std::atomic<qhgl::CThread*>(nullptr);
    }
    for (std::size_t i = 0; i < maskWords; ++i) {
        new (&m_sleeping[i]) std::atomic<std::uint64_t>(0);
    }
    m_queue.Attach(m_threads, m_sleeping, count);
    m_currentWorker = 0;
    m_held = 0;
    m_followHeld = 0;
    // Every job record exists before the first thread starts: any worker may take any job, and a failed start
    // stops what there is.
    for (std::size_t i = 0; i < ring; ++i) {
        S_WORKER* worker = new (&m_workers[i]) S_WORKER{};
        worker->output = block + i * kMaskedWorkerStride;
        worker->input = worker->output + kMaskedBlockSize;
        worker->inflatedCounter = &m_inflated;
        worker->outputCapacity = kMaskedBlockSize;
        worker->owner = this;
        worker->worker = static_cast<std::uint32_t>(i % count);
        worker->state.exchange(kStateIdle);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        S_WORKER* worker = &m_workers[i];
        const std::uint32_t processor = parameters->processorList != nullptr ? parameters->processorList[i]
                                                                             : parameters->firstProcessor + i;
        qhgl::CThread* thread = qhgl::CreateEngineThread(
            &WorkerMain, worker, static_cast<std::uint32_t>(parameters->stackSize),
            static_cast<std::int32_t>(parameters->priorityLevel), processor, "zlib_worker");
        if (thread == nullptr) {
            ShutdownWorkers();
            return MakeResult(false);
        }
        for (std::uint32_t r = i; r < GetRingSize(); r += count) {
            m_workers[r].thread = thread; // the thread its jobs were posted for; any worker may run them
        }
        m_threads[i].store(thread, std::memory_order_release);
        thread->Signal(); // lets the thread run its entry
    }
    return MakeResult(true);
}

void CCustomDecompressInputStream::SettleWorker(S_WORKER& worker) {
    while (worker.thread != nullptr) {
        const std::uint32_t state = worker.state.load(std::memory_order_acquire);
        if (state == kStatePosted) {
            // Rather than sleep until a worker gets to it, the reader runs the oldest job no worker took yet
            // (this one or one before it), as a worker would: on a busy machine a sleeping worker may be slow
            // to run, and one worker's stream keeps going on two threads.
            std::uint32_t position = 0;
            if (m_queue.TryTake(&position)) {
                RunJob(m_workers[position % GetRingSize()]);
                continue;
            }
        }
        if (state == kStatePosted || state == kStateQuit) {
            // The worker sets the job's event after the state; an event left set by an earlier job only
            // brings another look at the state.
            worker.done.Wait(plat::kInfinite);
            continue;
        }
        if (state == kStateDone) {
            worker.state.exchange(kStateIdle, std::memory_order_acq_rel);
        }
        return;
    }
}

void CCustomDecompressInputStream::StopWorker(std::uint32_t index) {
    // Every job was settled before (Close): only the worker's own job carries its request to end.
    S_WORKER& worker = m_workers[index];
    if (worker.thread != nullptr) {
        SettleWorker(worker);
        while (worker.state.load(std::memory_order_acquire) != kStateEnded) {
            worker.state.exchange(kStateQuit, std::memory_order_acq_rel);
            m_queue.Wake(index);
            SettleWorker(worker);
        }
        qhgl::CSystem::JoinThread(worker.thread);
        m_threads[index].store(nullptr, std::memory_order_release);
        qhgl::ReleaseEngineObjectRef(worker.thread);
    }
    for (std::uint32_t r = index; r < GetRingSize(); r += m_workerCount) {
        m_workers[r].thread = nullptr;
        m_workers[r].output = nullptr;
        m_workers[r].input = nullptr;
    }
}

bool CCustomDecompressInputStream::ShutdownWorkers() {
    if (m_workerAllocator != nullptr) {
        Reset(); // a payload named next may still be in flight
        for (std::uint32_t i = 0; i < m_workerCount; ++i) {
            StopWorker(i);
        }
        for (std::uint32_t i = 0; i < GetRingSize(); ++i) {
            m_workers[i].~S_WORKER();
        }
        m_workerAllocator->Free(m_workerBlock);
        m_workerAllocator = nullptr;
        m_workerBlock = nullptr;
        m_skipOutput = nullptr;
        m_skipInput = nullptr;
        m_threads = nullptr;
        m_sleeping = nullptr;
        m_open = S_PAYLOAD{};
        m_follow = S_PAYLOAD{};
        m_workers = nullptr;
        m_workerCount = 0;
        m_bufferStride = 0;
    }
    return true;
}

void CCustomDecompressInputStream::Fail(S_PAYLOAD& payload, ELoadRefusal reason) {
    if (!payload.failed) {
        payload.failure = reason;
    }
    payload.failed = true;
}

void CCustomDecompressInputStream::EnsureKeystream(S_PAYLOAD& payload, std::uint64_t count) {
    // The table only grows while its payload is open: workers read the part their blocks need, never the
    // bytes written here.
    while (payload.keystreamLength < count) {
        payload.keystream[payload.keystreamLength++] = static_cast<std::uint8_t>(payload.keystreamState);
        payload.keystreamState = XorShift32(payload.keystreamState);
    }
}

std::uint64_t CCustomDecompressInputStream::ReadMaskedBlock(S_PAYLOAD& payload, qhgl::IInputStream* source,
                                                            S_WORKER& worker, std::uint64_t length) {
    if (length < 4 || length > kMaskedInputCapacity) {
        Fail(payload,
             ELoadRefusal::kBadFraming); // a block that does not fit the input buffer is a failed read
        return 0;
    }
    if (source->Read(worker.input, 0, length) < length) {
        Fail(payload, ELoadRefusal::kTruncated);
        return 0;
    }
    // The trailer is unmasked here for the next block's size; the worker unmasks the body.
    EnsureKeystream(payload, length - 4 > 4 ? length - 4 : 4);
    ApplyKeystream(worker.input + length - 4, 4, payload.keystream);
    return length;
}

bool CCustomDecompressInputStream::ReadBlockHeader(S_PAYLOAD& payload, qhgl::IInputStream* source) {
    std::uint8_t bytes[4];
    if (source == nullptr || source->Read(bytes, 0, 4) < 4) {
        return false;
    }
    EnsureKeystream(payload, 4);
    ApplyKeystream(bytes, 4, payload.keystream);
    std::memcpy(&payload.nextBlockSize, bytes, 4);
    return true;
}

bool CCustomDecompressInputStream::PostBlock(S_PAYLOAD& payload, qhgl::IInputStream* source,
                                             S_WORKER& worker) {
    const std::uint32_t blockSize = payload.nextBlockSize;
    payload.nextBlockSize = 0;
    if (worker.readPosition != worker.outputLength || blockSize == 0) {
        return false;
    }
    worker.compressedSize = blockSize;
    worker.readPosition = 0;
    worker.outputLength = 0;
    worker.keystream = payload.keystream;
    if (ReadMaskedBlock(payload, source, worker, static_cast<std::uint64_t>(blockSize) + 4) <
        static_cast<std::uint64_t>(blockSize) + 4) {
        worker.compressedSize = 0;
        return false;
    }
    std::memcpy(&payload.nextBlockSize, worker.input + blockSize, 4);
    worker.state.exchange(kStatePosted, std::memory_order_acq_rel);
    m_queue.Post();
    return true;
}

void CCustomDecompressInputStream::TopUp(std::uint32_t limit) {
    const std::uint32_t ring = GetRingSize();
    while (m_held < limit) {
        S_WORKER& tail = m_workers[(m_currentWorker + m_held) % ring];
        // The named payload goes on only where the open one has no block left to post.
        if (m_inner != nullptr && m_open.nextBlockSize != 0 && m_followHeld == 0) {
            if (PostBlock(m_open, m_inner, tail)) {
                ++m_held;
            }
        } else if (m_follow.source != nullptr && m_follow.nextBlockSize != 0) {
            if (PostBlock(m_follow, m_follow.source, tail)) {
                ++m_held;
                ++m_followHeld;
            }
        } else {
            return;
        }
    }
}

void CCustomDecompressInputStream::Reset() {
    for (std::uint32_t i = 0; i < GetRingSize(); ++i) {
        S_WORKER& worker = m_workers[i];
        SettleWorker(worker);
        worker.readPosition = 0;
        worker.outputLength = 0;
        worker.compressedSize = 0;
    }
    // Posting goes on at the queue's next position.
    m_currentWorker = GetRingSize() != 0 ? m_queue.GetPosted() % GetRingSize() : 0;
    m_held = 0;
    m_followHeld = 0;
    m_follow.source = nullptr;
    m_follow.nextBlockSize = 0;
}

bool CCustomDecompressInputStream::PrefetchMasked(qhgl::IInputStream* next, std::uint32_t seed) {
    if (seed == 0 || m_inner == nullptr || next == nullptr || next == m_inner || m_follow.source != nullptr) {
        return false;
    }
    // No job of an earlier named payload is left (it was taken over or dropped): its table is free.
    m_follow.keystreamLength = 0;
    m_follow.keystreamState = seed;
    m_follow.seed = seed;
    m_follow.failed = false;
    m_follow.failure = ELoadRefusal::kNone;
    if (!ReadBlockHeader(m_follow, next)) {
        return false; // the open of this payload reads its end and refuses it as before
    }
    m_follow.source = next;
    TopUp(GetRingSize());
    return true;
}

void CCustomDecompressInputStream::DropPrefetch() {
    if (m_follow.source == nullptr) {
        return;
    }
    if (m_inner == nullptr) {
        Reset();
        return;
    }
    // Behind an open payload the named one's jobs stay in their ring positions, emptied: the open payload
    // reads them as blocks that gave nothing, after its own (which ended before they were posted).
    for (std::uint32_t k = GetCurrentHeld(); k < m_held; ++k) {
        S_WORKER& worker = m_workers[(m_currentWorker + k) % GetRingSize()];
        SettleWorker(worker);
        worker.readPosition = 0;
        worker.outputLength = 0;
        worker.compressedSize = 0;
    }
    m_followHeld = 0;
    m_follow.source = nullptr;
    m_follow.nextBlockSize = 0;
}

void CCustomDecompressInputStream::PostAhead() {
    if (m_inner != nullptr) {
        TopUp(GetRingSize());
    }
}

bool CCustomDecompressInputStream::OpenMasked(qhgl::IInputStream* inner, std::uint32_t seed) {
    if (seed == 0 || m_workerCount == 0 || inner == nullptr) {
        return false;
    }
    if (inner == m_follow.source && seed == m_follow.seed) {
        // The payload named by PrefetchMasked: its blocks in flight become the open payload's.
        Close();
        std::uint8_t* freeTable = m_open.keystream;
        m_open = m_follow;
        m_open.source = nullptr;
        m_follow = S_PAYLOAD{};
        m_follow.keystream = freeTable;
        m_followHeld = 0;
        m_inner = inner;
        m_blockSize = kMaskedBlockSize;
        TopUp(m_workerCount);
        return true;
    }
    Close();
    Reset();
    m_inner = inner;
    m_open.failed = false;
    m_open.failure = ELoadRefusal::kNone;
    m_blockSize = kMaskedBlockSize;
    // Every job is settled: no worker reads the table while it starts afresh.
    m_open.keystreamLength = 0;
    m_open.keystreamState = seed;
    m_open.seed = seed;
    if (!ReadBlockHeader(m_open, m_inner)) {
        // The caller keeps its stream after a refused open (often one on its stack): hold on to none of it.
        m_inner = nullptr;
        Fail(m_open, ELoadRefusal::kShortHeader);
        return false;
    }
    for (std::uint32_t i = 0; i < GetRingSize(); ++i) {
        m_workers[i].state.exchange(kStateIdle, std::memory_order_acq_rel);
    }
    // One block per worker at once; reads post the blocks behind them.
    TopUp(m_workerCount);
    return true;
}

bool CCustomDecompressInputStream::Attach(qhgl::IInputStream*) {
    return false;
}

void CCustomDecompressInputStream::Close() {
    if (m_inner != nullptr) {
        m_inner->Close();
        m_inner = nullptr;
    }
    // The open payload's blocks still held are dropped; those of a payload named next stay in flight.
    while (GetCurrentHeld() != 0) {
        S_WORKER& worker = m_workers[m_currentWorker];
        SettleWorker(worker);
        worker.readPosition = 0;
        worker.outputLength = 0;
        worker.compressedSize = 0;
        m_currentWorker = (m_currentWorker + 1) % GetRingSize();
        --m_held;
    }
    if (m_follow.source == nullptr) {
        Reset();
    }
    m_blockSize = 0;
    m_open.nextBlockSize = 0;
}

std::uint64_t CCustomDecompressInputStream::TakeOutput(S_WORKER& worker, void* buffer, std::uint64_t offset,
                                                       std::uint64_t count) {
    if (GetCurrentHeld() == 0) {
        return 0; // the open payload's blocks are all read (the named payload's are not its own)
    }
    if (worker.state.load(std::memory_order_acquire) == kStatePosted) {
        // Not done yet: wait for a job up to half a ring further on instead, so that one wake-up of the
        // reader serves several blocks while the workers go on with the rest of the ring.
        const std::uint32_t ahead = std::min({GetCurrentHeld(), GetRingSize() / 2, 4u}) - 1;
        if (ahead != 0) {
            SettleWorker(m_workers[(m_currentWorker + ahead) % GetRingSize()]);
        }
    }
    SettleWorker(worker);
    if (worker.compressedSize != 0 && worker.outputLength == 0) {
        Fail(m_open, ELoadRefusal::kInflateFailed); // a posted block that inflated to nothing
    }
    const std::uint64_t available = worker.outputLength - worker.readPosition;
    const std::uint64_t k = available < count ? available : count;
    if (k != 0) {
        std::memcpy(static_cast<std::uint8_t*>(buffer) + offset, worker.output + worker.readPosition, k);
    }
    worker.readPosition += k;
    return k;
}

std::uint64_t CCustomDecompressInputStream::SkipOutput(S_WORKER& worker, std::uint64_t count) {
    if (GetCurrentHeld() == 0) {
        return 0;
    }
    SettleWorker(worker);
    const std::uint64_t available = worker.outputLength - worker.readPosition;
    const std::uint64_t k = available < count ? available : count;
    worker.readPosition += k;
    return k;
}

void CCustomDecompressInputStream::AdvanceIfDrained() {
    S_WORKER& worker = m_workers[m_currentWorker];
    if (GetCurrentHeld() != 0 && worker.readPosition == worker.outputLength) {
        worker.readPosition = 0;
        worker.outputLength = 0;
        worker.compressedSize = 0;
        m_currentWorker = (m_currentWorker + 1) % GetRingSize();
        const std::uint32_t held = m_held--;
        TopUp(held);
    }
}

std::uint64_t CCustomDecompressInputStream::Read(void* buffer, std::uint64_t offset, std::uint64_t count) {
    if (m_inner == nullptr || count == 0) {
        return 0;
    }
    TopUp(GetRingSize());
    std::uint64_t total = 0;
    std::uint64_t k = 0;
    do {
        k = TakeOutput(m_workers[m_currentWorker], buffer, offset + total, count - total);
        AdvanceIfDrained();
        TopUp(GetRingSize());
        total += k;
    } while (total < count && k > 0);
    return total;
}

std::uint64_t CCustomDecompressInputStream::ReadByte(std::uint8_t* destination) {
    return Read(destination, 0, 1);
}

std::uint64_t CCustomDecompressInputStream::SkipSourceBlock() {
    const std::uint64_t length = static_cast<std::uint64_t>(m_open.nextBlockSize) + 4;
    if (length > kMaskedInputCapacity) {
        Fail(m_open, ELoadRefusal::kBadFraming);
        return kNoBlock;
    }
    if (m_inner->Read(m_skipInput, 0, length) != length) {
        Fail(m_open, ELoadRefusal::kTruncated);
        return kNoBlock;
    }
    EnsureKeystream(m_open, length - 4 > 4 ? length - 4 : 4);
    ApplyKeystream(m_skipInput + length - 4, 4, m_open.keystream);
    std::memcpy(&m_open.nextBlockSize, m_skipInput + length - 4, 4);
    if (m_open.nextBlockSize != 0) {
        return m_blockSize; // every block but the last holds a whole block
    }
    // The payload's last block may be short: only inflating it tells its length.
    ApplyKeystream(m_skipInput, length - 4, m_open.keystream);
    const std::uint64_t plain =
        InflateBlock(m_skipInput, static_cast<std::uint32_t>(length - 4), m_skipOutput, kMaskedBlockSize);
    if (plain == 0) {
        Fail(m_open, ELoadRefusal::kInflateFailed);
    }
    return plain;
}

std::uint64_t CCustomDecompressInputStream::Skip(std::uint64_t count) {
    if (m_inner == nullptr || count == 0) {
        return 0;
    }
    std::uint64_t skipped = SkipOutput(m_workers[m_currentWorker], count);
    if (skipped == count) {
        AdvanceIfDrained();
        return count;
    }
    // Whole blocks beyond the ones the workers hold are passed in the source without a worker; the held
    // blocks are then taken in turn. Only bytes that exist are counted. (Blocks are passed in the source only
    // while the open payload still has some there, so none of a named payload is held yet.)
    std::uint64_t whole = (count - skipped) / m_blockSize;
    while (whole >= GetCurrentHeld() && m_open.nextBlockSize != 0) {
        const std::uint64_t passed = SkipSourceBlock();
        if (passed == kNoBlock) {
            Close();
            return skipped;
        }
        --whole;
        skipped += passed;
    }
    AdvanceIfDrained();
    for (std::uint64_t i = 0; i < whole && skipped < count && GetCurrentHeld() != 0; ++i) {
        S_WORKER& worker = m_workers[m_currentWorker];
        SettleWorker(worker);
        const std::uint64_t left = worker.outputLength - worker.readPosition;
        const std::uint64_t wanted = count - skipped < m_blockSize ? count - skipped : m_blockSize;
        const std::uint64_t taken = left < wanted ? left : wanted;
        if (taken == 0) {
            break; // nothing left to pass
        }
        skipped += taken;
        worker.readPosition += taken;
        AdvanceIfDrained();
    }
    while (skipped < count && m_inner != nullptr) {
        const std::uint64_t taken = SkipOutput(m_workers[m_currentWorker], count - skipped);
        AdvanceIfDrained();
        if (taken == 0) {
            break;
        }
        skipped += taken;
    }
    return skipped;
}

} // namespace wexo
