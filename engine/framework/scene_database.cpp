// The scene-database kind and the engine's layer operations.
#include "engine/framework/scene_database.h"

#include <new>

#include "engine/framework/engine.h"
#include "engine/framework/object_database.h"
#include "engine/framework/wait.h"

namespace wexo {

namespace {
const S_PROPERTY_DESCRIPTOR kSceneDatabaseProperties[] = {
    {MakePropertyTypeCode(E_PROPERTY_U32, 1, kPropertyOffsetBit), kSceneDatabaseFileNameHashProperty,
     "SceneDatabaseFileNameHash", 0},
    {MakePropertyTypeCode(E_PROPERTY_U32, 1, kPropertyOffsetBit), kFindAlreadyCreatedObjectProperty,
     "FindAlreadyCreatedObject", 4},
};

S_SCENE_DATABASE* Contents(CObject* object) {
    return object != nullptr ? static_cast<S_SCENE_DATABASE*>(object->m_instance) : nullptr;
}

} // namespace

std::uint32_t CSceneDatabaseTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                          std::uint32_t first) const {
    std::uint32_t n = 0;
    for (; n < count && first + n < 2; ++n) {
        out[n] = kSceneDatabaseProperties[first + n];
    }
    return n;
}

ResultWord CSceneDatabaseTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                          const CParameterList* list) {
    std::uint32_t values[2] = {0, 0};
    void* destinations[] = {&values[0], &values[1]};
    const std::uint32_t sizes[] = {4, 4};
    CopyPropertyValues(this, destinations, sizes, 2, list);
    auto* contents = static_cast<S_SCENE_DATABASE*>(
        engine->GetObjectAllocator()->AllocateCleared(sizeof(S_SCENE_DATABASE), &kFrameworkTag));
    if (contents == nullptr) {
        return MakeResult(false);
    }
    contents->fileNameHash = values[0];
    contents->flags = values[1];
    contents->entry = engine->FindTypeRecord(values[0]);
    if (contents->entry != nullptr) {
        CObjectEntry* entries[] = {contents->entry};
        if (!CObjectList::Append(object, engine, entries, 1)) {
            engine->GetObjectAllocator()->Free(contents);
            return MakeResult(false);
        }
        // The list holds one use of the entry, given back when the list is cleared.
        CObjectTable::AddUse(&engine->GetObjectTable(), contents->entry);
    }
    object->m_instance = contents;
    object->PresetBuildSteps(0xFEu);
    return MakeResult(true);
}

void CSceneDatabaseTypeInfo::ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) {
    engine->GetObjectAllocator()->Free(object->m_instance);
    object->m_instance = nullptr;
    CObjectList::Clear(object, engine);
}

ResultWord CSceneDatabaseTypeInfo::BuildStep(CWorkerContext*, CEngine* engine, CObject* object,
                                             std::uint32_t* step, bool* failed) {
    S_SCENE_DATABASE* contents = Contents(object);
    if (contents == nullptr || contents->entry == nullptr ||
        (contents->entry->m_state.load(std::memory_order_acquire) & kEntryFailedBit) != 0) {
        *failed = true;
        return MakeResult(false);
    }
    if (!CObjectList::IsAllReady(object, engine)) {
        return MakeResult(false);
    }
    contents->database = GetObjectDatabaseIfReady(contents->entry, engine);
    *step = 8;
    return MakeResult(true);
}

// ---------------------------------------------------------------------------------------------------------
// Layers. The engine keeps its databases in a stack (newest last) guarded by the scene-database lock bit;
// each database also records its depth and the database below it.

namespace {
struct S_LOCK {
    CEngine* engine;
    CWorkerContext* context;
    S_LOCK(CEngine* e, CWorkerContext* c) : engine(e), context(c) { e->LockDatabases(c); }
    ~S_LOCK() { engine->UnlockDatabases(); }
};

void SyncTop(CEngine* engine) {
    const auto& layers = engine->GetDatabaseLayers();
    engine->SetDatabaseDepth(layers.empty() ? 0 : layers.back().depth);
}
} // namespace

ResultWord CEngine::PushSceneDatabase(CWorkerContext* context, std::uint32_t fileNameHash, bool findCreated,
                                      bool second, bool newLayer) {
    auto* info = dynamic_cast<IObjectTypeInfo*>(FindTypeInfo(kSceneDatabaseHash));
    if (info == nullptr) {
        return MakeResult(false);
    }
    const std::uint32_t flags = (findCreated ? 0x40000000u : 0u) | (second ? 0x20000000u : 0u);
    const S_PARAMETER_RECORD records[] = {
        {MakePropertyTypeCode(E_PROPERTY_U32, 1, kPropertyOffsetBit), kSceneDatabaseFileNameHashProperty,
         "SceneDatabaseFileNameHash", 0, &fileNameHash},
        {MakePropertyTypeCode(E_PROPERTY_U32, 1, kPropertyOffsetBit), kFindAlreadyCreatedObjectProperty,
         "FindAlreadyCreatedObject", 0, &flags},
    };
    const CParameterList list{2, records};
    CObject* object = CreateObject(context, info, &list);
    if (object == nullptr) {
        return MakeResult(false);
    }
    bool pushed = false;
    {
        S_LOCK lock(this, context);
        S_SCENE_DATABASE* contents = Contents(object);
        const std::uint32_t depth = GetDatabaseDepth();
        if (contents != nullptr && (newLayer || depth != 0) && (!newLayer || depth < kEngineDepthMask)) {
            contents->depth = newLayer ? depth + 1 : depth;
            contents->previous = m_databaseLayers.empty() ? nullptr : m_databaseLayers.back().database;
            m_databaseLayers.push_back(S_DATABASE_LAYER{object, contents->depth, fileNameHash, false});
            SyncTop(this);
            SetPushPending(true);
            pushed = true;
        }
    }
    if (!pushed) {
        object->Release(context, this);
    }
    return MakeResult(pushed);
}

bool CEngine::CompletePendingSceneDatabasePush(CWorkerContext* context) {
    if (!IsPushPending()) {
        return true;
    }
    std::vector<CObject*> dropped;
    {
        S_LOCK lock(this, context);
        // A caller may push several databases before it polls (the start-up pushes a batch, then waits),
        // so every layer still building takes a step, oldest first, and the push completes only when all
        // of them have built; stepping the newest alone would leave the others unbuilt and unnamed.
        bool complete = true;
        for (S_DATABASE_LAYER& layer : m_databaseLayers) {
            if (!layer.database->IsBuildComplete()) {
                layer.database->Build(context, this);
                complete = complete && layer.database->IsBuildComplete();
            }
        }
        if (!complete) {
            return false;
        }
        DropEmptyLayers(&dropped);
        RegisterBuiltLayers(context);
        SetPushPending(false);
    }
    for (CObject* database : dropped) {
        database->Release(context, this);
    }
    return true;
}

void CEngine::DropEmptyLayers(std::vector<CObject*>* dropped) {
    // A database that built without contents is unlinked: the layer above it points past it, and when it
    // was alone at its depth the layers above move down one.
    for (std::size_t i = m_databaseLayers.size(); i-- > 0;) {
        CObject* database = m_databaseLayers[i].database;
        if (database->m_instance != nullptr) {
            continue;
        }
        const std::uint32_t depth = m_databaseLayers[i].depth;
        const bool shared = (i > 0 && m_databaseLayers[i - 1].depth == depth) ||
                            (i + 1 < m_databaseLayers.size() && m_databaseLayers[i + 1].depth == depth);
        if (i + 1 < m_databaseLayers.size()) {
            if (S_SCENE_DATABASE* above = Contents(m_databaseLayers[i + 1].database)) {
                above->previous = i > 0 ? m_databaseLayers[i - 1].database : nullptr;
            }
        }
        for (std::size_t j = i + 1; !shared && j < m_databaseLayers.size(); ++j) {
            --m_databaseLayers[j].depth;
            if (S_SCENE_DATABASE* contents = Contents(m_databaseLayers[j].database)) {
                contents->depth = m_databaseLayers[j].depth;
            }
        }
        m_databaseLayers.erase(m_databaseLayers.begin() + static_cast<std::ptrdiff_t>(i));
        dropped->push_back(database);
    }
    SyncTop(this);
}

void CEngine::RegisterBuiltLayers(CWorkerContext* context) {
    for (S_DATABASE_LAYER& layer : m_databaseLayers) {
        if (!layer.namesRegistered && layer.database->IsBuildComplete()) {
            const S_SCENE_DATABASE* contents = Contents(layer.database);
            layer.namesRegistered = RegisterDatabaseNames(context, layer.database,
                                                          contents != nullptr ? contents->database : nullptr);
        }
    }
}

void CEngine::ReleaseLayer(CWorkerContext* context, CObject* database) {
    UnregisterLayerNames(context, database);
    database->Release(context, this);
}

bool CEngine::PopSceneDatabase(CWorkerContext* context) {
    std::vector<CObject*> released;
    {
        S_LOCK lock(this, context);
        const std::uint32_t depth = GetDatabaseDepth();
        if (depth == 0) {
            return false;
        }
        while (!m_databaseLayers.empty() && m_databaseLayers.back().depth >= depth) {
            released.push_back(m_databaseLayers.back().database);
            m_databaseLayers.pop_back();
        }
        SetDatabaseDepth(depth - 1);
        SetPushPending(false);
    }
    for (CObject* database : released) {
        ReleaseLayer(context, database);
    }
    return true;
}

bool CEngine::UnloadDatabase(CWorkerContext* context, std::uint32_t fileNameHash) {
    CObject* released = nullptr;
    {
        S_LOCK lock(this, context);
        const std::uint32_t depth = GetDatabaseDepth();
        for (std::size_t i = m_databaseLayers.size(); i-- > 0;) {
            if (m_databaseLayers[i].fileNameHash != fileNameHash) {
                continue;
            }
            if (m_databaseLayers[i].depth < depth) {
                return false; // a layer lies above it
            }
            released = m_databaseLayers[i].database;
            m_databaseLayers.erase(m_databaseLayers.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (released == nullptr) {
        return false;
    }
    ReleaseLayer(context, released);
    return true;
}

bool CEngine::IsDatabaseLoaded(CWorkerContext* context, std::uint32_t fileNameHash) {
    S_LOCK lock(this, context);
    for (const S_DATABASE_LAYER& layer : m_databaseLayers) {
        if (layer.fileNameHash == fileNameHash) {
            return true;
        }
    }
    return false;
}

ResultWord CEngine::ReleaseRootObject(CWorkerContext* context) {
    CObject* released = nullptr;
    {
        S_LOCK lock(this, context);
        if (m_databaseLayers.empty()) {
            return MakeResult(true);
        }
        CObject* top = m_databaseLayers.back().database;
        if (!top->IsBuildComplete() && !IsSuccess(top->Build(context, this))) {
            return MakeResult(false);
        }
        released = top;
        m_databaseLayers.pop_back();
        SyncTop(this);
    }
    ReleaseLayer(context, released);
    return MakeResult(true);
}

const CObjectDatabase* CEngine::GetTopDatabase() const {
    if (m_databaseLayers.empty()) {
        return nullptr;
    }
    const S_SCENE_DATABASE* contents = Contents(m_databaseLayers.back().database);
    return contents != nullptr ? contents->database : nullptr;
}

void CEngine::ReleaseAllDatabases() {
    std::vector<S_DATABASE_LAYER> layers;
    {
        S_LOCK lock(this, nullptr);
        layers.swap(m_databaseLayers);
        SetDatabaseDepth(0);
        SetPushPending(false);
    }
    for (std::size_t i = layers.size(); i-- > 0;) {
        ReleaseLayer(nullptr, layers[i].database);
    }
}

} // namespace wexo
