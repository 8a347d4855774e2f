// The byte stream every decoder reads through: a window (range) of attached data with a read position, an
// optional loop over the window's tail, and fetches that may complete asynchronously.
#pragma once

#include <cstdint>

#include "engine/sound/core/result.h"

namespace qhgl {

// No loop.
inline constexpr std::uint64_t kQHSLStreamNoLoop = ~0ull;

using QHSLStreamCallback = void (*)(std::int32_t result, void* user);

class IQHSLStream {
public:
    // The range [start, end) of the attached data, with loopStart in it or kQHSLStreamNoLoop; the position
    // returns to 0.
    virtual QHSLResult SetRange(std::uint64_t start, std::uint64_t end, std::uint64_t loopStart) = 0;
    virtual QHSLResult GetRange(std::uint64_t* start, std::uint64_t* end, std::uint64_t* loopStart) = 0;
    virtual QHSLResult SetBlockSize(std::uint32_t blockSize) = 0;
    virtual bool IsFullyBuffered() = 0;
    virtual bool IsAtEnd() = 0;
    virtual std::uint64_t GetTotalSize() = 0;
    // Positions are relative to the range start.
    virtual QHSLResult Seek(std::uint64_t position) = 0;
    // Advances, wrapping into the loop segment when the range end is reached.
    virtual QHSLResult Consume(std::uint64_t count) = 0;
    virtual std::uint64_t GetPosition() = 0;
    virtual std::uint64_t GetCapacity() = 0;
    virtual std::uint64_t GetAvailable() = 0;
    // The bytes at the position and how many follow contiguously; null when none.
    virtual const std::uint8_t* GetData(std::uint32_t* count) = 0;
    virtual QHSLResult Request(std::uint32_t count, std::uint32_t chunkSize) = 0;
    virtual void Cancel() = 0;
    // 0 milliseconds waits without limit.
    virtual QHSLResult Wait(std::uint32_t timeoutMs) = 0;
    // The last fetch's result; -2 while one is pending.
    virtual QHSLResult GetStatus() = 0;
    virtual void SetCallback(QHSLStreamCallback callback, void* user) = 0;
    virtual ~IQHSLStream() = default;
    // Loads size source bytes from an attached offset into a block kept beside the streamed data (the Vorbis
    // cacher); other streams answer -26 and null.
    virtual QHSLResult LoadHeadBlock(std::uint64_t offset, std::uint32_t size) {
        (void)offset;
        (void)size;
        return kQHSLUnsupported;
    }
    virtual const std::uint8_t* GetHeadBlock() { return nullptr; }
};

} // namespace qhgl
