// `ChunkedArchiveReader`: reads a container file of the packed archive chunk by chunk (stage grids),
// each chunk copied into the caller's buffer in whole units of 128 bytes.
#pragma once

#include <cstdint>

#include "game/data/table_view.h"

inline constexpr uint32_t kChunkUnit = 128;

class ChunkedArchiveReader {
public:
    // Reads the file's entry table only; false when the file is no container.
    bool Open(int32_t fileId);
    void Close();
    uint32_t GetChunkCount() const;
    // Copies chunk i and zero-fills up to the next multiple of 128 bytes; the bytes used, 0 when the
    // chunk does not exist or the rounded size exceeds the capacity.
    uint32_t CopyChunk(uint32_t i, void* buffer, uint32_t capacity);
    // The buffer and size of the last copy.
    const void* GetCopy() const { return m_copy; }
    uint32_t GetCopySize() const { return m_copySize; }

private:
    CXLSTableView m_view;
    const void* m_copy = nullptr;
    uint32_t m_copySize = 0;
};
