// Loading the resource information of the added databases into the object table.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/block_allocator.h"
#include "engine/core/io/zlib_input_stream.h"
#include "engine/framework/custom_decompress_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/load_refusal.h"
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

    qhgl::IMemoryAllocator* objects = engine->GetObjectAllocator();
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
    qhgl::CFileSystem& files = *engine->GetFileSystem();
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
        buffer = static_cast<std::uint8_t*>(engine->GetSecondAllocator()->Allocate(body, &kFrameworkTag));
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
        engine->GetSecondAllocator()->Free(buffer);
    }
    return ok;
}

namespace {

// One run of the loader: what its steps share, in the order they run. Each step answers false when the load
// has to stop; what it made so far stays with the table (a failed load is not run again).
class CResourceInformationLoader {
public:
    CResourceInformationLoader(CObjectTable* table, CEngine* engine, const S_RESOURCE_SCHEDULER_SETUP* setup,
                               const std::uint32_t* typeHashes, std::uint32_t typeHashCount)
        : m_table(table), m_engine(engine), m_setup(setup), m_typeHashes(typeHashes),
          m_typeHashCount(typeHashCount), m_files(*engine->GetFileSystem()) {}

    bool Run(bool extraPass, bool handOn, CCustomDecompressInputStreamBase* customStream) {
        return CountRecords() && AllocateBlock() && LayOutBlock(handOn) && LoadDataAreas() &&
               PrepareOffsets() && ReadInformationSections(extraPass) && SetUpDecoders(customStream) &&
               StartScheduler() && PrebuildNameDatabases();
    }

private:
    struct CSecondFree {
        qhgl::IMemoryAllocator* allocator;
        void operator()(std::uint64_t* memory) const { allocator->Free(memory); }
    };

    bool CountRecords();
    bool AllocateBlock();
    bool LayOutBlock(bool handOn);
    bool LoadDataAreas();
    bool PrepareOffsets();
    bool ReadInformationSections(bool extraPass);
    bool ReadDatabaseRecords(CLoaderStream* stream, std::uint32_t pass, std::uint32_t database);
    bool CollectKey(const S_RESOURCE_INFORMATION_HEADER& header, std::uint32_t database,
                    std::uint32_t record);
    bool FileEntry(const S_RESOURCE_INFORMATION_HEADER& header, std::uint32_t database, std::uint32_t record,
                   std::uint64_t position, std::uint64_t* remaining, qhgl::IInputStream* stream);
    bool FinishPass(std::uint32_t pass);
    bool CheckKeysAndMakeEntries();
    bool SetUpDecoders(CCustomDecompressInputStreamBase* customStream);
    bool StartScheduler();
    bool PrebuildNameDatabases();

    CObjectTable* m_table;
    CEngine* m_engine;
    const S_RESOURCE_SCHEDULER_SETUP* m_setup;
    const std::uint32_t* m_typeHashes;
    std::uint32_t m_typeHashCount;
    qhgl::CFileSystem& m_files;

    std::uint32_t m_databases = 0;
    std::uint32_t m_count = 0;
    std::uint64_t m_dataAreas = 0;
    std::vector<qhgl::S_FILE_INFO> m_infos;
    std::uint64_t m_treeBytes = 0;
    std::uint64_t m_bitmapBytes = 0;
    std::uint64_t m_ringBytes = 0;
    std::uint64_t m_startBytes = 0;
    std::uint64_t m_blockBytes = 0;
    std::uint8_t* m_areas = nullptr;
    std::uint32_t m_offsetBlocks = 0;
    std::unique_ptr<std::uint64_t, CSecondFree> m_offsets{nullptr, CSecondFree{nullptr}};
    std::uint64_t m_compressionKinds = 1; // kind 0 is always "seen"
};

// 1. Count databases and records.
bool CResourceInformationLoader::CountRecords() {
    const std::uint32_t slots = m_table->GetDatabaseCount(); // the slot count while information is open
    std::uint64_t total = 0;
    while (m_databases < slots && m_table->m_databaseFiles[m_databases] != 0) {
        qhgl::S_FILE_INFO info;
        if (m_files.GetFileInfo(m_table->m_databaseFiles[m_databases], &info) != qhgl::kFileResultOk) {
            RefuseLoad(ELoadRefusal::kCannotOpen, "resource database %u cannot be queried", m_databases);
            return false;
        }
        // Nothing is sized from the header before it is held against the file: the information section
        // starts inside the file, and every record in it takes at least a record header.
        const S_RESOURCE_DATABASE_HEADER& header = m_table->m_databases[m_databases].header;
        if (header.headerSize > info.size) {
            RefuseLoad(ELoadRefusal::kBadHeaderSize, "%s: header size %u beyond the file's %llu bytes",
                       info.path, header.headerSize, static_cast<unsigned long long>(info.size));
            return false;
        }
        if (header.recordCount > (info.size - header.headerSize) / sizeof(S_RESOURCE_INFORMATION_HEADER)) {
            RefuseLoad(ELoadRefusal::kSizeBeyondData, "%s: %u records cannot fit its %llu bytes", info.path,
                       header.recordCount, static_cast<unsigned long long>(info.size));
            return false;
        }
        total += header.recordCount;
        m_dataAreas += Round8(GetDatabaseDataAreaSize(info.path, m_table->m_databases[m_databases].header));
        m_infos.push_back(info);
        ++m_databases;
    }
    if (total > kEntryCountMask) {
        RefuseLoad(ELoadRefusal::kTooMany, "too many resources (%llu)",
                   static_cast<unsigned long long>(total));
        return false;
    }
    m_count = static_cast<std::uint32_t>(total);
    m_table->SetDatabaseCount(m_databases);
    return true;
}

// 2. Size and allocate the block.
bool CResourceInformationLoader::AllocateBlock() {
    std::uint64_t capacity;
    std::uint64_t nodes;
    m_table->m_keyTree.CountLevels(m_count, &capacity, &nodes);
    const std::uint64_t entryPages =
        (static_cast<std::uint64_t>(m_count) + m_table->m_entriesPerPage - 1) / m_table->m_entriesPerPage;
    m_treeBytes = m_table->m_pageSize * (nodes + entryPages);
    m_bitmapBytes = Round8(((static_cast<std::uint64_t>(m_count) + 31) / 32) * 12);
    m_ringBytes = Round8(4ull * m_count);
    m_startBytes = m_count > 0 ? Round8(sizeof(S_RESOURCE_SCHEDULER_START)) : 0;
    const std::uint64_t listBytes = m_typeHashes != nullptr ? 16 + Round8(4ull * m_typeHashCount) : 0;
    m_blockBytes = m_treeBytes + m_bitmapBytes + 2 * m_ringBytes + m_dataAreas + m_startBytes + listBytes;
    auto* block = static_cast<std::uint8_t*>(m_engine->GetObjectAllocator()->AllocateAlignedCleared(
        m_blockBytes, m_table->m_pageSize, &kFrameworkTag));
    if (block == nullptr) {
        RefuseLoad(ELoadRefusal::kOutOfMemory, "cannot allocate the object table (%llu bytes)",
                   static_cast<unsigned long long>(m_blockBytes));
        return false;
    }
    m_table->m_block = block;
    return true;
}

// 3. Lay the block out: key tree and entries, pending bitmap, the two request rings, data areas, the
// scheduler's start record and the type-hash list.
bool CResourceInformationLoader::LayOutBlock(bool handOn) {
    auto* block = static_cast<std::uint8_t*>(m_table->m_block);
    m_table->SetUpKeyTree(m_count, block, m_treeBytes);
    std::uint8_t* at = block + m_treeBytes;
    m_table->m_pendingBitmap = reinterpret_cast<std::uint32_t*>(at);
    at += m_bitmapBytes;
    m_table->m_buildRing = reinterpret_cast<std::uint32_t*>(at);
    at += m_ringBytes;
    m_table->m_releaseRing = reinterpret_cast<std::uint32_t*>(at);
    at += m_ringBytes;
    m_areas = at;
    at += m_dataAreas;
    if (m_count > 0) {
        auto* start = reinterpret_cast<S_RESOURCE_SCHEDULER_START*>(at);
        *start = S_RESOURCE_SCHEDULER_START{nullptr, nullptr, m_engine, handOn ? 0x80000000u : 0u};
        m_table->m_startRecord = start;
        at += m_startBytes;
    }
    if (m_typeHashes != nullptr) {
        auto* hashes = reinterpret_cast<std::uint32_t*>(at + 16);
        std::memcpy(hashes, m_typeHashes, 4ull * m_typeHashCount);
        *reinterpret_cast<const std::uint32_t**>(at) = hashes;
        *reinterpret_cast<std::uint32_t*>(at + 8) = m_typeHashCount;
        m_table->m_typeHashList = hashes;
        m_table->m_typeHashCount = m_typeHashCount;
    }
    return true;
}

// 4. Data areas: each database's folder text and header extension.
bool CResourceInformationLoader::LoadDataAreas() {
    std::uint8_t* areas = m_areas;
    for (std::uint32_t i = 0; i < m_databases; ++i) {
        qhgl::S_FILE_INFO info;
        if (m_files.GetFileInfo(m_table->m_databaseFiles[i], &info) != qhgl::kFileResultOk ||
            !LoadDatabaseDataArea(m_engine, m_table->m_databaseFiles[i], info.path, &m_table->m_databases[i],
                                  areas)) {
            RefuseLoad(ELoadRefusal::kTruncated, "cannot read the header extension of %s", m_infos[i].path);
            return false;
        }
        areas += Round8(GetDatabaseDataAreaSize(info.path, m_table->m_databases[i].header));
    }
    return true;
}

// 5. Offsets array (blocks of 128) and the analyser's tables.
bool CResourceInformationLoader::PrepareOffsets() {
    m_offsetBlocks = (m_count + 127) / 128;
    qhgl::IMemoryAllocator* second = m_engine->GetSecondAllocator();
    m_offsets = std::unique_ptr<std::uint64_t, CSecondFree>(
        static_cast<std::uint64_t*>(second->AllocateCleared(
            sizeof(std::uint64_t) * 128ull * (m_offsetBlocks == 0 ? 1 : m_offsetBlocks), &kFrameworkTag)),
        CSecondFree{second});
    if (m_offsets == nullptr) {
        RefuseLoad(ELoadRefusal::kOutOfMemory, "cannot allocate the offsets of %u resources", m_count);
        return false;
    }
    if (m_table->m_analyzer != nullptr) {
        m_table->m_analyzer->SetEntryCount(m_count);
        m_table->m_analyzer->SetOpenFailureCallback(m_table->m_openFailureHandler);
        m_table->m_analyzer->Prepare();
    }
    return true;
}

// 6. Passes over every database's information section: keys (then the key tree), entries (then the packed
// offsets), and on request one more walk.
bool CResourceInformationLoader::ReadInformationSections(bool extraPass) {
    // The stream carries its 256 KiB cache, so it lives on the heap rather than on this stack.
    std::unique_ptr<CLoaderStream> stream(new (std::nothrow) CLoaderStream);
    if (stream == nullptr) {
        RefuseLoad(ELoadRefusal::kOutOfMemory, "cannot allocate the information stream");
        return false;
    }
    const std::uint32_t passes = extraPass ? 3 : 2;
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        for (std::uint32_t i = 0; i < m_databases; ++i) {
            if (!ReadDatabaseRecords(stream.get(), pass, i)) {
                return false;
            }
        }
        if (m_databases != 0 && !FinishPass(pass)) {
            return false;
        }
    }
    m_offsets.reset();
    return true;
}

bool CResourceInformationLoader::ReadDatabaseRecords(CLoaderStream* stream, std::uint32_t pass,
                                                     std::uint32_t database) {
    const S_RESOURCE_DATABASE_HEADER& dbHeader = m_table->m_databases[database].header;
    const qhgl::S_FILE_INFO& info = m_infos[database];
    const std::uint64_t file = m_table->m_databaseFiles[database];
    if (dbHeader.headerSize > info.size ||
        stream->Open(m_engine, file, dbHeader.headerSize, info.size - dbHeader.headerSize, 1,
                     m_files.GetFileClass(file)) == 0) {
        RefuseLoad(ELoadRefusal::kCannotOpen, "cannot open the information section of %s", info.path);
        return false;
    }
    bool ok = true;
    std::uint64_t position = dbHeader.headerSize;
    for (std::uint32_t r = 0; r < dbHeader.recordCount && ok; ++r) {
        S_RESOURCE_INFORMATION_HEADER header;
        if (!ReadResourceInformationHeader(&header, stream, nullptr)) {
            RefuseLoad(ELoadRefusal::kTruncated, "%s: record %u is truncated", info.path, r);
            ok = false;
            break;
        }
        if (header.recordSize < sizeof(header) || position > info.size ||
            header.recordSize > info.size - position) {
            RefuseLoad(ELoadRefusal::kBadRecordSize, "%s: record %u has a bad size", info.path, r);
            ok = false;
            break;
        }
        std::uint64_t remaining = Round4(header.recordSize) - sizeof(header);
        if (pass == 0) {
            ok = CollectKey(header, database, r);
        } else if (pass == 1) {
            ok = FileEntry(header, database, r, position, &remaining, stream);
        }
        if (!ok) {
            break;
        }
        if (stream->Skip(remaining) != remaining) {
            RefuseLoad(ELoadRefusal::kTruncated, "%s: record %u runs past the end", info.path, r);
            ok = false;
            break;
        }
        position += Round4(header.recordSize);
    }
    stream->Close();
    return ok;
}

// Pass 0: checks the record's tag and version and collects its key and compression kind.
bool CResourceInformationLoader::CollectKey(const S_RESOURCE_INFORMATION_HEADER& header,
                                            std::uint32_t database, std::uint32_t record) {
    const bool unchecked = (m_engine->GetOptions() & kEngineOptionUncheckedFormats) != 0;
    if (!unchecked && (header.tag != kRecordTag || header.version != kFormatVersion)) {
        RefuseLoad(ELoadRefusal::kBadTag, "%s: record %u has a bad tag or version", m_infos[database].path,
                   record);
        return false;
    }
    StaticKeySearchTree& tree = m_table->m_keyTree;
    if (tree.m_keyCount < m_count) {
        tree.m_keys[tree.m_keyCount++] = header.key;
    }
    m_compressionKinds |= 1ull << GetCompressionKind(header.flags);
    return true;
}

// Pass 1: makes the entry of the record's key, notes its offset, names a data-file entry to the analyser
// and requests the entries of listed kinds.
bool CResourceInformationLoader::FileEntry(const S_RESOURCE_INFORMATION_HEADER& header,
                                           std::uint32_t database, std::uint32_t record,
                                           std::uint64_t position, std::uint64_t* remaining,
                                           qhgl::IInputStream* stream) {
    const char* path = m_infos[database].path;
    const std::int32_t w = FindSortedKeyIndex(m_table->m_keyTree.AsIndex(), header.key);
    if (w < 0 || static_cast<std::uint32_t>(w) >= m_count) {
        RefuseLoad(ELoadRefusal::kMissingKey, "%s: key 0x%08x is missing from the tree", path, header.key);
        return false;
    }
    const std::uint32_t location = GetLocationKind(header.flags);
    if (location > kLocationDataFile) {
        RefuseLoad(ELoadRefusal::kBadLocation, "%s: record %u has location kind %u", path, record, location);
        return false;
    }
    CObjectEntry* entry = m_table->GetEntry(static_cast<std::uint32_t>(w));
    new (entry) CObjectEntry;
    entry->m_state.store(CObjectEntry::MakeState(location, database), std::memory_order_relaxed);
    entry->m_typeHash = header.typeHash;
    entry->m_index = static_cast<std::uint32_t>(w);
    // The loader leaves this word to the table; it keeps the key for loose-file names.
    entry->m_unused = header.key;
    m_offsets.get()[w] = location == kLocationDatabase ? position : 0;
    if (location == kLocationDataFile &&
        !CObjectTable::RegisterAnalysedEntry(m_table, m_engine, database, static_cast<std::uint32_t>(w),
                                             header, remaining, stream)) {
        RefuseLoad(ELoadRefusal::kRefusedEntry, "%s: data-file entry 0x%08x refused", path, header.key);
        return false;
    }
    for (std::uint32_t h = 0; h < m_typeHashCount && m_typeHashes != nullptr; ++h) {
        if (m_typeHashes[h] == header.typeHash) {
            CObjectTable::AddUse(m_table, entry);
            break;
        }
    }
    return true;
}

// Every key must name one record: two records of one key would share an entry and leave another entry
// without a record (never built, never failed, waited on for ever). The sorted keys are checked before the
// entries take their place, and every entry is constructed, so none keeps stale bytes as its state.
bool CResourceInformationLoader::CheckKeysAndMakeEntries() {
    const std::uint32_t* keys = m_table->m_keyTree.m_keys;
    for (std::uint32_t i = 1; i < m_count; ++i) {
        if (keys[i - 1] == keys[i]) {
            RefuseLoad(ELoadRefusal::kDuplicateKey, "resource key 0x%08x is held by more than one record",
                       keys[i]);
            return false;
        }
        if (keys[i - 1] > keys[i]) {
            // The sort had no scratch memory: no lookup could be trusted.
            RefuseLoad(ELoadRefusal::kOutOfMemory, "the resource keys could not be sorted");
            return false;
        }
    }
    for (std::uint32_t i = 0; i < m_count; ++i) {
        CObjectEntry* entry = new (m_table->GetEntry(i)) CObjectEntry;
        entry->m_index = i;
    }
    return true;
}

// After pass 0 the key tree is built; after pass 1 the offsets are packed.
bool CResourceInformationLoader::FinishPass(std::uint32_t pass) {
    if (pass == 0) {
        m_table->BuildKeyTree(m_engine->GetSecondAllocator());
        if (!CheckKeysAndMakeEntries()) {
            return false;
        }
    } else if (pass == 1) {
        const std::uint64_t packed = CPackedOffsetTable::MeasurePacked(m_offsetBlocks, m_offsets.get());
        void* memory = m_engine->GetObjectAllocator()->AllocateAligned(sizeof(CPackedOffsetTable) + packed, 8,
                                                                       &kFrameworkTag);
        if (memory == nullptr) {
            // Without the table no database-held resource could be found: refuse rather than carry on.
            RefuseLoad(ELoadRefusal::kOutOfMemory, "cannot allocate the packed offset table");
            return false;
        }
        auto* packedTable = static_cast<CPackedOffsetTable*>(memory);
        m_table->m_packedOffsets =
            CPackedOffsetTable::Pack(packedTable, m_offsetBlocks, m_offsets.get(),
                                     static_cast<std::uint8_t*>(memory) + sizeof(CPackedOffsetTable));
    }
    return true;
}

// 7. Decoders of the compression kinds the records use.
bool CResourceInformationLoader::SetUpDecoders(CCustomDecompressInputStreamBase* customStream) {
    if ((m_compressionKinds & (1ull << kCompressionZlib)) != 0 &&
        !SetUpZlibDecoder(m_table, m_engine, m_setup)) {
        return false;
    }
    if ((m_compressionKinds & (1ull << kCompressionMasked)) != 0 && customStream == nullptr) {
        RefuseLoad(ELoadRefusal::kNoDecoder, "masked resources need a decompressing stream");
        return false;
    }
    m_table->m_customStream = customStream;
    return true;
}

// 8. The scheduler thread, when there is anything to schedule; the information is closed after it.
bool CResourceInformationLoader::StartScheduler() {
    if (m_table->m_startRecord != nullptr) {
        if (!CObjectTable::StartResourceScheduler(m_table, m_table->m_startRecord, m_setup->stackSize,
                                                  m_setup->priorityLevel)) {
            return false;
        }
        while (!m_table->IsSchedulerStarted()) {
            plat::Sleep(1);
        }
    }
    m_table->CloseInformation();
    return true;
}

// 9. Debug option: build the name databases up front.
bool CResourceInformationLoader::PrebuildNameDatabases() {
    if ((m_engine->GetOptions() & kEngineOptionDebug) == 0) {
        return true;
    }
    constexpr std::uint32_t kNameDatabase = TypeHash("TypeInfo::Resource::System::NameDatabaseFile");
    std::vector<CObjectEntry*> wanted;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        CObjectEntry* entry = m_table->GetEntry(i);
        const ITypeInfo* info = m_engine->FindTypeInfo(entry->m_typeHash);
        if (info != nullptr && info->GetTypeHash() == kNameDatabase) {
            CObjectTable::AddUse(m_table, entry);
            wanted.push_back(entry);
        }
    }
    CObjectTable::WakeScheduler(m_table);
    for (CObjectEntry* entry : wanted) {
        while (CObjectEntry::GetInstanceIfReady(entry, m_engine) == nullptr) {
            if (m_table->IsStopping() ||
                (entry->m_state.load(std::memory_order_acquire) & kEntryFailedBit) != 0) {
                return false;
            }
            plat::Sleep(1);
        }
    }
    return true;
}

} // namespace

bool LoadResourceInformationWithCachedStream(CObjectTable* table, CEngine* engine,
                                             const S_RESOURCE_SCHEDULER_SETUP* setup, bool extraPass,
                                             bool handOn, std::uint64_t, const std::uint32_t* typeHashes,
                                             std::uint32_t typeHashCount,
                                             CCustomDecompressInputStreamBase* customStream) {
    // A load that failed part-way keeps its block; running again would lose it, so it is refused.
    if (!table->IsInformationOpen() || table->m_databases == nullptr || engine->GetFileSystem() == nullptr ||
        table->m_block != nullptr) {
        return false;
    }
    const S_RESOURCE_SCHEDULER_SETUP defaults;
    CResourceInformationLoader loader(table, engine, setup != nullptr ? setup : &defaults, typeHashes,
                                      typeHashCount);
    return loader.Run(extraPass, handOn, customStream);
}

} // namespace wexo
