// What every decoder shares: the caller's block, the lock, the attached stream with its state, the opening
// wait for the header bytes and the read-ahead policy once ready.
#pragma once

#include <cstdint>
#include <new>

#include "engine/sound/codecs/decoder.h"
#include "platform/kernel/critical_section.h"

namespace qhgl {

class CQHSLDecoderBase : public IQHSLDecoder {
public:
    QHSLResult Open(IQHSLStream* stream) override;
    IQHSLStream* Close() override;
    std::int32_t GetState() override;
    float GetBufferFill() override;
    bool IsFullyBuffered() override;
    QHSLResult Release(void** block) override;

    std::uint64_t FramesDelivered();

protected:
    explicit CQHSLDecoderBase(void* block) : m_block(block) {}
    // Header bytes the opening waits for (capped by the stream's total size and capacity).
    virtual std::uint32_t HeaderWait() const = 0;
    // Clears the decoder's own fields when a stream is attached; called with the lock held.
    virtual void OnOpen() {}
    // 0 in the ready state, else the state's error code.
    QHSLResult StateError() const;
    // -1 for a null request, -23 for another decoder's tag, -22 for a record below the minimum size.
    static QHSLResult CheckRequest(const QHSLDecodeRequest* request, std::uint32_t tag,
                                   std::uint32_t minimum);
    bool IsReady() const { return m_state == EQHSLDecoderState::Ready; }
    // The bytes the header wait guarantees: min(HeaderWait, total size, capacity).
    std::uint64_t HeaderBytes() const;
    // The ready state's policy: a stream fault fails the decoder; an idle, unbuffered stream less than a
    // quarter full asks for whole bytes in chunks.
    void KeepReadingAhead(std::uint64_t whole, std::uint64_t chunk);

    // Places a decoder of kind T at the block rounded up to 8; -1 for a null block, size 0 or null out.
    template <class T> static QHSLResult Place(void* block, std::uint32_t blockSize, IQHSLDecoder** out) {
        if (block == nullptr || blockSize == 0 || out == nullptr) {
            return kQHSLBadArgument;
        }
        void* place =
            reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(block) + 7) & ~std::uintptr_t{7});
        *out = new (place) T(block);
        return kQHSLOk;
    }

    void* m_block;
    plat::CCriticalSection m_lock;
    IQHSLStream* m_stream = nullptr;
    EQHSLDecoderState m_state = EQHSLDecoderState::Closed;
    std::uint64_t m_framesDelivered = 0;
};

} // namespace qhgl
