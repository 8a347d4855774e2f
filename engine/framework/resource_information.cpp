// Loading the resource information of the added databases into the object table.
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/block_allocator.h"
#include "engine/core/io/zlib_input_stream.h"
#include "engine/framework/custom_decompress_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/resource_information.h"
#include "engine/framework/resource_scheduler.h"
#include "engine/framework/virtual_file_stream.h"
#include "platform/kernel/clock.h"

namespace wexo {

namespace {

constexpr std::uint64_t kCachedStreamSize = 262144;
using CLoaderStream = CCachedVirtualFileInputStream<kCachedStreamSize>;

constexpr std::uint64_t Round4(std::uint64_t v) {
    return (v + 3) & ~3ull;
}
constexpr std::uint64_t Round8(std::uint64_t v) {
    return (v + 7) & ~7ull;
}

void AddEntryUse(CObjectTable* table, CObjectEntry* entry) {
    std::uint32_t state = entry->m_state.load(std::memory_order_acquire);
    std::uint32_t fresh;
    do {
        if ((state & kEntryCountMask) == kEntryCountMask) {
            return;
        }
        fresh = (state & ~kEntryCountMask) | ((state & kEntryCountMask) + 1);
    } while (!entry->m_state.compare_exchange_weak(state, fresh, std::memory_order_acq_rel));
    if ((fresh & kEntryCountMask) == 1) {
        CObjectTable::RequestBuild(table, entry);
    }
}

// Block-allocator settings of the kind-1 decoder's allocator: 16-byte alignment and size classes, 16 lists.
constexpr std::uint32_t kDecoderAlignmentShift = 4;
constexpr std::uint32_t kDecoderSizeClassShift = 4;
constexpr std::uint32_t kDecoderBucketCount = 16;

constexpr std::uint64_t Round16(std::uint64_t value) {
    return (value + 15) & ~std::uint64_t{15};
}

// The decoder of compression kind 1: one engine zlib stream with its "zlib_worker" threads, set up as the
// scheduler's set-up record asks. Its allocator is given exactly what its two allocations (the stream
// object and the stream's working memory) need, measured on a scratch block allocator rather than assumed.
bool SetUpZlibDecoder(CObjectTable* table, CEngine* engine, const S_RESOURCE_SCHEDULER_SETUP* setup) {
    const std::uint64_t working =
        qhgl::CZlibInputStream::GetWorkingSize(kZlibPayloadBlockSize, setup->zlibWorkerCount);
    const std::uint64_t streamBytes = Round16(working) + 64;

    alignas(16) std::uint8_t scratchBuffer[256];
    std::uint64_t setUpCost = 0;
    std::uint64_t allocationCost = 0;
    {
        qhgl::CMemoryAllocator scratch;
        if (!scratch.Initialize(scratchBuffer, sizeof(scratchBuffer), kDecoderAlignmentShift,
                                kDecoderSizeClassShift, kDecoderBucketCount)) {
            return false;
        }
        const std::uint64_t before = scratch.GetLargestFreeBlock();
        setUpCost = Round16(sizeof(scratchBuffer) - before);
        void* probe = scratch.Allocate(16, &kFrameworkTag);
        if (probe == nullptr) {
            return false;
        }
        allocationCost = Round16(before - scratch.GetLargestFreeBlock());
        scratch.Free(probe);
    }

    qhgl::IMemoryAllocator* objects = engine->m_objectAllocator;
    void* allocatorMemory = objects->AllocateAligned(
        sizeof(qhgl::CSystemSafeMemoryAllocator), alignof(qhgl::CSystemSafeMemoryAllocator), &kFrameworkTag);
    if (allocatorMemory == nullptr) {
        return false;
    }
    auto* allocator = new (allocatorMemory) qhgl::CSystemSafeMemoryAllocator;
    table->m_decoderAllocator = allocator;
    const std::uint64_t bufferSize = setUpCost + 2 * allocationCost + streamBytes;
    table->m_decoderBuffer = objects->AllocateAlignedCleared(bufferSize, 16, &kFrameworkTag);
    if (table->m_decoderBuffer == nullptr ||
        !allocator->Initialize(table->m_decoderBuffer, bufferSize, kDecoderAlignmentShift,
                               kDecoderSizeClassShift, kDecoderBucketCount)) {
        return false;
    }
    void* memory = allocator->Allocate(sizeof(qhgl::CZlibInputStream), &kFrameworkTag);
    if (memory == nullptr) {
        return false;
    }
    auto* stream = new (memory) qhgl::CZlibInputStream;
    table->m_zlibStream = stream;
    qhgl::S_ZLIB_WORKER_SETTINGS settings;
    settings.priorityLevel = setup->zlibWorkerPriorityLevel;
    settings.stackSize = setup->zlibWorkerStackSize;
    settings.firstProcessor = setup->zlibFirstProcessor;
    settings.processorList = setup->zlibProcessorList;
    return stream->Initialize(kZlibPayloadBlockSize, setup->zlibWorkerCount, allocator, &settings);
}

} // namespace

std::uint32_t GetPathFolderLength(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? 0 : static_cast<std::uint32_t>(at + 1);
}

// Folder text with its terminator, rounded to 4, then the header extension.
std::uint64_t GetDatabaseDataAreaSize(const std::string& path, const S_RESOURCE_DATABASE_HEADER& header) {
    return Round4(GetPathFolderLength(path) + 1ull) +
           (header.headerSize - sizeof(S_RESOURCE_DATABASE_HEADER));
}

bool LoadDatabaseDataArea(CEngine* engine, std::uint64_t file, const std::string& path,
                          S_RESOURCE_PACKAGE* database, std::uint8_t* area) {
    const std::uint32_t folder = GetPathFolderLength(path);
    std::memcpy(area, path.data(), folder);
    const std::uint64_t extension = database->header.headerSize - sizeof(S_RESOURCE_DATABASE_HEADER);
    qhgl::CFileSystem& files = *engine->m_fileSystem;
    std::uint64_t position = 0;
    if (files.SeekFile(file, sizeof(S_RESOURCE_DATABASE_HEADER), qhgl::kFileSeekBegin, &position, false) !=
            qhgl::kFileResultOk ||
        position != sizeof(S_RESOURCE_DATABASE_HEADER)) {
        return false;
    }
    std::uint64_t got = 0;
    if (extension != 0 &&
        (files.ReadFile(file, area + Round4(folder + 1ull), extension, &got, false) != qhgl::kFileResultOk ||
         got != extension)) {
        return false;
    }
    database->dataArea = area;
    database->dataAreaSize = static_cast<std::uint32_t>(GetDatabaseDataAreaSize(path, database->header));
    return true;
}

bool ReadResourceInformationHeader(S_RESOURCE_INFORMATION_HEADER* out, qhgl::IInputStream* stream,
                                   std::uint64_t* readOut) {
    std::uint8_t bytes[sizeof(S_RESOURCE_INFORMATION_HEADER)];
    const std::uint64_t got = stream->Read(bytes, 0, sizeof(bytes));
    if (readOut != nullptr) {
        *readOut = got;
    }
    if (got != sizeof(bytes)) {
        return false;
    }
    // Bytes 32-35 are never read.
    std::memcpy(out, bytes, 32);
    std::memcpy(reinterpret_cast<std::uint8_t*>(out) + 36, bytes + 36, 20);
    return true;
}

bool CObjectTable::RegisterAnalysedEntry(CObjectTable* table, CEngine* engine, std::uint32_t database,
                                         std::uint32_t entry, const S_RESOURCE_INFORMATION_HEADER& header,
                                         std::uint64_t* remaining, qhgl::IInputStream* stream) {
    if (table->m_analyzer == nullptr) {
        return false;
    }
    if (header.trailerLength == 0) {
        return table->m_analyzer->RegisterEntry(database, entry, header.key, nullptr, 0);
    }
    const std::uint64_t body = header.recordSize - sizeof(S_RESOURCE_INFORMATION_HEADER);
    if (header.trailerLength > body || body > *remaining) {
        return false;
    }
    std::uint8_t local[16384];
    std::uint8_t* buffer = local;
    if (body > sizeof(local)) {
        buffer = static_cast<std::uint8_t*>(engine->m_secondAllocator->Allocate(body, &kFrameworkTag));
        if (buffer == nullptr) {
            return false;
        }
    }
    const std::uint64_t got = stream->Read(buffer, 0, body);
    *remaining -= got;
    bool ok = false;
    if (got == body) {
        ok = table->m_analyzer->RegisterEntry(
            database, entry, header.key, reinterpret_cast<const char*>(buffer + body - header.trailerLength),
            header.trailerLength);
    }
    if (buffer != local) {
        engine->m_secondAllocator->Free(buffer);
    }
    return ok;
}

bool LoadResourceInformationWithCachedStream(CObjectTable* table, CEngine* engine,
                                             const S_RESOURCE_SCHEDULER_SETUP* setup, bool extraPass,
                                             bool handOn, std::uint64_t, const std::uint32_t* typeHashes,
                                             std::uint32_t typeHashCount,
                                             CCustomDecompressInputStreamBase* customStream) {
    // A load that failed part-way keeps its block; running again would lose it, so it is refused.
    if ((table->m_state.load(std::memory_order_acquire) & kTableInformationOpenBit) == 0 ||
        table->m_databases == nullptr || engine->m_fileSystem == nullptr || table->m_block != nullptr) {
        return false;
    }
    const S_RESOURCE_SCHEDULER_SETUP defaults;
    if (setup == nullptr) {
        setup = &defaults;
    }
    qhgl::CFileSystem& fs = *engine->m_fileSystem;

    // 1. Count databases and records.
    const std::uint32_t slots = table->m_state.load(std::memory_order_acquire) & kTableSlotMask;
    std::uint32_t databases = 0;
    std::uint64_t total = 0;
    std::uint64_t dataAreas = 0;
    std::vector<qhgl::S_FILE_INFO> infos;
    while (databases < slots && table->m_databaseFiles[databases] != 0) {
        qhgl::S_FILE_INFO info;
        if (fs.GetFileInfo(table->m_databaseFiles[databases], &info) != qhgl::kFileResultOk) {
            return false;
        }
        total += table->m_databases[databases].header.recordCount;
        dataAreas += Round8(GetDatabaseDataAreaSize(info.path, table->m_databases[databases].header));
        infos.push_back(info);
        ++databases;
    }
    if (total > kEntryCountMask) {
        LogFrameworkError("too many resources (%llu)", static_cast<unsigned long long>(total));
        return false;
    }
    const auto count = static_cast<std::uint32_t>(total);
    std::uint32_t state = table->m_state.load(std::memory_order_relaxed);
    while (!table->m_state.compare_exchange_weak(state, (state & ~kTableSlotMask) | databases,
                                                 std::memory_order_acq_rel)) {
    }

    // 2. Size and allocate the block.
    std::uint64_t capacity;
    std::uint64_t nodes;
    table->m_keyTree.CountLevels(count, &capacity, &nodes);
    const std::uint64_t entryPages =
        (static_cast<std::uint64_t>(count) + table->m_entriesPerPage - 1) / table->m_entriesPerPage;
    const std::uint64_t treeBytes = table->m_pageSize * (nodes + entryPages);
    const std::uint64_t bitmapBytes = Round8(((static_cast<std::uint64_t>(count) + 31) / 32) * 12);
    const std::uint64_t ringBytes = Round8(4ull * count);
    const std::uint64_t startBytes = count > 0 ? Round8(sizeof(S_RESOURCE_SCHEDULER_START)) : 0;
    const std::uint64_t listBytes = typeHashes != nullptr ? 16 + Round8(4ull * typeHashCount) : 0;
    const std::uint64_t blockBytes =
        treeBytes + bitmapBytes + 2 * ringBytes + dataAreas + startBytes + listBytes;
    auto* block = static_cast<std::uint8_t*>(
        engine->m_objectAllocator->AllocateAlignedCleared(blockBytes, table->m_pageSize, &kFrameworkTag));
    if (block == nullptr) {
        LogFrameworkError("cannot allocate the object table (%llu bytes)",
                          static_cast<unsigned long long>(blockBytes));
        return false;
    }
    table->m_block = block;

    // 3. Lay it out.
    table->SetUpKeyTree(count, block, treeBytes);
    std::uint8_t* at = block + treeBytes;
    table->m_pendingBitmap = reinterpret_cast<std::uint32_t*>(at);
    at += bitmapBytes;
    table->m_buildRing = reinterpret_cast<std::uint32_t*>(at);
    at += ringBytes;
    table->m_releaseRing = reinterpret_cast<std::uint32_t*>(at);
    at += ringBytes;
    std::uint8_t* areas = at;
    at += dataAreas;
    if (count > 0) {
        auto* start = reinterpret_cast<S_RESOURCE_SCHEDULER_START*>(at);
        *start = S_RESOURCE_SCHEDULER_START{nullptr, nullptr, engine, handOn ? 0x80000000u : 0u};
        table->m_startRecord = start;
        at += startBytes;
    }
    if (typeHashes != nullptr) {
        auto* hashes = reinterpret_cast<std::uint32_t*>(at + 16);
        std::memcpy(hashes, typeHashes, 4ull * typeHashCount);
        *reinterpret_cast<const std::uint32_t**>(at) = hashes;
        *reinterpret_cast<std::uint32_t*>(at + 8) = typeHashCount;
        table->m_typeHashList = hashes;
        table->m_typeHashCount = typeHashCount;
    }

    // 4. Data areas.
    for (std::uint32_t i = 0; i < databases; ++i) {
        qhgl::S_FILE_INFO info;
        if (fs.GetFileInfo(table->m_databaseFiles[i], &info) != qhgl::kFileResultOk ||
            !LoadDatabaseDataArea(engine, table->m_databaseFiles[i], info.path, &table->m_databases[i],
                                  areas)) {
            LogFrameworkError("cannot read the header extension of %s", infos[i].path);
            return false;
        }
        areas += Round8(GetDatabaseDataAreaSize(info.path, table->m_databases[i].header));
    }

    // 5. Offsets array (blocks of 128) and the analyser's tables.
    const std::uint32_t blocks = (count + 127) / 128;
    auto* offsets = static_cast<std::uint64_t*>(engine->m_secondAllocator->AllocateCleared(
        sizeof(std::uint64_t) * 128ull * (blocks == 0 ? 1 : blocks), &kFrameworkTag));
    if (offsets == nullptr) {
        return false;
    }
    if (table->m_analyzer != nullptr) {
        table->m_analyzer->SetEntryCount(count);
        table->m_analyzer->SetOpenFailureCallback(table->m_openFailureHandler);
        table->m_analyzer->Prepare();
    }

    // 6. Passes over every database's information section.
    const bool unchecked = (engine->m_options & kEngineOptionUncheckedFormats) != 0;
    std::uint64_t compressionKinds = 1; // kind 0 is always "seen"
    auto* stream = new (std::nothrow) CLoaderStream;
    if (stream == nullptr) {
        engine->m_secondAllocator->Free(offsets);
        return false;
    }
    bool ok = true;
    const std::uint32_t passes = extraPass ? 3 : 2;
    for (std::uint32_t pass = 0; pass < passes && ok; ++pass) {
        for (std::uint32_t i = 0; i < databases && ok; ++i) {
            const S_RESOURCE_DATABASE_HEADER& dbHeader = table->m_databases[i].header;
            const std::uint64_t file = table->m_databaseFiles[i];
            if (dbHeader.headerSize > infos[i].size ||
                stream->Open(engine, file, dbHeader.headerSize, infos[i].size - dbHeader.headerSize, 1,
                             fs.GetFileClass(file)) == 0) {
                LogFrameworkError("cannot open the information section of %s", infos[i].path);
                ok = false;
                break;
            }
            std::uint64_t position = dbHeader.headerSize;
            for (std::uint32_t r = 0; r < dbHeader.recordCount && ok; ++r) {
                S_RESOURCE_INFORMATION_HEADER header;
                if (!ReadResourceInformationHeader(&header, stream, nullptr)) {
                    LogFrameworkError("%s: record %u is truncated", infos[i].path, r);
                    ok = false;
                    break;
                }
                if (header.recordSize < sizeof(header) || header.recordSize > infos[i].size) {
                    LogFrameworkError("%s: record %u has a bad size", infos[i].path, r);
                    ok = false;
                    break;
                }
                std::uint64_t remaining = Round4(header.recordSize) - sizeof(header);
                if (pass == 0) {
                    if (!unchecked && (header.tag != kRecordTag || header.version != kFormatVersion)) {
                        LogFrameworkError("%s: record %u has a bad tag or version", infos[i].path, r);
                        ok = false;
                        break;
                    }
                    StaticKeySearchTree& tree = table->m_keyTree;
                    if (tree.m_keyCount < count) {
                        tree.m_keys[tree.m_keyCount++] = header.key;
                    }
                    compressionKinds |= 1ull << GetCompressionKind(header.flags);
                } else if (pass == 1) {
                    const std::int32_t w = FindSortedKeyIndex(table->m_keyTree.AsIndex(), header.key);
                    if (w < 0 || static_cast<std::uint32_t>(w) >= count) {
                        LogFrameworkError("%s: key 0x%08x is missing from the tree", infos[i].path,
                                          header.key);
                        ok = false;
                        break;
                    }
                    const std::uint32_t location = GetLocationKind(header.flags);
                    if (location > kLocationDataFile) {
                        LogFrameworkError("%s: record %u has location kind %u", infos[i].path, r, location);
                        ok = false;
                        break;
                    }
                    CObjectEntry* entry = table->GetEntry(static_cast<std::uint32_t>(w));
                    const std::uint32_t bits = location == kLocationLooseFile
                                                   ? kEntryLooseFileBit
                                                   : (location == kLocationDataFile ? kEntryDataFileBit : 0u);
                    new (entry) CObjectEntry;
                    entry->m_state.store(bits | ((i & 0xFu) << kEntryDatabaseShift),
                                         std::memory_order_relaxed);
                    entry->m_typeHash = header.typeHash;
                    entry->m_index = static_cast<std::uint32_t>(w);
                    // The loader leaves this word to the table; it keeps the key for loose-file names.
                    entry->m_unused = header.key;
                    offsets[w] = location == kLocationDatabase ? position : 0;
                    if (location == kLocationDataFile &&
                        !CObjectTable::RegisterAnalysedEntry(table, engine, i, static_cast<std::uint32_t>(w),
                                                             header, &remaining, stream)) {
                        LogFrameworkError("%s: data-file entry 0x%08x refused", infos[i].path, header.key);
                        ok = false;
                        break;
                    }
                    for (std::uint32_t h = 0; h < typeHashCount && typeHashes != nullptr; ++h) {
                        if (typeHashes[h] == header.typeHash) {
                            AddEntryUse(table, entry);
                            break;
                        }
                    }
                }
                if (stream->Skip(remaining) != remaining) {
                    LogFrameworkError("%s: record %u runs past the end", infos[i].path, r);
                    ok = false;
                    break;
                }
                position += Round4(header.recordSize);
            }
            stream->Close();
        }
        if (!ok || databases == 0) {
            continue;
        }
        if (pass == 0) {
            table->BuildKeyTree(engine->m_secondAllocator);
        } else if (pass == 1) {
            const std::uint64_t packed = CPackedOffsetTable::MeasurePacked(blocks, offsets);
            void* memory = engine->m_objectAllocator->AllocateAligned(sizeof(CPackedOffsetTable) + packed, 8,
                                                                      &kFrameworkTag);
            if (memory == nullptr) {
                // Without the table no database-held resource could be found: refuse rather than carry on.
                LogFrameworkError("cannot allocate the packed offset table");
                ok = false;
            } else {
                auto* packedTable = static_cast<CPackedOffsetTable*>(memory);
                table->m_packedOffsets =
                    CPackedOffsetTable::Pack(packedTable, blocks, offsets,
                                             static_cast<std::uint8_t*>(memory) + sizeof(CPackedOffsetTable));
            }
        }
    }
    delete stream;
    engine->m_secondAllocator->Free(offsets);
    if (!ok) {
        return false;
    }

    // 7. Decoders.
    if ((compressionKinds & (1ull << kCompressionZlib)) != 0 && !SetUpZlibDecoder(table, engine, setup)) {
        return false;
    }
    if ((compressionKinds & (1ull << kCompressionMasked)) != 0 && customStream == nullptr) {
        LogFrameworkError("masked resources need a decompressing stream");
        return false;
    }
    table->m_customStream = customStream;

    // 8. Scheduler.
    if (table->m_startRecord != nullptr) {
        if (!CObjectTable::StartResourceScheduler(table, table->m_startRecord, setup->stackSize,
                                                  setup->priorityLevel)) {
            return false;
        }
        while ((table->m_state.load(std::memory_order_acquire) & kTableSchedulerStartedBit) == 0) {
            plat::Sleep(1);
        }
    }
    table->m_state.fetch_and(~kTableInformationOpenBit, std::memory_order_acq_rel);

    // 9. Debug option: build the name databases up front.
    if ((engine->m_options & kEngineOptionDebug) != 0) {
        constexpr std::uint32_t kNameDatabase = TypeHash("TypeInfo::Resource::System::NameDatabaseFile");
        std::vector<CObjectEntry*> wanted;
        for (std::uint32_t i = 0; i < count; ++i) {
            CObjectEntry* entry = table->GetEntry(i);
            const ITypeInfo* info = engine->FindTypeInfo(entry->m_typeHash);
            if (info != nullptr && info->GetTypeHash() == kNameDatabase) {
                CObjectTable::AddUse(table, entry);
                wanted.push_back(entry);
            }
        }
        CObjectTable::WakeScheduler(table);
        for (CObjectEntry* entry : wanted) {
            while (CObjectEntry::GetInstanceIfReady(entry, engine) == nullptr) {
                if ((table->m_state.load(std::memory_order_acquire) & kTableStoppingBit) != 0 ||
                    (entry->m_state.load(std::memory_order_acquire) & kEntryFailedBit) != 0) {
                    return false;
                }
                plat::Sleep(1);
            }
        }
    }
    return true;
}

} // namespace wexo
