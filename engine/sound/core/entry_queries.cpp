// Questions about the filed bank entries before or without playing them: a sound's kind, looping, format
// and variations; its items (item and switch entries) and elements (element entries) with their names and
// links; its user data; and the names and parameters of bus-map and category-link definitions. Every
// offset read from an entry is checked against the entry's chunk.
#include <cstring>

#include "engine/sound/core/bank_iteration.h"
#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// An entry's chunk with bounded reads.
struct View {
    const std::uint8_t* p = nullptr;
    std::uint32_t size = 0;

    bool Word(std::uint64_t offset, std::uint32_t* value) const {
        if (offset + 4 > size) {
            return false;
        }
        *value = Read32(p + offset);
        return true;
    }
    std::uint32_t WordOr(std::uint64_t offset, std::uint32_t fallback) const {
        std::uint32_t value = fallback;
        Word(offset, &value);
        return value;
    }
    std::uint32_t Tag() const { return WordOr(0, 0); }
};

View ViewOf(const QHSLChainLinks* entry) {
    return {entry->chunk, Read32(entry->chunk + 4)};
}

// A table entry: the offset stored at table + 4 x index, itself inside the chunk with `bytes` behind it.
bool TableRecord(const View& view, std::uint32_t countField, std::uint32_t tableField, std::uint32_t index,
                 std::uint32_t bytes, std::uint64_t* record) {
    std::uint32_t count = 0, table = 0, offset = 0;
    if (!view.Word(countField, &count) || !view.Word(tableField, &table) || index >= count ||
        !view.Word(static_cast<std::uint64_t>(table) + 4ull * index, &offset) ||
        static_cast<std::uint64_t>(offset) + bytes > view.size) {
        return false;
    }
    *record = offset;
    return true;
}

std::uint32_t PlayKind(std::uint32_t flags, bool switchEntry) {
    switch (flags & 0xf0000) {
    case 0x00000:
        return switchEntry ? 0 : 1;
    case 0x10000:
        return switchEntry ? 1 : 2;
    case 0x20000:
        return switchEntry ? 2 : 0;
    case 0x40000:
        return switchEntry ? 4 : 0;
    default:
        return 0;
    }
}

constexpr std::uint32_t kItemBytes = 40;
constexpr std::uint32_t kElementBytes = 64;

// An item record's info: {value, kind, loops, format words at 32 and 16, variations}.
void ItemInfo(const View& view, std::uint64_t item, std::uint32_t kind, QHSLBankEntryInfo* info) {
    const std::uint8_t* r = view.p + item;
    *info = {Read32(r),
             kind,
             (Read32(r + 4) >> 2) & 1,
             Read32(r + 32),
             Read32(r + 16),
             QHSLRecordVariationCount(view.p, view.size, static_cast<std::uint32_t>(item), 24, 28)};
}

// The item of an item entry that a value selects: the first item with the value (a disabled one ends the
// search), else the embedded default unless it is disabled. False for none.
bool FindSoundItem(const View& view, std::uint32_t value, std::uint64_t* item) {
    if (value != 0) {
        for (std::uint32_t i = 0, n = view.WordOr(48, 0); i < n; ++i) {
            std::uint64_t record = 0;
            if (!TableRecord(view, 48, 52, i, kItemBytes, &record)) {
                break;
            }
            if (Read32(view.p + record) == value) {
                if ((Read32(view.p + record + 4) & 1) == 0) {
                    *item = record;
                    return true;
                }
                break;
            }
        }
    }
    if (12 + kItemBytes > view.size || (Read32(view.p + 16) & 1) != 0) {
        return false;
    }
    *item = 12;
    return true;
}

// Copies a name stored at a chunk offset (0: none): the bytes written before the terminator, or the stored
// length without a buffer.
std::uint32_t CopyName(const View& view, std::uint32_t offset, bool masked, std::uint32_t seed, char* buffer,
                       std::uint32_t size) {
    if (offset == 0 || offset >= view.size) {
        if (buffer != nullptr && size != 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    const char* stored = reinterpret_cast<const char*>(view.p + offset);
    const std::uint32_t bytes = view.size - offset;
    if (buffer == nullptr) {
        const void* end = std::memchr(stored, 0, bytes);
        return end != nullptr ? static_cast<std::uint32_t>(static_cast<const char*>(end) - stored) : bytes;
    }
    if (size == 0) {
        return 0;
    }
    return QHSLCopyBankName(stored, bytes, masked, seed, buffer, size);
}

std::uint32_t SeedOf(const QHSLBankEntry* entry) {
    return entry->bank != nullptr ? Read32(entry->bank->Image() + kQHSROffsetStamp) : 0;
}

} // namespace

template <class Read> QHSLResult CQHSLSystem::ReadSoundEntry(std::uint32_t id, Read&& read) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold entries(m_entryLock);
    const QHSLSoundEntry* entry = FindAliased(m_soundTree, EQHSLAliasKind::Sound, id);
    if (entry == nullptr) {
        return kQHSLNotFound;
    }
    const View view = ViewOf(entry);
    switch (view.Tag()) {
    case kQHSRChunkSoundA:
    case kQHSRChunkSoundVariant:
    case kQHSRChunkSoundC:
    case kQHSRChunkSequence:
        return read(*entry, view);
    default:
        return kQHSLBadVersion;
    }
}

QHSLResult CQHSLSystem::FillSoundInfo(const QHSLSoundEntry& entry, std::uint32_t value,
                                      QHSLBankEntryInfo* out, int depth) {
    const View view = ViewOf(&entry);
    const std::uint32_t id = entry.id;
    switch (view.Tag()) {
    case kQHSRChunkSoundA: {
        const std::uint32_t flags = view.WordOr(12, 0);
        *out = {id,
                PlayKind(flags, false),
                (flags >> 1) & 1,
                view.WordOr(44, 0),
                view.WordOr(24, 0),
                QHSLRecordVariationCount(view.p, view.size, 0, 32, 36)};
        return kQHSLOk;
    }
    case kQHSRChunkSoundVariant: {
        std::uint64_t item = 0;
        if (!FindSoundItem(view, value, &item)) {
            return kQHSLNotFound;
        }
        ItemInfo(view, item, PlayKind(view.WordOr(16, 0), false), out);
        return kQHSLOk;
    }
    case kQHSRChunkSoundC: {
        // A switch names its target by the first case of this value (none for 0), else by its default.
        std::uint64_t record = 16;
        const std::uint32_t count = view.WordOr(28, 0);
        const std::uint32_t table = view.WordOr(32, 0);
        for (std::uint32_t i = 0; value != 0 && i < count; ++i) {
            const std::uint64_t at = static_cast<std::uint64_t>(table) + 12ull * i;
            if (at + 12 > view.size) {
                break;
            }
            if (Read32(view.p + at) == value) {
                record = at;
                break;
            }
        }
        if (record + 12 > view.size || depth > 4) {
            return kQHSLNotFound;
        }
        const QHSLSoundEntry* target =
            FindAliased(m_soundTree, EQHSLAliasKind::Sound, Read32(view.p + record + 4));
        if (target == nullptr || Read32(target->chunk) == kQHSRChunkSoundC) {
            return kQHSLNotFound; // a switch leads to a single or an item entry
        }
        return FillSoundInfo(*target, Read32(view.p + record + 8), out, depth + 1);
    }
    default:
        *out = {id, 4, 0, view.WordOr(20, 0), 0, 0};
        return kQHSLOk;
    }
}

QHSLResult CQHSLSystem::GetSoundInfo(std::uint32_t id, std::uint32_t value, QHSLBankEntryInfo* out) {
    if (out == nullptr) {
        return kQHSLBadArgument;
    }
    return ReadSoundEntry(
        id, [&](const QHSLSoundEntry& entry, const View&) { return FillSoundInfo(entry, value, out, 0); });
}

QHSLResult CQHSLSystem::GetSoundItemCount(std::uint32_t id, std::uint32_t* out) {
    return ReadSoundEntry(id, [&](const QHSLSoundEntry&, const View& view) {
        const std::uint32_t tag = view.Tag();
        const std::uint32_t count = tag == kQHSRChunkSoundVariant ? view.WordOr(48, 0)
                                    : tag == kQHSRChunkSoundC     ? view.WordOr(28, 0)
                                                                  : 0;
        if (out != nullptr) {
            *out = count;
        }
        return kQHSLOk;
    });
}

QHSLResult CQHSLSystem::FindSoundItemIndex(std::uint32_t id, std::uint32_t value, std::int32_t* out) {
    if (out != nullptr) {
        *out = -1;
    }
    return ReadSoundEntry(id, [&](const QHSLSoundEntry&, const View& view) {
        const std::uint32_t tag = view.Tag();
        for (std::uint32_t i = 0;; ++i) {
            std::uint64_t record = 0;
            if (tag == kQHSRChunkSoundVariant) {
                if (!TableRecord(view, 48, 52, i, kItemBytes, &record)) {
                    break;
                }
            } else if (tag == kQHSRChunkSoundC) {
                record = static_cast<std::uint64_t>(view.WordOr(32, 0)) + 12ull * i;
                if (i >= view.WordOr(28, 0) || record + 12 > view.size) {
                    break;
                }
            } else {
                break;
            }
            if (Read32(view.p + record) == value) {
                if (out != nullptr) {
                    *out = static_cast<std::int32_t>(i);
                }
                return kQHSLOk;
            }
        }
        return kQHSLNoSubEntry;
    });
}

QHSLResult CQHSLSystem::GetSoundItemInfo(std::uint32_t id, std::uint32_t index, QHSLBankEntryInfo* out) {
    if (out == nullptr) {
        return kQHSLBadArgument;
    }
    return ReadSoundEntry(id, [&](const QHSLSoundEntry&, const View& view) {
        const std::uint32_t tag = view.Tag();
        if (tag == kQHSRChunkSoundVariant) {
            std::uint64_t record = 0;
            if (!TableRecord(view, 48, 52, index, kItemBytes, &record)) {
                return kQHSLNoSubEntry;
            }
            ItemInfo(view, record, PlayKind(view.WordOr(16, 0), false), out);
            return kQHSLOk;
        }
        if (tag == kQHSRChunkSoundC) {
            const std::uint64_t record = static_cast<std::uint64_t>(view.WordOr(32, 0)) + 12ull * index;
            if (index >= view.WordOr(28, 0) || record + 12 > view.size) {
                return kQHSLNoSubEntry;
            }
            const QHSLSoundEntry* target =
                FindAliased(m_soundTree, EQHSLAliasKind::Sound, Read32(view.p + record + 4));
            if (target == nullptr || Read32(target->chunk) == kQHSRChunkSoundC) {
                return kQHSLNotFound;
            }
            const QHSLResult result = FillSoundInfo(*target, Read32(view.p + record + 8), out, 1);
            out->id = Read32(view.p + record);
            return result;
        }
        return kQHSLNoSubEntry;
    });
}

QHSLResult CQHSLSystem::GetSoundElementCount(std::uint32_t id, std::uint32_t* out) {
    return ReadSoundEntry(id, [&](const QHSLSoundEntry&, const View& view) {
        if (out != nullptr) {
            *out = view.Tag() == kQHSRChunkSequence ? view.WordOr(36, 0) : 0;
        }
        return kQHSLOk;
    });
}

QHSLResult CQHSLSystem::FindSoundElementIndex(std::uint32_t id, std::uint32_t value, std::int32_t* out) {
    if (out != nullptr) {
        *out = -1;
    }
    return ReadSoundEntry(id, [&](const QHSLSoundEntry&, const View& view) {
        if (view.Tag() != kQHSRChunkSequence) {
            return kQHSLNoSubEntry;
        }
        for (std::uint32_t i = 0;; ++i) {
            std::uint64_t element = 0;
            if (!TableRecord(view, 36, 40, i, kElementBytes, &element)) {
                break;
            }
            const std::uint8_t* e = view.p + element;
            const std::uint32_t flags = Read32(e);
            const bool alternative = (flags & 0x10000) != 0 && (e[52] & 1) != 0;
            if (Read32(e + 4) == value || (alternative && Read32(e + 60) == value)) {
                if (out != nullptr) {
                    *out = static_cast<std::int32_t>(i);
                }
                return kQHSLOk;
            }
        }
        return kQHSLNoSubEntry;
    });
}

QHSLResult CQHSLSystem::GetSoundElementInfo(std::uint32_t id, std::uint32_t index, std::uint32_t* out4) {
    return ReadSoundEntry(id, [&](const QHSLSoundEntry&, const View& view) {
        std::uint64_t element = 0;
        if (view.Tag() != kQHSRChunkSequence || !TableRecord(view, 36, 40, index, kElementBytes, &element)) {
            return kQHSLNoSubEntry;
        }
        const std::uint8_t* e = view.p + element;
        if (out4 != nullptr) {
            out4[0] = Read32(e + 4);
            out4[1] = (Read32(e) & 0x10000) != 0 ? Read32(e + 56) : 0;
            out4[2] = Read32(e + 8);
            out4[3] = Read32(e + 12);
        }
        return kQHSLOk;
    });
}

QHSLResult CQHSLSystem::GetSoundElementLinks(std::uint32_t id, std::uint32_t index, std::uint32_t* values,
                                             std::uint32_t capacity) {
    return ReadSoundEntry(id, [&](const QHSLSoundEntry&, const View& view) -> QHSLResult {
        std::uint64_t element = 0;
        if (view.Tag() != kQHSRChunkSequence || !TableRecord(view, 36, 40, index, kElementBytes, &element)) {
            return kQHSLNoSubEntry;
        }
        const std::uint32_t elements = view.WordOr(36, 0);
        // Offsets inside a sound chunk count from the chunk's start, the link table's too.
        const std::uint64_t table = Read32(view.p + element + 40);
        const std::uint32_t links = Read32(view.p + element + 44);
        std::uint32_t counted = 0;
        for (std::uint32_t i = 0; i < links; ++i) {
            std::uint32_t target = 0;
            std::uint64_t targetElement = 0;
            if (!view.Word(table + 16ull * i + 4, &target)) {
                break; // the link table runs out of the chunk
            }
            if (target >= elements || !TableRecord(view, 36, 40, target, kElementBytes, &targetElement)) {
                continue;
            }
            if (values != nullptr && counted < capacity) {
                values[counted] = Read32(view.p + targetElement + 4);
            }
            ++counted;
        }
        return static_cast<QHSLResult>(counted);
    });
}

QHSLResult CQHSLSystem::GetSoundName(std::uint32_t id, char* buffer, std::uint32_t size) {
    return ReadSoundEntry(id, [&](const QHSLSoundEntry& entry, const View& view) -> QHSLResult {
        const std::uint32_t flags = view.WordOr(12, 0);
        std::uint32_t offset = 0;
        bool masked = false;
        switch (view.Tag()) {
        case kQHSRChunkSoundA:
            offset = view.WordOr(40, 0);
            masked = (flags >> 9) & 1;
            break;
        case kQHSRChunkSoundVariant:
            offset = view.WordOr(56, 0);
            masked = (view.WordOr(16, 0) >> 10) & 1;
            break;
        case kQHSRChunkSoundC:
            offset = view.WordOr(36, 0);
            masked = (flags >> 10) & 1;
            break;
        default:
            offset = view.WordOr(52, 0);
            masked = (flags >> 6) & 1;
            break;
        }
        return static_cast<QHSLResult>(CopyName(view, offset, masked, SeedOf(&entry), buffer, size));
    });
}

QHSLResult CQHSLSystem::GetSoundItemName(std::uint32_t id, std::uint32_t index, char* buffer,
                                         std::uint32_t size) {
    return ReadSoundEntry(id, [&](const QHSLSoundEntry& entry, const View& view) -> QHSLResult {
        if (view.Tag() == kQHSRChunkSoundVariant) {
            std::uint64_t record = 0;
            if (!TableRecord(view, 48, 52, index, kItemBytes, &record)) {
                return kQHSLNoSubEntry;
            }
            const std::uint32_t flags = Read32(view.p + record + 4);
            const std::uint32_t offset = (flags >> 8) & 1 ? Read32(view.p + record + 36) : 0;
            return static_cast<QHSLResult>(
                CopyName(view, offset, (flags >> 10) & 1, SeedOf(&entry), buffer, size));
        }
        if (view.Tag() == kQHSRChunkSoundC) {
            const std::uint32_t flags = view.WordOr(12, 0);
            std::uint32_t names = 0, offset = 0;
            if (index >= view.WordOr(28, 0)) {
                return kQHSLNoSubEntry;
            }
            if ((flags >> 8) & 1 && view.Word(40, &names) && names != 0) {
                view.Word(static_cast<std::uint64_t>(names) + 4ull * index, &offset);
            }
            return static_cast<QHSLResult>(
                CopyName(view, offset, (flags >> 10) & 1, SeedOf(&entry), buffer, size));
        }
        return kQHSLNoSubEntry;
    });
}

QHSLResult CQHSLSystem::GetSoundElementName(std::uint32_t id, std::uint32_t index, char* buffer,
                                            std::uint32_t size) {
    return ReadSoundEntry(id, [&](const QHSLSoundEntry& entry, const View& view) -> QHSLResult {
        std::uint64_t element = 0;
        if (view.Tag() != kQHSRChunkSequence || !TableRecord(view, 36, 40, index, kElementBytes, &element)) {
            return kQHSLNoSubEntry;
        }
        const bool masked = (view.WordOr(12, 0) >> 6) & 1;
        return static_cast<QHSLResult>(
            CopyName(view, Read32(view.p + element + 48), masked, SeedOf(&entry), buffer, size));
    });
}

QHSLResult CQHSLSystem::GetSoundUserData(std::uint32_t id, std::uint32_t key, void* buffer,
                                         std::uint32_t size) {
    return ReadSoundEntry(id, [&](const QHSLSoundEntry&, const View& view) -> QHSLResult {
        const std::uint32_t tag = view.Tag();
        const std::uint32_t flags = view.WordOr(tag == kQHSRChunkSoundVariant ? 16 : 12, 0);
        std::uint32_t countField = 0;
        bool present = false;
        switch (tag) {
        case kQHSRChunkSoundA:
            countField = 48;
            present = (flags >> 8) & 1;
            break;
        case kQHSRChunkSoundVariant:
            countField = 60;
            present = (flags >> 9) & 1;
            break;
        case kQHSRChunkSoundC:
            countField = 44;
            present = (flags >> 9) & 1;
            break;
        default:
            countField = 44;
            present = flags & 1;
            break;
        }
        if (!present) {
            return 0;
        }
        for (std::uint32_t i = 0;; ++i) {
            std::uint64_t record = 0;
            if (!TableRecord(view, countField, countField + 4, i, 16, &record)) {
                return 0;
            }
            if (Read32(view.p + record) != key) {
                continue;
            }
            const std::uint64_t data = record + Read32(view.p + record + 8);
            const std::uint32_t length = Read32(view.p + record + 12);
            if (data + length > view.size || length > 0x7fffffffu) {
                return 0; // a block reaching outside its chunk is no block
            }
            if (buffer != nullptr) {
                if (size < length) {
                    return kQHSLBlockTooSmall;
                }
                std::memcpy(buffer, view.p + data, length);
            }
            return static_cast<QHSLResult>(length);
        }
    });
}

QHSLResult CQHSLSystem::GetModuleName(std::uint32_t id, char* buffer, std::uint32_t size) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold buses(m_busLock);
    const QHSLBusMapEntry* entry = FindAliased(m_busMapTree, EQHSLAliasKind::BusMap, id);
    if (entry == nullptr) {
        return kQHSLNotRegistered;
    }
    // The bank format gives bus-map definitions no name field: they answer as entries without a name.
    return static_cast<QHSLResult>(CopyName(ViewOf(entry), 0, false, 0, buffer, size));
}

QHSLResult CQHSLSystem::GetModuleParameters(std::uint32_t id, std::uint32_t* out, std::uint32_t count) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold buses(m_busLock);
    const QHSLBusMapEntry* entry = FindAliased(m_busMapTree, EQHSLAliasKind::BusMap, id);
    if (entry == nullptr) {
        return kQHSLNotRegistered;
    }
    const View view = ViewOf(entry);
    const std::uint32_t tag = view.Tag();
    if (tag != kQHSRChunkBusMapListA && tag != kQHSRChunkBusMapListB) {
        if (out != nullptr && count != 0) {
            out[0] = view.WordOr(12, 0);
        }
        return 1;
    }
    const std::uint32_t needed = view.WordOr(32, 0) + 1;
    if (out == nullptr || count == 0) {
        return static_cast<QHSLResult>(needed);
    }
    out[0] = view.WordOr(12, 0);
    // Never past the list: the caller's count may exceed what the definition holds.
    const std::uint64_t list = view.WordOr(36, 0);
    for (std::uint32_t i = 1; i < count; ++i) {
        out[i] = i < needed ? view.WordOr(list + 4ull * (i - 1), 0) : 0;
    }
    return static_cast<QHSLResult>(count < 2 ? 1 : count);
}

QHSLResult CQHSLSystem::GetGroupName(std::uint32_t id, char* buffer, std::uint32_t size) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold buses(m_busLock);
    const QHSLCategoryLinkEntry* entry = FindAliased(m_categoryLinkTree, EQHSLAliasKind::CategoryLink, id);
    if (entry == nullptr) {
        return kQHSLNotRegistered;
    }
    const View view = ViewOf(entry);
    const bool masked = (view.WordOr(8, 0) & 1) != 0;
    return static_cast<QHSLResult>(CopyName(view, view.WordOr(40, 0), masked, SeedOf(entry), buffer, size));
}

} // namespace qhgl
