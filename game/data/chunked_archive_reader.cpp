// Chunk-by-chunk container reads.
#include "game/data/chunked_archive_reader.h"

#include <cstring>

bool ChunkedArchiveReader::Open(int32_t fileId) {
    Close();
    return m_view.Open(0, fileId);
}

void ChunkedArchiveReader::Close() {
    m_view.Release();
    m_copy = nullptr;
    m_copySize = 0;
}

uint32_t ChunkedArchiveReader::GetChunkCount() const {
    return CU32TableReader::GetCount(&m_view);
}

uint32_t ChunkedArchiveReader::CopyChunk(uint32_t i, void* buffer, uint32_t capacity) {
    const uint32_t size = CU32TableReader::Get(&m_view, i);
    const uint64_t rounded = (static_cast<uint64_t>(size) + kChunkUnit - 1) / kChunkUnit * kChunkUnit;
    if (buffer == nullptr || i >= GetChunkCount() || size == 0 || rounded > capacity) {
        return 0;
    }
    if (m_view.ReadEntry(i, buffer, size) == nullptr) {
        return 0;
    }
    std::memset(static_cast<uint8_t*>(buffer) + size, 0, static_cast<size_t>(rounded - size));
    m_copy = buffer;
    m_copySize = static_cast<uint32_t>(rounded);
    return m_copySize;
}
