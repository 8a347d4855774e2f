// In-place reading of bank images: every chunk, record, table and name is checked against the chunk that
// holds it before it is read, so a malformed image yields a result code, never a read outside it.
#include "engine/sound/core/bank_iteration.h"

#include <cstring>

#include "engine/sound/core/bank.h"

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void Write32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

constexpr std::uint32_t kIdTableChunk = 0xe0736214;
// Deepest chain of entries referring to other entries that a variation count follows.
constexpr int kMaxReferenceDepth = 8;

struct Image {
    const std::uint8_t* base;
    std::uint32_t resident;
    std::uint32_t stamp;
    std::uint32_t length;
};

struct Chunk {
    const std::uint8_t* p = nullptr;
    std::uint32_t kind = 0;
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
};

QHSLResult CheckImage(const void* image, std::uint32_t length, Image* out) {
    if (image == nullptr) {
        return kQHSLBadArgument;
    }
    const auto* b = static_cast<const std::uint8_t*>(image);
    if (length < kQHSRHeaderSize || Read32(b) != kQHSRMagic) {
        return kQHSLInvalidBank;
    }
    if (static_cast<std::int16_t>(b[8] | b[9] << 8) != 1) {
        return kQHSLBadVersion;
    }
    const std::uint32_t resident = Read32(b + kQHSROffsetResidentSize);
    if (length < Read32(b + kQHSROffsetTotalSize) || resident > length) {
        return kQHSLBadArgument;
    }
    *out = {b, resident, Read32(b + kQHSROffsetStamp), length};
    return kQHSLOk;
}

bool IsSoundKind(std::uint32_t kind) {
    return kind == kQHSRChunkSoundA || kind == kQHSRChunkSoundVariant || kind == kQHSRChunkSoundC ||
           kind == kQHSRChunkSequence;
}

// The chunk at `at`: 0 with the chunk, -57 at the end of the run, -52 for a header outside the resident part.
QHSLResult ChunkAt(const Image& image, const std::uint8_t* at, Chunk* chunk) {
    const std::uint64_t offset = static_cast<std::uint64_t>(at - image.base);
    if (offset + 8 > image.resident) {
        return kQHSLNotFound;
    }
    chunk->p = at;
    chunk->kind = Read32(at);
    if (chunk->kind == 0) {
        return kQHSLNotFound;
    }
    chunk->size = Read32(at + 4);
    if (chunk->size < 8 || chunk->size > image.resident - offset) {
        return kQHSLInvalidBank;
    }
    return kQHSLOk;
}

QHSLResult StartOf(const Image& image, QHSLBankCursor cursor, const std::uint8_t** at) {
    if (cursor == nullptr) {
        *at = image.base + kQHSRHeaderSize;
        return kQHSLOk;
    }
    if (cursor < image.base || cursor >= image.base + image.resident) {
        return kQHSLBadArgument;
    }
    *at = cursor;
    return kQHSLOk;
}

// The next sound chunk at or after `at` (with id when byId); checks its kind's minimum size.
QHSLResult NextSoundChunk(const Image& image, const std::uint8_t* at, bool byId, std::uint32_t id,
                          Chunk* out) {
    for (;;) {
        Chunk chunk;
        if (const QHSLResult result = ChunkAt(image, at, &chunk); result != kQHSLOk) {
            return result;
        }
        if (IsSoundKind(chunk.kind)) {
            if (chunk.size < QHSRChunkMinimum(chunk.kind)) {
                return kQHSLChunkTooShort;
            }
            if (!byId || Read32(chunk.p + 8) == id) {
                *out = chunk;
                return kQHSLOk;
            }
        }
        at += chunk.size;
    }
}

bool IsVariationKind(std::uint32_t kind) {
    switch (kind) {
    case 0x03260199:
    case 0x0bdc8302:
    case 0x29feb963:
    case 0x4820efc4:
    case 0x51d25082:
    case 0x53cfdf9a:
    case 0x562fc4b9:
    case 0x61d24597:
    case 0xb27c2398:
    case 0xedba4ca1:
        return true;
    default:
        return false;
    }
}

// Product of the factors of the chunks a record refers to: count and table offset at the record's
// countField and tableField, table entries and targets relative to the record.
std::uint32_t VariationOfReferences(const Chunk& chunk, std::uint64_t record, std::uint32_t countField,
                                    std::uint32_t tableField) {
    std::uint32_t count = 0;
    std::uint32_t table = 0;
    if (!chunk.Word(record + countField, &count) || !chunk.Word(record + tableField, &table) ||
        record + table + 4ull * count > chunk.size) {
        return 1;
    }
    std::uint32_t product = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t target = record + Read32(chunk.p + record + table + 4ull * i);
        std::uint32_t kind = 0, word12 = 0, factor = 0;
        if (!chunk.Word(target, &kind) || !chunk.Word(target + 12, &word12) ||
            !chunk.Word(target + 16, &factor)) {
            continue;
        }
        const std::uint32_t mode = (word12 >> 16) & 0xf;
        if (IsVariationKind(kind) && mode >= 1 && mode <= 4) {
            product *= factor;
        }
    }
    return product;
}

// A sub-entry record of a variant chunk: 40 bytes inside the chunk.
bool VariantRecord(const Chunk& chunk, std::uint32_t index, std::uint64_t* record) {
    std::uint32_t count = 0, table = 0, offset = 0;
    if (!chunk.Word(48, &count) || !chunk.Word(52, &table) || index >= count ||
        !chunk.Word(static_cast<std::uint64_t>(table) + 4ull * index, &offset) ||
        static_cast<std::uint64_t>(offset) + 40 > chunk.size) {
        return false;
    }
    *record = offset;
    return true;
}

std::uint32_t VariationById(const Image& image, std::uint32_t id, std::uint32_t subId, int depth);

std::uint32_t VariationOfChunk(const Image& image, const Chunk& chunk, int depth) {
    switch (chunk.kind) {
    case kQHSRChunkSoundA:
        return VariationOfReferences(chunk, 0, 32, 36);
    case kQHSRChunkSoundVariant:
        return (Read32(chunk.p + 16) & 1) != 0 ? 1 : VariationOfReferences(chunk, 12, 24, 28);
    case kQHSRChunkSoundC:
        return VariationById(image, chunk.WordOr(20, 0), chunk.WordOr(24, 0), depth + 1);
    default:
        return 0;
    }
}

std::uint32_t VariationById(const Image& image, std::uint32_t id, std::uint32_t subId, int depth) {
    Chunk chunk;
    if (depth > kMaxReferenceDepth ||
        NextSoundChunk(image, image.base + kQHSRHeaderSize, true, id, &chunk) != kQHSLOk) {
        return 1;
    }
    if (chunk.kind == kQHSRChunkSoundA) {
        return VariationOfReferences(chunk, 0, 32, 36);
    }
    if (chunk.kind != kQHSRChunkSoundVariant) {
        return 1;
    }
    if (subId != 0) {
        const std::uint32_t count = chunk.WordOr(48, 0);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint64_t record = 0;
            if (!VariantRecord(chunk, i, &record)) {
                break;
            }
            if (Read32(chunk.p + record) == subId && (Read32(chunk.p + record + 4) & 1) == 0) {
                return VariationOfReferences(chunk, record, 24, 28);
            }
        }
    }
    return (Read32(chunk.p + 16) & 1) != 0 ? 1 : VariationOfReferences(chunk, 12, 24, 28);
}

// A name inside a chunk: its chunk-relative offset (0 = none) and whether it is masked.
struct Name {
    const char* stored = nullptr;
    std::uint32_t bytes = 0; // readable bytes from stored to the chunk's end
    bool masked = false;
};

Name NameAt(const Chunk& chunk, std::uint32_t offset, bool masked) {
    Name name;
    if (offset != 0 && offset < chunk.size) {
        name.stored = reinterpret_cast<const char*>(chunk.p + offset);
        name.bytes = chunk.size - offset;
        name.masked = masked;
    }
    return name;
}

Name EntryName(const Chunk& chunk) {
    const std::uint32_t w12 = Read32(chunk.p + 12);
    switch (chunk.kind) {
    case kQHSRChunkSoundA:
        return NameAt(chunk, Read32(chunk.p + 40), (w12 >> 9) & 1);
    case kQHSRChunkSoundVariant:
        return NameAt(chunk, Read32(chunk.p + 56), (Read32(chunk.p + 16) >> 10) & 1);
    case kQHSRChunkSoundC:
        return NameAt(chunk, Read32(chunk.p + 36), (w12 >> 10) & 1);
    default:
        return NameAt(chunk, Read32(chunk.p + 52), (w12 >> 6) & 1);
    }
}

// The stored name when it is terminated inside its chunk, else null.
const char* TerminatedName(const Name& name) {
    if (name.stored == nullptr || std::memchr(name.stored, 0, name.bytes) == nullptr) {
        return nullptr;
    }
    return name.stored;
}

void ProduceName(const Name& name, std::uint32_t seed, char* buffer, std::uint32_t* length) {
    if (length == nullptr) {
        return;
    }
    if (name.stored == nullptr) {
        *length = 0;
        return;
    }
    if (buffer == nullptr) {
        const void* end = std::memchr(name.stored, 0, name.bytes);
        *length = end != nullptr ? static_cast<std::uint32_t>(static_cast<const char*>(end) - name.stored)
                                 : name.bytes;
        return;
    }
    if (*length == 0) {
        return;
    }
    *length = QHSLCopyBankName(name.stored, name.bytes, name.masked, seed, buffer, *length);
}

void FillEntryInfo(const Image& image, const Chunk& chunk, QHSLBankEntryInfo* info) {
    const std::uint32_t w12 = Read32(chunk.p + 12);
    info->id = Read32(chunk.p + 8);
    info->soundKindCode = QHSLSoundKindCode(chunk.p);
    switch (chunk.kind) {
    case kQHSRChunkSoundA:
        *info = {info->id, info->soundKindCode, (w12 >> 1) & 1, Read32(chunk.p + 44), Read32(chunk.p + 24),
                 0};
        break;
    case kQHSRChunkSoundVariant:
        *info = {info->id,
                 info->soundKindCode,
                 (Read32(chunk.p + 16) >> 2) & 1,
                 Read32(chunk.p + 44),
                 Read32(chunk.p + 28),
                 0};
        break;
    case kQHSRChunkSoundC:
        *info = {info->id, info->soundKindCode, 0, 0, 0, 0};
        break;
    default:
        *info = {info->id, 4, 0, Read32(chunk.p + 20), 0, 0};
        break;
    }
    info->variationCount = VariationOfChunk(image, chunk, 0);
}

QHSLResult NextEntry(const void* image, std::uint32_t length, QHSLBankEntryInfo* info, QHSLBankCursor* cursor,
                     Image* checked, Chunk* chunk) {
    if (info == nullptr || cursor == nullptr) {
        return kQHSLBadArgument;
    }
    if (const QHSLResult result = CheckImage(image, length, checked); result != kQHSLOk) {
        return result;
    }
    const std::uint8_t* at = nullptr;
    if (const QHSLResult result = StartOf(*checked, *cursor, &at); result != kQHSLOk) {
        return result;
    }
    const QHSLResult result = NextSoundChunk(*checked, at, false, 0, chunk);
    if (result != kQHSLOk) {
        if (result == kQHSLNotFound) {
            *cursor = nullptr;
        }
        return result;
    }
    FillEntryInfo(*checked, *chunk, info);
    *cursor = chunk->p + chunk->size;
    return kQHSLOk;
}

// Locates sub-entry index of the sound chunk with id and fills its record; the name is returned through
// exName (the Ex form: flag-governed) and storedName (the Name form).
QHSLResult SubEntry(const void* image, std::uint32_t length, std::uint32_t id, std::uint32_t index,
                    QHSLBankEntryInfo* info, QHSLBankCursor start, Image* checked, Name* exName,
                    Name* storedName) {
    if (info == nullptr) {
        return kQHSLBadArgument;
    }
    if (const QHSLResult result = CheckImage(image, length, checked); result != kQHSLOk) {
        return result;
    }
    const std::uint8_t* at = nullptr;
    if (const QHSLResult result = StartOf(*checked, start, &at); result != kQHSLOk) {
        return result;
    }
    Chunk chunk;
    if (const QHSLResult result = NextSoundChunk(*checked, at, true, id, &chunk); result != kQHSLOk) {
        return result;
    }
    const std::uint32_t code = QHSLSoundKindCode(chunk.p);
    if (chunk.kind == kQHSRChunkSoundVariant) {
        std::uint64_t record = 0;
        if (!VariantRecord(chunk, index, &record)) {
            return kQHSLNoSubEntry;
        }
        const std::uint8_t* r = chunk.p + record;
        const std::uint32_t flags = Read32(r + 4);
        *info = {Read32(r),      code,           (flags >> 2) & 1,
                 Read32(r + 32), Read32(r + 16), VariationOfReferences(chunk, record, 24, 28)};
        const Name name = (flags >> 8) & 1 ? NameAt(chunk, Read32(r + 36), (flags >> 10) & 1) : Name{};
        *exName = name;
        *storedName = name;
        return kQHSLOk;
    }
    if (chunk.kind == kQHSRChunkSoundC) {
        std::uint32_t count = 0, table = 0;
        if (!chunk.Word(28, &count) || !chunk.Word(32, &table) || index >= count ||
            static_cast<std::uint64_t>(table) + 12ull * index + 12 > chunk.size) {
            return kQHSLNoSubEntry;
        }
        const std::uint8_t* r = chunk.p + table + 12ull * index;
        *info = {Read32(r), code, 0, 0, 0, VariationById(*checked, Read32(r + 4), Read32(r + 8), 1)};
        const std::uint32_t w12 = Read32(chunk.p + 12);
        if ((w12 >> 8) & 1) {
            std::uint32_t names = 0, nameOffset = 0;
            if (chunk.Word(40, &names) && names != 0 &&
                chunk.Word(static_cast<std::uint64_t>(names) + 4ull * index, &nameOffset)) {
                *exName = NameAt(chunk, nameOffset, (w12 >> 10) & 1);
            }
            *storedName = *exName;
        } else {
            *storedName = NameAt(chunk, Read32(chunk.p + 36), (w12 >> 10) & 1);
        }
        return kQHSLOk;
    }
    return kQHSLNoSubEntry;
}

} // namespace

std::uint32_t QHSLCopyBankName(const char* stored, std::uint32_t storedBytes, bool masked, std::uint32_t seed,
                               char* out, std::uint32_t capacity) {
    std::uint32_t state = seed;
    for (std::uint32_t i = 0; i < capacity; ++i) {
        // The chunk's end counts as the terminator of a name that runs up to it.
        const auto byte = i < storedBytes ? static_cast<std::uint8_t>(stored[i]) : std::uint8_t{0};
        if (byte == 0) {
            out[i] = 0;
            return i;
        }
        std::uint8_t plain = byte;
        if (masked) {
            state = state * kQHSLNameMaskMultiplier + kQHSLNameMaskIncrement;
            plain = static_cast<std::uint8_t>(byte ^ ((state >> 16) & 0xff));
        }
        out[i] = static_cast<char>(plain);
    }
    return capacity;
}

QHSLResult GetNextBankEntry(const void* image, std::uint32_t length, QHSLBankEntryInfo* info,
                            QHSLBankCursor* cursor) {
    return GetNextBankEntryEx(image, length, info, nullptr, nullptr, cursor);
}

QHSLResult GetNextBankEntryEx(const void* image, std::uint32_t length, QHSLBankEntryInfo* info,
                              char* nameBuffer, std::uint32_t* nameLength, QHSLBankCursor* cursor) {
    Image checked{};
    Chunk chunk;
    const QHSLResult result = NextEntry(image, length, info, cursor, &checked, &chunk);
    if (result == kQHSLOk) {
        ProduceName(EntryName(chunk), checked.stamp, nameBuffer, nameLength);
    }
    return result;
}

QHSLResult GetNextBankEntryName(const void* image, std::uint32_t length, QHSLBankEntryInfo* info,
                                const char** name, QHSLBankCursor* cursor) {
    Image checked{};
    Chunk chunk;
    const QHSLResult result = NextEntry(image, length, info, cursor, &checked, &chunk);
    if (result == kQHSLOk && name != nullptr) {
        *name = TerminatedName(EntryName(chunk));
    }
    return result;
}

QHSLResult GetBankSubEntryCount(const void* image, std::uint32_t length, std::uint32_t id,
                                std::uint32_t* count, QHSLBankCursor start) {
    Image checked{};
    if (count == nullptr) {
        return kQHSLBadArgument;
    }
    if (const QHSLResult result = CheckImage(image, length, &checked); result != kQHSLOk) {
        return result;
    }
    const std::uint8_t* at = nullptr;
    if (const QHSLResult result = StartOf(checked, start, &at); result != kQHSLOk) {
        return result;
    }
    Chunk chunk;
    if (const QHSLResult result = NextSoundChunk(checked, at, true, id, &chunk); result != kQHSLOk) {
        return result;
    }
    *count = chunk.kind == kQHSRChunkSoundVariant ? chunk.WordOr(48, 0)
             : chunk.kind == kQHSRChunkSoundC     ? chunk.WordOr(28, 0)
                                                  : 0;
    return kQHSLOk;
}

QHSLResult GetBankSubEntry(const void* image, std::uint32_t length, std::uint32_t id, std::uint32_t index,
                           QHSLBankEntryInfo* info, QHSLBankCursor start) {
    return GetBankSubEntryEx(image, length, id, index, info, nullptr, nullptr, start);
}

QHSLResult GetBankSubEntryEx(const void* image, std::uint32_t length, std::uint32_t id, std::uint32_t index,
                             QHSLBankEntryInfo* info, char* nameBuffer, std::uint32_t* nameLength,
                             QHSLBankCursor start) {
    Image checked{};
    Name exName, storedName;
    const QHSLResult result = SubEntry(image, length, id, index, info, start, &checked, &exName, &storedName);
    if (result == kQHSLOk) {
        ProduceName(exName, checked.stamp, nameBuffer, nameLength);
    }
    return result;
}

QHSLResult GetBankSubEntryName(const void* image, std::uint32_t length, std::uint32_t id, std::uint32_t index,
                               QHSLBankEntryInfo* info, const char** name, QHSLBankCursor start) {
    Image checked{};
    Name exName, storedName;
    const QHSLResult result = SubEntry(image, length, id, index, info, start, &checked, &exName, &storedName);
    if (result == kQHSLOk && name != nullptr) {
        *name = TerminatedName(storedName);
    }
    return result;
}

QHSLResult GetBankIdTable(const void* image, std::uint32_t length, std::uint32_t* ids,
                          std::uint32_t capacity) {
    Image checked{};
    if (const QHSLResult result = CheckImage(image, length, &checked); result != kQHSLOk) {
        return result;
    }
    if (ids == nullptr && capacity > 0) {
        return kQHSLBadArgument;
    }
    const std::uint8_t* at = checked.base + kQHSRHeaderSize;
    for (;;) {
        Chunk chunk;
        const QHSLResult result = ChunkAt(checked, at, &chunk);
        if (result == kQHSLNotFound) {
            return kQHSLNoSubEntry;
        }
        if (result != kQHSLOk) {
            return result;
        }
        if (chunk.kind == kIdTableChunk) {
            std::uint32_t count = 0, table = 0;
            if (!chunk.Word(40, &count) || !chunk.Word(44, &table) ||
                (count > 0 && static_cast<std::uint64_t>(table) + 36ull * (count - 1) + 4 > chunk.size)) {
                return kQHSLChunkTooShort;
            }
            for (std::uint32_t i = 0; i < count && i < capacity; ++i) {
                ids[i] = Read32(chunk.p + table + 36ull * i);
            }
            return static_cast<QHSLResult>(count);
        }
        at += chunk.size;
    }
}

std::uint32_t QHSLRecordVariationCount(const std::uint8_t* chunk, std::uint32_t chunkSize,
                                       std::uint32_t record, std::uint32_t countField,
                                       std::uint32_t tableField) {
    Chunk view;
    view.p = chunk;
    view.kind = chunkSize >= 4 ? Read32(chunk) : 0;
    view.size = chunkSize;
    return VariationOfReferences(view, record, countField, tableField);
}

std::uint32_t GetBankVariationCount(const void* image, std::uint32_t length, std::uint32_t id,
                                    std::uint32_t subId) {
    Image checked{};
    if (CheckImage(image, length, &checked) != kQHSLOk) {
        return 1;
    }
    return VariationById(checked, id, subId, 0);
}

QHSLResult BuildStreamSoundBank(const QHSLStreamBankDesc* desc, void* out, std::uint32_t outSize) {
    if (desc == nullptr || out == nullptr || outSize < kQHSLStreamSoundBankSize) {
        return kQHSLBadArgument;
    }
    auto* b = static_cast<std::uint8_t*>(out);
    std::memset(b, 0, kQHSLStreamSoundBankSize);
    const std::uint32_t* d = desc->words;
    const std::uint32_t one = 0x3f800000; // 1.0f
    Write32(b + 0, kQHSRMagic);
    Write32(b + 4, kQHSRSoundBank);
    b[8] = 1;
    b[10] = 0;
    b[11] = 1; // platform 256
    Write32(b + 12, d[0]);
    Write32(b + 24, kQHSLStreamSoundBankSize);
    Write32(b + 28, kQHSLStreamSoundBankSize);
    Write32(b + 64, kQHSRChunkSoundA);
    Write32(b + 68, 208);
    Write32(b + 72, d[1]);
    Write32(b + 76, 0x10000);
    Write32(b + 96, 1);
    Write32(b + 100, 48);
    Write32(b + 112, 52);
    Write32(b + 116, 0x51d25082);
    Write32(b + 120, 88);
    Write32(b + 132, 1);
    Write32(b + 136, 88);
    Write32(b + 144, d[2]);
    for (std::uint32_t at : {148u, 176u, 180u, 184u, 192u}) {
        Write32(b + at, one);
    }
    Write32(b + 204, 92);
    Write32(b + 208, 0x6282ca29);
    Write32(b + 212, 64);
    Write32(b + 224, d[3]);
    Write32(b + 228, d[1]);
    Write32(b + 236, one);
    Write32(b + 272, kQHSRChunkWave);
    Write32(b + 276, 96);
    Write32(b + 280, d[1]);
    Write32(b + 284, 0x10000);
    Write32(b + 288, 1);
    Write32(b + 292, 28);
    Write32(b + 300, 32);
    Write32(b + 304, 0x7d43d038);
    Write32(b + 308, 64);
    for (int i = 0; i < 6; ++i) {
        Write32(b + 316 + 4 * i, d[4 + i]);
    }
    Write32(b + 340, d[10]);
    Write32(b + 344, d[11]);
    Write32(b + 356, d[12]);
    Write32(b + 360, d[13]);
    Write32(b + 364, d[14]);
    return kQHSLOk;
}

namespace {

std::uint32_t BusChunkSize(std::uint32_t count) {
    const std::uint32_t raw = 64 + (count > 1 ? 4 * count + 36 : 32);
    const std::uint32_t rounded = (raw + 15) / 16 * 16;
    return rounded < 96 ? 96 : rounded;
}

} // namespace

std::int32_t GetBusBankSize(const QHSLBusBankDesc* desc) {
    if (desc == nullptr || desc->busCount < 1 || desc->busCount > 16) {
        return kQHSLBadArgument;
    }
    const std::uint32_t raw = 64 + (desc->busCount == 1 ? 96 : 4 * desc->busCount + 100);
    return static_cast<std::int32_t>((raw + 15) / 16 * 16);
}

QHSLResult BuildBusBank(const QHSLBusBankDesc* desc, void* out, std::uint32_t outSize) {
    if (desc == nullptr || out == nullptr || outSize == 0 || desc->busId == 0) {
        return kQHSLBadArgument;
    }
    const std::int32_t size = GetBusBankSize(desc);
    if (size < 0) {
        return kQHSLBadArgument;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(out);
    const std::uint32_t skip = static_cast<std::uint32_t>((16 - address % 16) % 16);
    if (static_cast<std::uint64_t>(outSize) < static_cast<std::uint64_t>(size) + skip) {
        return kQHSLBadArgument;
    }
    auto* b = static_cast<std::uint8_t*>(out) + skip;
    std::memset(b, 0, static_cast<std::size_t>(size));
    const std::uint32_t n = desc->busCount;
    const std::uint32_t chunkSize = BusChunkSize(n);
    Write32(b + 0, kQHSRMagic);
    Write32(b + 4, kQHSRBusBank);
    b[8] = 1;
    b[11] = 1;
    Write32(b + 12, desc->stamp);
    Write32(b + 24, static_cast<std::uint32_t>(size));
    Write32(b + 28, static_cast<std::uint32_t>(size));
    std::uint8_t* c = b + 64;
    Write32(c + 0, kQHSRChunkBusMapSingle);
    Write32(c + 4, chunkSize);
    Write32(c + 8, desc->busId);
    Write32(c + 12, desc->busIds[0]);
    Write32(c + 16, 0xd31c2a3a);
    Write32(c + 20, chunkSize - 64);
    Write32(c + 24, 64);
    if (n > 1) {
        Write32(c + 32, n - 1);
        Write32(c + 36, 40);
        for (std::uint32_t i = 1; i < n; ++i) {
            Write32(c + 40 + 4 * (i - 1), desc->busIds[i]);
        }
    }
    for (int i = 0; i < 16; ++i) {
        Write32(c + chunkSize - 64 + 4 * i, desc->parameters[i]);
    }
    return kQHSLOk;
}

} // namespace qhgl
