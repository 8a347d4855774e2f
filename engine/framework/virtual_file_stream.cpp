// Sub-file input stream served by the engine's file system.
#include "engine/framework/virtual_file_stream.h"

#include "engine/framework/engine.h"

namespace wexo {

CVirtualFileInputStream::~CVirtualFileInputStream() {
    CloseFile();
}

std::uint64_t CVirtualFileInputStream::Open(CEngine* engine, std::uint64_t file, std::uint64_t offset,
                                            std::uint64_t size, std::uint32_t flags,
                                            std::uint32_t fileClass) {
    Close();
    if (engine == nullptr || engine->GetFileSystem() == nullptr) {
        return 0;
    }
    // A range must lie inside the file; the file system would cut it short instead.
    const std::uint64_t fileSize = engine->GetFileSystem()->GetFileSize(file);
    qhgl::FileHandle handle = qhgl::kNoFileHandle;
    if (offset > fileSize || size > fileSize - offset ||
        engine->GetFileSystem()->OpenFileRange(file, offset, size, flags | 1u, fileClass, &handle) !=
            qhgl::kFileResultOk) {
        return 0;
    }
    m_engine = engine;
    m_handle = handle;
    m_position = offset;
    return handle;
}

void CVirtualFileInputStream::CloseFile() {
    if (m_handle != 0) {
        m_engine->GetFileSystem()->CloseFile(&m_handle, false);
        m_engine = nullptr;
        m_handle = 0;
        m_position = 0;
    }
}

void CVirtualFileInputStream::Close() {
    CloseFile();
}

std::uint64_t CVirtualFileInputStream::ReadFile(void* destination, std::uint64_t count) {
    if (m_handle == 0) {
        return 0;
    }
    std::uint64_t n = 0;
    if (m_engine->GetFileSystem()->ReadFile(m_handle, destination, count, &n, false) != qhgl::kFileResultOk) {
        n = 0;
    }
    m_position += n;
    return n;
}

std::uint64_t CVirtualFileInputStream::SkipFile(std::uint64_t count) {
    if (m_handle == 0) {
        return 0;
    }
    // A forward seek stops at the end of the range; the distance moved is what was skipped.
    qhgl::CFileSystem& files = *m_engine->GetFileSystem();
    const std::uint64_t before = files.GetFilePosition(m_handle);
    const std::uint64_t left = files.GetFileSize(m_handle) - before;
    std::uint64_t after = before;
    const auto distance = static_cast<std::int64_t>(count < left ? count : left);
    if (files.SeekFile(m_handle, distance, qhgl::kFileSeekCurrent, &after, false) != qhgl::kFileResultOk) {
        return 0;
    }
    const std::uint64_t n = after - before;
    m_position += n;
    return n;
}

std::uint64_t CVirtualFileInputStream::Skip(std::uint64_t count) {
    return SkipFile(count);
}
std::uint64_t CVirtualFileInputStream::ReadByte(std::uint8_t* destination) {
    return Read(destination, 0, 1);
}
std::uint64_t CVirtualFileInputStream::Read(void* buffer, std::uint64_t offset, std::uint64_t count) {
    return ReadFile(static_cast<std::uint8_t*>(buffer) + offset, count);
}

} // namespace wexo
