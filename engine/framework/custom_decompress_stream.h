// Streams that decode masked, block-compressed payloads with a pool of "zlib_worker" threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/io/input_stream.h"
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
    bool Attach(qhgl::IInputStream* inner) override;
    bool ShutdownWorkers() override;

    std::uint32_t GetWorkerCount() const { return m_workerCount; }
    bool HasFailed() const override { return m_failed; }
    ELoadRefusal GetFailure() const override { return m_failure; }
    // Blocks inflated so far (for tests of the skip path).
    std::uint64_t GetInflatedBlockCount() const { return m_inflated.load(std::memory_order_relaxed); }

private:
    std::uint32_t PostBlock(S_WORKER& worker, std::uint32_t blockSize, std::uint32_t seed);
    std::uint64_t ReadMaskedBlock(S_WORKER& worker, std::uint64_t length);
    std::uint64_t ReadBlockHeader(std::uint32_t seed);
    // Marks the payload failed for `reason` (the first reason stays).
    void Fail(ELoadRefusal reason);
    std::uint64_t TakeOutput(S_WORKER& worker, void* buffer, std::uint64_t offset, std::uint64_t count);
    std::uint64_t SkipOutput(S_WORKER& worker, std::uint64_t count);
    // Passes the next block in the source (not posted to a worker); answers its plain length, or kNoBlock
    // when the source or the framing fails.
    static constexpr std::uint64_t kNoBlock = ~std::uint64_t{0};
    std::uint64_t SkipSourceBlock(std::uint32_t seed);
    void SettleWorker(S_WORKER& worker);
    void StopWorker(S_WORKER& worker);
    void AdvanceIfDrained();
    // Body of a "zlib_worker" engine thread; the record is its S_WORKER.
    static std::uint32_t WorkerMain(qhgl::CThread* thread, void* record);

    qhgl::IMemoryAllocator* m_workerAllocator = nullptr;
    std::uint8_t* m_workerBlock = nullptr;
    // Buffers of a block a skip passes in the source (inside the worker block).
    std::uint8_t* m_skipOutput = nullptr;
    std::uint8_t* m_skipInput = nullptr;
    S_WORKER* m_workers = nullptr;
    std::uint32_t m_blockSize = 0;
    std::uint32_t m_workerCount = 0;
    std::uint32_t m_currentWorker = 0;
    std::uint32_t m_nextBlockSize = 0;
    std::uint32_t m_bufferStride = 0;
    std::atomic<std::uint64_t> m_inflated{0};
    bool m_failed = false;
    ELoadRefusal m_failure = ELoadRefusal::kNone;
};

} // namespace wexo
