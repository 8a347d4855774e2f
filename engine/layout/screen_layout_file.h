// The screen-layout file codec: file header, sections with their record tables and data blocks. One
// structure is read and written; the layout data loader interprets the records.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/types.h"

namespace qhgl::scl {

// "NSCL" read as one 32-bit value with "N" in the most significant byte.
inline constexpr u32 kScreenLayoutMagic = 0x4E53434Cu;
// Four ASCII digits read the same way: "0024" to "0059" are accepted, "0057" is written.
inline constexpr u32 kScreenLayoutVersionOldest = 0x30303234u;
inline constexpr u32 kScreenLayoutVersionNewestHeader = 0x30303535u; // "0055"
// Pane and animation records take their newest form from "0052"; older files are not converted yet.
inline constexpr u32 kScreenLayoutVersionOldestRead = 0x30303532u;  // "0052"
inline constexpr u32 kScreenLayoutVersionUserNames = 0x30303533u;   // "0053"
inline constexpr u32 kScreenLayoutVersionEffectColor = 0x30303536u; // "0056"
inline constexpr u32 kScreenLayoutVersionWritten = 0x30303537u;     // "0057"
inline constexpr u32 kScreenLayoutVersionNewest = 0x30303539u;      // "0059"
inline constexpr u32 kScreenLayoutFileHeaderSize = 76;
inline constexpr u32 kScreenLayoutSectionHeaderSize = 28;
inline constexpr u32 kScreenLayoutBlockHeaderSize = 12;
// An item index with bit 15 set names no item.
inline constexpr u16 kScreenLayoutNoItem = 0xFFFF;

enum E_SCL_SECTION : u32 {
    E_SCL_SECTION_TEXTURE = 0,
    E_SCL_SECTION_PANE = 1,
    E_SCL_SECTION_CURVE_BINDING = 2,
    E_SCL_SECTION_GROUP = 3,
    E_SCL_SECTION_ANIMATION = 4,
    E_SCL_SECTION_SETTINGS = 5,
    E_SCL_SECTION_ANIMATION_EVENT = 6,
    E_SCL_SECTION_CONTROLLER = 7,
    E_SCL_SECTION_CONTROLLER_BINDING = 8,
    E_SCL_SECTION_CURVE = 9,
};

enum E_SCL_BLOCK : u32 {
    E_SCL_BLOCK_TEXTURE_NAME = 0,
    E_SCL_BLOCK_PANE_NAME = 1,
    E_SCL_BLOCK_TEXTURE_PATTERN = 2,
    E_SCL_BLOCK_CURVE_KEYS = 3,
    E_SCL_BLOCK_TEXTURE_SLOTS = 4,
    E_SCL_BLOCK_TEXTURE_COORDS = 5,
    E_SCL_BLOCK_TEXT = 6,
    E_SCL_BLOCK_GROUP_NAME = 7,
    E_SCL_BLOCK_GROUP_MEMBERS = 8,
    E_SCL_BLOCK_ANIMATION_NAME = 9,
    E_SCL_BLOCK_ANIMATION_GROUPS = 10,
    E_SCL_BLOCK_SHAPE_VERTICES = 11,
    E_SCL_BLOCK_SHAPE_INDICES = 12,
    E_SCL_BLOCK_PANE_USER_NAME = 13,
};

// Why a screen-layout file was refused. One reason per refusal, logged once by the loader.
enum class ELayoutFileRefusal : u8 {
    kNone = 0,
    kShortHeader,         // fewer bytes than the file header
    kBadMagic,            // the first four bytes are not the magic
    kBadVersion,          // version outside "0024" to "0059"
    kUnsupportedVersion,  // a version whose older record forms this reader does not convert
    kSectionNotFound,     // no texture section among the first section-count headers
    kShortSection,        // a section header or payload runs past the end of the file
    kBadSectionSize,      // section size of 28 or less, or sizes that do not add up
    kUnexpectedSection,   // a section id other than the one expected at that place
    kBadBlock,            // a data block that runs past its section or whose offsets disagree
    kRecordCountMismatch, // a section's record count differs from its header count
    kRecordTooLarge,      // a record size above its section's limit
    kBadPaneKind,         // pane kind 5, 9, negative or above 13
    kPaneRecordOverrun,   // pane records run past the pane section's record table
    kMissingItem,         // an item a record needs is absent or empty
    kItemTooLong,         // an item longer than the array it goes into
    kBadIndex,            // a pane, parent, group, texture, curve, vertex or controller index out of range
    kParentCycle,         // a pane that would become its own ancestor
    kBadKeyCount,         // curve keys beyond the file's key total
    kBadText,             // a text item whose length is not whole UTF-16 units
    kCreateFailed,        // a pane or object could not be created
};

const char* GetLayoutFileRefusalText(ELayoutFileRefusal reason);

// The normalised file header: every count the versions store, zero where a version stores none.
struct S_SCL_FILE_HEADER {
    u32 magic = kScreenLayoutMagic;
    u32 version = kScreenLayoutVersionWritten;
    u32 headerWord = 0;
    u32 sectionCount = 0;
    u16 textureCount = 0;
    u16 curveCount = 0;
    u16 paneCount = 0;
    u16 curveBindingCount = 0; // before "0055": the pane curve count (records of section 2)
    u16 kindCounts[14] = {};   // per pane kind; 5, 9 and 13 have no field in the file
    u16 groupCount = 0;
    u16 animationCount = 0;
    u16 animationEventCount = 0;
    u16 controllerCount = 0;
    u32 meshBudget = 0;
    u32 curveKeyTotal = 0;
    u16 controllerBindingCount = 0; // before "0055": the controller curve count (records of section 8)
};

// A section's 28-byte header as stored.
struct S_SCL_SECTION_HEADER {
    u32 id;
    u32 size;            // header included
    u32 recordTableSize; // bytes of the record table after the header
    u32 restSize;        // bytes after the record table
    u16 blockCount;
    u16 recordCount;
    u32 recordTableOffset; // from the section's start
    u32 firstBlockOffset;  // from the section's start
};
static_assert(sizeof(S_SCL_SECTION_HEADER) == kScreenLayoutSectionHeaderSize);

// A data block's 12-byte header as stored: its item offsets and items follow.
struct S_SCL_DATA_BLOCK_HEADER {
    u32 key;
    u32 itemCount;
    u32 unread;
};
static_assert(sizeof(S_SCL_DATA_BLOCK_HEADER) == kScreenLayoutBlockHeaderSize);

struct SScreenLayoutBlock {
    u32 key = 0;
    u32 unread = 0; // the word at offset 8, kept as read
    std::vector<std::vector<u8>> items;
};

struct SScreenLayoutSection {
    u32 id = 0;
    u16 recordCount = 0;
    std::vector<u8> recordTable;
    std::vector<SScreenLayoutBlock> blocks;

    // Item (key, index) of the first block with that key; null when absent or the index has bit 15 set.
    const std::vector<u8>* FindItem(u32 key, u16 index) const;
    // Size of each record of a fixed-record section (0 when it has none).
    u32 GetRecordSize() const { return recordCount ? static_cast<u32>(recordTable.size() / recordCount) : 0; }
    // Copies record i zero-extended into out (outSize bytes); false when i is out of range or the record
    // is longer than outSize.
    bool ReadRecord(u32 index, void* out, u32 outSize) const;
};

struct SScreenLayoutFile {
    S_SCL_FILE_HEADER header;
    // In the reader's order: 0, 1, 3, 4, 5, then 6, 9, 2, 7, 8 as present.
    std::vector<SScreenLayoutSection> sections;

    const SScreenLayoutSection* FindSection(u32 id) const;
};

// The header's 76 bytes (magic and version first) normalised by the version's layout: "0055" and later
// the newer one, every lower version the older one. The version's range is not checked here.
void NormaliseScreenLayoutHeader(const u8* data, S_SCL_FILE_HEADER* out);

// The section ids a file of this header holds, in reading order.
std::vector<u32> GetExpectedSections(const S_SCL_FILE_HEADER& header);

// Whole pane record size (common part included) of a kind in files of version "0052" and later; 0 for a
// kind that cannot appear in a file.
u32 GetPaneRecordSize(s32 kind);

// Reads and checks the structure of a file: header, section order and sizes, record counts and record
// size limits, block framing and pane record sizes. Item references are checked by the loader.
bool ReadScreenLayoutFile(const u8* data, size_t size, SScreenLayoutFile* out, ELayoutFileRefusal* reason);

// Writes the file in the header's version ("0057" unless a test asks for an older one whose records it
// supplies): the header in that version's order with magic and section count set, then the sections in
// order, each block's items with offsets that agree with their lengths.
std::vector<u8> WriteScreenLayoutFile(const SScreenLayoutFile& file);

} // namespace qhgl::scl
