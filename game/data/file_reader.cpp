// Reader of the packed main archive and its "FileReader" thread.
#include "game/data/file_reader.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/engine_heap.h"
#include "game/data/link_keystream.h"
#include "game/data/load_refusal.h"

namespace {

std::atomic<bool> g_applicationRefusesReads{false};

constexpr uint64_t kBlockAlignment = 16;

// Temporary buffers for stored bytes come from the engine heap and go back to it.
struct S_HEAP_BLOCK {
    uint8_t* bytes = nullptr;
    ~S_HEAP_BLOCK() { qhgl::CEngineHeap::Get().Free(bytes); }
    bool Allocate(uint64_t size) {
        bytes = static_cast<uint8_t*>(
            qhgl::CEngineHeap::Get().AllocateAligned(size == 0 ? 1 : size, kBlockAlignment, nullptr));
        return bytes != nullptr;
    }
};

} // namespace

void SetApplicationFileReadRefusal(bool refusing) {
    g_applicationRefusesReads.store(refusing, std::memory_order_release);
}

bool IsApplicationFileReadRefused() {
    return g_applicationRefusesReads.load(std::memory_order_acquire);
}

const char* GetLinkReadResultName(E_LINK_READ_RESULT result) {
    switch (result) {
    case E_LINK_READ_RESULT::OK:
        return "ok";
    case E_LINK_READ_RESULT::BAD_ID:
        return "bad file id";
    case E_LINK_READ_RESULT::NO_FILE:
        return "no file";
    case E_LINK_READ_RESULT::EMPTY:
        return "empty range";
    case E_LINK_READ_RESULT::REFUSED:
        return "reads refused";
    case E_LINK_READ_RESULT::NOT_OPEN:
        return "no archive";
    case E_LINK_READ_RESULT::BAD_RANGE:
        return "range past the end of the file";
    case E_LINK_READ_RESULT::ALLOC_FAILED:
        return "allocation failed";
    case E_LINK_READ_RESULT::READ_FAILED:
        return "read failed";
    case E_LINK_READ_RESULT::CORRUPT:
        return "corrupt entry";
    }
    return "unknown";
}

struct CFileReader::S_REQUEST {
    int32_t fileId;
    void* buffer;
    uint64_t offset;
    uint64_t count;
    qhgl::IMemoryAllocator* allocator;
    void* answer = nullptr;
    E_LINK_READ_RESULT result = E_LINK_READ_RESULT::READ_FAILED;
    uint64_t bytesRead = 0;
    plat::CEvent done{true, false};
};

CFileReader::CFileReader() = default;

CFileReader::~CFileReader() {
    StopThread();
    Close();
}

E_LINK_ARCHIVE_ERROR CFileReader::Open(const std::string& archivePath) {
    Close();
    auto refuse = [this](E_LINK_ARCHIVE_ERROR error) {
        NoteLoadRefusal("packed archive", GetLinkArchiveErrorName(error));
        Close();
        return error;
    };
    if (m_file.Open(archivePath, plat::E_FILE_ACCESS::READ, plat::E_FILE_CREATE::OPEN_EXISTING) !=
        plat::E_FS_ERROR::OK) {
        return refuse(E_LINK_ARCHIVE_ERROR::MISSING);
    }
    const int64_t fileSize = m_file.GetSize();
    if (fileSize < 0) {
        return refuse(E_LINK_ARCHIVE_ERROR::READ_FAILED);
    }
    const uint64_t size = static_cast<uint64_t>(fileSize);
    uint8_t headerBytes[kLinkArchiveHeaderSize] = {};
    size_t got = 0;
    if (size >= kLinkArchiveHeaderSize &&
        (m_file.ReadAt(0, headerBytes, sizeof headerBytes, &got) != plat::E_FS_ERROR::OK ||
         got != sizeof headerBytes)) {
        return refuse(E_LINK_ARCHIVE_ERROR::READ_FAILED);
    }
    S_LINK_ARCHIVE_HEADER header;
    E_LINK_ARCHIVE_ERROR error = ParseLinkArchiveHeader(
        headerBytes, size >= kLinkArchiveHeaderSize ? sizeof headerBytes : 0, size, &header);
    if (error != E_LINK_ARCHIVE_ERROR::NONE) {
        return refuse(error);
    }
    // The header has been checked against the file size, so the index bytes exist.
    std::vector<uint8_t> index(static_cast<size_t>(header.payloadStart));
    if (m_file.ReadAt(0, index.data(), index.size(), &got) != plat::E_FS_ERROR::OK || got != index.size()) {
        return refuse(E_LINK_ARCHIVE_ERROR::READ_FAILED);
    }
    error = ParseLinkArchiveIndex(header, index.data(), index.size(), size, &m_entries);
    if (error != E_LINK_ARCHIVE_ERROR::NONE) {
        return refuse(error);
    }
    m_fileSize = size;
    m_payloadStart = header.payloadStart;

    // Patch files replace archive files by id; they are plain bytes.
    std::error_code ec;
    const std::filesystem::path patchFolder = std::filesystem::path(archivePath).parent_path() / "patch_data";
    if (std::filesystem::is_directory(patchFolder, ec)) {
        for (const auto& item : std::filesystem::directory_iterator(patchFolder, ec)) {
            const std::string name = item.path().filename().string();
            char* end = nullptr;
            const long id = std::strtol(name.c_str(), &end, 10);
            if (end == name.c_str() || std::strcmp(end, ".bin") != 0 || id < 0 || id >= kLinkFileNone) {
                continue;
            }
            const uintmax_t patchSize = item.file_size(ec);
            if (ec || patchSize == 0 || patchSize > UINT32_MAX) {
                NoteLoadRefusal("patch file", "empty or larger than 4 GiB");
                ec.clear();
                continue;
            }
            m_patches[static_cast<int32_t>(id)] =
                S_PATCH{item.path().string(), static_cast<uint32_t>(patchSize)};
        }
    }
    return E_LINK_ARCHIVE_ERROR::NONE;
}

void CFileReader::Close() {
    m_file.Close();
    m_entries.clear();
    m_patches.clear();
    m_fileSize = 0;
    m_payloadStart = 0;
}

bool CFileReader::StartThread() {
    return m_service.Start("FileReader", &CFileReader::ThreadMain, this);
}

void CFileReader::StopThread() {
    m_service.Stop();
    m_threadId.store(0, std::memory_order_release);
}

uint32_t CFileReader::ThreadMain(void* self) {
    CFileReader* reader = static_cast<CFileReader*>(self);
    reader->m_threadId.store(plat::CurrentThreadId(), std::memory_order_release);
    for (;;) {
        S_REQUEST* request = nullptr;
        {
            plat::CCriticalSectionGuard guard(reader->m_lock);
            if (!reader->m_queue.empty()) {
                request = reader->m_queue.front();
                reader->m_queue.pop_front();
            }
        }
        if (request != nullptr) {
            reader->Serve(request);
            continue;
        }
        // Quit only once the queue is drained, so no caller is left waiting.
        if (reader->m_service.IsQuitRequested()) {
            return 0;
        }
        reader->m_service.WaitForWork();
    }
}

void CFileReader::Serve(S_REQUEST* request) {
    request->answer = ReadNow(request->fileId, request->buffer, request->offset, request->count,
                              request->allocator, &request->result, &request->bytesRead);
    request->done.Set();
}

uint32_t CFileReader::GetFileSize(int32_t fileId) const {
    const uint32_t id = static_cast<uint32_t>(fileId);
    if (id >= static_cast<uint32_t>(kLinkFileNone)) {
        return 0;
    }
    const auto patch = m_patches.find(fileId);
    if (patch != m_patches.end()) {
        return patch->second.size;
    }
    if (id >= m_entries.size()) {
        return 0;
    }
    return m_entries[id].unpackedSize;
}

void* CFileReader::ReadFile(int32_t fileId, void* buffer, uint64_t offset, uint64_t count,
                            qhgl::IMemoryAllocator* allocator, E_LINK_READ_RESULT* result,
                            uint64_t* bytesRead) {
    const bool onOtherThread =
        m_service.IsServing() && plat::CurrentThreadId() != m_threadId.load(std::memory_order_acquire);
    if (!onOtherThread) {
        return ReadNow(fileId, buffer, offset, count, allocator, result, bytesRead);
    }
    S_REQUEST request{fileId, buffer, offset, count, allocator};
    {
        plat::CCriticalSectionGuard guard(m_lock);
        m_queue.push_back(&request);
    }
    m_service.Wake();
    request.done.Wait(plat::kInfinite);
    if (result != nullptr) {
        *result = request.result;
    }
    if (bytesRead != nullptr) {
        *bytesRead = request.bytesRead;
    }
    return request.answer;
}

bool CFileReader::ReadStored(uint64_t offset, void* buffer, size_t size) {
    size_t got = 0;
    return m_file.ReadAt(offset, buffer, size, &got) == plat::E_FS_ERROR::OK && got == size;
}

void* CFileReader::ReadNow(int32_t fileId, void* buffer, uint64_t offset, uint64_t count,
                           qhgl::IMemoryAllocator* allocator, E_LINK_READ_RESULT* result,
                           uint64_t* bytesRead) {
    uint8_t* owned = nullptr;
    qhgl::IMemoryAllocator* const heap = allocator != nullptr ? allocator : &qhgl::CEngineHeap::Get();
    uint64_t length = 0;
    auto finish = [&](E_LINK_READ_RESULT r) -> void* {
        if (result != nullptr) {
            *result = r;
        }
        if (bytesRead != nullptr) {
            *bytesRead = r == E_LINK_READ_RESULT::OK ? length : 0;
        }
        if (r != E_LINK_READ_RESULT::OK) {
            if (owned != nullptr) {
                heap->Free(owned);
            }
            if (r != E_LINK_READ_RESULT::BAD_ID && r != E_LINK_READ_RESULT::NO_FILE) {
                NoteLoadRefusal("archive read", GetLinkReadResultName(r));
            }
            return nullptr;
        }
        return buffer != nullptr ? buffer : owned;
    };

    const uint32_t id = static_cast<uint32_t>(fileId);
    if (id == static_cast<uint32_t>(kLinkFileNone)) {
        return finish(E_LINK_READ_RESULT::NO_FILE);
    }
    if (id > static_cast<uint32_t>(kLinkFileNone)) {
        return finish(E_LINK_READ_RESULT::BAD_ID);
    }
    if (IsRefusing() || IsApplicationFileReadRefused()) {
        return finish(E_LINK_READ_RESULT::REFUSED);
    }
    if (!IsOpen()) {
        return finish(E_LINK_READ_RESULT::NOT_OPEN);
    }
    const auto patch = m_patches.find(fileId);
    const bool patched = patch != m_patches.end();
    if (!patched && id >= m_entries.size()) {
        return finish(E_LINK_READ_RESULT::BAD_ID);
    }
    const uint64_t fileSize = patched ? patch->second.size : m_entries[id].unpackedSize;
    if (fileSize == 0) {
        return finish(E_LINK_READ_RESULT::NO_FILE);
    }
    if (offset > fileSize || count > fileSize - offset) {
        return finish(E_LINK_READ_RESULT::BAD_RANGE);
    }
    length = count != 0 ? count : fileSize - offset;
    if (length == 0) {
        return finish(E_LINK_READ_RESULT::EMPTY);
    }
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    if (destination == nullptr) {
        owned = static_cast<uint8_t*>(heap->AllocateAligned(length, kBlockAlignment, nullptr));
        if (owned == nullptr) {
            return finish(E_LINK_READ_RESULT::ALLOC_FAILED);
        }
        destination = owned;
    }

    if (patched) {
        plat::CFile file;
        size_t got = 0;
        if (file.Open(patch->second.path, plat::E_FILE_ACCESS::READ, plat::E_FILE_CREATE::OPEN_EXISTING) !=
                plat::E_FS_ERROR::OK ||
            file.ReadAt(offset, destination, static_cast<size_t>(length), &got) != plat::E_FS_ERROR::OK ||
            got != length) {
            return finish(E_LINK_READ_RESULT::READ_FAILED);
        }
        return finish(E_LINK_READ_RESULT::OK);
    }

    const S_LINK_INDEX_ENTRY& entry = m_entries[id];
    if ((entry.flags & kLinkEntryCompressed) == 0) {
        // Raw files: read only the range and decipher it at its position in the stream.
        if (!ReadStored(entry.offset + offset, destination, static_cast<size_t>(length))) {
            return finish(E_LINK_READ_RESULT::READ_FAILED);
        }
        if ((entry.flags & kLinkEntryEnciphered) != 0) {
            ApplyLinkFileKeystreamAt(LinkFileKey(fileId), offset, destination, static_cast<size_t>(length));
        }
        return finish(E_LINK_READ_RESULT::OK);
    }

    // Compressed files are inflated whole; a range is cut from the inflated bytes.
    S_HEAP_BLOCK stored;
    if (!stored.Allocate(entry.storedSize)) {
        return finish(E_LINK_READ_RESULT::ALLOC_FAILED);
    }
    if (!ReadStored(entry.offset, stored.bytes, entry.storedSize)) {
        return finish(E_LINK_READ_RESULT::READ_FAILED);
    }
    const bool whole = offset == 0 && length == entry.unpackedSize;
    S_HEAP_BLOCK inflated;
    if (!whole && !inflated.Allocate(entry.unpackedSize)) {
        return finish(E_LINK_READ_RESULT::ALLOC_FAILED);
    }
    uint8_t* out = whole ? destination : inflated.bytes;
    if (DecodeLinkFile(fileId, entry, stored.bytes, out) != E_LINK_ARCHIVE_ERROR::NONE) {
        return finish(E_LINK_READ_RESULT::CORRUPT);
    }
    if (!whole) {
        std::memcpy(destination, inflated.bytes + offset, static_cast<size_t>(length));
    }
    return finish(E_LINK_READ_RESULT::OK);
}
