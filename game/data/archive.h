// `CArchive`: the serialiser that moves values between variables and a byte range, in either byte
// order, used by the save image and by the tables read from the packed archive.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kArchiveVersionCurrent = 0x20012000u;

enum E_ARCHIVE_MODE : int32_t {
    E_ARCHIVE_MODE_WRITE = 0,
    E_ARCHIVE_MODE_READ = 1,
    E_ARCHIVE_MODE_WRITE_REVERSED = 2,
    E_ARCHIVE_MODE_READ_REVERSED = 3,
    E_ARCHIVE_MODE_CLOSED = 4,
};

// Tag transferred before each story sub-goal and point record ("STAG").
inline constexpr uint32_t kArchiveRecordTag = 0x47415453u;

class CArchive {
public:
    CArchive() = default;

    // Binds the range; the write modes zero it first. Sets the version word to the current version
    // (a reader may replace it with a stored one). False for a null buffer or an unknown mode.
    bool Open(int32_t mode, uint32_t size, void* buffer);
    // Back to closed: no buffer, size 0.
    void Close();

    // Each transfer moves one value at the cursor and advances the cursor by its width. A transfer that
    // would pass the end of the range moves nothing (a read gives 0), leaves the cursor and marks the
    // archive overrun, so a short range can never be read or written past.
    uint32_t Transfer8(void* value);
    uint32_t Transfer16(void* value);
    uint32_t Transfer32(void* value);
    uint32_t Transfer64(void* value);
    uint32_t TransferBytes(void* bytes, uint32_t count);

    bool IsReading() const { return m_mode == E_ARCHIVE_MODE_READ || m_mode == E_ARCHIVE_MODE_READ_REVERSED; }
    bool IsWriting() const {
        return m_mode == E_ARCHIVE_MODE_WRITE || m_mode == E_ARCHIVE_MODE_WRITE_REVERSED;
    }
    bool IsOverrun() const { return m_overrun; }
    int32_t GetMode() const { return m_mode; }
    uint32_t GetVersion() const { return m_version; }
    void SetVersion(uint32_t version) { m_version = version; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetPosition() const { return static_cast<uint32_t>(m_cursor - m_buffer); }
    uint8_t* GetBuffer() const { return m_buffer; }

private:
    uint32_t TransferValue(void* value, uint32_t width);

    uint8_t* m_buffer = nullptr;
    uint8_t* m_cursor = nullptr;
    uint32_t m_size = 0;
    int32_t m_mode = E_ARCHIVE_MODE_CLOSED;
    uint32_t m_version = kArchiveVersionCurrent;
    bool m_overrun = false;
};

// n raw bytes by the archive's mode (never reversed: bytes have no order).
uint32_t ArchiveTransferBytes(CArchive* archive, void* bytes, uint32_t count);
// One record tag: written as kArchiveRecordTag; a reader takes whatever stands there without checking.
uint32_t ArchiveTransferTag(CArchive* archive);
