// Reading a "QHSR" image in place, without a system: its sound entries and sub-entries one by one with
// their names (unmasked where the chunk says so) and variation counts, its id table, and the two small
// images the library builds from a descriptor.
#pragma once

#include <cstdint>

#include "engine/sound/core/result.h"

namespace qhgl {

struct QHSLBankEntryInfo {
    std::uint32_t id;
    std::uint32_t soundKindCode;
    std::uint32_t flag;
    std::uint32_t valueA;
    std::uint32_t valueB;
    std::uint32_t variationCount;
};

// What the system's entry queries answer about a sound or one of its items: the same record.
using QHSLSoundInfo = QHSLBankEntryInfo;

using QHSLBankCursor = const std::uint8_t*;

// Every function checks the image first: -1 for a null image or record or a length below the image's total
// size (or a resident size beyond the length), -52 for fewer than 64 bytes or a magic other than "QHSR",
// -54 for a version other than 1. A cursor or start must lie inside the resident part (-1). A chunk whose
// header runs outside the resident part gives -52, a sound chunk shorter than its kind's minimum -53.

// The next sound entry at or after *cursor (null: the first chunk); *cursor moves behind it. -57 at the end
// of the run, with *cursor null. With nameLength given the name is produced: a null buffer asks for its
// length; otherwise *nameLength is the buffer's capacity and becomes the bytes copied (not terminated when
// the name fills the buffer).
QHSLResult GetNextBankEntry(const void* image, std::uint32_t length, QHSLBankEntryInfo* info,
                            QHSLBankCursor* cursor);
QHSLResult GetNextBankEntryEx(const void* image, std::uint32_t length, QHSLBankEntryInfo* info,
                              char* nameBuffer, std::uint32_t* nameLength, QHSLBankCursor* cursor);
// The stored name (not copied, not unmasked), or null when there is none or it is not terminated in its
// chunk.
QHSLResult GetNextBankEntryName(const void* image, std::uint32_t length, QHSLBankEntryInfo* info,
                                const char** name, QHSLBankCursor* cursor);

QHSLResult GetBankSubEntryCount(const void* image, std::uint32_t length, std::uint32_t id,
                                std::uint32_t* count, QHSLBankCursor start);
// -63 for a chunk without sub-entries or an index past them; -57 when no sound chunk has the id.
QHSLResult GetBankSubEntry(const void* image, std::uint32_t length, std::uint32_t id, std::uint32_t index,
                           QHSLBankEntryInfo* info, QHSLBankCursor start);
QHSLResult GetBankSubEntryEx(const void* image, std::uint32_t length, std::uint32_t id, std::uint32_t index,
                             QHSLBankEntryInfo* info, char* nameBuffer, std::uint32_t* nameLength,
                             QHSLBankCursor start);
QHSLResult GetBankSubEntryName(const void* image, std::uint32_t length, std::uint32_t id, std::uint32_t index,
                               QHSLBankEntryInfo* info, const char** name, QHSLBankCursor start);

// The entry count of the first id-table chunk (copying up to capacity ids); -63 without one.
QHSLResult GetBankIdTable(const void* image, std::uint32_t length, std::uint32_t* ids,
                          std::uint32_t capacity);
// 1 for a failed image check, an unknown id, and the kinds without variations.
std::uint32_t GetBankVariationCount(const void* image, std::uint32_t length, std::uint32_t id,
                                    std::uint32_t subId);

// The variation count of a record inside a sound chunk: the product of the counts of the chunks its
// reference table (count and table offset at the record's countField and tableField) names; 1 when the table
// does not fit the chunk.
std::uint32_t QHSLRecordVariationCount(const std::uint8_t* chunk, std::uint32_t chunkSize,
                                       std::uint32_t record, std::uint32_t countField,
                                       std::uint32_t tableField);

// Steps of the generator that masks names: state = state x multiplier + increment, bits 16-23 per byte.
inline constexpr std::uint32_t kQHSLNameMaskMultiplier = 214013;
inline constexpr std::uint32_t kQHSLNameMaskIncrement = 2531011;
// Copies (and unmasks) a stored name; returns the bytes before the terminator or capacity.
std::uint32_t QHSLCopyBankName(const char* stored, std::uint32_t storedBytes, bool masked, std::uint32_t seed,
                               char* out, std::uint32_t capacity);

struct QHSLStreamBankDesc {
    std::uint32_t words[15]; // 0 stamp, 1 sound id, 2-14 copied as they are
};
inline constexpr std::uint32_t kQHSLStreamSoundBankSize = 368;
QHSLResult BuildStreamSoundBank(const QHSLStreamBankDesc* desc, void* out, std::uint32_t outSize);
inline std::uint32_t GetStreamSoundBankSize() {
    return kQHSLStreamSoundBankSize;
}

struct QHSLBusBankDesc {
    std::uint32_t stamp;
    std::uint32_t busId;
    std::uint32_t parameters[16];
    std::uint32_t busCount; // 1 to 16
    std::uint32_t busIds[16];
};
// -1 for a bus count outside 1 to 16.
std::int32_t GetBusBankSize(const QHSLBusBankDesc* desc);
// Writes at out rounded up to 16; -1 for null out, a bus id of 0, a bad count or too little room.
QHSLResult BuildBusBank(const QHSLBusBankDesc* desc, void* out, std::uint32_t outSize);

} // namespace qhgl
