// Input stream over a file opened through the engine file system.
#include "engine/core/io/file_input_stream.h"

#include "engine/core/system.h"

namespace qhgl {

CFileInputStream::~CFileInputStream() {
    CFileInputStream::Close();
}

CFileSystem* CFileInputStream::ResolveFileSystem() const {
    if (m_fileSystem != nullptr) {
        return m_fileSystem;
    }
    CSystem* system = GetSystem();
    return system != nullptr ? system->GetFileSystem() : nullptr;
}

bool CFileInputStream::Open(const char* path, uint64_t offset, uint32_t mode, uint64_t reserved) {
    Close();
    CFileSystem* files = ResolveFileSystem();
    if (files == nullptr) {
        return false;
    }
    FileHandle handle = kNoFileHandle;
    if (files->OpenFile(path, 0, mode, &handle, reserved, false) != kFileResultOk) {
        return false;
    }
    if (offset != 0) {
        uint64_t position = 0;
        if (offset > static_cast<uint64_t>(INT64_MAX) ||
            files->SeekFile(handle, static_cast<int64_t>(offset), kFileSeekBegin, &position, false) !=
                kFileResultOk) {
            files->CloseFile(&handle, false);
            return false;
        }
    }
    m_openedOn = files;
    m_handle = handle;
    return true;
}

void CFileInputStream::Close() {
    if (m_handle != kNoFileHandle) {
        m_openedOn->CloseFile(&m_handle, false);
        m_handle = kNoFileHandle;
        m_openedOn = nullptr;
    }
}

uint64_t CFileInputStream::GetSize() const {
    return m_handle != kNoFileHandle ? m_openedOn->GetFileSize(m_handle) : 0;
}

uint64_t CFileInputStream::GetPosition() const {
    return m_handle != kNoFileHandle ? m_openedOn->GetFilePosition(m_handle) : 0;
}

uint64_t CFileInputStream::Skip(uint64_t count) {
    if (m_handle == kNoFileHandle || count == 0) {
        return 0;
    }
    const uint64_t before = m_openedOn->GetFilePosition(m_handle);
    const int64_t distance =
        count > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(count);
    uint64_t after = before;
    if (m_openedOn->SeekFile(m_handle, distance, kFileSeekCurrent, &after, false) != kFileResultOk) {
        return 0;
    }
    return after - before;
}

uint64_t CFileInputStream::ReadByte(uint8_t* out) {
    return Read(out, 0, 1);
}

uint64_t CFileInputStream::Read(void* buffer, uint64_t offset, uint64_t count) {
    if (m_handle == kNoFileHandle || buffer == nullptr || count == 0) {
        return 0;
    }
    uint64_t got = 0;
    if (m_openedOn->ReadFile(m_handle, static_cast<uint8_t*>(buffer) + offset, count, &got, false) !=
        kFileResultOk) {
        return 0;
    }
    return got;
}

} // namespace qhgl
