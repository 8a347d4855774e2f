// Input stream over a caller's memory block.
#include "engine/core/io/memory_input_stream.h"

#include <algorithm>
#include <cstring>

namespace qhgl {

bool CMemoryInputStream::Open(const void* buffer, uint64_t offset, uint64_t size) {
    if (buffer == nullptr) {
        return false;
    }
    m_start = static_cast<const uint8_t*>(buffer) + offset;
    m_size = size;
    m_position = 0;
    return true;
}

void CMemoryInputStream::Close() {
    m_start = nullptr;
    m_size = 0;
    m_position = 0;
}

uint64_t CMemoryInputStream::Skip(uint64_t count) {
    const uint64_t step = std::min(count, m_size - m_position);
    m_position += step;
    return step;
}

uint64_t CMemoryInputStream::ReadByte(uint8_t* out) {
    if (out == nullptr || m_position >= m_size) {
        return 0;
    }
    *out = m_start[m_position++];
    return 1;
}

uint64_t CMemoryInputStream::Read(void* buffer, uint64_t offset, uint64_t count) {
    if (buffer == nullptr) {
        return 0;
    }
    const uint64_t step = std::min(count, m_size - m_position);
    if (step != 0) {
        std::memcpy(static_cast<uint8_t*>(buffer) + offset, m_start + m_position, step);
        m_position += step;
    }
    return step;
}

uint64_t CMemoryInputStream::Seek(uint64_t position) {
    m_position = std::min(position, m_size);
    return m_position;
}

} // namespace qhgl
