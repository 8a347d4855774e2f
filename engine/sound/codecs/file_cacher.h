// The stream that reads ahead from a slow source on its own worker thread ("Qhsl2FileCacher") into a
// buffer given by its owner: a whole image when the range fits the buffer, else a ring that follows the
// position and understands the loop.
#pragma once

#include <cstdint>
#include <new>

#include "engine/sound/codecs/stream.h"
#include "engine/sound/core/stream_source.h"
#include "engine/sound/core/sync.h"
#include "engine/sound/core/thread.h"

namespace qhgl {

// Worker settings: priority one of -15, -2 to 2, 15; flags bit 0 creates it suspended; stack 0 or >= 16 KiB.
struct QHSLThreadDesc {
    std::int32_t priority = 0;
    std::uint32_t flags = 0;
    std::int32_t stackSize = 0;
};

class CQHSLFileCacher : public IQHSLStream {
public:
    static std::uint32_t GetSize() { return sizeof(CQHSLFileCacher) + 8; }
    // -1 for a null or empty block, buffer or out, or a buffer with no 16-byte aligned room; else the
    // worker's start result.
    static QHSLResult Create(const QHSLThreadDesc* settings, void* block, std::uint32_t blockSize,
                             void* buffer, std::uint32_t bufferSize, CQHSLFileCacher** out);
    // Stops the worker and ends the object in place; the block goes back through block.
    static QHSLResult Destroy(CQHSLFileCacher* cacher, void** block);

    CQHSLFileCacher(void* block, std::uint8_t* buffer, std::uint32_t capacity);
    ~CQHSLFileCacher() override;
    CQHSLFileCacher(const CQHSLFileCacher&) = delete;
    CQHSLFileCacher& operator=(const CQHSLFileCacher&) = delete;

    QHSLResult Start(const QHSLThreadDesc& settings);
    QHSLResult Stop();

    // -38 when a source is attached; -1 for a null source or a range outside it (length 0: to its end).
    QHSLResult Attach(IQHSLStreamSource* source, std::uint64_t offset, std::uint64_t length);
    // Waits for a fetch in flight, then lets go of the source and returns it.
    IQHSLStreamSource* Detach();

    QHSLResult SetRange(std::uint64_t start, std::uint64_t end, std::uint64_t loopStart) override;
    QHSLResult GetRange(std::uint64_t* start, std::uint64_t* end, std::uint64_t* loopStart) override;
    QHSLResult SetBlockSize(std::uint32_t blockSize) override;
    bool IsFullyBuffered() override;
    bool IsAtEnd() override;
    std::uint64_t GetTotalSize() override;
    QHSLResult Seek(std::uint64_t position) override;
    QHSLResult Consume(std::uint64_t count) override;
    std::uint64_t GetPosition() override;
    std::uint64_t GetCapacity() override;
    std::uint64_t GetAvailable() override;
    const std::uint8_t* GetData(std::uint32_t* count) override;
    QHSLResult Request(std::uint32_t count, std::uint32_t chunkSize) override;
    void Cancel() override;
    QHSLResult Wait(std::uint32_t timeoutMs) override;
    QHSLResult GetStatus() override;
    void SetCallback(QHSLStreamCallback callback, void* user) override;
    virtual std::uint32_t GetBufferSize() { return m_capacity; }

protected:
    // Hooks for a derived stream that decodes what the worker reads.
    virtual void OnAttached() {}
    virtual void OnDetached() {}
    // Called by the worker at each wake-up with the lock held; a derived class that releases the lock
    // clears *lockHeld.
    virtual QHSLResult OnWorkerStep(bool* lockHeld) {
        (void)lockHeld;
        return kQHSLOk;
    }
    virtual QHSLResult ReadSource(std::uint64_t offset, void* dest, std::uint32_t count, std::uint64_t* read);

    // Where a cacher goes in its owner's block (rounded up to 8) and the 16-byte aligned whole part of its
    // buffer; false for a null or empty block or buffer, or a buffer with no aligned room.
    struct SPlacement {
        void* place = nullptr;
        std::uint8_t* buffer = nullptr;
        std::uint32_t capacity = 0;
    };
    static bool PlacementOf(const QHSLThreadDesc* settings, void* block, std::uint32_t blockSize,
                            void* buffer, std::uint32_t bufferSize, SPlacement* out);
    // Builds a cacher of kind T in place and starts its worker; a worker that does not start ends it again.
    template <class T>
    static QHSLResult PlaceAndStart(const QHSLThreadDesc* settings, void* block, std::uint32_t blockSize,
                                    void* buffer, std::uint32_t bufferSize, T** out) {
        SPlacement at;
        if (out == nullptr || !PlacementOf(settings, block, blockSize, buffer, bufferSize, &at)) {
            return kQHSLBadArgument;
        }
        T* cacher = new (at.place) T(block, at.buffer, at.capacity);
        const QHSLResult result = cacher->Start(*settings);
        if (result != kQHSLOk) {
            cacher->~T();
            return result;
        }
        *out = cacher;
        return kQHSLOk;
    }

    // The derived stream's view of the cache state (all under the lock).
    static std::int32_t WorkerEntry(void* self);
    std::int32_t WorkerLoop();

    bool IsRingMode() const { return m_end > m_window; }
    bool HasLoop() const { return m_loop != kQHSLStreamNoLoop; }
    std::uint64_t RangeLength() const { return m_end - m_start; }
    std::uint64_t LoopLength() const { return m_end - m_loop; }
    std::uint64_t CacheEnd() const;
    // Absolute end of an image-mode run that may have wrapped into the loop.
    std::uint64_t WrappedEnd() const;
    void ClearState();
    void DropCache(std::uint64_t target);
    QHSLResult MoveTo(std::uint64_t target);
    void EndBurst();
    void FinishFetch(QHSLResult status, bool notify);
    std::uint8_t* Buffer() const { return m_buffer; }

    void* m_block;
    IQHSLStreamSource* m_source = nullptr;
    CQHSLThread m_worker;
    bool m_stop = false;
    bool m_workerStarted = false;
    bool m_burstOpen = false;
    plat::CCriticalSection m_lock;
    QHSLEventHandle m_requestEvent = nullptr;
    QHSLEventHandle m_doneEvent = nullptr;
    QHSLResult m_status = kQHSLOk;
    std::uint8_t* m_buffer;
    std::uint32_t m_capacity;
    std::uint64_t m_base = 0;
    std::uint64_t m_length = 0;
    std::uint64_t m_start = 0;
    std::uint64_t m_end = 0;
    std::uint64_t m_loop = kQHSLStreamNoLoop;
    std::uint32_t m_window = 0;
    std::uint32_t m_head = 0;
    std::uint32_t m_count = 0;
    std::uint64_t m_position = 0;
    std::uint64_t m_fetch = 0;
    std::uint32_t m_pending = 0;
    std::uint32_t m_chunk = 0;
    QHSLStreamCallback m_callback = nullptr;
    void* m_user = nullptr;
};

} // namespace qhgl
