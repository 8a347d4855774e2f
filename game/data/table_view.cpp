// Container file views.
#include "game/data/table_view.h"

#include <cstring>

#include "engine/core/engine_heap.h"
#include "game/data/file_reader.h"
#include "game/data/file_threads.h"
#include "game/data/load_refusal.h"

namespace {

uint32_t Swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

qhgl::IMemoryAllocator* HeapOr(qhgl::IMemoryAllocator* allocator) {
    return allocator != nullptr ? allocator : &qhgl::CEngineHeap::Get();
}

} // namespace

const char* GetTableViewRefusalName(E_TABLE_VIEW_REFUSAL refusal) {
    switch (refusal) {
    case E_TABLE_VIEW_REFUSAL::NONE:
        return "none";
    case E_TABLE_VIEW_REFUSAL::READ_FAILED:
        return "container file unreadable";
    case E_TABLE_VIEW_REFUSAL::BAD_LAYOUT:
        return "unknown container layout";
    case E_TABLE_VIEW_REFUSAL::TOO_SHORT:
        return "container shorter than its entry words";
    case E_TABLE_VIEW_REFUSAL::ENTRY_PAST_END:
        return "container entry outside the file";
    }
    return "unknown";
}

uint32_t CXLSTableView::Word(uint32_t index) const {
    uint32_t v = 0;
    std::memcpy(&v, m_data + 4 * static_cast<size_t>(index), 4);
    return m_bigEndian ? Swap32(v) : v;
}

bool CXLSTableView::Check(int32_t layout, const uint8_t* data, uint32_t size, uint32_t* start,
                          uint32_t* stride) {
    if (layout < 0 || layout > 5) {
        m_refusal = E_TABLE_VIEW_REFUSAL::BAD_LAYOUT;
        return false;
    }
    const int32_t form = layout % 3;
    *start = form == 2 ? 0 : 1;
    *stride = form == 1 ? 1 : 2;
    if (data == nullptr || size < 4) {
        m_refusal = E_TABLE_VIEW_REFUSAL::TOO_SHORT;
        return false;
    }
    uint32_t count = 0;
    std::memcpy(&count, data, 4);
    if (layout >= 3) {
        count = Swap32(count);
    }
    // Every word that GetEntry and GetWord may read must lie in the file.
    const uint64_t words = count == 0 ? 1 : 2 + *start + static_cast<uint64_t>(count - 1) * *stride;
    if (words * 4 > size) {
        m_refusal = E_TABLE_VIEW_REFUSAL::TOO_SHORT;
        return false;
    }
    return true;
}

bool CXLSTableView::Bind(int32_t layout, const void* data, uint32_t size) {
    uint32_t start = 0;
    uint32_t stride = 0;
    if (!Check(layout, static_cast<const uint8_t*>(data), size, &start, &stride)) {
        NoteLoadRefusal("container view", GetTableViewRefusalName(m_refusal));
        return false;
    }
    Release();
    m_data = static_cast<uint8_t*>(const_cast<void*>(data));
    m_size = size;
    m_entryStart = start;
    m_entryStride = stride;
    m_bigEndian = layout >= 3;
    m_owned = false;
    m_headerOnly = false;
    m_refusal = E_TABLE_VIEW_REFUSAL::NONE;
    return true;
}

bool CXLSTableView::LoadById(int32_t layout, int32_t fileId) {
    const uint32_t size = GetLinkFileSize(fileId);
    void* data = ReadLinkFile(fileId, nullptr, 0, 0, nullptr);
    if (data == nullptr) {
        m_refusal = E_TABLE_VIEW_REFUSAL::READ_FAILED;
        return false;
    }
    if (!Bind(layout, data, size)) {
        qhgl::CEngineHeap::Get().Free(data);
        return false;
    }
    m_owned = true;
    m_fileId = fileId;
    return true;
}

bool CXLSTableView::Open(int32_t /*baseIndex*/, int32_t fileId, qhgl::IMemoryAllocator* allocator) {
    uint32_t count = 0;
    if (ReadLinkFile(fileId, &count, 0, 4, nullptr) == nullptr) {
        m_refusal = E_TABLE_VIEW_REFUSAL::READ_FAILED;
        return false;
    }
    const uint64_t headerSize = 4 + static_cast<uint64_t>(count) * 8;
    if (headerSize > GetLinkFileSize(fileId)) {
        m_refusal = E_TABLE_VIEW_REFUSAL::TOO_SHORT;
        NoteLoadRefusal("container view", GetTableViewRefusalName(m_refusal));
        return false;
    }
    qhgl::IMemoryAllocator* heap = HeapOr(allocator);
    void* header = heap->AllocateAligned(headerSize, 16, nullptr);
    if (header == nullptr) {
        return false;
    }
    if (ReadLinkFile(fileId, header, 0, headerSize, nullptr) == nullptr ||
        !Bind(0, header, static_cast<uint32_t>(headerSize))) {
        heap->Free(header);
        return false;
    }
    m_owned = true;
    m_allocator = allocator;
    m_fileId = fileId;
    m_headerOnly = true;
    return true;
}

void* CXLSTableView::ReadEntry(uint32_t n, void* buffer, uint32_t size) {
    if (m_data == nullptr || n >= GetCount() || m_entryStride != 2) {
        return nullptr;
    }
    const uint32_t offset = Word(m_entryStart + n * m_entryStride);
    const uint32_t entrySize = Word(1 + m_entryStart + n * m_entryStride);
    const uint32_t length = size != 0 ? size : entrySize;
    if (length > entrySize || length == 0) {
        return nullptr;
    }
    if (!m_headerOnly) {
        if (offset > m_size || entrySize > m_size - offset) {
            return nullptr;
        }
        qhgl::IMemoryAllocator* heap = HeapOr(m_allocator);
        void* out = buffer != nullptr ? buffer : heap->AllocateAligned(length, 16, nullptr);
        if (out != nullptr) {
            std::memcpy(out, m_data + offset, length);
        }
        return out;
    }
    return ReadLinkFile(m_fileId, buffer, offset, length, buffer != nullptr ? nullptr : HeapOr(m_allocator));
}

const uint8_t* CXLSTableView::GetEntry(uint32_t n) {
    if (m_headerOnly) {
        // The header alone cannot answer an address: read the whole file once.
        const int32_t fileId = m_fileId;
        CXLSTableView whole;
        if (!whole.LoadById(0, fileId)) {
            return nullptr;
        }
        Release();
        m_data = whole.m_data;
        m_size = whole.m_size;
        m_entryStart = whole.m_entryStart;
        m_entryStride = whole.m_entryStride;
        m_bigEndian = false;
        m_owned = true;
        m_fileId = fileId;
        whole.m_data = nullptr;
        whole.m_owned = false;
    }
    if (m_data == nullptr || n >= GetCount()) {
        return nullptr;
    }
    const uint32_t offset = Word(m_entryStart + n * m_entryStride);
    const uint32_t entrySize = m_entryStride == 2 ? Word(1 + m_entryStart + n * m_entryStride) : 0;
    if (offset > m_size || entrySize > m_size - offset) {
        m_refusal = E_TABLE_VIEW_REFUSAL::ENTRY_PAST_END;
        NoteLoadRefusal("container view", GetTableViewRefusalName(m_refusal));
        return nullptr;
    }
    return m_data + offset;
}

uint32_t CXLSTableView::GetWord(uint32_t n) const {
    if (m_data == nullptr || n >= GetCount()) {
        return 0;
    }
    return Word(1 + m_entryStart + n * m_entryStride);
}

uint32_t CXLSTableView::GetCount() const {
    return m_data != nullptr ? Word(0) : 0;
}

void CXLSTableView::Release() {
    if (m_owned && m_data != nullptr) {
        HeapOr(m_allocator)->Free(m_data);
    }
    if (m_owned) {
        m_data = nullptr;
        m_size = 0;
    }
    m_owned = false;
    m_headerOnly = false;
    m_fileId = -1;
    m_allocator = nullptr;
}

namespace CU32TableReader {

bool Init(CXLSTableView* view, int32_t layout, const void* data, uint32_t size) {
    return view != nullptr && view->Bind(layout, data, size);
}

uint32_t Get(const CXLSTableView* view, uint32_t n) {
    return view != nullptr ? view->GetWord(n) : 0;
}

uint32_t GetCount(const CXLSTableView* view) {
    return view != nullptr ? view->GetCount() : 0;
}

} // namespace CU32TableReader
