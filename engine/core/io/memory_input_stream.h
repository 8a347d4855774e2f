// Input stream over a caller's memory block; the block is never freed by the stream.
#pragma once

#include "engine/core/io/input_stream.h"

namespace qhgl {

class CMemoryInputStream : public IInputStream {
public:
    // An empty stream: start, size and position zero.
    CMemoryInputStream() = default;
    ~CMemoryInputStream() override = default;

    // Attaches [buffer + offset, buffer + offset + size) at position 0; false (nothing changed) on a null
    // buffer.
    bool Open(const void* buffer, uint64_t offset, uint64_t size);
    // Detaches the block: start, size and position zero.
    void Close() override;
    // Advances by min(count, bytes left).
    uint64_t Skip(uint64_t count) override;
    uint64_t ReadByte(uint8_t* out) override;
    // Copies min(count, bytes left) to buffer + offset and advances.
    uint64_t Read(void* buffer, uint64_t offset, uint64_t count) override;
    // Moves to an absolute position clamped to the size; returns the new position.
    uint64_t Seek(uint64_t position);

    const uint8_t* GetStart() const { return m_start; }
    uint64_t GetSize() const { return m_size; }
    uint64_t GetPosition() const { return m_position; }

private:
    const uint8_t* m_start = nullptr;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};

} // namespace qhgl
