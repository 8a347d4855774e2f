// The reading layer under the layout data loader: a screen-layout file's header from an input stream,
// then its sections one by one, each loaded whole with its data blocks indexed, so that records are read
// by index or offset and items by block key and item index. The stream only moves forward through the
// file; inside the current section it seeks freely.
#pragma once

#include "engine/core/io/memory_input_stream.h"
#include "engine/layout/gp_container.h"
#include "engine/layout/screen_layout_file.h"

namespace qhgl::scl {

class CLayoutDataStream {
public:
    // A section's payload above this size is refused: layout sections are small, and the whole payload
    // is allocated before it is read.
    static constexpr u32 kMaxSectionSize = 16u << 20;

    struct SSectionRecord {
        S_SCL_SECTION_HEADER header{};
        u32 start = 0; // the file position of the section's header
    };
    // One data block of the current section. Offsets already include the 4 x count bytes of the offset
    // table, so an item lies at position + 16 + offset.
    struct SBlockEntry {
        u32 key;
        u32 position;
        u32 count;
        u32* lengths;
        u32* offsets;
    };

    // Section buffers come from the primary holder's allocator, else from the fallback's; each holder
    // gains a count.
    CLayoutDataStream(CAllocatorHolder* primary, CAllocatorHolder* fallback);
    ~CLayoutDataStream();
    CLayoutDataStream(const CLayoutDataStream&) = delete;
    CLayoutDataStream& operator=(const CLayoutDataStream&) = delete;

    // Reads the file header and enters the first section with the id among the first section-count
    // sections; false when the header is short or wrong, the section is missing or cannot be entered.
    bool OpenAtSection(IInputStream* input, u32 sectionId);
    // Reads the magic and the 68 bytes after it and normalises them; false when already read or short.
    bool ReadFileHeader();
    bool EnterSection(const SSectionRecord& record);
    // Enters the section after the current one.
    bool NextSection();
    u32 GetCurrentSectionId() const { return m_section.header.id; }
    const S_SCL_FILE_HEADER& GetFileHeader() const { return m_header; }
    const SSectionRecord& GetCurrentSection() const { return m_section; }

    // Record i of a fixed-record section into destination (which the caller zero-filled); false when the
    // record is larger than limit or not all of it could be read.
    bool ReadRecord(u32 index, void* destination, u32 limit);
    // Bytes at an offset from the start of the record table.
    bool ReadAtOffset(u32 offset, void* destination, u32 count);
    // The item's length; 0xFFFFFFFF without a block of that key or an item of that index.
    u32 GetItemLength(u32 key, s16 index) const;
    // Copies the whole item; false when it is missing, longer than capacity or not all read.
    bool ReadItem(void* destination, u32 key, s16 index, u32 capacity);
    // Frees the section, forgets the input stream and the header, and releases both holders.
    void Reset();

    u32 GetFilePosition() const { return m_filePosition; }
    u32 GetBlockCount() const { return m_index.GetCount(); }

private:
    u64 ReadInput(void* destination, u64 count);
    bool SkipInput(u64 count);
    bool ReadSectionHeader(SSectionRecord* record);
    void FreeSection();
    bool BuildIndex();
    void SeekInSection(u32 position);
    const SBlockEntry* FindItem(u32 key, s16 index) const;

    IInputStream* m_input = nullptr;
    u32 m_filePosition = 0;
    bool m_headerRead = false;
    bool m_buffered = false;
    S_SCL_FILE_HEADER m_header{};
    SSectionRecord m_section;
    CAllocatorHolder* m_primary = nullptr;
    CAllocatorHolder* m_fallback = nullptr;
    u8* m_buffer = nullptr;
    u32 m_bufferSize = 0;
    bool m_bufferFromFallback = false;
    // The section reader.
    CMemoryInputStream m_sectionStream;
    CAllocatorHolder* m_indexHolder = nullptr;
    CGpArray<SBlockEntry> m_index;
    bool m_ready = false;
};

} // namespace qhgl::scl
