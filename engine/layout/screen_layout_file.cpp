// Reading and writing the structure of screen-layout files; every size is checked against the bytes
// present before it is used.
#include "engine/layout/screen_layout_file.h"

#include <cstring>

#include "engine/layout/screen_layout_records.h"

namespace qhgl::scl {

namespace {

u16 Read16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
u32 Read32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
void Put16(std::vector<u8>& out, size_t at, u16 v) {
    std::memcpy(out.data() + at, &v, 2);
}
void Put32(std::vector<u8>& out, size_t at, u32 v) {
    std::memcpy(out.data() + at, &v, 4);
}
void Append32(std::vector<u8>& out, u32 v) {
    const size_t at = out.size();
    out.resize(at + 4);
    Put32(out, at, v);
}

// Header field offsets of versions "0055" and later for the per-kind pane counts (0 = no field).
constexpr u32 kKindCountOffsets[14] = {24, 26, 28, 30, 38, 0, 40, 42, 44, 0, 62, 64, 66, 0};

// Header field offsets of versions before "0055" for the per-kind pane counts.
constexpr u32 kOldKindCountOffsets[14] = {20, 22, 24, 26, 36, 0, 38, 40, 42, 0, 60, 62, 0, 0};

// Largest record a fixed-record section may hold in files of the versions read.
u32 GetRecordLimit(u32 section, u32 version) {
    const bool newer = version >= kScreenLayoutVersionNewestHeader;
    switch (section) {
    case E_SCL_SECTION_TEXTURE:
        return 8;
    case E_SCL_SECTION_CURVE_BINDING:
        return newer ? 12 : 40;
    case E_SCL_SECTION_GROUP:
        return 4;
    case E_SCL_SECTION_ANIMATION:
        return 44;
    case E_SCL_SECTION_SETTINGS:
        return 112;
    case E_SCL_SECTION_ANIMATION_EVENT:
        return 72;
    case E_SCL_SECTION_CONTROLLER:
        return 80;
    case E_SCL_SECTION_CONTROLLER_BINDING:
        return newer ? 20 : 48;
    case E_SCL_SECTION_CURVE:
        return 32;
    default:
        return 0;
    }
}

u32 GetHeaderCount(const S_SCL_FILE_HEADER& h, u32 section) {
    switch (section) {
    case E_SCL_SECTION_TEXTURE:
        return h.textureCount;
    case E_SCL_SECTION_PANE:
        return h.paneCount;
    case E_SCL_SECTION_CURVE_BINDING:
        return h.curveBindingCount;
    case E_SCL_SECTION_GROUP:
        return h.groupCount;
    case E_SCL_SECTION_ANIMATION:
        return h.animationCount;
    case E_SCL_SECTION_SETTINGS:
        return 1;
    case E_SCL_SECTION_ANIMATION_EVENT:
        return h.animationEventCount;
    case E_SCL_SECTION_CONTROLLER:
        return h.controllerCount;
    case E_SCL_SECTION_CONTROLLER_BINDING:
        return h.controllerBindingCount;
    case E_SCL_SECTION_CURVE:
        return h.curveCount;
    default:
        return 0;
    }
}

bool Refuse(ELayoutFileRefusal* out, ELayoutFileRefusal reason) {
    if (out) {
        *out = reason;
    }
    return false;
}

// Reads one section whose header starts at data[0]; size bytes are available from there.
ELayoutFileRefusal ReadSection(const u8* data, size_t available, const S_SCL_FILE_HEADER& header,
                               SScreenLayoutSection* out, u32* sectionSize) {
    if (available < kScreenLayoutSectionHeaderSize) {
        return ELayoutFileRefusal::kShortSection;
    }
    const u32 id = Read32(data);
    const u32 size = Read32(data + 4);
    const u32 tableSize = Read32(data + 8);
    const u32 restSize = Read32(data + 12);
    const u16 blockCount = Read16(data + 16);
    const u16 recordCount = Read16(data + 18);
    const u32 tableOffset = Read32(data + 20);
    const u32 blockOffset = Read32(data + 24);
    if (size <= kScreenLayoutSectionHeaderSize) {
        return ELayoutFileRefusal::kBadSectionSize;
    }
    if (size > available) {
        return ELayoutFileRefusal::kShortSection;
    }
    const u64 payload = size - kScreenLayoutSectionHeaderSize;
    if (static_cast<u64>(tableSize) + restSize != payload || tableOffset != kScreenLayoutSectionHeaderSize) {
        return ELayoutFileRefusal::kBadSectionSize;
    }
    if (blockCount != 0 && (blockOffset < kScreenLayoutSectionHeaderSize + tableSize || blockOffset > size)) {
        return ELayoutFileRefusal::kBadSectionSize;
    }
    out->id = id;
    out->recordCount = recordCount;
    out->recordTable.assign(data + kScreenLayoutSectionHeaderSize,
                            data + kScreenLayoutSectionHeaderSize + tableSize);
    out->blocks.clear();

    if (id != E_SCL_SECTION_PANE) {
        if (recordCount != GetHeaderCount(header, id)) {
            return ELayoutFileRefusal::kRecordCountMismatch;
        }
        if (out->GetRecordSize() > GetRecordLimit(id, header.version)) {
            return ELayoutFileRefusal::kRecordTooLarge;
        }
    }

    u32 at = blockOffset;
    for (u32 b = 0; b < blockCount; ++b) {
        if (size - at < kScreenLayoutBlockHeaderSize) {
            return ELayoutFileRefusal::kBadBlock;
        }
        SScreenLayoutBlock block;
        block.key = Read32(data + at);
        const u32 itemCount = Read32(data + at + 4);
        block.unread = Read32(data + at + 8);
        at += kScreenLayoutBlockHeaderSize;
        if (itemCount > (size - at) / 4) {
            return ELayoutFileRefusal::kBadBlock;
        }
        const u8* offsets = data + at;
        at += itemCount * 4;
        block.items.reserve(itemCount);
        u32 expectedOffset = 0;
        for (u32 j = 0; j < itemCount; ++j) {
            if (Read32(offsets + 4 * j) != expectedOffset || size - at < 4) {
                return ELayoutFileRefusal::kBadBlock;
            }
            const u32 length = Read32(data + at);
            at += 4;
            if (length > size - at) {
                return ELayoutFileRefusal::kBadBlock;
            }
            block.items.emplace_back(data + at, data + at + length);
            at += length;
            expectedOffset += 4 + length;
        }
        out->blocks.push_back(std::move(block));
    }
    *sectionSize = size;
    return ELayoutFileRefusal::kNone;
}

// Walks the pane records by their kinds' sizes; they must lie inside the record table.
ELayoutFileRefusal CheckPaneRecords(const SScreenLayoutSection& section) {
    size_t at = 0;
    for (u32 i = 0; i < section.recordCount; ++i) {
        if (section.recordTable.size() - at < sizeof(S_SCL_PANE_RECORD)) {
            return ELayoutFileRefusal::kPaneRecordOverrun;
        }
        const s8 kind = static_cast<s8>(section.recordTable[at + offsetof(S_SCL_PANE_RECORD, kind)]);
        const u32 recordSize = GetPaneRecordSize(kind);
        if (recordSize == 0) {
            return ELayoutFileRefusal::kBadPaneKind;
        }
        if (section.recordTable.size() - at < recordSize) {
            return ELayoutFileRefusal::kPaneRecordOverrun;
        }
        at += recordSize;
    }
    return ELayoutFileRefusal::kNone;
}

} // namespace

const char* GetLayoutFileRefusalText(ELayoutFileRefusal reason) {
    switch (reason) {
    case ELayoutFileRefusal::kNone:
        return "none";
    case ELayoutFileRefusal::kShortHeader:
        return "short file header";
    case ELayoutFileRefusal::kBadMagic:
        return "bad magic";
    case ELayoutFileRefusal::kBadVersion:
        return "bad version";
    case ELayoutFileRefusal::kUnsupportedVersion:
        return "unsupported version";
    case ELayoutFileRefusal::kSectionNotFound:
        return "texture section not found";
    case ELayoutFileRefusal::kShortSection:
        return "short section";
    case ELayoutFileRefusal::kBadSectionSize:
        return "bad section size";
    case ELayoutFileRefusal::kUnexpectedSection:
        return "unexpected section";
    case ELayoutFileRefusal::kBadBlock:
        return "bad data block";
    case ELayoutFileRefusal::kRecordCountMismatch:
        return "record count mismatch";
    case ELayoutFileRefusal::kRecordTooLarge:
        return "record too large";
    case ELayoutFileRefusal::kBadPaneKind:
        return "bad pane kind";
    case ELayoutFileRefusal::kPaneRecordOverrun:
        return "pane records overrun";
    case ELayoutFileRefusal::kMissingItem:
        return "missing item";
    case ELayoutFileRefusal::kItemTooLong:
        return "item too long";
    case ELayoutFileRefusal::kBadIndex:
        return "index out of range";
    case ELayoutFileRefusal::kParentCycle:
        return "parent cycle";
    case ELayoutFileRefusal::kBadKeyCount:
        return "bad curve key count";
    case ELayoutFileRefusal::kBadText:
        return "bad text";
    case ELayoutFileRefusal::kCreateFailed:
        return "creation failed";
    }
    return "unknown";
}

const std::vector<u8>* SScreenLayoutSection::FindItem(u32 key, u16 index) const {
    if (index & 0x8000) {
        return nullptr;
    }
    for (const SScreenLayoutBlock& block : blocks) {
        if (block.key == key) {
            return index < block.items.size() ? &block.items[index] : nullptr;
        }
    }
    return nullptr;
}

bool SScreenLayoutSection::ReadRecord(u32 index, void* out, u32 outSize) const {
    const u32 recordSize = GetRecordSize();
    if (index >= recordCount || recordSize > outSize) {
        return false;
    }
    std::memset(out, 0, outSize);
    // Records of no bytes come from an empty table, whose data() may be null: nothing to copy.
    if (recordSize != 0) {
        std::memcpy(out, recordTable.data() + static_cast<size_t>(index) * recordSize, recordSize);
    }
    return true;
}

const SScreenLayoutSection* SScreenLayoutFile::FindSection(u32 id) const {
    for (const SScreenLayoutSection& section : sections) {
        if (section.id == id) {
            return &section;
        }
    }
    return nullptr;
}

std::vector<u32> GetExpectedSections(const S_SCL_FILE_HEADER& h) {
    if (h.version < kScreenLayoutVersionNewestHeader) {
        std::vector<u32> ids = {E_SCL_SECTION_TEXTURE, E_SCL_SECTION_PANE,      E_SCL_SECTION_CURVE_BINDING,
                                E_SCL_SECTION_GROUP,   E_SCL_SECTION_ANIMATION, E_SCL_SECTION_SETTINGS};
        if (h.animationEventCount) {
            ids.push_back(E_SCL_SECTION_ANIMATION_EVENT);
        }
        if (h.controllerCount) {
            ids.push_back(E_SCL_SECTION_CONTROLLER);
        }
        if (h.controllerBindingCount) {
            ids.push_back(E_SCL_SECTION_CONTROLLER_BINDING);
        }
        return ids;
    }
    std::vector<u32> ids = {E_SCL_SECTION_TEXTURE, E_SCL_SECTION_PANE, E_SCL_SECTION_GROUP,
                            E_SCL_SECTION_ANIMATION, E_SCL_SECTION_SETTINGS};
    if (h.animationEventCount) {
        ids.push_back(E_SCL_SECTION_ANIMATION_EVENT);
    }
    if (h.curveCount) {
        ids.push_back(E_SCL_SECTION_CURVE);
    }
    if (h.curveBindingCount) {
        ids.push_back(E_SCL_SECTION_CURVE_BINDING);
    }
    if (h.controllerCount) {
        ids.push_back(E_SCL_SECTION_CONTROLLER);
    }
    if (h.controllerBindingCount) {
        ids.push_back(E_SCL_SECTION_CONTROLLER_BINDING);
    }
    return ids;
}

u32 GetPaneRecordSize(s32 kind) {
    static constexpr u32 kSizes[14] = {88, 144, 224, 736, 104, 0, 144, 192, 228, 0, 244, 208, 80, 88};
    return kind >= 0 && kind < 14 ? kSizes[kind] : 0;
}

void NormaliseScreenLayoutHeader(const u8* data, S_SCL_FILE_HEADER* out) {
    S_SCL_FILE_HEADER& h = *out;
    h = S_SCL_FILE_HEADER{};
    h.magic = Read32(data);
    h.version = Read32(data + 4);
    h.headerWord = Read32(data + 8);
    h.sectionCount = Read32(data + 12);
    h.textureCount = Read16(data + 16);
    if (h.version >= kScreenLayoutVersionNewestHeader) {
        h.curveCount = Read16(data + 18);
        h.paneCount = Read16(data + 20);
        h.curveBindingCount = Read16(data + 22);
        for (u32 kind = 0; kind < 14; ++kind) {
            h.kindCounts[kind] = kKindCountOffsets[kind] ? Read16(data + kKindCountOffsets[kind]) : 0;
        }
        h.groupCount = Read16(data + 32);
        h.animationCount = Read16(data + 34);
        h.animationEventCount = Read16(data + 36);
        h.controllerCount = Read16(data + 46);
        h.meshBudget = Read32(data + 48);
        h.curveKeyTotal = Read32(data + 56);
        h.controllerBindingCount = Read16(data + 60);
    } else {
        h.paneCount = Read16(data + 18);
        for (u32 kind = 0; kind < 14; ++kind) {
            h.kindCounts[kind] = kOldKindCountOffsets[kind] ? Read16(data + kOldKindCountOffsets[kind]) : 0;
        }
        h.curveBindingCount = Read16(data + 28);
        h.groupCount = Read16(data + 30);
        h.animationCount = Read16(data + 32);
        h.animationEventCount = Read16(data + 34);
        h.meshBudget = Read32(data + 44);
        h.controllerCount = Read16(data + 52);
        h.controllerBindingCount = Read16(data + 54);
        h.curveKeyTotal = Read32(data + 56);
    }
}

bool ReadScreenLayoutFile(const u8* data, size_t size, SScreenLayoutFile* out, ELayoutFileRefusal* reason) {
    Refuse(reason, ELayoutFileRefusal::kNone);
    *out = SScreenLayoutFile{};
    if (!data || size < 8) {
        return Refuse(reason, ELayoutFileRefusal::kShortHeader);
    }
    S_SCL_FILE_HEADER& h = out->header;
    h.magic = Read32(data);
    if (h.magic != kScreenLayoutMagic) {
        return Refuse(reason, ELayoutFileRefusal::kBadMagic);
    }
    if (size < kScreenLayoutFileHeaderSize) {
        return Refuse(reason, ELayoutFileRefusal::kShortHeader);
    }
    h.version = Read32(data + 4);
    if (h.version - kScreenLayoutVersionOldest > kScreenLayoutVersionNewest - kScreenLayoutVersionOldest) {
        return Refuse(reason, ELayoutFileRefusal::kBadVersion);
    }
    // The record forms before "0052" are not converted yet; such files are refused, not misread.
    if (h.version < kScreenLayoutVersionOldestRead) {
        return Refuse(reason, ELayoutFileRefusal::kUnsupportedVersion);
    }
    NormaliseScreenLayoutHeader(data, &h);

    // Look for the texture section, passing over at most section-count headers in front of it.
    size_t at = kScreenLayoutFileHeaderSize;
    bool found = false;
    for (u32 passed = 0; passed < h.sectionCount; ++passed) {
        if (size - at < kScreenLayoutSectionHeaderSize) {
            return Refuse(reason, ELayoutFileRefusal::kShortSection);
        }
        if (Read32(data + at) == E_SCL_SECTION_TEXTURE) {
            found = true;
            break;
        }
        const u64 skip =
            static_cast<u64>(Read32(data + at + 8)) + Read32(data + at + 12) + kScreenLayoutSectionHeaderSize;
        if (skip > size - at) {
            return Refuse(reason, ELayoutFileRefusal::kShortSection);
        }
        at += skip;
    }
    if (!found) {
        return Refuse(reason, ELayoutFileRefusal::kSectionNotFound);
    }

    for (u32 expected : GetExpectedSections(h)) {
        if (size - at < kScreenLayoutSectionHeaderSize) {
            return Refuse(reason, ELayoutFileRefusal::kShortSection);
        }
        if (Read32(data + at) != expected) {
            return Refuse(reason, ELayoutFileRefusal::kUnexpectedSection);
        }
        SScreenLayoutSection section;
        u32 sectionSize = 0;
        ELayoutFileRefusal result = ReadSection(data + at, size - at, h, &section, &sectionSize);
        if (result == ELayoutFileRefusal::kNone && expected == E_SCL_SECTION_PANE) {
            result = section.recordCount == h.paneCount ? CheckPaneRecords(section)
                                                        : ELayoutFileRefusal::kRecordCountMismatch;
        }
        if (result != ELayoutFileRefusal::kNone) {
            return Refuse(reason, result);
        }
        out->sections.push_back(std::move(section));
        at += sectionSize;
    }
    return true;
}

std::vector<u8> WriteScreenLayoutFile(const SScreenLayoutFile& file) {
    std::vector<u8> out(kScreenLayoutFileHeaderSize, 0);
    const S_SCL_FILE_HEADER& h = file.header;
    Put32(out, 0, kScreenLayoutMagic);
    Put32(out, 4, h.version);
    Put32(out, 8, h.headerWord);
    Put32(out, 12, static_cast<u32>(file.sections.size()));
    Put16(out, 16, h.textureCount);
    if (h.version >= kScreenLayoutVersionNewestHeader) {
        Put16(out, 18, h.curveCount);
        Put16(out, 20, h.paneCount);
        Put16(out, 22, h.curveBindingCount);
        for (u32 kind = 0; kind < 14; ++kind) {
            if (kKindCountOffsets[kind]) {
                Put16(out, kKindCountOffsets[kind], h.kindCounts[kind]);
            }
        }
        Put16(out, 32, h.groupCount);
        Put16(out, 34, h.animationCount);
        Put16(out, 36, h.animationEventCount);
        Put16(out, 46, h.controllerCount);
        Put32(out, 48, h.meshBudget);
        Put32(out, 56, h.curveKeyTotal);
        Put16(out, 60, h.controllerBindingCount);
    } else {
        Put16(out, 18, h.paneCount);
        for (u32 kind = 0; kind < 14; ++kind) {
            if (kOldKindCountOffsets[kind]) {
                Put16(out, kOldKindCountOffsets[kind], h.kindCounts[kind]);
            }
        }
        Put16(out, 28, h.curveBindingCount);
        Put16(out, 30, h.groupCount);
        Put16(out, 32, h.animationCount);
        Put16(out, 34, h.animationEventCount);
        Put32(out, 44, h.meshBudget);
        Put16(out, 52, h.controllerCount);
        Put16(out, 54, h.controllerBindingCount);
        Put32(out, 56, h.curveKeyTotal);
    }

    for (const SScreenLayoutSection& section : file.sections) {
        const size_t start = out.size();
        out.resize(start + kScreenLayoutSectionHeaderSize, 0);
        out.insert(out.end(), section.recordTable.begin(), section.recordTable.end());
        const size_t blocksStart = out.size();
        for (const SScreenLayoutBlock& block : section.blocks) {
            Append32(out, block.key);
            Append32(out, static_cast<u32>(block.items.size()));
            Append32(out, block.unread);
            u32 offset = 0;
            for (const std::vector<u8>& item : block.items) {
                Append32(out, offset);
                offset += 4 + static_cast<u32>(item.size());
            }
            for (const std::vector<u8>& item : block.items) {
                Append32(out, static_cast<u32>(item.size()));
                out.insert(out.end(), item.begin(), item.end());
            }
        }
        // A payload may not be empty: a section with nothing to hold gets fill bytes.
        if (out.size() - start == kScreenLayoutSectionHeaderSize) {
            out.resize(out.size() + 4, 0);
        }
        const u32 sectionSize = static_cast<u32>(out.size() - start);
        const u32 tableSize = static_cast<u32>(section.recordTable.size());
        Put32(out, start, section.id);
        Put32(out, start + 4, sectionSize);
        Put32(out, start + 8, tableSize);
        Put32(out, start + 12, sectionSize - kScreenLayoutSectionHeaderSize - tableSize);
        Put16(out, start + 16, static_cast<u16>(section.blocks.size()));
        Put16(out, start + 18, section.recordCount);
        Put32(out, start + 20, kScreenLayoutSectionHeaderSize);
        Put32(out, start + 24, static_cast<u32>(blocksStart - start));
    }
    return out;
}

} // namespace qhgl::scl
