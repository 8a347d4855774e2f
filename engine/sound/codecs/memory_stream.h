// The stream over bytes that already lie in memory: every byte is buffered, fetches complete at once.
#pragma once

#include <cstdint>

#include "engine/sound/codecs/stream.h"

namespace qhgl {

class CQHSLMemoryStream final : public IQHSLStream {
public:
    // The block size the library asks of an owner: the object plus alignment slack.
    static std::uint32_t GetSize() { return sizeof(CQHSLMemoryStream) + 8; }
    // Places the stream at the block rounded up to 8; -1 for a null block, size 0 or null out.
    static QHSLResult Create(void* block, std::uint32_t blockSize, CQHSLMemoryStream** out);
    // Ends the stream in place and hands back its block; -1 for a null stream.
    static QHSLResult Destroy(CQHSLMemoryStream* stream, void** block);

    // -16 when already attached; -1 for null data or size 0. The range becomes the whole data.
    QHSLResult Attach(const void* data, std::uint64_t size);
    // The attached data (size when asked), or null when nothing is attached.
    const void* Detach(std::uint64_t* size);

    QHSLResult SetRange(std::uint64_t start, std::uint64_t end, std::uint64_t loopStart) override;
    QHSLResult GetRange(std::uint64_t* start, std::uint64_t* end, std::uint64_t* loopStart) override;
    QHSLResult SetBlockSize(std::uint32_t) override { return kQHSLOk; }
    bool IsFullyBuffered() override { return m_data != nullptr; }
    bool IsAtEnd() override;
    std::uint64_t GetTotalSize() override { return m_size; }
    QHSLResult Seek(std::uint64_t position) override;
    QHSLResult Consume(std::uint64_t count) override;
    std::uint64_t GetPosition() override { return m_position; }
    std::uint64_t GetCapacity() override { return m_size; }
    std::uint64_t GetAvailable() override;
    const std::uint8_t* GetData(std::uint32_t* count) override;
    QHSLResult Request(std::uint32_t count, std::uint32_t chunkSize) override;
    void Cancel() override {}
    QHSLResult Wait(std::uint32_t) override { return kQHSLOk; }
    QHSLResult GetStatus() override { return kQHSLOk; }
    void SetCallback(QHSLStreamCallback callback, void* user) override {
        m_callback = callback;
        m_user = user;
    }

private:
    explicit CQHSLMemoryStream(void* block) : m_block(block) {}

    void* m_block;
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
    const std::uint8_t* m_range = nullptr;
    std::uint64_t m_rangeLength = 0;
    std::uint64_t m_loopStart = kQHSLStreamNoLoop; // relative to the range start
    std::uint64_t m_position = 0;
    QHSLStreamCallback m_callback = nullptr;
    void* m_user = nullptr;
};

} // namespace qhgl
