// Why a loader of outside data refused its input: one reason a refusal, logged once, kept per thread.
#pragma once

#include <cstdint>

namespace wexo {

enum class ELoadRefusal : std::uint8_t {
    kNone = 0,
    kCannotOpen,      // the file or stream could not be opened
    kShortHeader,     // fewer bytes than the header
    kBadTag,          // tag, version or format number
    kBadHeaderSize,   // header size below the header or beyond the bytes present
    kSizeBeyondData,  // a size or count asks for more than the bytes present hold
    kTooMany,         // a count above what the format allows
    kTruncated,       // a record or block ends before its size says
    kBadRecordSize,   // a record's size is below its header or above its container
    kBadLocation,     // unknown location kind
    kMissingKey,      // a key not found in its own index
    kDuplicateKey,    // two records of one key
    kMalformedValues, // stored values that do not parse
    kBadReference,    // an index that names no record
    kCycle,           // records that wait on each other
    kNoDecoder,       // no decoder for the compression kind
    kBadFraming,      // block sizes that do not frame the payload
    kInflateFailed,   // a block that does not inflate
    kOutOfMemory,
    kRefusedEntry, // a data-file entry the analyser refused
    kUnknownKind,  // a kind hash that names no registered kind of the right category
    kNodeRefused,  // a node whose kind refused its values or found no object it requires
};

// Short fixed text of a reason ("duplicate key").
const char* GetLoadRefusalText(ELoadRefusal reason);
// Records `reason` as this thread's last refusal and logs one line: the formatted context and the reason.
void RefuseLoad(ELoadRefusal reason, const char* format, ...) __attribute__((format(printf, 2, 3)));
// This thread's last refusal (kNone when none since the last clear).
ELoadRefusal GetLastLoadRefusal();
void ClearLoadRefusal();

} // namespace wexo
