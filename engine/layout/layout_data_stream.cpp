// Sections of a screen-layout file read one by one from an input stream, with their data blocks indexed.
#include "engine/layout/layout_data_stream.h"

#include <cstring>

namespace qhgl::scl {

namespace {

const AllocationTag kTag(kLayoutAllocationTag);

IMemoryAllocator* TargetOf(CAllocatorHolder* holder) {
    return holder ? holder->GetAllocator() : nullptr;
}

} // namespace

CLayoutDataStream::CLayoutDataStream(CAllocatorHolder* primary, CAllocatorHolder* fallback)
    : m_primary(primary), m_fallback(fallback) {
    if (primary) {
        primary->AddReference();
    }
    if (fallback) {
        fallback->AddReference();
    }
}

CLayoutDataStream::~CLayoutDataStream() {
    Reset();
}

u64 CLayoutDataStream::ReadInput(void* destination, u64 count) {
    const u64 read = m_input ? m_input->Read(destination, 0, count) : 0;
    m_filePosition += static_cast<u32>(read);
    return read;
}

bool CLayoutDataStream::SkipInput(u64 count) {
    const u64 skipped = m_input && count ? m_input->Skip(count) : 0;
    m_filePosition += static_cast<u32>(skipped);
    return skipped == count;
}

bool CLayoutDataStream::ReadFileHeader() {
    if (m_headerRead || !m_input) {
        return false;
    }
    u8 bytes[kScreenLayoutFileHeaderSize];
    if (ReadInput(bytes, 8) != 8) {
        return false;
    }
    u32 magic;
    std::memcpy(&magic, bytes, 4);
    if (magic != kScreenLayoutMagic) {
        return false;
    }
    if (ReadInput(bytes + 8, kScreenLayoutFileHeaderSize - 8) != kScreenLayoutFileHeaderSize - 8) {
        return false;
    }
    NormaliseScreenLayoutHeader(bytes, &m_header);
    return true;
}

bool CLayoutDataStream::ReadSectionHeader(SSectionRecord* record) {
    if (ReadInput(&record->header, kScreenLayoutSectionHeaderSize) != kScreenLayoutSectionHeaderSize) {
        return false;
    }
    record->start = m_filePosition - kScreenLayoutSectionHeaderSize;
    return true;
}

bool CLayoutDataStream::OpenAtSection(IInputStream* input, u32 sectionId) {
    m_buffered = true;
    m_input = input;
    if (!ReadFileHeader()) {
        return false;
    }
    SSectionRecord record;
    bool found = false;
    for (u32 i = 0; i < m_header.sectionCount; ++i) {
        if (!ReadSectionHeader(&record)) {
            return false;
        }
        if (record.header.id == sectionId) {
            found = true;
            break;
        }
        if (!SkipInput(u64{record.header.recordTableSize} + record.header.restSize)) {
            return false;
        }
    }
    if (!found) {
        return false;
    }
    m_headerRead = true;
    return EnterSection(record);
}

void CLayoutDataStream::FreeSection() {
    if (m_buffer) {
        if (IMemoryAllocator* from = TargetOf(m_bufferFromFallback ? m_fallback : m_primary)) {
            from->Free(m_buffer);
        }
    }
    m_buffer = nullptr;
    m_bufferSize = 0;
    m_sectionStream.Close();
    IMemoryAllocator* indexAllocator = TargetOf(m_indexHolder);
    for (u32 i = 0; i < m_index.GetCount(); ++i) {
        if (indexAllocator) {
            indexAllocator->Free(m_index.At(i)->lengths);
            indexAllocator->Free(m_index.At(i)->offsets);
        }
    }
    m_index.Release();
    m_index.BindAllocator(nullptr);
    if (m_indexHolder) {
        m_indexHolder->Release();
        m_indexHolder = nullptr;
    }
    m_ready = false;
}

bool CLayoutDataStream::EnterSection(const SSectionRecord& record) {
    FreeSection();
    m_section = SSectionRecord{};
    const u64 headerEnd = u64{record.start} + kScreenLayoutSectionHeaderSize;
    if (m_filePosition < headerEnd && !SkipInput(headerEnd - m_filePosition)) {
        return false;
    }
    if (record.header.size <= kScreenLayoutSectionHeaderSize ||
        record.header.size - kScreenLayoutSectionHeaderSize > kMaxSectionSize) {
        return false;
    }
    const u32 payload = record.header.size - kScreenLayoutSectionHeaderSize;
    IMemoryAllocator* primary = TargetOf(m_primary);
    IMemoryAllocator* fallback = TargetOf(m_fallback);
    m_bufferFromFallback = false;
    m_buffer = primary ? static_cast<u8*>(primary->AllocateCleared(payload, &kTag)) : nullptr;
    if (!m_buffer) {
        m_buffer = fallback ? static_cast<u8*>(fallback->AllocateCleared(payload, &kTag)) : nullptr;
        m_bufferFromFallback = true;
    }
    if (!m_buffer) {
        return false;
    }
    m_bufferSize = payload;
    // A file cut short inside the payload leaves the rest of the section zero.
    ReadInput(m_buffer, payload);
    m_sectionStream.Open(m_buffer, 0, payload);
    m_section = record;
    if (!BuildIndex()) {
        m_section = SSectionRecord{};
        FreeSection();
        return false;
    }
    return true;
}

void CLayoutDataStream::SeekInSection(u32 position) {
    m_sectionStream.Seek(position);
}

bool CLayoutDataStream::BuildIndex() {
    IMemoryAllocator* allocator = TargetOf(m_primary);
    if (!allocator) {
        return false;
    }
    m_indexHolder = CAllocatorHolder::Create(allocator, allocator);
    if (!m_indexHolder) {
        return false;
    }
    m_index.BindAllocator(m_indexHolder);
    const S_SCL_SECTION_HEADER& header = m_section.header;
    m_index.Reserve(header.blockCount);
    if (header.blockCount != 0) {
        if (header.firstBlockOffset < kScreenLayoutSectionHeaderSize) {
            return false;
        }
        SeekInSection(header.firstBlockOffset - kScreenLayoutSectionHeaderSize);
    }
    for (u32 b = 0; b < header.blockCount; ++b) {
        const u32 position = static_cast<u32>(m_sectionStream.GetPosition());
        S_SCL_DATA_BLOCK_HEADER block;
        if (m_sectionStream.Read(&block, 0, sizeof(block)) != sizeof(block)) {
            return false;
        }
        const u64 left = m_bufferSize - m_sectionStream.GetPosition();
        // Every item takes at least its offset and its length word: a count the section cannot hold is
        // refused before anything is allocated for it.
        if (block.itemCount > left / 8) {
            return false;
        }
        SBlockEntry entry{block.key, position, block.itemCount, nullptr, nullptr};
        if (block.itemCount != 0) {
            const u64 bytes = u64{block.itemCount} * 4;
            entry.lengths = static_cast<u32*>(allocator->AllocateCleared(bytes, &kTag));
            entry.offsets = static_cast<u32*>(allocator->AllocateCleared(bytes, &kTag));
            if (!entry.lengths || !entry.offsets) {
                allocator->Free(entry.lengths);
                allocator->Free(entry.offsets);
                return false;
            }
        }
        // The entry is listed first so that a failure below frees its arrays with the index.
        m_index.Push(entry);
        if (m_index.GetCount() != b + 1) {
            allocator->Free(entry.lengths);
            allocator->Free(entry.offsets);
            return false;
        }
        for (u32 j = 0; j < block.itemCount; ++j) {
            u32 offset;
            if (m_sectionStream.Read(&offset, 0, 4) != 4) {
                return false;
            }
            entry.offsets[j] = offset + 4 * block.itemCount;
        }
        for (u32 j = 0; j < block.itemCount; ++j) {
            u32 length;
            if (m_sectionStream.Read(&length, 0, 4) != 4) {
                return false;
            }
            entry.lengths[j] = length;
            m_sectionStream.Skip(length);
        }
    }
    m_ready = true;
    return true;
}

bool CLayoutDataStream::NextSection() {
    if (!m_headerRead) {
        return false;
    }
    const u64 next = u64{m_section.start} + m_section.header.size;
    if (next > m_filePosition && !SkipInput(next - m_filePosition)) {
        return false;
    }
    SSectionRecord record;
    if (!ReadSectionHeader(&record)) {
        return false;
    }
    return EnterSection(record);
}

bool CLayoutDataStream::ReadRecord(u32 index, void* destination, u32 limit) {
    const S_SCL_SECTION_HEADER& header = m_section.header;
    if (!m_headerRead || !m_buffer || header.recordCount == 0) {
        return false;
    }
    const u32 size = header.recordTableSize / header.recordCount;
    if (size > limit) {
        return false;
    }
    if (index < header.recordCount) {
        const u64 position = u64{index} * size;
        SeekInSection(position < m_bufferSize ? static_cast<u32>(position) : m_bufferSize);
    }
    return m_sectionStream.Read(destination, 0, size) == size;
}

bool CLayoutDataStream::ReadAtOffset(u32 offset, void* destination, u32 count) {
    if (!m_headerRead || !m_buffer) {
        return false;
    }
    const u64 position = u64{offset} + m_section.header.recordTableOffset;
    if (position < kScreenLayoutSectionHeaderSize) {
        return false;
    }
    const u64 inSection = position - kScreenLayoutSectionHeaderSize;
    if (inSection > m_bufferSize) {
        return false;
    }
    SeekInSection(static_cast<u32>(inSection));
    return m_sectionStream.Read(destination, 0, count) == count;
}

const CLayoutDataStream::SBlockEntry* CLayoutDataStream::FindItem(u32 key, s16 index) const {
    if (!m_headerRead || !m_ready || index < 0) {
        return nullptr;
    }
    for (u32 i = 0; i < m_index.GetCount(); ++i) {
        const SBlockEntry* entry = m_index.At(i);
        if (entry->key == key) {
            return static_cast<u32>(index) < entry->count ? entry : nullptr;
        }
    }
    return nullptr;
}

u32 CLayoutDataStream::GetItemLength(u32 key, s16 index) const {
    const SBlockEntry* entry = FindItem(key, index);
    return entry ? entry->lengths[index] : 0xFFFFFFFFu;
}

bool CLayoutDataStream::ReadItem(void* destination, u32 key, s16 index, u32 capacity) {
    const SBlockEntry* entry = FindItem(key, index);
    if (!entry) {
        return false;
    }
    const u32 length = entry->lengths[index];
    if (length > capacity) {
        return false;
    }
    const u64 position = u64{entry->position} + 16 + entry->offsets[index];
    if (position > m_bufferSize) {
        return false;
    }
    SeekInSection(static_cast<u32>(position));
    return m_sectionStream.Read(destination, 0, length) == length;
}

void CLayoutDataStream::Reset() {
    FreeSection();
    m_section = SSectionRecord{};
    m_header = S_SCL_FILE_HEADER{};
    m_filePosition = 0;
    m_headerRead = false;
    m_input = nullptr;
    if (m_primary) {
        m_primary->Release();
        m_primary = nullptr;
    }
    if (m_fallback) {
        m_fallback->Release();
        m_fallback = nullptr;
    }
}

} // namespace qhgl::scl
