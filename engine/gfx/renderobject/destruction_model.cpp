// The "DestructionModel" kind: creation with its four resources, the three-step build that regroups the
// pieces' entries and binds them, release; the placeable-facing operations of its payload.
#include "engine/gfx/renderobject/destruction_model.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/core/sorted_key_table.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderobject/internal/model_kind_support.h"
#include "engine/gfx/renderobject/model_resource_views.h"
#include "engine/gfx/renderobject/render_object_type_info.h"
#include "engine/gfx/renderresource/render_resource_kind.h"
#include "engine/gfx/shader/shader.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kHash = 0x5000001u;
enum E_PROPERTY : std::uint32_t {
    P_SHADER_BIND_TABLE,
    P_TEXTURES,
    P_PHYSICS_DATA,
    P_COLLISION_DATA_EX,
    P_MODEL_DATA_EX,
    P_BANK_OBJECT,
    P_PROG_ID,
    P_COUNT
};
constexpr SRenderObjectProperty kProperties[] = {
    {"QHGLShaderBindTableResourceHash", kHash},
    {"TexturesRenderStateObjectHash", kHash},
    {"QHGLPhysicsDataResourceHash", kHash},
    {"QHGLCollisionDataExResourceHash", kHash},
    {"QHGLModelDataExResourceHash", kHash},
    {"BankObjectNameHash", kHash},
    {"ProgId", kHash},
};
static_assert(std::size(kProperties) == P_COUNT);

// Reference-list positions.
enum : std::uint32_t { L_SHADER_BIND_TABLE, L_PHYSICS_DATA, L_COLLISION_DATA_EX, L_MODEL_DATA_EX, kListSize };

qhgl::IMemoryAllocator* Heap(CEngine* engine) {
    return engine->GetObjectAllocator();
}

// Every value of the entries but the shader's and the textures' (held by their objects).
void ReleaseEntryValues(CEngine* engine, CWorkerContext* context, SDrawItem* entries, std::uint32_t count) {
    CRenderer* renderer = GetEngineRenderer(engine);
    for (std::uint32_t i = 0; renderer != nullptr && i < count; ++i) {
        for (std::uint32_t part = 0; part < SDrawItem::PartCount; ++part) {
            auto* value = static_cast<S_RENDER_RESOURCE*>(const_cast<void*>(entries[i].parts[part]));
            if (part != SDrawItem::Shader && part != SDrawItem::Textures && value != nullptr) {
                renderer->ReleaseRenderResource(engine, context, value);
            }
        }
    }
}

class CDestructionModelTypeInfo final : public CRenderObjectTypeInfo {
public:
    CDestructionModelTypeInfo()
        : CRenderObjectTypeInfo(*FindRenderObjectKind(kDestructionModelTypeHash), kProperties) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint32_t values[P_COUNT] = {};
        void* destinations[P_COUNT];
        std::uint32_t sizes[P_COUNT];
        for (std::uint32_t i = 0; i < P_COUNT; ++i) {
            destinations[i] = &values[i];
            sizes[i] = 4;
        }
        IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, P_COUNT, list);
        // Appended in this order; the list then holds them reversed (shader bind table first).
        const std::uint32_t hashes[kListSize] = {values[P_MODEL_DATA_EX], values[P_COLLISION_DATA_EX],
                                                 values[P_PHYSICS_DATA], values[P_SHADER_BIND_TABLE]};
        CObjectEntry* entries[kListSize] = {};
        bool found = true;
        for (std::uint32_t i = 0; i < kListSize; ++i) {
            entries[i] = hashes[i] != 0 ? CObjectTable::FindEntry(engine, hashes[i]) : nullptr;
            if (entries[i] != nullptr) {
                CObjectTable::AddUse(&engine->GetObjectTable(), entries[i]);
            }
            found = found && entries[i] != nullptr;
        }
        CObject* textures =
            values[P_TEXTURES] != 0 ? TakeTextures(context, engine, values[P_TEXTURES]) : nullptr;
        void* memory = Heap(engine)->AllocateCleared(sizeof(CDestructionModelDisplayset), &kFrameworkTag);
        auto* payload = memory != nullptr ? new (memory) CDestructionModelDisplayset() : nullptr;
        if (payload != nullptr) {
            payload->m_textures = textures;
        }
        if (payload == nullptr || !found || !CObjectList::Append(object, engine, entries, kListSize)) {
            for (CObjectEntry* entry : entries) {
                if (entry != nullptr) {
                    CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
                }
            }
            if (payload != nullptr) {
                Teardown(context, engine, payload);
                payload->~CDestructionModelDisplayset();
                Heap(engine)->Free(payload);
            } else {
                ReleaseHeld(context, engine, textures);
            }
            return FailCreation(engine, object);
        }
        object->m_instance = payload;
        PresetOpenSteps(object);
        if (values[P_BANK_OBJECT] != 0) {
            payload->m_bankObject = TakeObject(context, engine, values[P_BANK_OBJECT]);
            payload->m_progId = payload->m_bankObject != nullptr ? values[P_PROG_ID] : 0u;
        }
        return MakeResult(true);
    }

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* payload = static_cast<CDestructionModelDisplayset*>(object->m_instance);
        if (payload == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step == 0) {
            if (!CObjectList::IsAllReady(object, engine)) {
                return MakeResult(false);
            }
            void* instances[kListSize];
            for (std::uint32_t i = 0; i < kListSize; ++i) {
                CObjectEntry* entry = CObjectList::GetAt(object, i);
                instances[i] = entry != nullptr ? CObjectEntry::GetInstanceIfReady(entry, engine) : nullptr;
            }
            if (!RunCreationBody(context, engine, payload, instances)) {
                *failed = true;
                return MakeResult(false);
            }
            *step = 1;
        }
        if (*step == 1) {
            if (!RunBindingStep(context, engine, payload, failed)) {
                return MakeResult(false);
            }
            *step = 2;
        }
        if (*step == 2) {
            if (payload->m_bankObject != nullptr &&
                !IsSuccess(payload->m_bankObject->Build(context, engine))) {
                return MakeResult(false);
            }
            *step = 3;
        }
        return MakeResult(*step == 3);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        auto* payload = static_cast<CDestructionModelDisplayset*>(object->m_instance);
        if (payload != nullptr) {
            Teardown(context, engine, payload);
            payload->~CDestructionModelDisplayset();
            Heap(engine)->Free(payload);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }

private:
    static bool RunCreationBody(CWorkerContext* context, CEngine* engine,
                                CDestructionModelDisplayset* payload, void* const instances[kListSize]);
    static bool RunBindingStep(CWorkerContext* context, CEngine* engine, CDestructionModelDisplayset* payload,
                               bool* failed);
    static void Teardown(CWorkerContext* context, CEngine* engine, CDestructionModelDisplayset* payload);
};

bool CDestructionModelTypeInfo::RunCreationBody(CWorkerContext* context, CEngine* engine,
                                                CDestructionModelDisplayset* payload,
                                                void* const instances[kListSize]) {
    const S_MODEL_RESOURCE_READERS& readers = GetModelResourceReaders();
    void* modelInstance = instances[L_MODEL_DATA_EX];
    IModelDataExView* model = modelInstance != nullptr && readers.modelDataEx != nullptr
                                  ? readers.modelDataEx(modelInstance)
                                  : nullptr;
    IPhysicsDataView* physics = instances[L_PHYSICS_DATA] != nullptr && readers.physicsData != nullptr
                                    ? readers.physicsData(instances[L_PHYSICS_DATA])
                                    : nullptr;
    if (model == nullptr || physics == nullptr || readers.prepareCollisionDataEx == nullptr ||
        instances[L_COLLISION_DATA_EX] == nullptr) {
        return false; // nothing can read or prepare the resources
    }
    payload->m_modelDataEx = modelInstance;
    payload->m_modelView = model;
    payload->m_physicsData = instances[L_PHYSICS_DATA];
    payload->m_collisionDataEx = instances[L_COLLISION_DATA_EX];
    if (!physics->Prepare()) {
        return false;
    }
    const std::uint32_t prepared = physics->GetPreparedBodyCount();
    if (!readers.prepareCollisionDataEx(instances[L_COLLISION_DATA_EX], prepared) ||
        !model->Prepare(prepared)) {
        return false;
    }
    const std::uint32_t pieces = model->GetPieceCount();
    if (pieces == 0) {
        return true;
    }
    // Every piece's groups must lie inside its reserved run of entries.
    const std::uint32_t stride = model->GetEntryStride();
    const std::uint64_t reserved = std::uint64_t(stride) * model->GetLevelCount() * pieces;
    std::uint64_t totals[kDrawGroupCount] = {};
    for (std::uint32_t k = 0; k < pieces; ++k) {
        const std::uint32_t* counts = model->GetPieceGroupCounts(k);
        if (counts == nullptr || std::uint64_t(counts[0]) + counts[1] + counts[2] > stride) {
            return false;
        }
        for (std::uint32_t g = 0; g < kDrawGroupCount; ++g) {
            totals[g] += counts[g];
        }
    }
    const std::uint32_t slots = model->GetBindSlotCount();
    if (reserved > 0xFFFFFFu) {
        return false;
    }
    const std::uint64_t size = reserved * sizeof(SDrawItem) + std::uint64_t(slots) * sizeof(CObject*) +
                               reserved * sizeof(std::uint32_t);
    auto* block = static_cast<std::uint8_t*>(
        Heap(engine)->AllocateAlignedCleared(std::max<std::uint64_t>(size, 16), 16, &kFrameworkTag));
    if (block == nullptr) {
        return false;
    }
    payload->m_block = block;
    payload->m_reservedEntries = std::uint32_t(reserved);
    payload->m_drawEntries = reinterpret_cast<SDrawItem*>(block);
    payload->m_bindSlotObjects = reinterpret_cast<CObject**>(block + reserved * sizeof(SDrawItem));
    payload->m_entryBody =
        reinterpret_cast<std::uint32_t*>(block + reserved * sizeof(SDrawItem) + slots * sizeof(CObject*));

    // Bind slots: each must name an existing object.
    payload->m_shaderBindTable = instances[L_SHADER_BIND_TABLE];
    const IShaderBindTableView* table = payload->m_shaderBindTable != nullptr && readers.bindTable != nullptr
                                            ? readers.bindTable(payload->m_shaderBindTable)
                                            : nullptr;
    const std::uint32_t* slotHashes = model->GetBindSlotHashes();
    for (std::uint32_t i = 0; i < slots; ++i) {
        const auto* bound = table != nullptr ? static_cast<const std::uint64_t*>(qhgl::FindInSortedKeyTable(
                                                   table->GetSlotTable(), slotHashes[i]))
                                             : nullptr;
        payload->m_bindSlotObjects[i] =
            bound != nullptr ? TakeObject(context, engine, std::uint32_t(*bound)) : nullptr;
        payload->m_bindSlotCount = i + 1;
        if (payload->m_bindSlotObjects[i] == nullptr) {
            return false;
        }
    }

    payload->m_groupCount0 = std::uint32_t(totals[0]);
    payload->m_groupCount1 = std::uint32_t(totals[1]);
    payload->m_groupCount2 = std::uint32_t(totals[2]);
    const std::uint32_t* pieceNumbers = physics->GetPieceNumbers();
    const std::uint32_t numberCount = pieceNumbers != nullptr ? physics->GetPieceNumberCount() : 0u;
    const SDrawItem* source = model->GetEntries();
    std::uint32_t out = 0;
    for (std::uint32_t g = 0; g < kDrawGroupCount; ++g) {
        for (std::uint32_t k = 0; k < pieces; ++k) {
            const std::uint32_t* counts = model->GetPieceGroupCounts(k);
            std::uint32_t first = k * stride;
            for (std::uint32_t before = 0; before < g; ++before) {
                first += counts[before];
            }
            const std::uint32_t body =
                std::uint32_t(std::find(pieceNumbers, pieceNumbers + numberCount, k) - pieceNumbers);
            for (std::uint32_t n = 0; n < counts[g]; ++n, ++out) {
                payload->m_drawEntries[out] = source[first + n];
                payload->m_entryBody[out] = body < numberCount ? body : 0u;
            }
        }
    }

    payload->m_fragments =
        readers.fragmentSource != nullptr ? readers.fragmentSource(modelInstance) : nullptr;
    payload->m_bodyCount = physics->GetBodyCount();
    payload->m_bodyVisible = static_cast<std::uint8_t*>(
        Heap(engine)->AllocateCleared(std::max(payload->m_bodyCount, 1u), &kFrameworkTag));
    if (payload->m_bodyVisible == nullptr) {
        return false;
    }
    std::fill_n(payload->m_bodyVisible, payload->m_bodyCount, std::uint8_t(1));
    return true;
}

bool CDestructionModelTypeInfo::RunBindingStep(CWorkerContext* context, CEngine* engine,
                                               CDestructionModelDisplayset* payload, bool* failed) {
    if (!BuildHeld(context, engine, payload->m_textures, failed)) {
        return false;
    }
    for (std::uint32_t i = 0; i < payload->m_bindSlotCount; ++i) {
        if (!BuildHeld(context, engine, payload->m_bindSlotObjects[i], failed)) {
            return false;
        }
    }
    if (payload->m_drawEntries == nullptr) {
        payload->m_bindingsBuilt = true;
        return true; // no pieces: nothing to bind
    }
    S_RENDER_RESOURCE* textures = HeldValue(payload->m_textures);
    const IModelDataExView* model = payload->m_modelView;
    const std::uint32_t* slotHashes = model->GetBindSlotHashes();
    const std::uint32_t slots = payload->m_bindSlotCount;
    CRenderer* renderer = GetEngineRenderer(engine);
    std::vector<bool> bound(payload->m_reservedEntries, false);
    for (std::uint32_t level = 0; level < model->GetLevelCount(); ++level) {
        const std::uint32_t shift = level != 0 ? payload->m_groupCount2 : 0u;
        const std::uint32_t first[kDrawGroupCount] = {
            shift, shift + payload->m_groupCount0, shift + payload->m_groupCount0 + payload->m_groupCount1};
        const std::uint32_t counts[kDrawGroupCount] = {payload->m_groupCount0, payload->m_groupCount1,
                                                       payload->m_groupCount2};
        for (std::uint32_t g = 0; g < kDrawGroupCount; ++g) {
            for (std::uint32_t n = 0; n < counts[g]; ++n) {
                const std::uint32_t index = first[g] + n;
                // An entry bound once keeps its values: binding replaces the words that describe it.
                if (index >= payload->m_reservedEntries || bound[index]) {
                    continue;
                }
                bound[index] = true;
                SDrawItem& entry = payload->m_drawEntries[index];
                entry.parts[SDrawItem::Textures] = textures;
                const auto hash =
                    std::uint32_t(reinterpret_cast<std::uintptr_t>(entry.parts[SDrawItem::Shader]));
                const std::uint32_t slot =
                    std::uint32_t(std::find(slotHashes, slotHashes + slots, hash) - slotHashes);
                entry.parts[SDrawItem::Shader] =
                    slot < slots ? HeldValue(payload->m_bindSlotObjects[slot]) : nullptr;
                const auto* description =
                    static_cast<const S_MODEL_BINDING_DESCRIPTION*>(entry.parts[SDrawItem::BindingTables]);
                if (description == nullptr) {
                    continue;
                }
                const auto* shaderList =
                    static_cast<const S_RENDER_RESOURCE*>(entry.parts[SDrawItem::Shader]);
                qhgl::CShader* const* stages = nullptr;
                const std::uint32_t stageCount = GetShaderStages(shaderList, &stages);
                for (std::uint32_t s = 0; s < stageCount; ++s) {
                    if (stages[s] != nullptr && stages[s]->FindFeature("Dissolve") != nullptr) {
                        payload->m_displayFlags |= kDestructionDissolve;
                    }
                }
                bool coeffs = false;
                entry.parts[SDrawItem::BindingTables] =
                    MakeDescribedBindings(renderer, engine, context, shaderList, description, &coeffs);
                if (coeffs) {
                    payload->m_displayFlags |= kDestructionCoeffs;
                }
            }
        }
    }
    payload->m_bindingsBuilt = true;
    return true;
}

void CDestructionModelTypeInfo::Teardown(CWorkerContext* context, CEngine* engine,
                                         CDestructionModelDisplayset* payload) {
    ReleaseHeld(context, engine, payload->m_bankObject);
    payload->m_bankObject = nullptr;
    payload->m_progId = 0;
    payload->RetireDrawEntries(engine, context, nullptr, 0); // releases what is still retired
    payload->ClearOwnConnections(engine);
    payload->FreeMotionCache(engine);
    payload->m_fragments = nullptr;
    payload->m_displayFlags &= ~0x90u;
    Heap(engine)->Free(payload->m_bodyVisible);
    payload->m_bodyVisible = nullptr;
    CRenderer* renderer = GetEngineRenderer(engine);
    if (payload->m_drawEntries != nullptr && payload->m_bindingsBuilt && renderer != nullptr) {
        for (std::uint32_t i = 0; i < payload->m_reservedEntries; ++i) {
            auto* value = static_cast<S_RENDER_RESOURCE*>(
                const_cast<void*>(payload->m_drawEntries[i].parts[SDrawItem::BindingTables]));
            if (value != nullptr) {
                renderer->ReleaseRenderResource(engine, context, value);
            }
        }
    }
    payload->m_drawEntries = nullptr;
    ReleaseHeld(context, engine, payload->m_textures);
    payload->m_textures = nullptr;
    for (std::uint32_t i = 0; i < payload->m_bindSlotCount; ++i) {
        ReleaseHeld(context, engine, payload->m_bindSlotObjects[i]);
    }
    payload->m_bindSlotObjects = nullptr;
    payload->m_bindSlotCount = 0;
    payload->m_entryBody = nullptr;
    payload->m_modelDataEx = payload->m_physicsData = payload->m_collisionDataEx = nullptr;
    payload->m_modelView = nullptr;
    Heap(engine)->Free(payload->m_block);
    payload->m_block = nullptr;
}

} // namespace

void CDestructionModelDisplayset::GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                                                 std::uint32_t* count) const {
    *entries = nullptr;
    *count = 0;
    if (group >= kDrawGroupCount || m_drawEntries == nullptr) {
        return;
    }
    const std::uint32_t shift = std::int32_t(level) != 0 ? m_groupCount2 : 0u;
    const std::uint64_t first = shift + (group >= 1 ? m_groupCount0 : 0u) + (group == 2 ? m_groupCount1 : 0u);
    const std::uint32_t n = group == 0 ? m_groupCount0 : group == 1 ? m_groupCount1 : m_groupCount2;
    if (first + n <= m_reservedEntries) {
        *entries = m_drawEntries + first;
        *count = n;
    }
}

bool CDestructionModelDisplayset::GetLocalBounds(float minimum[4], float maximum[4]) const {
    std::fill_n(minimum, 4, 0.0f);
    std::fill_n(maximum, 4, 0.0f);
    std::fill_n(maximum, 3, 1.0f);
    return true;
}

void* CDestructionModelDisplayset::GetModelData(CEngine* engine, const CObject* object) {
    CObjectEntry* entry = object != nullptr ? CObjectList::GetAt(object, 0) : nullptr;
    return entry != nullptr ? CObjectEntry::GetInstanceIfReady(entry, engine) : nullptr;
}

void CDestructionModelDisplayset::AccessDisplayFlags2And14(std::uint32_t mode, bool* a, bool* b) {
    if (mode == 0) {
        SetFlag(0x4, *a);
        SetFlag(0x4000, *b);
    } else if (mode == 1) {
        *a = (m_displayFlags & 0x4) != 0;
        *b = (m_displayFlags & 0x4000) != 0;
    }
}

void CDestructionModelDisplayset::SetDisplayFlags11And16(bool first, bool second) {
    SetFlag(0x800, first);
    SetFlag(0x10000, second);
}

void CDestructionModelDisplayset::SetSurfaceParameters(bool b1, bool b12, bool b13, bool b15,
                                                       std::int32_t index, const float colour[3],
                                                       const float vector[4], float factor) {
    SetFlag(0x2, b1);
    SetFlag(0x1000, b12);
    SetFlag(0x2000, b13);
    SetFlag(0x8000, b15);
    m_displayFlags &= ~0x40000u;
    std::copy_n(colour, 3, m_surfaceColour);
    m_surfaceColour[3] = 0.0f;
    std::copy_n(vector, 3, m_surfaceVector);
    m_surfaceVector[3] = 1.0f;
    m_surfaceScalar = vector[3];
    m_surfaceFactor = factor;
    m_surfaceIndex = index;
}

void CDestructionModelDisplayset::SetVolumeMapping(bool on, const float offset[3], const float scale[3],
                                                   const float extra[3], const float base[4]) {
    SetFlag(0x8, on);
    for (int i = 0; i < 3; ++i) {
        m_mappingExtra[i] = extra[i];
        m_mappingScale[i] = scale[i];
        m_mappingOffset[i] = offset[i] + base[i];
    }
    m_mappingExtra[3] = m_mappingScale[3] = 0.0f;
    m_mappingOffset[3] = base[3];
}

ResultWord CDestructionModelDisplayset::SetReferenceBoxObject(CWorkerContext* context, CEngine* engine,
                                                              std::uint32_t nameHash) {
    m_referenceObjectHash = nameHash;
    CObject* object = TakeObject(context, engine, nameHash);
    if (object == nullptr) {
        return MakeResult(false);
    }
    ResultWord result = object->Build(context, engine);
    if (IsSuccess(result)) {
        const auto* vectors = static_cast<const float*>(object->m_instance);
        const float unitMax[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const float unitMin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::copy_n(vectors != nullptr ? vectors : unitMax, 4, m_referenceMax);
        std::copy_n(vectors != nullptr ? vectors + 4 : unitMin, 4, m_referenceMin);
    }
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
    return result;
}

void CDestructionModelDisplayset::ReleaseRetired(CEngine* engine, CWorkerContext* context) {
    if (m_retiredEntries == nullptr) {
        return;
    }
    ReleaseEntryValues(engine, context, m_retiredEntries, m_retiredCount);
    engine->GetObjectAllocator()->Free(m_retiredEntries);
    m_retiredEntries = nullptr;
    m_retiredCount = 0;
    m_retiredAge = 0;
}

void CDestructionModelDisplayset::AgeRetiredDrawEntries(CEngine* engine, CWorkerContext* context) {
    if (m_retiredEntries == nullptr) {
        return;
    }
    if (m_retiredAge >= 3) {
        ReleaseRetired(engine, context);
    }
    ++m_retiredAge;
}

void CDestructionModelDisplayset::RetireDrawEntries(CEngine* engine, CWorkerContext* context,
                                                    SDrawItem* entries, std::uint32_t count) {
    ReleaseRetired(engine, context);
    m_retiredEntries = entries;
    m_retiredCount = entries != nullptr ? count : 0u;
    m_retiredAge = 0;
}

ResultWord RegisterDestructionModelKind(CEngine* engine) {
    static CDestructionModelTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

} // namespace wexo::impl_qhgl
