// The serialiser.
#include "game/data/archive.h"

#include <cstring>

bool CArchive::Open(int32_t mode, uint32_t size, void* buffer) {
    if (buffer == nullptr || mode < E_ARCHIVE_MODE_WRITE || mode > E_ARCHIVE_MODE_READ_REVERSED) {
        return false;
    }
    m_buffer = static_cast<uint8_t*>(buffer);
    m_cursor = m_buffer;
    m_size = size;
    m_mode = mode;
    m_version = kArchiveVersionCurrent;
    m_overrun = false;
    if (IsWriting()) {
        std::memset(m_buffer, 0, size);
    }
    return true;
}

void CArchive::Close() {
    m_buffer = nullptr;
    m_cursor = nullptr;
    m_size = 0;
    m_mode = E_ARCHIVE_MODE_CLOSED;
}

uint32_t CArchive::TransferValue(void* value, uint32_t width) {
    if (m_buffer == nullptr || m_mode == E_ARCHIVE_MODE_CLOSED || value == nullptr) {
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(value);
    if (width > m_size - GetPosition()) {
        m_overrun = true;
        if (IsReading()) {
            std::memset(out, 0, width);
        }
        return 0;
    }
    const bool reversed = m_mode == E_ARCHIVE_MODE_WRITE_REVERSED || m_mode == E_ARCHIVE_MODE_READ_REVERSED;
    for (uint32_t i = 0; i < width; ++i) {
        const uint32_t j = reversed ? width - 1 - i : i;
        if (IsReading()) {
            out[j] = m_cursor[i];
        } else {
            m_cursor[i] = out[j];
        }
    }
    m_cursor += width;
    return width;
}

uint32_t CArchive::Transfer8(void* value) {
    return TransferValue(value, 1);
}
uint32_t CArchive::Transfer16(void* value) {
    return TransferValue(value, 2);
}
uint32_t CArchive::Transfer32(void* value) {
    return TransferValue(value, 4);
}
uint32_t CArchive::Transfer64(void* value) {
    return TransferValue(value, 8);
}

uint32_t CArchive::TransferBytes(void* bytes, uint32_t count) {
    if (m_buffer == nullptr || m_mode == E_ARCHIVE_MODE_CLOSED || (bytes == nullptr && count != 0)) {
        return 0;
    }
    if (count > m_size - GetPosition()) {
        m_overrun = true;
        if (IsReading()) {
            std::memset(bytes, 0, count);
        }
        return 0;
    }
    if (IsReading()) {
        std::memcpy(bytes, m_cursor, count);
    } else {
        std::memcpy(m_cursor, bytes, count);
    }
    m_cursor += count;
    return count;
}

uint32_t ArchiveTransferBytes(CArchive* archive, void* bytes, uint32_t count) {
    return archive != nullptr ? archive->TransferBytes(bytes, count) : 0;
}

uint32_t ArchiveTransferTag(CArchive* archive) {
    if (archive == nullptr) {
        return 0;
    }
    uint32_t tag = kArchiveRecordTag;
    return archive->Transfer32(&tag);
}
