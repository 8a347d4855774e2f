// The framework engine: type table, object creation, name index and the resource-information entry points.
#include "engine/framework/engine.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "engine/core/system.h"
#include "engine/framework/load_refusal.h"
#include "engine/framework/object_database.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/wait.h"

namespace wexo {

void LogFrameworkError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("[framework] ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

struct CEngine::S_TYPE_TABLE {
    std::uint32_t capacity = 0;
    std::uint32_t* hashes = nullptr; // staged in registration order
    ITypeInfo** infos = nullptr;
    std::uint32_t* sortedHashes = nullptr;
    ITypeInfo** sortedInfos = nullptr;
    bool closed = false;
    std::uint32_t layoutCount = 0;
    std::uint32_t* layoutHashes = nullptr; // ascending
    S_PARAMETER_BLOCK_LAYOUT* layouts = nullptr;
    S_PROPERTY_DESCRIPTOR* layoutDescriptors = nullptr;
};

// Each name maps to its records, newest last: a name registered again by a newer database shadows the older
// record until the newer one goes.
struct CEngine::S_NAME_INDEX {
    CReadWriteSpinLock lock;
    std::unordered_map<std::uint32_t, std::vector<CObjectReference*>> references;
};

CEngine::CEngine(const S_ENGINE_SETUP& setup)
    : m_options(setup.options), m_objectAllocator(setup.objectAllocator),
      m_secondAllocator(setup.secondAllocator != nullptr ? setup.secondAllocator : setup.objectAllocator),
      m_instanceAllocator(setup.instanceAllocator != nullptr ? setup.instanceAllocator
                                                             : setup.objectAllocator),
      m_fileSystem(setup.fileSystem != nullptr    ? setup.fileSystem
                   : qhgl::GetSystem() != nullptr ? qhgl::GetSystem()->GetFileSystem()
                                                  : nullptr),
      m_names(std::make_unique<S_NAME_INDEX>()) {
    m_objectTable.m_engine = this;
}

CEngine::~CEngine() {
    Shutdown();
}

void CEngine::Shutdown() {
    const std::uint32_t previous = UpdateState(0, kEngineShuttingDownBit);
    if ((previous & kEngineShuttingDownBit) == 0) {
        // Held frame contexts live in objects of the databases.
        ReleaseFrameContexts(nullptr);
        ReleaseAllDatabases();
        if (CObject* root = m_renderRoot.exchange(nullptr)) {
            root->Release(nullptr, this);
        }
        // Named objects go before the types they are made of.
        std::vector<std::uint32_t> names;
        for (const auto& pair : m_names->references) {
            names.push_back(pair.first);
        }
        for (std::uint32_t name : names) {
            while (UnbindObjectName(nullptr, name)) {
            }
        }
    }
    // Resources go after the objects that used them.
    m_objectTable.StopResourceScheduler();
    m_objectTable.ReleaseAllInstances();
    if (m_types != nullptr) {
        for (std::uint32_t i = 0; i < m_typeCount; ++i) {
            m_types->infos[i]->OnUnregister(this);
        }
        m_objectAllocator->Free(m_types->infos); // opens the table's block
        m_objectAllocator->Free(m_types->layoutHashes);
        m_objectAllocator->Free(m_types->layouts);
        m_objectAllocator->Free(m_types->layoutDescriptors);
        m_types.reset();
        m_typeCount = 0;
    }
}

// ---------------------------------------------------------------------------------------------------------
// State word: its bits are changed here only.

std::uint32_t CEngine::UpdateState(std::uint32_t clear, std::uint32_t set) {
    std::uint32_t value = m_state.load(std::memory_order_relaxed);
    while (!m_state.compare_exchange_weak(value, (value & ~clear) | set, std::memory_order_acq_rel)) {
    }
    return value;
}

void CEngine::LockDatabases(CWorkerContext* context) {
    AcquireBit(m_state, kEngineDatabaseLockBit, context);
}

void CEngine::UnlockDatabases() {
    ReleaseBit(m_state, kEngineDatabaseLockBit);
}

void CEngine::LockRenderRoot(CWorkerContext* context) {
    AcquireBit(m_state, kEngineRenderRootLockBit, context);
}

void CEngine::UnlockRenderRoot() {
    ReleaseBit(m_state, kEngineRenderRootLockBit);
}

void CEngine::SetDatabaseDepth(std::uint32_t depth) {
    UpdateState(kEngineDepthMask, depth & kEngineDepthMask);
}

void CEngine::SetPushPending(bool pending) {
    UpdateState(kEnginePushPendingBit, pending ? kEnginePushPendingBit : 0u);
}

// ---------------------------------------------------------------------------------------------------------
// Type registration

ResultWord CEngine::BeginTypeRegistration(std::uint32_t capacity) {
    const std::uint32_t state = m_state.load(std::memory_order_acquire);
    if (m_types != nullptr || (state & (kEngineTypeRegistrationBit | kEngineShuttingDownBit)) != 0 ||
        capacity == 0) {
        return MakeResult(false);
    }
    // One block: staged hashes, staged infos, sorted hashes, sorted infos.
    const std::size_t bytes = capacity * (2 * sizeof(std::uint32_t) + 2 * sizeof(ITypeInfo*));
    auto* block =
        static_cast<std::uint8_t*>(m_objectAllocator->AllocateAlignedCleared(bytes, 16, &kFrameworkTag));
    if (block == nullptr) {
        return MakeResult(false);
    }
    m_types = std::make_unique<S_TYPE_TABLE>();
    m_types->capacity = capacity;
    m_types->infos = reinterpret_cast<ITypeInfo**>(block);
    m_types->sortedInfos = m_types->infos + capacity;
    m_types->hashes = reinterpret_cast<std::uint32_t*>(m_types->sortedInfos + capacity);
    m_types->sortedHashes = m_types->hashes + capacity;
    UpdateState(0, kEngineTypeRegistrationBit);
    return MakeResult(true);
}

ResultWord CEngine::RegisterTypeInfo(std::uint32_t typeHash, ITypeInfo* info) {
    const std::uint32_t state = m_state.load(std::memory_order_acquire);
    if ((state & kEngineTypeRegistrationBit) == 0 || (state & kEngineShuttingDownBit) != 0 ||
        m_types == nullptr || info == nullptr) {
        return MakeResult(false);
    }
    if (m_typeCount == m_types->capacity || typeHash == 0xFFFFFFFFu) {
        return MakeResult(false);
    }
    if (info->GetParentCount() == 0 && info->GetTypeHash() != kTypeInfoRootHash) {
        return MakeResult(false);
    }
    for (std::uint32_t i = 0; i < m_typeCount; ++i) {
        if (m_types->hashes[i] == typeHash) {
            return MakeResult(false);
        }
    }
    if (!info->OnRegister(this)) {
        return MakeResult(false);
    }
    const std::uint32_t index = m_typeCount;
    m_types->hashes[index] = typeHash;
    m_types->infos[index] = info;
    m_typeCount = index + 1;
    return MakeResult(true, index);
}

ResultWord CEngine::EndTypeRegistration() {
    if (m_types == nullptr || (m_state.load(std::memory_order_acquire) & kEngineTypeRegistrationBit) == 0) {
        return MakeResult(false);
    }
    S_TYPE_TABLE& t = *m_types;
    std::vector<std::uint32_t> order(m_typeCount);
    for (std::uint32_t i = 0; i < m_typeCount; ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return t.hashes[a] < t.hashes[b]; });
    for (std::uint32_t i = 0; i < m_typeCount; ++i) {
        t.sortedHashes[i] = t.hashes[order[i]];
        t.sortedInfos[i] = t.infos[order[i]];
    }
    t.closed = true;

    // Parameter-block layouts of the object kinds, in hash order so lookups can bisect.
    std::uint32_t kinds = 0;
    std::uint32_t descriptors = 0;
    std::vector<std::uint32_t> counts(m_typeCount, 0);
    for (std::uint32_t i = 0; i < m_typeCount; ++i) {
        ITypeInfo* info = t.sortedInfos[i];
        if (info->IsNullType() || !wexo::IsKindOf(info, this, kObjectCategoryHash)) {
            continue;
        }
        auto* objectInfo = static_cast<IObjectTypeInfo*>(info);
        S_PROPERTY_DESCRIPTOR scratch{};
        std::uint32_t n = 0;
        while (n < 0x10000u && objectInfo->EnumerateParameterBlockLayout(&scratch, 1, n) != 0) {
            ++n;
        }
        counts[i] = n;
        if (n != 0) {
            ++kinds;
            descriptors += n;
        }
    }
    if (kinds != 0) {
        t.layoutHashes = static_cast<std::uint32_t*>(m_objectAllocator->Allocate(4u * kinds, &kFrameworkTag));
        t.layouts = static_cast<S_PARAMETER_BLOCK_LAYOUT*>(
            m_objectAllocator->Allocate(sizeof(S_PARAMETER_BLOCK_LAYOUT) * kinds, &kFrameworkTag));
        t.layoutDescriptors = static_cast<S_PROPERTY_DESCRIPTOR*>(
            m_objectAllocator->Allocate(sizeof(S_PROPERTY_DESCRIPTOR) * descriptors, &kFrameworkTag));
        if (t.layoutHashes != nullptr && t.layouts != nullptr && t.layoutDescriptors != nullptr) {
            std::uint32_t k = 0;
            std::uint32_t d = 0;
            for (std::uint32_t i = 0; i < m_typeCount; ++i) {
                if (counts[i] == 0) {
                    continue;
                }
                auto* objectInfo = static_cast<IObjectTypeInfo*>(t.sortedInfos[i]);
                for (std::uint32_t j = 0; j < counts[i]; ++j) {
                    t.layoutDescriptors[d + j] = S_PROPERTY_DESCRIPTOR{kEmptyPropertyTypeCode, 0, nullptr, 0};
                    objectInfo->EnumerateParameterBlockLayout(&t.layoutDescriptors[d + j], 1, j);
                }
                t.layoutHashes[k] = t.sortedHashes[i];
                t.layouts[k] = S_PARAMETER_BLOCK_LAYOUT{counts[i], &t.layoutDescriptors[d]};
                d += counts[i];
                ++k;
            }
            t.layoutCount = kinds;
        }
    }
    UpdateState(kEngineTypeRegistrationBit, 0);
    return MakeResult(true);
}

ITypeInfo* CEngine::FindTypeInfo(std::uint32_t typeHash) const {
    if (m_types == nullptr) {
        return nullptr;
    }
    if (!m_types->closed) {
        for (std::uint32_t i = 0; i < m_typeCount; ++i) {
            if (m_types->hashes[i] == typeHash) {
                return m_types->infos[i];
            }
        }
        return nullptr;
    }
    const std::uint32_t* begin = m_types->sortedHashes;
    const std::uint32_t* end = begin + m_typeCount;
    const std::uint32_t* at = std::lower_bound(begin, end, typeHash);
    return (at != end && *at == typeHash) ? m_types->sortedInfos[at - m_types->sortedHashes] : nullptr;
}

const S_PARAMETER_BLOCK_LAYOUT* CEngine::FindParameterBlockLayout(std::uint32_t typeHash) const {
    if (m_types == nullptr || m_types->layoutCount == 0) {
        return nullptr;
    }
    const std::uint32_t* begin = m_types->layoutHashes;
    const std::uint32_t* end = begin + m_types->layoutCount;
    const std::uint32_t* at = std::lower_bound(begin, end, typeHash);
    return (at != end && *at == typeHash) ? &m_types->layouts[at - m_types->layoutHashes] : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Objects

namespace {
constexpr std::size_t AlignUp(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}
} // namespace

CObject* CEngine::CreateObject(CWorkerContext* context, IObjectTypeInfo* info, const CParameterList* list,
                               std::uint64_t options) {
    if (info == nullptr || (m_state.load(std::memory_order_acquire) & kEngineShuttingDownBit) != 0) {
        return nullptr;
    }
    // Declared properties, then creation parameters the kind does not declare: the latter are stored in the
    // object's own allocation (type-code bits 30 and 31) so the parameter index can name them too.
    std::vector<S_PROPERTY_DESCRIPTOR> declared;
    for (std::uint32_t i = 0; i < 0x10000u; ++i) {
        S_PROPERTY_DESCRIPTOR d{kEmptyPropertyTypeCode, 0, nullptr, 0};
        if (info->EnumerateProperties(&d, 1, i) == 0) {
            break;
        }
        declared.push_back(d);
    }
    std::vector<const S_PARAMETER_RECORD*> extra;
    std::size_t extraBytes = 0;
    const std::uint32_t listCount = (list != nullptr && list->m_records != nullptr) ? list->m_count : 0;
    for (std::uint32_t r = 0; r < listCount; ++r) {
        const S_PARAMETER_RECORD& record = list->m_records[r];
        const bool known = std::any_of(declared.begin(), declared.end(), [&](const S_PROPERTY_DESCRIPTOR& d) {
            return d.nameHash == record.nameHash;
        });
        if (!known) {
            extra.push_back(&record);
            extraBytes += AlignUp(static_cast<std::size_t>(GetPropertyValueSize(record.typeCode)), 16);
        }
    }
    const std::size_t total = declared.size() + extra.size();
    std::size_t size = AlignUp(sizeof(CObject), 16);
    const std::size_t indexAt = size;
    size += AlignUp(sizeof(S_PARAMETER_INDEX), 16);
    const std::size_t descriptorsAt = size;
    size += AlignUp(sizeof(S_PROPERTY_DESCRIPTOR) * total, 16);
    const std::size_t pointersAt = size;
    size += AlignUp(sizeof(void*) * total, 16);
    const std::size_t hashesAt = size;
    size += AlignUp(sizeof(std::uint32_t) * total, 16);
    const std::size_t valuesAt = size;
    size += extraBytes;

    auto* memory =
        static_cast<std::uint8_t*>(m_objectAllocator->AllocateAlignedCleared(size, 16, &kFrameworkTag));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* object = new (memory) CObject;
    object->m_typeInfo = info;
    object->m_allocationSize = static_cast<std::uint32_t>(size);

    auto* descriptors = reinterpret_cast<S_PROPERTY_DESCRIPTOR*>(memory + descriptorsAt);
    std::size_t valueOffset = valuesAt;
    for (std::size_t i = 0; i < declared.size(); ++i) {
        descriptors[i] = declared[i];
    }
    for (std::size_t i = 0; i < extra.size(); ++i) {
        const S_PARAMETER_RECORD& record = *extra[i];
        const std::size_t bytes = static_cast<std::size_t>(GetPropertyValueSize(record.typeCode));
        if (record.value != nullptr && bytes != 0) {
            std::memcpy(memory + valueOffset, record.value, bytes);
        }
        descriptors[declared.size() + i] =
            S_PROPERTY_DESCRIPTOR{record.typeCode | kPropertyInObjectBit | kPropertyOffsetBit,
                                  record.nameHash, record.name, valueOffset};
        valueOffset += AlignUp(bytes, 16);
    }
    auto** pointers = reinterpret_cast<const S_PROPERTY_DESCRIPTOR**>(memory + pointersAt);
    auto* hashes = reinterpret_cast<std::uint32_t*>(memory + hashesAt);
    for (std::size_t i = 0; i < total; ++i) {
        pointers[i] = &descriptors[i];
    }
    std::sort(pointers, pointers + total, [](const S_PROPERTY_DESCRIPTOR* a, const S_PROPERTY_DESCRIPTOR* b) {
        return a->nameHash < b->nameHash;
    });
    for (std::size_t i = 0; i < total; ++i) {
        hashes[i] = pointers[i]->nameHash;
    }
    auto* index = reinterpret_cast<S_PARAMETER_INDEX*>(memory + indexAt);
    *index = S_PARAMETER_INDEX{pointers, hashes, static_cast<std::uint32_t>(total)};
    object->m_parameterIndex = index;

    const ResultWord result = options != 0 ? info->CreateWithOptions(context, this, object, list, options)
                                           : info->Create(context, this, object, list);
    if (!IsSuccess(result)) {
        // A refused object never had contents: no ReleaseContents, only its list.
        object->Destroy(context, this);
        FreeObjectMemory(object);
        return nullptr;
    }
    object->AddRef();
    return object;
}

CObject* CEngine::CreateObjectWithValue(CWorkerContext* context, std::uint32_t value, IObjectTypeInfo* info) {
    if (info == nullptr) {
        return nullptr;
    }
    S_PROPERTY_DESCRIPTOR first{kEmptyPropertyTypeCode, 0, nullptr, 0};
    if (info->EnumerateProperties(&first, 1, 0) == 0) {
        return CreateObject(context, info, nullptr);
    }
    const S_PARAMETER_RECORD record{first.typeCode, first.nameHash, first.name, 0, &value};
    const CParameterList list{1, &record};
    return CreateObject(context, info, &list);
}

void CEngine::FreeObjectMemory(CObject* object) {
    if (object != nullptr) {
        object->~CObject();
        m_objectAllocator->Free(object);
    }
}

// ---------------------------------------------------------------------------------------------------------
// References and names

void CObjectReference::Release(CObjectReference* reference, CWorkerContext* context, CEngine* engine) {
    if (reference == nullptr) {
        return;
    }
    if (reference->m_mode >= 0) {
        CObject* target = reference->m_target.load(std::memory_order_acquire);
        if (target != nullptr) {
            target->ReleaseWeak(context, engine);
        }
        return;
    }
    ReleaseStrong(reference, context, engine);
}

std::uint32_t CObjectReference::ReleaseStrong(CObjectReference* reference, CWorkerContext* context,
                                              CEngine* engine) {
    if (reference == nullptr) {
        return 0;
    }
    if (reference->m_mode < 0) {
        AcquireBit(reference->m_lockWord, 0x80000000u, context);
        CObject* target = reference->m_target.load(std::memory_order_acquire);
        const std::uint32_t strong = target != nullptr ? target->Release(context, engine) : 0;
        ReleaseBit(reference->m_lockWord, 0x80000000u);
        return strong;
    }
    CObject* target = reference->m_target.load(std::memory_order_acquire);
    return target != nullptr ? target->Release(context, engine) : 0;
}

CObjectReference* CEngine::FindObjectByNameHash(CWorkerContext* context, std::uint32_t nameHash) {
    if (nameHash == 0) {
        return nullptr;
    }
    m_names->lock.LockRead(context);
    CObjectReference* reference = nullptr;
    auto it = m_names->references.find(nameHash);
    if (it != m_names->references.end() && !it->second.empty()) {
        reference = it->second.back();
        AcquireBit(reference->m_lockWord, 0x80000000u, context);
        CObject* target = reference->m_target.load(std::memory_order_acquire);
        if (target == nullptr && reference->m_definition != nullptr) {
            // First use of a database name: create the object its definition describes; the record keeps
            // the creation's reference.
            target = CreateObjectFromDefinition(context, reference->m_definition, nullptr);
            if (target != nullptr) {
                if (target->m_heldReference == nullptr) {
                    target->m_heldReference = reference;
                }
                reference->m_target.store(target, std::memory_order_release);
            }
        }
        if (target == nullptr) {
            if (reference->m_mode < 0) {
                reference = nullptr; // a strong lookup needs its object
            }
        } else if (reference->m_mode < 0) {
            target->AddRef();
        } else {
            target->AddWeakRef();
        }
        ReleaseBit(it->second.back()->m_lockWord, 0x80000000u);
    }
    m_names->lock.UnlockRead();
    return reference;
}

CObject* CEngine::FindObjectStrong(CWorkerContext* context, std::uint32_t nameHash) {
    CObjectReference* reference = FindObjectByNameHash(context, nameHash);
    CObject* target = CObjectReference::Get(reference);
    if (target != nullptr) {
        target->AddRef();
    }
    CObjectReference::Release(reference, context, this);
    return target;
}

CObjectReference* CEngine::NewNameRecord(std::uint32_t nameHash, const S_OBJECT_DEFINITION* definition,
                                         CObject* layer) {
    auto* reference = static_cast<CObjectReference*>(
        m_objectAllocator->AllocateCleared(sizeof(CObjectReference), &kFrameworkTag));
    if (reference == nullptr) {
        return nullptr;
    }
    new (reference) CObjectReference;
    reference->m_mode = -1;
    reference->m_nameHash = nameHash;
    reference->m_definition = definition;
    reference->m_layer = layer;
    return reference;
}

void CEngine::FreeNameRecord(CWorkerContext* context, CObjectReference* reference) {
    CObject* target = reference->m_target.exchange(nullptr, std::memory_order_acq_rel);
    if (target != nullptr) {
        if (target->m_heldReference == reference) {
            target->m_heldReference = nullptr;
        }
        target->Release(context, this);
    }
    reference->~CObjectReference();
    m_objectAllocator->Free(reference);
}

CObjectReference* CEngine::AcquireObjectFromRoot(CWorkerContext* context, CObject* object, std::uint64_t*,
                                                 std::uint32_t nameHash) {
    if (object == nullptr) {
        return nullptr;
    }
    // Records belong to the current scene database; without one there is nothing to hold them. The database
    // lock is held throughout so that the layer cannot go before its record is filed.
    LockDatabases(context);
    CObject* layer = m_databaseLayers.empty() ? nullptr : m_databaseLayers.back().database;
    CObjectReference* reference = layer != nullptr ? NewNameRecord(nameHash, nullptr, layer) : nullptr;
    if (reference == nullptr) {
        UnlockDatabases();
        return nullptr;
    }
    m_names->lock.LockWrite(context);
    // Unnamed records are kept under name 0, which no lookup answers, so that they still go with their layer.
    std::vector<CObjectReference*>& records = m_names->references[nameHash];
    // A name is refused when the same database already holds it.
    bool taken = false;
    for (const CObjectReference* existing : records) {
        taken = taken || (nameHash != 0 && existing->m_layer == layer);
    }
    if (!taken) {
        object->AddRef();
        reference->m_target.store(object, std::memory_order_release);
        if (object->m_heldReference == nullptr) {
            object->m_heldReference = reference;
        }
        records.push_back(reference);
    }
    m_names->lock.UnlockWrite();
    UnlockDatabases();
    if (taken) {
        reference->~CObjectReference();
        m_objectAllocator->Free(reference);
        return nullptr;
    }
    return reference;
}

bool CEngine::UnbindObjectName(CWorkerContext* context, std::uint32_t nameHash) {
    if (nameHash == 0) {
        return false; // unnamed records go only with their layer
    }
    m_names->lock.LockWrite(context);
    auto it = m_names->references.find(nameHash);
    if (it == m_names->references.end() || it->second.empty()) {
        m_names->lock.UnlockWrite();
        return false;
    }
    CObjectReference* reference = it->second.back();
    it->second.pop_back();
    if (it->second.empty()) {
        m_names->references.erase(it);
    }
    m_names->lock.UnlockWrite();
    FreeNameRecord(context, reference);
    return true;
}

bool CEngine::RegisterDatabaseNames(CWorkerContext* context, CObject* layer,
                                    const CObjectDatabase* database) {
    if (database == nullptr) {
        return true;
    }
    std::vector<CObjectReference*> made;
    made.reserve(database->m_definitionCount);
    for (std::uint32_t i = 0; i < database->m_definitionCount; ++i) {
        const S_OBJECT_DEFINITION& definition = database->m_definitions[i];
        CObjectReference* reference = NewNameRecord(definition.key, &definition, layer);
        if (reference == nullptr) {
            for (CObjectReference* r : made) {
                FreeNameRecord(context, r);
            }
            return false;
        }
        made.push_back(reference);
    }
    m_names->lock.LockWrite(context);
    for (CObjectReference* reference : made) {
        m_names->references[reference->m_nameHash].push_back(reference);
    }
    m_names->lock.UnlockWrite();
    return true;
}

void CEngine::UnregisterLayerNames(CWorkerContext* context, CObject* layer) {
    std::vector<CObjectReference*> removed;
    m_names->lock.LockWrite(context);
    for (auto it = m_names->references.begin(); it != m_names->references.end();) {
        std::vector<CObjectReference*>& records = it->second;
        for (std::size_t i = records.size(); i-- > 0;) {
            if (records[i]->m_layer == layer) {
                removed.push_back(records[i]);
                records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        it = records.empty() ? m_names->references.erase(it) : std::next(it);
    }
    m_names->lock.UnlockWrite();
    for (CObjectReference* reference : removed) {
        FreeNameRecord(context, reference);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Resource information

void InitResourceReadParameters(S_RESOURCE_SCHEDULER_SETUP* record, CEngine*) {
    if (record != nullptr) {
        *record = S_RESOURCE_SCHEDULER_SETUP{};
    }
}

ResultWord CEngine::BeginResourceInformation(std::uint32_t slots,
                                             IResourceInformationSectionDataAnalyzer* analyzer,
                                             const std::int32_t*, std::uint64_t) {
    const std::uint32_t state = m_state.load(std::memory_order_acquire);
    CObjectTable& table = m_objectTable;
    if (table.m_databases != nullptr ||
        (state & (kEngineResourceInformationBit | kEngineShuttingDownBit)) != 0 || slots == 0 ||
        slots > kMaxResourceDatabases) {
        return MakeResult(false);
    }
    table.m_databaseFiles = static_cast<std::uint64_t*>(
        m_objectAllocator->AllocateCleared(sizeof(std::uint64_t) * slots, &kFrameworkTag));
    table.m_databases = static_cast<S_RESOURCE_PACKAGE*>(
        m_objectAllocator->AllocateCleared(sizeof(S_RESOURCE_PACKAGE) * slots, &kFrameworkTag));
    if (table.m_databaseFiles == nullptr || table.m_databases == nullptr) {
        m_objectAllocator->Free(table.m_databaseFiles);
        m_objectAllocator->Free(table.m_databases);
        table.m_databaseFiles = nullptr;
        table.m_databases = nullptr;
        return MakeResult(false);
    }
    table.m_analyzer = analyzer;
    table.OpenInformation(slots);
    UpdateState(0, kEngineResourceInformationBit);
    return MakeResult(true);
}

ResultWord CEngine::AddResourceDatabase(const char* path, std::uint32_t flags, std::uint32_t fileClass) {
    const std::uint32_t state = m_state.load(std::memory_order_acquire);
    CObjectTable& table = m_objectTable;
    if ((state & kEngineResourceInformationBit) == 0 || (state & kEngineShuttingDownBit) != 0 ||
        table.m_databases == nullptr || m_fileSystem == nullptr || path == nullptr) {
        return MakeResult(false);
    }
    const std::uint32_t slots = table.GetDatabaseCount(); // the slot count while information is open
    std::uint32_t slot = 0;
    while (slot < slots && table.m_databaseFiles[slot] != 0) {
        ++slot;
    }
    if (slot == slots) {
        RefuseLoad(ELoadRefusal::kTooMany, "no free resource database slot for %s", path);
        return MakeResult(false);
    }
    qhgl::FileHandle handle = qhgl::kNoFileHandle;
    if (m_fileSystem->OpenFileOnDevice(path, flags | 1u, 0, &fileClass, 0, &handle, false) !=
        qhgl::kFileResultOk) {
        RefuseLoad(ELoadRefusal::kCannotOpen, "cannot open resource database %s", path);
        if (table.m_openFailureHandler != nullptr) {
            table.m_openFailureHandler->OnOpenFailure(path);
        }
        return MakeResult(false);
    }
    S_RESOURCE_DATABASE_HEADER header{};
    std::uint64_t got = 0;
    const bool complete =
        m_fileSystem->ReadFile(handle, &header, sizeof(header), &got, false) == qhgl::kFileResultOk &&
        got == sizeof(header);
    const bool checked = (m_options & kEngineOptionUncheckedFormats) != 0 ||
                         (header.tag == kDatabaseTag && header.version == kFormatVersion &&
                          header.formatNumber == kDatabaseFormatNumber);
    const ELoadRefusal refusal = !complete                            ? ELoadRefusal::kShortHeader
                                 : !checked                           ? ELoadRefusal::kBadTag
                                 : header.headerSize < sizeof(header) ? ELoadRefusal::kBadHeaderSize
                                                                      : ELoadRefusal::kNone;
    if (refusal != ELoadRefusal::kNone) {
        RefuseLoad(refusal, "resource database %s has a bad header", path);
        m_fileSystem->CloseFile(&handle, false);
        return MakeResult(false);
    }
    table.m_databases[slot].header = header;
    table.m_databaseFiles[slot] = handle;
    return MakeResult(true, slot);
}

bool CEngine::LoadResourceInformation(const S_RESOURCE_SCHEDULER_SETUP* setup, bool extraPass, bool handOn,
                                      std::uint64_t ignored, const std::uint32_t* typeHashes,
                                      std::uint32_t typeHashCount,
                                      CCustomDecompressInputStreamBase* customStream) {
    const std::uint32_t state = m_state.load(std::memory_order_acquire);
    if ((state & kEngineResourceInformationBit) == 0 || (state & kEngineShuttingDownBit) != 0) {
        return false;
    }
    if (!LoadResourceInformationWithCachedStream(&m_objectTable, this, setup, extraPass, handOn, ignored,
                                                 typeHashes, typeHashCount, customStream)) {
        return false;
    }
    UpdateState(kEngineResourceInformationBit, 0);
    return true;
}

} // namespace wexo
