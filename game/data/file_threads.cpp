// The game-file threads and the archive reads by file id.
#include "game/data/file_threads.h"

#include <atomic>

#include "game/data/back_read.h"
#include "game/data/file_reader.h"
#include "game/data/file_writer.h"

namespace {

std::atomic<CFileReader*> g_reader{nullptr};
std::atomic<CFileWriter*> g_writer{nullptr};
CBackReadWorker* g_backRead = nullptr;

} // namespace

bool StartFileThreads() {
    return StartFileThreadsAt(kLinkArchivePath);
}

bool StartFileThreadsAt(const std::string& archivePath) {
    if (g_reader.load(std::memory_order_acquire) != nullptr) {
        return true;
    }
    auto* reader = new CFileReader();
    auto* writer = new CFileWriter();
    auto* backRead = new CBackReadWorker();
    const bool ok = reader->Open(archivePath) == E_LINK_ARCHIVE_ERROR::NONE && reader->StartThread() &&
                    writer->StartThread() && backRead->Start();
    if (!ok) {
        delete backRead;
        delete writer;
        delete reader;
        return false;
    }
    g_backRead = backRead;
    SetBackReadWorker(backRead);
    g_writer.store(writer, std::memory_order_release);
    g_reader.store(reader, std::memory_order_release);
    return true;
}

void StopFileThreads() {
    CFileReader* reader = g_reader.load(std::memory_order_acquire);
    if (reader == nullptr) {
        return;
    }
    reader->SetAborted(true);
    // Jobs on the worker may still read files: stop it before the reader.
    SetBackReadWorker(nullptr);
    delete g_backRead;
    g_backRead = nullptr;
    CFileWriter* writer = g_writer.exchange(nullptr, std::memory_order_acq_rel);
    delete writer;
    reader->SetRefusing(true);
    g_reader.store(nullptr, std::memory_order_release);
    delete reader;
}

CFileReader* GetFileReader() {
    return g_reader.load(std::memory_order_acquire);
}

CFileWriter* GetFileWriter() {
    return g_writer.load(std::memory_order_acquire);
}

void* ReadLinkFile(int32_t fileId, void* buffer, uint64_t offset, uint64_t count,
                   qhgl::IMemoryAllocator* allocator) {
    CFileReader* reader = GetFileReader();
    return reader != nullptr ? reader->ReadFile(fileId, buffer, offset, count, allocator) : nullptr;
}

uint32_t GetLinkFileSize(int32_t fileId) {
    CFileReader* reader = GetFileReader();
    return reader != nullptr ? reader->GetFileSize(fileId) : 0;
}

bool IsGameFileAborted() {
    CFileReader* reader = GetFileReader();
    return reader != nullptr && reader->IsAborted();
}
