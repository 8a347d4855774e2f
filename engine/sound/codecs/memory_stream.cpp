// The memory stream.
#include "engine/sound/codecs/memory_stream.h"

#include <algorithm>
#include <new>

namespace qhgl {

QHSLResult CQHSLMemoryStream::Create(void* block, std::uint32_t blockSize, CQHSLMemoryStream** out) {
    if (block == nullptr || blockSize == 0 || out == nullptr) {
        return kQHSLBadArgument;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    void* place = reinterpret_cast<void*>((address + 7) & ~static_cast<std::uintptr_t>(7));
    *out = new (place) CQHSLMemoryStream(block);
    return kQHSLOk;
}

QHSLResult CQHSLMemoryStream::Destroy(CQHSLMemoryStream* stream, void** block) {
    if (stream == nullptr) {
        return kQHSLBadArgument;
    }
    if (block != nullptr) {
        *block = stream->m_block;
    }
    stream->~CQHSLMemoryStream();
    return kQHSLOk;
}

QHSLResult CQHSLMemoryStream::Attach(const void* data, std::uint64_t size) {
    if (m_data != nullptr && m_size != 0) {
        return kQHSLAlreadyDone;
    }
    if (data == nullptr || size == 0) {
        return kQHSLBadArgument;
    }
    m_data = static_cast<const std::uint8_t*>(data);
    m_size = size;
    m_range = m_data;
    m_rangeLength = size;
    m_loopStart = kQHSLStreamNoLoop;
    m_position = 0;
    return kQHSLOk;
}

const void* CQHSLMemoryStream::Detach(std::uint64_t* size) {
    if (m_data == nullptr) {
        return nullptr;
    }
    if (size != nullptr) {
        *size = m_size;
    }
    const void* data = m_data;
    m_data = nullptr;
    m_size = 0;
    m_range = nullptr;
    m_rangeLength = 0;
    m_position = 0;
    m_loopStart = kQHSLStreamNoLoop;
    return data;
}

QHSLResult CQHSLMemoryStream::SetRange(std::uint64_t start, std::uint64_t end, std::uint64_t loopStart) {
    if (start > m_size || end > m_size || start >= end ||
        (loopStart != kQHSLStreamNoLoop && (loopStart < start || loopStart >= end))) {
        return kQHSLBadArgument;
    }
    m_range = m_data + start;
    m_rangeLength = end - start;
    m_loopStart = loopStart == kQHSLStreamNoLoop ? kQHSLStreamNoLoop : loopStart - start;
    m_position = 0;
    return kQHSLOk;
}

QHSLResult CQHSLMemoryStream::GetRange(std::uint64_t* start, std::uint64_t* end, std::uint64_t* loopStart) {
    const std::uint64_t first = m_range != nullptr ? static_cast<std::uint64_t>(m_range - m_data) : 0;
    if (start != nullptr) {
        *start = first;
    }
    if (end != nullptr) {
        *end = first + m_rangeLength;
    }
    if (loopStart != nullptr) {
        *loopStart = m_loopStart == kQHSLStreamNoLoop ? kQHSLStreamNoLoop : first + m_loopStart;
    }
    return kQHSLOk;
}

bool CQHSLMemoryStream::IsAtEnd() {
    if (m_range == nullptr) {
        return true;
    }
    if (m_loopStart != kQHSLStreamNoLoop) {
        return false;
    }
    return m_position >= m_rangeLength;
}

QHSLResult CQHSLMemoryStream::Seek(std::uint64_t position) {
    if (position >= m_rangeLength) {
        return kQHSLPositionRange;
    }
    m_position = position;
    return kQHSLOk;
}

QHSLResult CQHSLMemoryStream::Consume(std::uint64_t count) {
    if (count == 0) {
        return kQHSLOk;
    }
    std::uint64_t next = m_position + count;
    if (next < m_position || next > m_rangeLength) {
        if (m_loopStart == kQHSLStreamNoLoop) {
            return kQHSLPositionRange;
        }
        // Wrap by whole loop lengths at once: the result is the same as repeated subtraction.
        const std::uint64_t loopLength = m_rangeLength - m_loopStart;
        const std::uint64_t beyond =
            next < m_position ? count - (m_rangeLength - m_position) : next - m_rangeLength;
        next = m_loopStart + beyond % loopLength;
    } else if (next == m_rangeLength && m_loopStart != kQHSLStreamNoLoop) {
        next = m_loopStart;
    }
    m_position = next;
    return kQHSLOk;
}

std::uint64_t CQHSLMemoryStream::GetAvailable() {
    if (m_loopStart == kQHSLStreamNoLoop) {
        return m_rangeLength - std::min(m_position, m_rangeLength);
    }
    // Distinct bytes: inside the loop segment a whole loop's worth, before it everything up to the end.
    return m_rangeLength - std::min(m_position, m_loopStart);
}

const std::uint8_t* CQHSLMemoryStream::GetData(std::uint32_t* count) {
    if (m_range == nullptr) {
        if (count != nullptr) {
            *count = 0;
        }
        return nullptr;
    }
    const std::uint64_t left = m_rangeLength - std::min(m_position, m_rangeLength);
    if (count != nullptr) {
        *count = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, UINT32_MAX));
    }
    return m_range + m_position;
}

QHSLResult CQHSLMemoryStream::Request(std::uint32_t, std::uint32_t) {
    if (m_callback != nullptr) {
        m_callback(kQHSLOk, m_user);
    }
    return kQHSLOk;
}

} // namespace qhgl
