// Input stream over a file opened through the engine file system.
#pragma once

#include "engine/core/io/file_system.h"
#include "engine/core/io/input_stream.h"

namespace qhgl {

// Open mode for reading, the only mode a file input stream serves.
inline constexpr uint32_t kFileOpenModeRead = 2;

class CFileInputStream : public IInputStream {
public:
    // Uses the file system of the engine's system object.
    CFileInputStream() = default;
    // Uses the given file system (null: the system object's).
    explicit CFileInputStream(CFileSystem* fileSystem) : m_fileSystem(fileSystem) {}
    // Closes an open file.
    ~CFileInputStream() override;

    // Closes any open file, then opens path through the file system and moves to byte `offset`. The mode
    // and the reserved word are handed to the file system as the open parameter and argument. True when
    // the file is open (a seek that fails closes it again).
    bool Open(const char* path, uint64_t offset = 0, uint32_t mode = kFileOpenModeRead,
              uint64_t reserved = 0);
    void Close() override;
    bool IsOpen() const { return m_handle != kNoFileHandle; }

    // Size of the whole file in bytes, 0 when nothing is open.
    uint64_t GetSize() const;
    uint64_t GetPosition() const;
    FileHandle GetHandle() const { return m_handle; }

    // Moves forward by up to count bytes (not past the end); returns the distance moved.
    uint64_t Skip(uint64_t count) override;
    uint64_t ReadByte(uint8_t* out) override;
    // Waits for the read; returns the bytes read (0 on a failed read).
    uint64_t Read(void* buffer, uint64_t offset, uint64_t count) override;
    uint64_t Read(void* buffer, uint64_t count) { return Read(buffer, 0, count); }

private:
    CFileSystem* ResolveFileSystem() const;

    CFileSystem* m_fileSystem = nullptr;
    // The file system the open handle belongs to.
    CFileSystem* m_openedOn = nullptr;
    FileHandle m_handle = kNoFileHandle;
};

} // namespace qhgl
