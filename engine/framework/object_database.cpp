// Object database reading, definition lookup, its resource kinds, and creating objects from definitions.
#include "engine/framework/object_database.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/load_refusal.h"
#include "engine/framework/stored_values.h"
#include "engine/framework/wait.h"

namespace wexo {

namespace {
constexpr std::uint64_t Align16(std::uint64_t v) {
    return (v + 15) & ~15ull;
}
} // namespace

CObjectDatabase* CObjectDatabase::Read(qhgl::IMemoryAllocator* allocator, const std::uint8_t* file,
                                       std::uint64_t size, bool unchecked) {
    S_OBJECT_DATABASE_HEADER header;
    if (allocator == nullptr || file == nullptr || size < sizeof(header)) {
        RefuseLoad(ELoadRefusal::kShortHeader, "object database: short header");
        return nullptr;
    }
    std::memcpy(&header, file, sizeof(header));
    if (!unchecked &&
        (header.tag != kObjectDatabaseTag || header.version != kFormatVersion || header.formatNumber != 10)) {
        RefuseLoad(ELoadRefusal::kBadTag, "object database: bad tag, version or format number");
        return nullptr;
    }
    if (header.headerSize < sizeof(header) || header.totalSize > size ||
        header.totalSize < header.headerSize ||
        header.entryCount > (header.totalSize - header.headerSize) / sizeof(S_OBJECT_DEFINITION_HEADER)) {
        RefuseLoad(ELoadRefusal::kSizeBeyondData, "object database: sizes do not fit the file");
        return nullptr;
    }
    // First walk: check every entry and count the values.
    std::uint64_t at = header.headerSize;
    std::uint64_t values = 0;
    for (std::uint32_t i = 0; i < header.entryCount; ++i) {
        S_OBJECT_DEFINITION_HEADER entry;
        if (header.totalSize - at < sizeof(entry)) {
            RefuseLoad(ELoadRefusal::kTruncated, "object database: entry %u is truncated", i);
            return nullptr;
        }
        std::memcpy(&entry, file + at, sizeof(entry));
        const std::uint64_t span = ((static_cast<std::uint64_t>(entry.byteSize) + 3) / 4) * 4;
        if (entry.byteSize < sizeof(entry) || span > header.totalSize - at ||
            entry.valueCount > (entry.byteSize - sizeof(entry)) / sizeof(S_STORED_VALUE_HEADER)) {
            RefuseLoad(ELoadRefusal::kBadRecordSize, "object database: entry %u has a bad size", i);
            return nullptr;
        }
        values += entry.valueCount;
        at += span;
    }
    const std::uint32_t n = header.entryCount;
    StaticKeySearchTree sizing{16, 64};
    const std::uint64_t treeBytes =
        sizing.RequiredSize(n) + 64; // spare node: the lookup may read one word past
    const std::uint64_t bytes = Align16(sizeof(CObjectDatabase)) + Align16(sizeof(S_OBJECT_DEFINITION) * n) +
                                Align16(sizeof(S_PARAMETER_RECORD) * values) + Align16(treeBytes) +
                                Align16(header.totalSize);
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateAligned(bytes, 64, &kFrameworkTag));
    if (block == nullptr) {
        RefuseLoad(ELoadRefusal::kOutOfMemory, "object database: cannot allocate %llu bytes",
                   static_cast<unsigned long long>(bytes));
        return nullptr;
    }
    auto* database = new (block) CObjectDatabase;
    database->m_ownsMemory = 0x80000000u;
    database->m_header = header;
    std::uint8_t* cursor = block + Align16(sizeof(CObjectDatabase));
    auto* definitions = reinterpret_cast<S_OBJECT_DEFINITION*>(cursor);
    cursor += Align16(sizeof(S_OBJECT_DEFINITION) * n);
    auto* records = reinterpret_cast<S_PARAMETER_RECORD*>(cursor);
    cursor += Align16(sizeof(S_PARAMETER_RECORD) * values);
    std::uint8_t* tree = cursor;
    cursor += Align16(treeBytes);
    std::uint8_t* copy = cursor;
    std::memcpy(copy, file, header.totalSize);

    database->m_index.Attach(n, tree, treeBytes);
    at = header.headerSize;
    for (std::uint32_t i = 0; i < n; ++i) {
        S_OBJECT_DEFINITION_HEADER entry;
        std::memcpy(&entry, copy + at, sizeof(entry));
        database->m_index.m_keys[database->m_index.m_keyCount++] = entry.key;
        at += ((static_cast<std::uint64_t>(entry.byteSize) + 3) / 4) * 4;
    }
    database->m_index.Build(allocator);
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        if (database->m_index.m_keys[i] == database->m_index.m_keys[i + 1]) {
            RefuseLoad(ELoadRefusal::kDuplicateKey, "object database: definition 0x%08x appears twice",
                       database->m_index.m_keys[i]);
            allocator->Free(block);
            return nullptr;
        }
    }
    at = header.headerSize;
    std::uint64_t used = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        S_OBJECT_DEFINITION_HEADER entry;
        std::memcpy(&entry, copy + at, sizeof(entry));
        const std::int64_t got = ReadStoredValues(copy + at + sizeof(entry), entry.byteSize - sizeof(entry),
                                                  entry.valueCount, records + used);
        const std::int32_t rank = FindSortedKeyIndex(database->m_index.AsIndex(), entry.key);
        if (got < 0 || rank < 0 || static_cast<std::uint32_t>(rank) >= n) {
            RefuseLoad(ELoadRefusal::kMalformedValues,
                       "object database: values of definition 0x%08x are malformed", entry.key);
            allocator->Free(block);
            return nullptr;
        }
        definitions[rank] =
            S_OBJECT_DEFINITION{entry.key, entry.typeHash, CParameterList{entry.valueCount, records + used}};
        used += entry.valueCount;
        at += ((static_cast<std::uint64_t>(entry.byteSize) + 3) / 4) * 4;
    }
    database->m_definitions = definitions;
    database->m_definitionCount = n;
    return database;
}

CObjectDatabase* CObjectDatabase::Read(qhgl::IMemoryAllocator* allocator, qhgl::IInputStream* stream,
                                       bool unchecked) {
    if (stream == nullptr) {
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    for (;;) {
        const std::uint64_t got = stream->Read(chunk, 0, sizeof(chunk));
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return Read(allocator, bytes.data(), bytes.size(), unchecked);
}

void CObjectDatabase::Free(qhgl::IMemoryAllocator* allocator, CObjectDatabase* database) {
    if (database != nullptr && (database->m_ownsMemory & 0x80000000u) != 0) {
        database->~CObjectDatabase();
        allocator->Free(database);
    }
}

const S_OBJECT_DEFINITION* CObjectDatabase::FindDefine(std::uint32_t key) const {
    const std::int32_t rank = FindSortedKeyIndex(m_index.AsIndex(), key);
    return (rank >= 0 && static_cast<std::uint32_t>(rank) < m_definitionCount) ? &m_definitions[rank]
                                                                               : nullptr;
}

const S_OBJECT_DEFINITION* FindDefine(const CObjectDatabase* database, std::uint32_t key) {
    return database != nullptr ? database->FindDefine(key) : nullptr;
}

template <std::uint32_t KindHash>
void* CObjectDatabaseFileTypeInfo<KindHash>::CreateResource(CEngine& engine, qhgl::IInputStream* stream) {
    return CObjectDatabase::Read(engine.GetObjectAllocator(), stream,
                                 (engine.GetOptions() & kEngineOptionUncheckedFormats) != 0);
}

template <std::uint32_t KindHash>
void CObjectDatabaseFileTypeInfo<KindHash>::ReleaseResource(CEngine& engine, void* resource) {
    CObjectDatabase::Free(engine.GetObjectAllocator(), static_cast<CObjectDatabase*>(resource));
}

template class CObjectDatabaseFileTypeInfo<kObjectDatabaseFileHash>;
template class CObjectDatabaseFileTypeInfo<kNameDatabaseFileHash>;

// ---------------------------------------------------------------------------------------------------------

CObject* CEngine::CreateObjectFromDefinition(CWorkerContext* context, const S_OBJECT_DEFINITION* definition,
                                             const CParameterList* list) {
    if (definition == nullptr) {
        return nullptr;
    }
    auto* info = dynamic_cast<IObjectTypeInfo*>(FindTypeInfo(definition->typeHash));
    if (info == nullptr) {
        LogFrameworkError("definition 0x%08x names kind 0x%08x, which is not an object kind", definition->key,
                          definition->typeHash);
        return nullptr;
    }
    // The caller's records come first and win over stored values of the same name and element kind.
    std::vector<S_PARAMETER_RECORD> merged;
    const std::uint32_t extra = (list != nullptr && list->m_records != nullptr) ? list->m_count : 0;
    merged.reserve(definition->values.m_count + extra);
    for (std::uint32_t i = 0; i < extra; ++i) {
        merged.push_back(list->m_records[i]);
    }
    const CParameterList callers{extra, extra != 0 ? list->m_records : nullptr};
    for (std::uint32_t i = 0; i < definition->values.m_count; ++i) {
        const S_PARAMETER_RECORD& stored = definition->values.m_records[i];
        if (callers.Find(stored.nameHash, GetPropertyKind(stored.typeCode)) == nullptr) {
            merged.push_back(stored);
        }
    }
    const CParameterList parameters{static_cast<std::uint32_t>(merged.size()), merged.data()};
    return CreateObject(context, info, &parameters);
}

const CObjectDatabase* GetObjectDatabaseIfReady(CObjectEntry* entry, CEngine* engine) {
    if (entry == nullptr || engine == nullptr) {
        return nullptr;
    }
    const ITypeInfo* info = entry->GetTypeInfo(engine);
    const std::uint32_t kind = info != nullptr ? info->GetTypeHash() : 0;
    if (kind != kObjectDatabaseFileHash && kind != kNameDatabaseFileHash) {
        return nullptr;
    }
    return static_cast<const CObjectDatabase*>(CObjectEntry::GetInstanceIfReady(entry, engine));
}

bool CEngine::ListPackageObjectHashes(CWorkerContext* context, std::uint32_t packageHash, std::uint32_t* out,
                                      std::uint32_t capacity, std::uint32_t start, std::uint32_t,
                                      std::uint32_t* batchCount, std::uint32_t* written) {
    std::uint32_t count = 0, batches = 0;
    bool more = false;
    CObjectEntry* entry = CObjectTable::FindEntry(this, packageHash);
    if (entry == nullptr || out == nullptr) {
        capacity = 0;
    } else {
        // A use keeps the database from being released while its names are copied.
        CObjectTable::AddUse(&m_objectTable, entry);
    }
    LockDatabases(context);
    const CObjectDatabase* database = capacity != 0 ? GetObjectDatabaseIfReady(entry, this) : nullptr;
    if (database != nullptr) {
        const std::uint32_t total = database->m_definitionCount;
        batches = total / capacity + (total % capacity != 0 ? 1u : 0u);
        for (std::uint32_t i = start; i < total && count < capacity; ++i) {
            out[count++] = database->m_definitions[i].key;
        }
        more = start < total && total - start > count;
    }
    UnlockDatabases();
    if (entry != nullptr && out != nullptr) {
        CObjectTable::ReleaseUse(&m_objectTable, entry);
    }
    if (batchCount != nullptr) {
        *batchCount = batches;
    }
    if (written != nullptr) {
        *written = count;
    }
    return more;
}

CObject* CEngine::CreateObject2(CWorkerContext* context, CObjectEntry* entry, std::uint32_t definitionHash,
                                const CParameterList* list, const S_OBJECT_DEFINITION** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    const CObjectDatabase* database = GetObjectDatabaseIfReady(entry, this);
    const S_OBJECT_DEFINITION* definition = FindDefine(database, definitionHash);
    CObject* object = CreateObjectFromDefinition(context, definition, list);
    if (object != nullptr && out != nullptr) {
        *out = definition;
    }
    return object;
}

} // namespace wexo
