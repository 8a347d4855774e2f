// Refusal reasons of the framework's loaders: the per-thread last reason and its log line.
#include "engine/framework/load_refusal.h"

#include <cstdarg>
#include <cstdio>

namespace wexo {

namespace {
thread_local ELoadRefusal t_lastRefusal = ELoadRefusal::kNone;
} // namespace

const char* GetLoadRefusalText(ELoadRefusal reason) {
    switch (reason) {
    case ELoadRefusal::kNone:
        return "no refusal";
    case ELoadRefusal::kCannotOpen:
        return "cannot open";
    case ELoadRefusal::kShortHeader:
        return "short header";
    case ELoadRefusal::kBadTag:
        return "bad tag, version or format number";
    case ELoadRefusal::kBadHeaderSize:
        return "bad header size";
    case ELoadRefusal::kSizeBeyondData:
        return "size beyond the data present";
    case ELoadRefusal::kTooMany:
        return "count above the format's limit";
    case ELoadRefusal::kTruncated:
        return "truncated";
    case ELoadRefusal::kBadRecordSize:
        return "bad record size";
    case ELoadRefusal::kBadLocation:
        return "bad location kind";
    case ELoadRefusal::kMissingKey:
        return "key missing from its index";
    case ELoadRefusal::kDuplicateKey:
        return "duplicate key";
    case ELoadRefusal::kMalformedValues:
        return "malformed values";
    case ELoadRefusal::kBadReference:
        return "reference to no record";
    case ELoadRefusal::kCycle:
        return "cycle";
    case ELoadRefusal::kNoDecoder:
        return "no decoder";
    case ELoadRefusal::kBadFraming:
        return "bad block framing";
    case ELoadRefusal::kInflateFailed:
        return "block does not inflate";
    case ELoadRefusal::kOutOfMemory:
        return "out of memory";
    case ELoadRefusal::kRefusedEntry:
        return "entry refused";
    case ELoadRefusal::kUnknownKind:
        return "unknown kind";
    case ELoadRefusal::kNodeRefused:
        return "node refused";
    }
    return "unknown reason";
}

void RefuseLoad(ELoadRefusal reason, const char* format, ...) {
    t_lastRefusal = reason;
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::fprintf(stderr, "[framework] %s (%s)\n", text, GetLoadRefusalText(reason));
}

ELoadRefusal GetLastLoadRefusal() {
    return t_lastRefusal;
}

void ClearLoadRefusal() {
    t_lastRefusal = ELoadRefusal::kNone;
}

} // namespace wexo
