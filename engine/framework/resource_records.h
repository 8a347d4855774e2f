// On-disk records of resource databases and the scheduler's set-up and start records.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"

namespace wexo {

constexpr std::uint32_t FourCc(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

constexpr std::uint32_t kDatabaseTag = FourCc('_', 'D', 'R', 'N');
constexpr std::uint32_t kRecordTag = FourCc('I', 'D', 'R', 'N');
constexpr std::uint32_t kFormatVersion = FourCc('0', '0', '0', '0');
constexpr std::uint32_t kDatabaseFormatNumber = 10;

// First 24 bytes of a database file.
struct S_RESOURCE_DATABASE_HEADER {
    std::uint32_t tag;
    std::uint32_t version;
    std::uint32_t headerSize; // >= 24; the information section starts here
    std::uint32_t formatNumber;
    std::uint32_t recordCount;
    std::uint32_t reserved;
};
static_assert(sizeof(S_RESOURCE_DATABASE_HEADER) == 24);

// 56-byte header of each resource-information record.
struct S_RESOURCE_INFORMATION_HEADER {
    std::uint32_t tag;
    std::uint32_t version;
    std::uint64_t recordSize;    // header included; next record after this rounded up to 4
    std::uint64_t trailerLength; // last bytes of the record before padding
    std::uint64_t dataLength;    // stored bytes of the resource data (see docs/formats/resource-database.md)
    std::uint32_t unread;        // never read
    std::uint32_t key;           // resource name hash
    std::uint32_t typeHash;
    std::uint32_t flags;           // bits 16-19 location kind, 20-25 compression kind
    std::uint32_t maskWord;        // seed source of masked payloads
    std::uint32_t recordListCount; // 32-byte records at the payload's start
};
static_assert(sizeof(S_RESOURCE_INFORMATION_HEADER) == 56);

constexpr std::uint32_t GetLocationKind(std::uint32_t flags) {
    return (flags >> 16) & 0xFu;
}
constexpr std::uint32_t GetCompressionKind(std::uint32_t flags) {
    return (flags >> 20) & 0x3Fu;
}
constexpr std::uint32_t MakeRecordFlags(std::uint32_t location, std::uint32_t compression) {
    return ((location & 0xFu) << 16) | ((compression & 0x3Fu) << 20);
}

constexpr std::uint32_t kLocationDatabase = 0;
constexpr std::uint32_t kLocationLooseFile = 1;
constexpr std::uint32_t kLocationDataFile = 2;
constexpr std::uint32_t kCompressionStored = 0;
constexpr std::uint32_t kCompressionZlib = 1;
constexpr std::uint32_t kCompressionMasked = 3;

// A database slot of the object table.
struct S_RESOURCE_PACKAGE {
    S_RESOURCE_DATABASE_HEADER header;
    // Folder text (zero-terminated) followed by the header extension; inside the table's block.
    std::uint8_t* dataArea;
    std::uint32_t dataAreaSize;
    std::uint32_t reserved;
};

struct S_RESOURCE_SCHEDULER_SETUP {
    std::uint32_t stackSize = 65536;
    std::uint32_t priorityLevel = 3;
    std::uint32_t unused = 0;
    std::uint32_t zlibWorkerCount = 5;
    std::uint32_t zlibWorkerPriorityLevel = 3;
    std::uint64_t zlibWorkerStackSize = 32768;
    std::uint32_t zlibFirstProcessor = 0;
    const std::uint32_t* zlibProcessorList = nullptr;
};
using SResourceSchedulerSettings = S_RESOURCE_SCHEDULER_SETUP;
class CEngine;
// The default set-up record (the engine is not consulted).
void InitResourceReadParameters(S_RESOURCE_SCHEDULER_SETUP* record, CEngine* engine);

class CEngine;
struct S_RESOURCE_SCHEDULER_START {
    void* event;
    void* thread;
    CEngine* engine;
    std::uint32_t flags; // bit 31: hand-on flag
};

// Thread parameters of the decoder workers (shared layout with the set-up's worker fields).
struct S_WORKER_THREAD_PARAMETERS {
    std::uint32_t priorityLevel = 3;
    std::uint64_t stackSize = 32768;
    std::uint32_t firstProcessor = 0;
    const std::uint32_t* processorList = nullptr;
};

// Called with the path of a file that could not be opened.
class IOpenFailureHandler {
public:
    virtual ~IOpenFailureHandler() = default;
    virtual void OnOpenFailure(const char* path) = 0;
};

} // namespace wexo
