// The "Model" kind: creation from its 42 properties, the five-step staged build that copies and binds the
// model's draw entries, the queries of its payload and its release; also the "ShaderBindTables" kind whose
// list a model may use as its swap bind tables.
#include "engine/gfx/renderobject/model_displayset.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/core/hash.h"
#include "engine/core/sorted_key_table.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/framework/type_info.h"
#include "engine/gfx/renderer/render_value.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderobject/internal/model_kind_support.h"
#include "engine/gfx/renderobject/parameter_binding_table.h"
#include "engine/gfx/renderobject/render_object_type_info.h"
#include "engine/gfx/renderresource/render_resource_kind.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shader_state/render_resource.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<const S_MODEL_RESOURCE_READERS*> g_readers{nullptr};
const S_MODEL_RESOURCE_READERS kNoReaders{};

constexpr std::uint32_t kHash = 0x5000001u;
constexpr std::uint32_t kHashArray = 0x5000000u;
constexpr std::uint32_t kFloat = 0x8000001u;
constexpr std::uint32_t kFloatArray = 0x8000000u;
constexpr std::uint32_t kFloat3 = 0x8000003u;
constexpr std::uint32_t kHashKind = 5;
constexpr std::uint32_t kFloatKind = 8;

// Property indexes, in enumeration order.
enum E_MODEL_PROPERTY : std::uint32_t {
    P_MODEL_DATA,
    P_SHADER_BIND_TABLE,
    P_TEXTURES,
    P_REALTIME_RIG_SCRIPT,
    P_PARTS_MODEL_GROUP,
    P_MATERIAL_GROUP,
    P_PARTS_SETS,
    P_IK_LINK_TREE,
    P_SWING_DATA,
    P_PARTS_SET_CONTAINER,
    P_BVH_COLLISIONS,
    P_CLOTH_CURVE,
    P_CLOTH_SOFTLY,
    P_CLOTH_VIVID,
    P_G1CO_COLLISIONS,
    P_FORCE_REGISTER_DISTANCE,
    P_AUTOMATON_RIG_SCRIPT,
    P_RIG_ANIMATION_DATA,
    P_PARTS_SET_TYPE_CONTAINER,
    P_SDF,
    P_PHYS_ENTITY_TREE,
    P_OID_BIND_TABLE_EX,
    P_G1CO_PARTS_TYPES,
    P_G1CO_ATTACH_HASHES,
    P_SWAP_BIND_TABLES,
    P_COMMON_SWAP_BIND_TABLES,
    P_REGISTER_DISTANCE_BIAS,
    P_CLIP_DISTANCE,
    P_SHADOW_CLIP_DISTANCE,
    P_LOD_MID_DISTANCE,
    P_LOD_LOW_DISTANCE,
    P_RBF_DATA,
    P_MOTION_SOUND_CONTAINER,
    P_RIG_BIN,
    P_RIG_VALIDATOR,
    P_NO_USE_TEXTURES,
    P_SHADOW_CLIP_SCALE_BIAS_MIN,
    P_SHADOW_CLIP_SCALE_BIAS_MAX,
    P_OCCLUDER_ATTACHMENTS,
    P_OCCLUDER_SHAPE_TYPES,
    P_OCCLUDER_RADII,
    P_G1II,
    P_COUNT
};

constexpr SRenderObjectProperty kModelProperties[] = {
    {"QHGLModelDataResourceHash", kHash},
    {"QHGLShaderBindTableResourceHash", kHash},
    {"TexturesRenderStateObjectHash", kHash},
    {"RealtimeRigScriptCodeObjectHash", kHash},
    {"QHGLPartsModelGroupBindTableResourceHash", kHash},
    {"QHGLMaterialGroupBindTableResourceHash", kHash},
    {"PartsSetObjectNameHash", kHashArray},
    {"FbIKLinkTreeObjectNameHash", kHash},
    {"QHGLSwingDataResourceHash", kHash},
    {"PartsSetContainerObjectNameHash", kHash},
    {"BVHCollisionResourceNameHash", kHashArray},
    {"ClothFunctionCurveHash", kHash},
    {"ClothParamSoftly", kFloatArray},
    {"ClothParamVivid", kFloatArray},
    {"G1COCollisionResourceNameHash", kHashArray},
    {"ForceRegisterNormalZDistance", kFloat},
    {"AutomatonRigScriptCodeObjectHash", kHash},
    {"RigAnimationDataObjectNameHash", kHash},
    {"PartsSetTypeContainerObjectNameHash", kHash},
    {"SDFResourceHash", kHash},
    {"PhysEntityTreeObjectHash", kHash},
    {"QHGLOIDBindTableExResourceHash", kHash},
    {"G1COCollisionResourcePartsType", kHashArray},
    {"G1COCollisionResourceAttachedOIDNameHashArray", kHashArray},
    {"QHGLShaderBindTableResourceHashForSwap", kHashArray},
    {"CommonQHGLShaderBindTableObjectHashForSwap", kHash},
    {"RegisterNormalZDistanceBias", kFloat},
    {"ClipDistance", kFloat},
    {"ShadowClipDistance", kFloat},
    {"LevelOfDetailMidPartsDistance", kFloat},
    {"LevelOfDetailLowPartsDistance", kFloat},
    {"QHGLRBFDataResourceHash", kHash},
    {"MotionSoundContainerObjectNameHash", kHash},
    {"QHGLRigBinResourceHash", kHash},
    {"RTRigValidatorHash", kHash},
    {"NoUseTextures", kHash},
    {"ShadowClipScaleBiasMin", kFloat3},
    {"ShadowClipScaleBiasMax", kFloat3},
    {"OccluderAttachmentNameHash", kHashArray},
    {"OccluderShapeType", kHashArray},
    {"OccluderRadius", kFloatArray},
    {"QHGLG1iiResourceHash", kHash},
};
static_assert(std::size(kModelProperties) == P_COUNT);

// The ten fixed reference-list positions, in list order.
enum E_FIXED_SLOT : std::uint32_t {
    S_MODEL_DATA,
    S_SHADER_BIND_TABLE,
    S_PARTS_MODEL_GROUP,
    S_MATERIAL_GROUP,
    S_SDF,
    S_OID_BIND_TABLE_EX,
    S_SWING_DATA,
    S_RBF_DATA,
    S_RIG_BIN,
    S_G1II,
    kFixedSlots
};
constexpr E_MODEL_PROPERTY kFixedSlotProperty[kFixedSlots] = {
    P_MODEL_DATA,        P_SHADER_BIND_TABLE, P_PARTS_MODEL_GROUP, P_MATERIAL_GROUP, P_SDF,
    P_OID_BIND_TABLE_EX, P_SWING_DATA,        P_RBF_DATA,          P_RIG_BIN,        P_G1II};

constexpr std::uint32_t kPartsGroupCsvHash = 0xBBF9B49Du;
constexpr std::uint32_t kMaterialGroupCsvHash = 0x5153729Bu;
constexpr std::uint32_t kOidCsvHash = 0xDBCB74A9u;
constexpr std::uint32_t kOidCsvExHash = 0x9CB3A4B6u;
constexpr std::uint32_t kClothCurveIdsHash = 0x6DFA9C90u;
constexpr std::uint32_t kNoAttachPoint = 0xFFFFFFFFu;

const S_MODEL_RESOURCE_READERS& Readers() {
    const S_MODEL_RESOURCE_READERS* readers = g_readers.load(std::memory_order_acquire);
    return readers != nullptr ? *readers : kNoReaders;
}

qhgl::IMemoryAllocator* Heap(CEngine* engine) {
    return engine->GetObjectAllocator();
}

// A variable array of the parameter list: its values and count (null and 0 when the record is absent).
struct S_ARRAY {
    const void* values = nullptr;
    std::uint32_t count = 0;
    bool present = false;
};
S_ARRAY FindArray(const CParameterList* list, std::uint32_t nameHash, std::uint32_t kind) {
    const S_PARAMETER_RECORD* record = list != nullptr ? list->Find(nameHash, kind) : nullptr;
    if (record == nullptr || (GetPropertyCount(record->typeCode) != 0 && record->value == nullptr)) {
        return {};
    }
    return {record->value, GetPropertyCount(record->typeCode), true};
}
std::uint32_t PropertyHash(E_MODEL_PROPERTY property) {
    return qhgl::ComputeNameHash(kModelProperties[property].name);
}
const std::uint32_t* Hashes(const S_ARRAY& array) {
    return static_cast<const std::uint32_t*>(array.values);
}

void RotateByQuaternion(const float q[4], const float v[3], float out[3]) {
    // v + 2w (q x v) + 2 q x (q x v)
    const float tx = 2.0f * (q[1] * v[2] - q[2] * v[1]);
    const float ty = 2.0f * (q[2] * v[0] - q[0] * v[2]);
    const float tz = 2.0f * (q[0] * v[1] - q[1] * v[0]);
    out[0] = v[0] + q[3] * tx + (q[1] * tz - q[2] * ty);
    out[1] = v[1] + q[3] * ty + (q[2] * tx - q[0] * tz);
    out[2] = v[2] + q[3] * tz + (q[0] * ty - q[1] * tx);
}

std::uint32_t FindId(const IObjectIdTableView* table, std::uint32_t id) {
    const std::uint32_t count = table->GetIdCount();
    const std::uint32_t* ids = table->GetIds();
    for (std::uint32_t i = 0; ids != nullptr && i < count; ++i) {
        if (ids[i] == id) {
            return i;
        }
    }
    return kNoAttachPoint;
}

// ---------------------------------------------------------------------------------------------------------
// ShaderBindTables

class CShaderBindTablesTypeInfo final : public CRenderObjectTypeInfo {
public:
    static constexpr SRenderObjectProperty kProperties[] = {{"QHGLShaderBindTableResourceHash", kHashArray}};
    CShaderBindTablesTypeInfo()
        : CRenderObjectTypeInfo(*FindRenderObjectKind(kShaderBindTablesTypeHash), kProperties) {}

    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        const S_ARRAY hashes = FindArray(list, qhgl::ComputeNameHash(kProperties[0].name), kHashKind);
        const std::uint32_t n = hashes.count;
        std::vector<CObjectEntry*> entries(n, nullptr);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t hash = Hashes(hashes)[i];
            if (hash != 0 && (entries[i] = CObjectTable::FindEntry(engine, hash)) == nullptr) {
                return FailCreation(engine, object);
            }
        }
        void* memory = Heap(engine)->AllocateCleared(sizeof(SShaderBindTableList) + std::uint64_t(n) * 8,
                                                     &kFrameworkTag);
        if (memory == nullptr || !CObjectList::Append(object, engine, entries.data(), n)) {
            Heap(engine)->Free(memory);
            return FailCreation(engine, object);
        }
        for (CObjectEntry* entry : entries) {
            if (entry != nullptr) {
                CObjectTable::AddUse(&engine->GetObjectTable(), entry);
            }
        }
        auto* payload = new (memory) SShaderBindTableList{n, nullptr};
        payload->instances = n != 0 ? reinterpret_cast<void**>(payload + 1) : nullptr;
        object->m_instance = payload;
        PresetOpenSteps(object);
        return MakeResult(true);
    }

    ResultWord BuildStep(CWorkerContext*, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* payload = static_cast<SShaderBindTableList*>(object->m_instance);
        if (payload == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step == 0) {
            if (!CObjectList::IsAllReady(object, engine)) {
                return MakeResult(false);
            }
            // The list holds the entries last first; the array is in property order.
            for (std::uint32_t i = 0; i < payload->count; ++i) {
                CObjectEntry* entry = CObjectList::GetAt(object, i);
                payload->instances[payload->count - 1 - i] =
                    entry != nullptr ? CObjectEntry::GetInstanceIfReady(entry, engine) : nullptr;
            }
            *step = 1;
        }
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) override {
        Heap(engine)->Free(object->m_instance);
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }
};

// ---------------------------------------------------------------------------------------------------------
// Model

class CModelTypeInfo final : public CRenderObjectTypeInfo {
public:
    CModelTypeInfo() : CRenderObjectTypeInfo(*FindRenderObjectKind(kModelTypeHash), kModelProperties) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        auto* payload = static_cast<CModelDisplayset*>(object->m_instance);
        if (payload != nullptr) {
            Teardown(context, engine, payload);
            payload->~CModelDisplayset();
            Heap(engine)->Free(payload);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }

private:
    struct S_READ {
        std::uint32_t hashes[P_COUNT] = {};
        float forceRegisterDistance = -1.0f;
        float registerDistanceBias = 0.0f;
        float clipDistance = -1.0f;
        float shadowClipDistance = -1.0f;
        float lodMidDistance = -1.0f;
        float lodLowDistance = -1.0f;
        float scaleBiasMin[3] = {1.0f, 1.0f, 1.0f};
        float scaleBiasMax[3] = {1.0f, 1.0f, 1.0f};
    };

    void TakeHeldObjects(CWorkerContext* context, CEngine* engine, const S_READ& read,
                         const CParameterList* list, CModelDisplayset* payload) const;
    static bool MakeOccluders(CEngine* engine, const CParameterList* list, CModelDisplayset* payload);
    static void SampleClothCurves(CEngine* engine, CModelDisplayset* payload);
    static void Teardown(CWorkerContext* context, CEngine* engine, CModelDisplayset* payload);

    static bool RunCreationBody(CWorkerContext* context, CEngine* engine, CObject* object,
                                CModelDisplayset* payload, void* shaderBindTable, void* const* swapSets,
                                void* sdf);
    static bool RunBindingStep(CWorkerContext* context, CEngine* engine, CModelDisplayset* payload,
                               bool* failed);
    static S_RENDER_RESOURCE* BuildEntryBindings(CWorkerContext* context, CEngine* engine,
                                                 CModelDisplayset* payload, const S_RENDER_RESOURCE* shaders,
                                                 const S_MODEL_BINDING_DESCRIPTION* description);
    static void BuildMaterialGroupIndex(CEngine* engine, CModelDisplayset* payload);
    static bool ResolveOccluders(CModelOccluderSet* set, const IObjectIdTableView* table);
};

ResultWord CModelTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                  const CParameterList* list) {
    // 1. Fixed-size properties, over the table's defaults.
    S_READ read;
    void* destinations[P_COUNT] = {};
    std::uint32_t sizes[P_COUNT] = {};
    for (std::uint32_t i = 0; i < P_COUNT; ++i) {
        if (kModelProperties[i].typeCode == kHash) {
            destinations[i] = &read.hashes[i];
            sizes[i] = 4;
        }
    }
    const std::pair<E_MODEL_PROPERTY, float*> floats[] = {
        {P_FORCE_REGISTER_DISTANCE, &read.forceRegisterDistance},
        {P_REGISTER_DISTANCE_BIAS, &read.registerDistanceBias},
        {P_CLIP_DISTANCE, &read.clipDistance},
        {P_SHADOW_CLIP_DISTANCE, &read.shadowClipDistance},
        {P_LOD_MID_DISTANCE, &read.lodMidDistance},
        {P_LOD_LOW_DISTANCE, &read.lodLowDistance}};
    for (const auto& [property, value] : floats) {
        destinations[property] = value;
        sizes[property] = 4;
    }
    destinations[P_SHADOW_CLIP_SCALE_BIAS_MIN] = read.scaleBiasMin;
    destinations[P_SHADOW_CLIP_SCALE_BIAS_MAX] = read.scaleBiasMax;
    sizes[P_SHADOW_CLIP_SCALE_BIAS_MIN] = sizes[P_SHADOW_CLIP_SCALE_BIAS_MAX] = 12;
    IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, P_COUNT, list);

    // 2. The ten fixed entries.
    CObjectEntry* fixed[kFixedSlots] = {};
    for (std::uint32_t s = 0; s < kFixedSlots; ++s) {
        const std::uint32_t hash = read.hashes[kFixedSlotProperty[s]];
        fixed[s] = hash != 0 ? CObjectTable::FindEntry(engine, hash) : nullptr;
    }

    // 3. Collision and swap entries, read only when the list has a BVH record at all.
    bool objectCollisions = false;
    S_ARRAY collisions;
    S_ARRAY swaps;
    std::vector<CObjectEntry*> slots; // the list to append: swaps, collisions, then the fixed ten reversed
    bool failed = false;
    const S_ARRAY bvh = FindArray(list, PropertyHash(P_BVH_COLLISIONS), kHashKind);
    S_ARRAY partsTypes;
    S_ARRAY attachHashes;
    if (bvh.present) {
        const S_ARRAY g1co = FindArray(list, PropertyHash(P_G1CO_COLLISIONS), kHashKind);
        if (bvh.count > g1co.count) {
            collisions = bvh;
        } else if (g1co.count > bvh.count) {
            collisions = g1co;
            objectCollisions = true;
            partsTypes = FindArray(list, PropertyHash(P_G1CO_PARTS_TYPES), kHashKind);
            attachHashes = FindArray(list, PropertyHash(P_G1CO_ATTACH_HASHES), kHashKind);
        }
        swaps = FindArray(list, PropertyHash(P_SWAP_BIND_TABLES), kHashKind);
        for (std::uint32_t i = 0; i < swaps.count && !failed; ++i) {
            const std::uint32_t hash = Hashes(swaps)[i];
            CObjectEntry* entry = hash != 0 ? CObjectTable::FindEntry(engine, hash) : nullptr;
            failed = hash != 0 && entry == nullptr;
            slots.push_back(entry);
        }
        for (std::uint32_t i = 0; i < collisions.count && !failed; ++i) {
            const std::uint32_t hash = Hashes(collisions)[i];
            CObjectEntry* entry = hash != 0 ? CObjectTable::FindEntry(engine, hash) : nullptr;
            failed = entry == nullptr;
            slots.push_back(entry);
        }
    }
    const std::uint32_t swapCount = swaps.count;
    const std::uint32_t collisionCount = collisions.count;
    if (failed) {
        return FailCreation(engine, object);
    }
    for (std::uint32_t s = kFixedSlots; s-- > 0;) {
        slots.push_back(fixed[s]);
    }

    // 4. Required and named entries must exist; each present one is counted once.
    failed = fixed[S_MODEL_DATA] == nullptr || fixed[S_SHADER_BIND_TABLE] == nullptr;
    for (std::uint32_t s = 0; s < kFixedSlots; ++s) {
        failed = failed || (fixed[s] == nullptr && read.hashes[kFixedSlotProperty[s]] != 0);
    }
    if (failed) {
        return FailCreation(engine, object);
    }
    for (CObjectEntry* entry : slots) {
        if (entry != nullptr) {
            CObjectTable::AddUse(&engine->GetObjectTable(), entry);
        }
    }

    void* memory = Heap(engine)->AllocateCleared(sizeof(CModelDisplayset), &kFrameworkTag);
    auto* payload = memory != nullptr ? new (memory) CModelDisplayset() : nullptr;
    const auto fail = [&]() {
        for (CObjectEntry* entry : slots) {
            if (entry != nullptr) {
                CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
            }
        }
        if (payload != nullptr) {
            Teardown(context, engine, payload);
            payload->~CModelDisplayset();
            Heap(engine)->Free(payload);
        }
        return FailCreation(engine, object);
    };
    if (payload == nullptr) {
        return fail();
    }
    payload->m_collisionCount = collisionCount;
    payload->m_swapSetCount = swapCount;

    // 5. Held objects.
    TakeHeldObjects(context, engine, read, list, payload);

    // 6. Cloth parameter copies.
    for (const auto& [property, destination] : {std::pair{P_CLOTH_SOFTLY, &payload->m_clothParamSoftly},
                                                std::pair{P_CLOTH_VIVID, &payload->m_clothParamVivid}}) {
        const S_ARRAY values = FindArray(list, PropertyHash(property), kFloatKind);
        if (values.count == 0) {
            continue;
        }
        *destination = static_cast<float*>(
            Heap(engine)->AllocateCleared(std::uint64_t(values.count) * 4, &kFrameworkTag));
        if (*destination == nullptr) {
            return fail();
        }
        std::memcpy(*destination, values.values, std::size_t(values.count) * 4);
        if (property == P_CLOTH_SOFTLY) {
            payload->m_clothParamSoftlyCount = values.count;
        }
    }

    // 7. Occluders.
    if (!MakeOccluders(engine, list, payload)) {
        return fail();
    }

    // 8. Collision instances (filled by the build).
    if (swapCount + collisionCount != 0) {
        payload->m_collisionInstances = static_cast<void**>(
            Heap(engine)->AllocateCleared(std::uint64_t(swapCount + collisionCount) * 8, &kFrameworkTag));
        if (payload->m_collisionInstances == nullptr) {
            return fail();
        }
    }

    // 9. Cloth curves.
    SampleClothCurves(engine, payload);

    // 10. Settings.
    if (objectCollisions) {
        payload->m_featureFlags |= kModelFeatureObjectCollisions;
    }
    payload->m_forceRegisterNormalZDistance = read.forceRegisterDistance;
    payload->m_registerNormalZDistanceBias = read.registerDistanceBias;
    payload->m_clipDistanceSquared =
        read.clipDistance >= 0.0f ? read.clipDistance * read.clipDistance : -1.0f;
    payload->m_shadowClipDistanceSquared =
        read.shadowClipDistance >= 0.0f ? read.shadowClipDistance * read.shadowClipDistance : -1.0f;
    payload->m_lodMidPartsDistance = read.lodMidDistance;
    payload->m_lodLowPartsDistance = read.lodLowDistance;
    if (read.scaleBiasMin[0] > 0.0f) {
        payload->m_featureFlags |= kModelFeatureShadowClipScaleBias;
    }
    for (int axis = 0; axis < 3; ++axis) {
        payload->m_shadowClipScaleBiasMin[axis] = std::fabs(read.scaleBiasMin[axis]);
        payload->m_shadowClipScaleBiasMax[axis] = std::fabs(read.scaleBiasMax[axis]);
    }
    // The per-collision copies, last value first like the collision entries in the list.
    for (const auto& [array, destination] : {std::pair{partsTypes, &payload->m_collisionPartsTypes},
                                             std::pair{attachHashes, &payload->m_collisionAttachHashes}}) {
        if (collisionCount == 0 || array.count != collisionCount) {
            continue;
        }
        *destination = static_cast<std::uint32_t*>(
            Heap(engine)->AllocateCleared(std::uint64_t(collisionCount) * 4, &kFrameworkTag));
        if (*destination == nullptr) {
            return fail();
        }
        for (std::uint32_t i = 0; i < collisionCount; ++i) {
            (*destination)[i] = Hashes(array)[collisionCount - 1 - i];
        }
    }

    // 11. The entries go to the reference list; positions count from the last appended.
    if (!CObjectList::Append(object, engine, slots.data(), std::uint32_t(slots.size()))) {
        return fail();
    }
    object->m_instance = payload;
    PresetOpenSteps(object);
    return MakeResult(true);
}

void CModelTypeInfo::TakeHeldObjects(CWorkerContext* context, CEngine* engine, const S_READ& read,
                                     const CParameterList* list, CModelDisplayset* payload) const {
    const std::uint32_t* h = read.hashes;
    if (h[P_TEXTURES] != 0 && h[P_NO_USE_TEXTURES] == 0) {
        payload->m_textures = TakeTextures(context, engine, h[P_TEXTURES]);
    }
    payload->m_rigValidator = TakeObject(context, engine, h[P_RIG_VALIDATOR]);
    const auto* validator = payload->m_rigValidator != nullptr
                                ? static_cast<const std::uint32_t*>(payload->m_rigValidator->m_instance)
                                : nullptr;
    if (validator != nullptr) {
        payload->m_realtimeRigScript = TakeObject(context, engine, validator[0]);
    }
    if (payload->m_realtimeRigScript == nullptr) {
        payload->m_realtimeRigScript = TakeObject(context, engine, h[P_REALTIME_RIG_SCRIPT]);
    }
    payload->m_automatonRigScript = TakeObject(context, engine, h[P_AUTOMATON_RIG_SCRIPT]);
    payload->m_rigAnimationData = TakeObject(context, engine, h[P_RIG_ANIMATION_DATA]);
    payload->m_inverseKinematicsTree = TakeObject(context, engine, h[P_IK_LINK_TREE]);
    payload->m_physEntityTree = TakeObject(context, engine, h[P_PHYS_ENTITY_TREE]);
    payload->m_clothFunctionCurve = TakeObject(context, engine, h[P_CLOTH_CURVE]);
    payload->m_partsSetTypeContainer = TakeObject(context, engine, h[P_PARTS_SET_TYPE_CONTAINER]);
    payload->m_commonSwapBindTables = TakeObject(context, engine, h[P_COMMON_SWAP_BIND_TABLES]);
    payload->m_motionSoundContainer = TakeObject(context, engine, h[P_MOTION_SOUND_CONTAINER]);
    payload->m_partsSetContainer = TakeObject(context, engine, h[P_PARTS_SET_CONTAINER]);
    if (h[P_PARTS_SET_CONTAINER] != 0) {
        return;
    }
    const S_ARRAY sets = FindArray(list, PropertyHash(P_PARTS_SETS), kHashKind);
    if (sets.count == 0) {
        return;
    }
    auto** taken =
        static_cast<CObject**>(Heap(engine)->AllocateCleared(std::uint64_t(sets.count) * 8, &kFrameworkTag));
    if (taken == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < sets.count; ++i) {
        taken[i] = TakeObject(context, engine, Hashes(sets)[i]);
        if (taken[i] == nullptr) {
            // One missing set drops them all.
            for (std::uint32_t j = 0; j < i; ++j) {
                ReleaseHeld(context, engine, taken[j]);
            }
            Heap(engine)->Free(taken);
            return;
        }
    }
    payload->m_partsSets = taken;
    payload->m_partsSetCount = sets.count;
}

bool CModelTypeInfo::MakeOccluders(CEngine* engine, const CParameterList* list, CModelDisplayset* payload) {
    const S_ARRAY attach = FindArray(list, PropertyHash(P_OCCLUDER_ATTACHMENTS), kHashKind);
    const S_ARRAY types = FindArray(list, PropertyHash(P_OCCLUDER_SHAPE_TYPES), kHashKind);
    const S_ARRAY radii = FindArray(list, PropertyHash(P_OCCLUDER_RADII), kFloatKind);
    const std::uint32_t n = attach.count;
    if (n == 0 || types.count != n || radii.count != n) {
        return true; // no occluders is not a failure
    }
    void* memory = Heap(engine)->AllocateCleared(sizeof(CModelOccluderSet), &kFrameworkTag);
    auto* records = static_cast<S_MODEL_OCCLUDER*>(
        Heap(engine)->AllocateCleared(std::uint64_t(n) * sizeof(S_MODEL_OCCLUDER), &kFrameworkTag));
    if (memory == nullptr || records == nullptr) {
        Heap(engine)->Free(memory);
        Heap(engine)->Free(records);
        return false;
    }
    auto* set = new (memory) CModelOccluderSet();
    set->m_records = records;
    set->m_count = n;
    const auto* radius = static_cast<const float*>(radii.values);
    for (std::uint32_t i = 0; i < n; ++i) {
        records[i].attachPoint = Hashes(attach)[i];
        records[i].shapeType = Hashes(types)[i];
        if (records[i].shapeType == 0) {
            records[i].radius = radius[i];
            ++set->m_sphereCount;
        }
    }
    payload->m_occluderSet = set;
    return true;
}

void CModelTypeInfo::SampleClothCurves(CEngine* engine, CModelDisplayset* payload) {
    CObject* curveObject = payload->m_clothFunctionCurve;
    const auto reader = Readers().clothCurves;
    const IClothCurveSetView* curves =
        curveObject != nullptr && reader != nullptr && curveObject->m_instance != nullptr
            ? reader(curveObject->m_instance)
            : nullptr;
    const std::uint32_t n = curves != nullptr ? curves->GetCurveCount() : 0;
    if (n == 0) {
        return;
    }
    // The curve ids: a property of the curve object found in its own sorted property index.
    const S_PARAMETER_INDEX* index = curveObject->m_parameterIndex;
    const std::uint32_t* ids = nullptr;
    if (index != nullptr && index->hashes != nullptr) {
        const std::uint32_t* end = index->hashes + index->count;
        const std::uint32_t* found = std::lower_bound(index->hashes, end, kClothCurveIdsHash);
        const S_PROPERTY_DESCRIPTOR* descriptor = found != end && *found == kClothCurveIdsHash
                                                      ? index->descriptors[found - index->hashes]
                                                      : nullptr;
        // The ids must cover every curve; an array the descriptor does not size cannot be trusted.
        if (descriptor != nullptr && GetPropertyCount(descriptor->typeCode) >= n &&
            GetPropertyElementSize(descriptor->typeCode) == 4) {
            const std::uint8_t* base = (descriptor->typeCode & kPropertyInObjectBit) != 0
                                           ? curveObject->GetStorage()
                                           : static_cast<const std::uint8_t*>(curveObject->m_instance);
            ids = reinterpret_cast<const std::uint32_t*>(base + descriptor->offsetOrType);
        }
    }
    auto** samples = static_cast<S_CLOTH_CURVE_SAMPLES**>(
        Heap(engine)->AllocateCleared(std::uint64_t(n) * 8, &kFrameworkTag));
    bool complete = samples != nullptr && ids != nullptr;
    for (std::uint32_t i = 0; complete && i < n; ++i) {
        if (!curves->HasCurve(i)) {
            complete = false;
            break;
        }
        auto* record = static_cast<S_CLOTH_CURVE_SAMPLES*>(
            Heap(engine)->Allocate(sizeof(S_CLOTH_CURVE_SAMPLES), &kFrameworkTag));
        if (record == nullptr) {
            complete = false;
            break;
        }
        record->curveId = ids[i];
        record->sampleCount = S_CLOTH_CURVE_SAMPLES::kSampleCount;
        record->samples = record->values;
        const float length = curves->GetCurveLength(i);
        for (std::uint32_t j = 0; j < S_CLOTH_CURVE_SAMPLES::kSampleCount; ++j) {
            const float t = std::clamp(float(j) * length / 64.0f, 0.0f, std::max(length, 0.0f));
            record->values[j] = curves->EvaluateCurve(i, t);
        }
        samples[i] = record;
    }
    if (!complete) {
        for (std::uint32_t i = 0; samples != nullptr && i < n; ++i) {
            Heap(engine)->Free(samples[i]);
        }
        Heap(engine)->Free(samples);
        return;
    }
    payload->m_clothCurveSamples = samples;
    payload->m_clothCurveCount = n;
}

void CModelTypeInfo::Teardown(CWorkerContext* context, CEngine* engine, CModelDisplayset* payload) {
    qhgl::IMemoryAllocator* heap = Heap(engine);
    CRenderer* renderer = GetEngineRenderer(engine);
    const auto releaseValue = [&](S_RENDER_RESOURCE* value) {
        if (value != nullptr && renderer != nullptr) {
            renderer->ReleaseRenderResource(engine, context, value);
        }
    };
    void* block = payload->m_block;
    payload->m_collisionAttachIndex = nullptr;
    const std::uint32_t entryCount =
        payload->m_modelView != nullptr ? payload->m_modelView->GetDrawEntryCount() : 0;
    if (payload->m_drawEntries != nullptr && payload->m_bindingsBuilt) {
        for (std::uint32_t i = 0; i < entryCount; ++i) {
            releaseValue(static_cast<S_RENDER_RESOURCE*>(
                const_cast<void*>(payload->m_drawEntries[i].parts[SDrawItem::BindingTables])));
        }
    }
    payload->m_drawEntries = nullptr;
    for (CObject** held :
         {&payload->m_textures, &payload->m_realtimeRigScript, &payload->m_automatonRigScript,
          &payload->m_rigValidator, &payload->m_rigAnimationData, &payload->m_inverseKinematicsTree,
          &payload->m_physEntityTree, &payload->m_partsSetContainer}) {
        ReleaseHeld(context, engine, *held);
        *held = nullptr;
    }
    for (std::uint32_t i = 0; payload->m_partsSets != nullptr && i < payload->m_partsSetCount; ++i) {
        ReleaseHeld(context, engine, payload->m_partsSets[i]);
    }
    heap->Free(payload->m_partsSets);
    payload->m_partsSets = nullptr;
    payload->m_partsSetCount = 0;
    ReleaseHeld(context, engine, payload->m_clothFunctionCurve);
    payload->m_clothFunctionCurve = nullptr;

    if (payload->m_occluderSet != nullptr) {
        heap->Free(payload->m_occluderSet->m_records);
        payload->m_occluderSet->~CModelOccluderSet();
        heap->Free(payload->m_occluderSet);
        payload->m_occluderSet = nullptr;
    }

    ReleaseHeld(context, engine, payload->m_commonSwapBindTables);
    payload->m_commonSwapBindTables = nullptr;
    const std::uint32_t bindSlots =
        payload->m_modelView != nullptr ? payload->m_modelView->GetBindSlotCount() : 0;
    for (std::uint32_t i = 0; payload->m_bindSlotObjects != nullptr && i < bindSlots; ++i) {
        ReleaseHeld(context, engine, payload->m_bindSlotObjects[i]);
    }
    if (payload->m_swapBindSlotObjects != nullptr) {
        for (std::uint32_t slot = 0; slot < payload->m_swapSlotCount; ++slot) {
            const std::int32_t w =
                payload->m_swapSetIndex != nullptr ? payload->m_swapSetIndex[slot] : std::int32_t(slot);
            if (w < 0) {
                continue;
            }
            for (std::uint32_t i = 0; i < bindSlots; ++i) {
                ReleaseHeld(context, engine,
                            payload->m_swapBindSlotObjects[i + bindSlots * std::uint32_t(w)]);
            }
            for (std::uint32_t k = 0; k < entryCount; ++k) {
                releaseValue(payload->m_swapEntryBindings[std::uint32_t(w) * entryCount + k]);
            }
        }
    }

    ReleaseHeld(context, engine, payload->m_partsSetTypeContainer);
    ReleaseHeld(context, engine, payload->m_motionSoundContainer);
    payload->m_partsSetTypeContainer = payload->m_motionSoundContainer = nullptr;
    for (std::uint32_t i = 0; payload->m_clothCurveSamples != nullptr && i < payload->m_clothCurveCount;
         ++i) {
        heap->Free(payload->m_clothCurveSamples[i]);
    }
    heap->Free(payload->m_clothCurveSamples);
    payload->m_clothCurveSamples = nullptr;
    payload->m_clothCurveCount = 0;

    if (payload->m_oidTableEntry != nullptr) {
        CObjectTable::ReleaseUse(&engine->GetObjectTable(), payload->m_oidTableEntry);
        payload->m_oidTableEntry = nullptr;
    }
    for (void* memory :
         {static_cast<void*>(payload->m_collisionInstances), static_cast<void*>(payload->m_clothParamSoftly),
          static_cast<void*>(payload->m_clothParamVivid),
          static_cast<void*>(payload->m_collisionAttachHashes),
          static_cast<void*>(payload->m_collisionPartsTypes),
          static_cast<void*>(payload->m_materialGroupOfMaterial)}) {
        heap->Free(memory);
    }
    payload->m_collisionInstances = nullptr;
    payload->m_clothParamSoftly = payload->m_clothParamVivid = nullptr;
    payload->m_collisionAttachHashes = payload->m_collisionPartsTypes = payload->m_materialGroupOfMaterial =
        nullptr;
    payload->m_materialCount = 0;
    heap->Free(block);
    payload->m_block = nullptr;
    payload->m_bindSlotObjects = payload->m_swapBindSlotObjects = nullptr;
    payload->m_swapEntryBindings = nullptr;
    payload->m_swapSetIndex = nullptr;
    payload->m_sdfDescriptor = nullptr;
    payload->m_collisionTransforms = nullptr;
    payload->m_entryBindSlots = nullptr;

    payload->m_partsModelGroupTable = payload->m_materialGroupTable = nullptr;
    payload->m_oidTable = payload->m_oidBindTableEx = nullptr;
    payload->m_modelData = nullptr;
    payload->m_modelView = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Staged build

ResultWord CModelTypeInfo::BuildStep(CWorkerContext* context, CEngine* engine, CObject* object,
                                     std::uint32_t* step, bool* failed) {
    auto* payload = static_cast<CModelDisplayset*>(object->m_instance);
    if (payload == nullptr) {
        *failed = true;
        return MakeResult(false);
    }
    if (*step == 0) {
        if (!CObjectList::IsAllReady(object, engine)) {
            return MakeResult(false);
        }
        if (payload->m_commonSwapBindTables != nullptr) {
            if (!IsSuccess(payload->m_commonSwapBindTables->Build(context, engine))) {
                return MakeResult(false);
            }
            if (payload->m_commonSwapBindTables->m_instance == nullptr) {
                *failed = true;
                return MakeResult(true);
            }
        }
        const auto instanceAt = [&](std::uint32_t position) -> void* {
            CObjectEntry* entry = CObjectList::GetAt(object, position);
            return entry != nullptr ? CObjectEntry::GetInstanceIfReady(entry, engine) : nullptr;
        };
        const auto typeAt = [&](std::uint32_t position) {
            const CObjectEntry* entry = CObjectList::GetAt(object, position);
            return entry != nullptr ? entry->m_typeHash : 0u;
        };
        CObjectEntry* first = CObjectList::GetAt(object, 0);
        CObjectEntry* second = first != nullptr ? CObjectList::GetNext(object, first) : nullptr;
        payload->m_modelData = instanceAt(S_MODEL_DATA);
        void* shaderBindTable =
            second != nullptr ? CObjectEntry::GetInstanceIfReady(second, engine) : nullptr;
        payload->m_partsModelGroupTable = instanceAt(S_PARTS_MODEL_GROUP);
        payload->m_materialGroupTable = instanceAt(S_MATERIAL_GROUP);
        void* sdf = instanceAt(S_SDF);
        payload->m_oidBindTableEx = instanceAt(S_OID_BIND_TABLE_EX);
        payload->m_rbfData = instanceAt(S_RBF_DATA);
        payload->m_rigBin = instanceAt(S_RIG_BIN);
        payload->m_g1ii = instanceAt(S_G1II);
        if (typeAt(S_PARTS_MODEL_GROUP) == kPartsGroupCsvHash) {
            payload->m_featureFlags |= kModelFeaturePartsGroupCsv;
        }
        if (typeAt(S_MATERIAL_GROUP) == kMaterialGroupCsvHash) {
            payload->m_featureFlags |= kModelFeatureMaterialGroupCsv;
        }
        if (typeAt(S_OID_BIND_TABLE_EX) == kOidCsvExHash) {
            payload->m_featureFlags |= kModelFeatureOidCsvEx;
        }
        const std::uint32_t c = payload->m_collisionCount;
        const std::uint32_t s = payload->m_swapSetCount;
        for (std::uint32_t i = 0; i < c; ++i) {
            payload->m_collisionInstances[i] = instanceAt(kFixedSlots + i);
        }
        std::vector<void*> swapSets(s);
        for (std::uint32_t i = 0; i < s; ++i) {
            swapSets[i] = instanceAt(kFixedSlots + c + (s - 1 - i));
        }
        if (!RunCreationBody(context, engine, object, payload, shaderBindTable, swapSets.data(), sdf)) {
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
        const auto reader = Readers().objectIdTable;
        if (payload->m_oidTableEntry == nullptr) {
            const std::uint32_t hash = payload->m_modelView->GetObjectIdTableNameHash();
            CObjectEntry* entry = hash != 0 ? CObjectTable::FindEntry(engine, hash) : nullptr;
            if (entry == nullptr) {
                *step = 3;
            } else {
                payload->m_oidTableEntry = entry;
                if (entry->m_typeHash == kOidCsvHash) {
                    payload->m_featureFlags |= kModelFeatureOidCsv;
                }
                CObjectTable::AddPackedRef(&engine->GetObjectTable(), entry);
            }
        }
        if (*step == 2) {
            void* instance = CObjectEntry::GetInstanceIfReady(payload->m_oidTableEntry, engine);
            if (instance == nullptr) {
                return MakeResult(false);
            }
            payload->m_oidTable = instance;
            if (payload->m_oidTableEntry->m_typeHash == kOidCsvHash) {
                payload->m_featureFlags |= kModelFeatureOidCsv;
            }
            if (payload->m_occluderSet != nullptr) {
                ResolveOccluders(payload->m_occluderSet, reader != nullptr ? reader(instance) : nullptr);
            }
            *step = 3;
        }
    }
    if (*step == 3) {
        if (payload->m_rigAnimationData != nullptr) {
            if (!IsSuccess(payload->m_rigAnimationData->Build(context, engine))) {
                return MakeResult(false);
            }
            if (payload->m_rigAnimationData->m_instance == nullptr) {
                *failed = true;
                return MakeResult(false);
            }
        }
        *step = 4;
    }
    if (*step == 4) {
        const auto reader = Readers().objectIdTable;
        const IObjectIdTableView* table =
            payload->m_oidTable != nullptr && reader != nullptr ? reader(payload->m_oidTable) : nullptr;
        if (payload->m_oidTable != nullptr && payload->m_collisionAttachIndex != nullptr) {
            for (std::uint32_t i = 0; i < payload->m_collisionCount; ++i) {
                payload->m_collisionAttachIndex[i] =
                    table != nullptr && payload->m_collisionAttachHashes != nullptr
                        ? FindId(table, payload->m_collisionAttachHashes[i])
                        : kNoAttachPoint;
            }
        }
        *step = 5;
    }
    return MakeResult(*step == 5);
}

bool CModelTypeInfo::RunCreationBody(CWorkerContext* context, CEngine* engine, CObject*,
                                     CModelDisplayset* payload, void* shaderBindTable, void* const* swapSets,
                                     void* sdf) {
    const S_MODEL_RESOURCE_READERS& readers = Readers();
    const IModelDataView* model = payload->m_modelData != nullptr && readers.modelData != nullptr
                                      ? readers.modelData(payload->m_modelData)
                                      : nullptr;
    if (model == nullptr) {
        return false; // nothing can read the model data
    }
    payload->m_modelView = model;

    // Swap sets: the gathered ones, else the common list's.
    std::uint32_t slotCount = payload->m_swapSetCount;
    if (slotCount == 0 && payload->m_commonSwapBindTables != nullptr) {
        const auto* common =
            static_cast<const SShaderBindTableList*>(payload->m_commonSwapBindTables->m_instance);
        slotCount = common->count;
        swapSets = common->instances;
        payload->m_swapSetCount = slotCount;
    }
    std::uint32_t used = 0;
    for (std::uint32_t i = 0; i < slotCount; ++i) {
        used += swapSets[i] != nullptr ? 1 : 0;
    }
    payload->m_swapSlotCount = slotCount;
    payload->m_swapSetsUsed = used;

    const std::uint32_t c = payload->m_collisionCount;
    const std::uint32_t e = model->GetDrawEntryCount();
    const std::uint32_t b = model->GetBindSlotCount();
    const bool swapping = used != 0 && b != 0;
    const auto align = [](std::uint64_t n) { return (n + 15) & ~std::uint64_t(15); };
    std::uint64_t size = 0;
    const std::uint64_t transforms = size;
    size = align(size + std::uint64_t(c) * sizeof(S_MODEL_COLLISION_TRANSFORM));
    const std::uint64_t attach = size;
    size = align(size + std::uint64_t(c) * 4);
    const std::uint64_t entries = size;
    size = align(size + std::uint64_t(e) * sizeof(SDrawItem));
    const std::uint64_t descriptor = size;
    size = align(size + (sdf != nullptr ? sizeof(S_MODEL_SDF_DESCRIPTOR) : 0));
    const std::uint64_t bindSlots = size;
    size = align(size + std::uint64_t(b) * 8);
    const std::uint64_t swapObjects = size;
    const std::uint64_t entryBindings = align(swapObjects + (swapping ? std::uint64_t(used) * b * 8 : 0));
    const std::uint64_t entrySlots = align(entryBindings + (swapping ? std::uint64_t(used) * e * 8 : 0));
    const std::uint64_t swapIndex = align(entrySlots + (swapping ? std::uint64_t(e) * 8 : 0));
    const bool withIndex = swapping && used < slotCount;
    size = align(swapIndex + (withIndex ? std::uint64_t(slotCount) * 2 : 0));
    auto* block = static_cast<std::uint8_t*>(engine->GetObjectAllocator()->AllocateAlignedCleared(
        std::max<std::uint64_t>(size, 16), 16, &kFrameworkTag));
    if (block == nullptr) {
        return false;
    }
    payload->m_block = block;
    payload->m_collisionTransforms = reinterpret_cast<S_MODEL_COLLISION_TRANSFORM*>(block + transforms);
    payload->m_collisionAttachIndex = c != 0 ? reinterpret_cast<std::uint32_t*>(block + attach) : nullptr;
    payload->m_drawEntries = reinterpret_cast<SDrawItem*>(block + entries);
    payload->m_bindSlotObjects = reinterpret_cast<CObject**>(block + bindSlots);
    if (swapping) {
        payload->m_swapBindSlotObjects = reinterpret_cast<CObject**>(block + swapObjects);
        payload->m_swapEntryBindings = reinterpret_cast<S_RENDER_RESOURCE**>(block + entryBindings);
        payload->m_entryBindSlots = reinterpret_cast<std::uint32_t(*)[2]>(block + entrySlots);
    }
    if (withIndex) {
        payload->m_swapSetIndex = reinterpret_cast<std::int16_t*>(block + swapIndex);
        std::int16_t next = 0;
        for (std::uint32_t i = 0; i < slotCount; ++i) {
            payload->m_swapSetIndex[i] = swapSets[i] != nullptr ? next++ : std::int16_t(-1);
        }
    }

    // Bind slots and their swap variants.
    const auto lookUp = [&](void* table, std::uint32_t hash) -> CObject* {
        const IShaderBindTableView* view =
            table != nullptr && readers.bindTable != nullptr ? readers.bindTable(table) : nullptr;
        const auto* slot =
            view != nullptr
                ? static_cast<const std::uint64_t*>(qhgl::FindInSortedKeyTable(view->GetSlotTable(), hash))
                : nullptr;
        return slot != nullptr ? TakeObject(context, engine, std::uint32_t(*slot)) : nullptr;
    };
    const std::uint32_t* slotHashes = model->GetBindSlotHashes();
    for (std::uint32_t i = 0; i < b; ++i) {
        payload->m_bindSlotObjects[i] = lookUp(shaderBindTable, slotHashes[i]);
        if (!swapping) {
            continue;
        }
        std::uint32_t w = 0;
        for (std::uint32_t slot = 0; slot < slotCount; ++slot) {
            if (swapSets[slot] != nullptr) {
                payload->m_swapBindSlotObjects[i + b * w++] = lookUp(swapSets[slot], slotHashes[i]);
            }
        }
    }

    // Draw entries, level by level; a group that reaches past the model's entries is refused.
    const std::uint32_t* counts = model->GetGroupCounts();
    const SDrawItem* source = model->GetDrawEntries();
    for (std::uint32_t level = 0; level < model->GetLevelCount(); ++level) {
        for (std::uint32_t group = 0; group < kDrawGroupCount; ++group) {
            std::uint32_t firstEntry = 0, count = 0;
            LocateModelDrawGroup(counts, model->GetLevelCount(), level, group, &firstEntry, &count);
            if (std::uint64_t(firstEntry) + count > e) {
                return false;
            }
            std::copy_n(source + firstEntry, count, payload->m_drawEntries + firstEntry);
        }
    }

    // SDF placement from the first two joints.
    float halfExtents[4] = {}, centre[4] = {};
    model->GetBounds(halfExtents, centre);
    const float mean[3] = {(halfExtents[0] + centre[0]) * 0.5f, (halfExtents[1] + centre[1]) * 0.5f,
                           (halfExtents[2] + centre[2]) * 0.5f};
    ComputeModelSdfPlacement(model->GetJoints(), model->GetJointCount(), mean, payload->m_sdfOffset,
                             payload->m_sdfRotation, payload->m_sdfInverseScale);

    // Collision transforms through the collision layer.
    if (readers.collisionTransform != nullptr) {
        const bool fromObjects = (payload->m_featureFlags & kModelFeatureObjectCollisions) != 0;
        for (std::uint32_t i = 0; i < c; ++i) {
            void* instance = payload->m_collisionInstances[i];
            if (instance == nullptr) {
                continue;
            }
            S_MODEL_COLLISION_TRANSFORM& out = payload->m_collisionTransforms[i];
            if (!readers.collisionTransform(instance, fromObjects, &out)) {
                out = S_MODEL_COLLISION_TRANSFORM{{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
            }
        }
    }

    // SDF descriptor.
    if (sdf != nullptr && readers.sdfDescriptor != nullptr) {
        auto* out = reinterpret_cast<S_MODEL_SDF_DESCRIPTOR*>(block + descriptor);
        if (readers.sdfDescriptor(sdf, out)) {
            payload->m_sdfDescriptor = out;
        }
    }

    BuildMaterialGroupIndex(engine, payload);
    return true;
}

bool CModelTypeInfo::RunBindingStep(CWorkerContext* context, CEngine* engine, CModelDisplayset* payload,
                                    bool* failed) {
    const IModelDataView* model = payload->m_modelView;
    const std::uint32_t b = model->GetBindSlotCount();
    const std::uint32_t e = model->GetDrawEntryCount();
    if (!BuildHeld(context, engine, payload->m_textures, failed)) {
        return false;
    }
    for (std::uint32_t i = 0; i < b; ++i) {
        if (!BuildHeld(context, engine, payload->m_bindSlotObjects[i], failed)) {
            return false;
        }
    }
    for (std::uint32_t i = 0; payload->m_swapBindSlotObjects != nullptr && i < payload->m_swapSetsUsed * b;
         ++i) {
        if (!BuildHeld(context, engine, payload->m_swapBindSlotObjects[i], failed)) {
            return false;
        }
    }
    S_RENDER_RESOURCE* textures = HeldValue(payload->m_textures);
    std::vector<bool> bound(e, false);
    const std::uint32_t* slotHashes = model->GetBindSlotHashes();
    std::uint32_t k = 0;
    for (std::uint32_t level = 0; level < model->GetLevelCount(); ++level) {
        for (std::uint32_t group = 0; group < kDrawGroupCount; ++group) {
            std::uint32_t firstEntry = 0, count = 0;
            LocateModelDrawGroup(model->GetGroupCounts(), model->GetLevelCount(), level, group, &firstEntry,
                                 &count);
            for (std::uint32_t n = 0; n < count; ++n) {
                // Levels of the model data may share entries; an entry is bound once, since binding
                // replaces the words that describe it.
                if (bound[firstEntry + n]) {
                    continue;
                }
                bound[firstEntry + n] = true;
                SDrawItem& entry = payload->m_drawEntries[firstEntry + n];
                const auto parameterSlot =
                    std::uint32_t(reinterpret_cast<std::uintptr_t>(entry.parts[SDrawItem::Textures]));
                entry.parts[SDrawItem::Textures] = textures;
                const auto bindHash =
                    std::uint32_t(reinterpret_cast<std::uintptr_t>(entry.parts[SDrawItem::Shader]));
                const std::uint32_t slot =
                    std::uint32_t(std::find(slotHashes, slotHashes + b, bindHash) - slotHashes);
                entry.parts[SDrawItem::Shader] =
                    slot < b ? HeldValue(payload->m_bindSlotObjects[slot]) : nullptr;
                const auto* description =
                    static_cast<const S_MODEL_BINDING_DESCRIPTION*>(entry.parts[SDrawItem::BindingTables]);
                if (description == nullptr) {
                    ++k;
                    continue;
                }
                entry.parts[SDrawItem::BindingTables] = BuildEntryBindings(
                    context, engine, payload,
                    static_cast<const S_RENDER_RESOURCE*>(entry.parts[SDrawItem::Shader]), description);
                if (payload->m_swapBindSlotObjects != nullptr) {
                    for (std::uint32_t w = 0; w < payload->m_swapSetsUsed; ++w) {
                        const S_RENDER_RESOURCE* shaders =
                            slot < b ? HeldValue(payload->m_swapBindSlotObjects[slot + b * w]) : nullptr;
                        payload->m_swapEntryBindings[w * e + k] =
                            BuildEntryBindings(context, engine, payload, shaders, description);
                    }
                }
                // The parameter slot number comes from the model data: one outside the entries is ignored.
                if (payload->m_entryBindSlots != nullptr && parameterSlot < e) {
                    payload->m_entryBindSlots[parameterSlot][0] = slot < b ? slot : kNoAttachPoint;
                    payload->m_entryBindSlots[parameterSlot][1] = k;
                }
                ++k;
            }
        }
    }
    payload->m_bindingsBuilt = true;
    return true;
}

S_RENDER_RESOURCE* CModelTypeInfo::BuildEntryBindings(CWorkerContext* context, CEngine* engine,
                                                      CModelDisplayset* payload,
                                                      const S_RENDER_RESOURCE* shaderList,
                                                      const S_MODEL_BINDING_DESCRIPTION* description) {
    CRenderer* renderer = GetEngineRenderer(engine);
    if (renderer == nullptr) {
        return nullptr;
    }
    qhgl::CShader* const* shaders = nullptr;
    const std::uint32_t shaderCount = GetShaderStages(shaderList, &shaders);
    const auto featureValue = Readers().featureValue;
    const auto valueOf = [&](qhgl::CShader* shader, const char* feature) {
        std::uint32_t value = 0;
        return featureValue != nullptr && featureValue(shader, feature, &value) ? value : 0u;
    };
    std::uint32_t& flags = payload->m_featureFlags;
    for (std::uint32_t j = 0; j < shaderCount; ++j) {
        qhgl::CShader* shader = shaders[j];
        if (shader == nullptr) {
            continue;
        }
        const auto has = [&](const char* feature) { return shader->FindFeature(feature) != nullptr; };
        const struct {
            std::uint32_t bit;
            const char* feature;
            int test; // 0 present, 1 enable byte non-zero, 2 mode word 1
        } tests[] = {{kModelFeatureWeathering, "Weathering", 1},
                     {kModelFeatureIllustration, "Illustration", 1},
                     {kModelFeatureSphereNormal, "SphereNormal", 0},
                     {kModelFeatureDissolve, "Dissolve", 0},
                     {kModelFeatureDarkMap, "DarkMap", 0},
                     {kModelFeatureAlbedoRetouch2, "AlbedoRetouch2", 2},
                     {kModelFeatureOcclusionRetouch, "OcclusionRetouch", 0},
                     {kModelFeatureHeightAmbient, "HeightAmbient", 0}};
        for (const auto& test : tests) {
            if ((flags & test.bit) != 0 || !has(test.feature)) {
                continue;
            }
            const std::uint32_t value = test.test == 0 ? 1u : valueOf(shader, test.feature);
            if ((test.test == 2 && value == 1) || (test.test != 2 && value != 0)) {
                flags |= test.bit;
            }
        }
        if ((flags & kModelFeatureShaderFlag2000) == 0 && shader->IsFlag2000Set()) {
            flags |= kModelFeatureShaderFlag2000;
        }
    }

    bool coeffs = false;
    S_RENDER_RESOURCE* table =
        MakeDescribedBindings(renderer, engine, context, shaderList, description, &coeffs);
    if (coeffs) {
        flags |= kModelFeatureCoeffs;
    }
    return table;
}

void CModelTypeInfo::BuildMaterialGroupIndex(CEngine* engine, CModelDisplayset* payload) {
    const auto reader = Readers().materialGroups;
    const IMaterialGroupTableView* table = payload->m_materialGroupTable != nullptr && reader != nullptr
                                               ? reader(payload->m_materialGroupTable)
                                               : nullptr;
    if (table == nullptr || payload->m_materialGroupOfMaterial != nullptr) {
        return;
    }
    const std::uint32_t materials = payload->m_modelView->GetMaterialCount();
    if (materials == 0) {
        return;
    }
    auto* groups = static_cast<std::uint32_t*>(
        Heap(engine)->AllocateCleared(std::uint64_t(materials) * 4, &kFrameworkTag));
    if (groups == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < materials; ++i) {
        const std::uint8_t id = payload->m_modelView->GetMaterialId(i);
        for (std::uint32_t g = 0; g < table->GetGroupCount(); ++g) {
            if (table->GroupHoldsMaterial(g, id)) {
                groups[i] = table->GetGroupValue(g);
                break;
            }
        }
    }
    payload->m_materialGroupOfMaterial = groups;
    payload->m_materialCount = materials;
}

bool CModelTypeInfo::ResolveOccluders(CModelOccluderSet* set, const IObjectIdTableView* table) {
    if (table == nullptr) {
        return false;
    }
    for (std::uint32_t i = 0; i < set->m_count; ++i) {
        set->m_records[i].attachPoint = FindId(table, set->m_records[i].attachPoint);
    }
    return true;
}

} // namespace

void SetModelResourceReaders(const S_MODEL_RESOURCE_READERS* readers) {
    g_readers.store(readers, std::memory_order_release);
}

const S_MODEL_RESOURCE_READERS& GetModelResourceReaders() {
    return Readers();
}

bool LocateModelDrawGroup(const std::uint32_t* groupCounts, std::uint32_t levelCount, std::uint32_t level,
                          std::uint32_t group, std::uint32_t* first, std::uint32_t* count) {
    *first = 0;
    *count = 0;
    if (groupCounts == nullptr || group >= kDrawGroupCount || level >= levelCount) {
        return false;
    }
    const std::uint32_t* t = groupCounts + 3 * level;
    std::uint64_t start = level == 0 ? 0u : groupCounts[3 * (level - 1) + 2];
    for (std::uint32_t g = 0; g < group; ++g) {
        start += t[g];
    }
    if (start > 0xFFFFFFFFu) {
        return false;
    }
    *first = std::uint32_t(start);
    *count = t[group];
    return true;
}

bool ComputeModelSdfPlacement(const S_MODEL_JOINT* joints, std::uint32_t jointCount, const float centre[3],
                              float offset[3], float rotation[4], float inverseScale[3]) {
    if (joints == nullptr || jointCount <= 1) {
        return false;
    }
    const S_MODEL_JOINT& j0 = joints[0];
    const S_MODEL_JOINT& j1 = joints[1];
    const float scale[3] = {j0.scale[0] * j1.scale[0], j0.scale[1] * j1.scale[1], j0.scale[2] * j1.scale[2]};
    if (!(scale[0] > 0.0f && scale[1] > 0.0f && scale[2] > 0.0f)) {
        return false;
    }
    const float* a = j0.rotation;
    const float* b = j1.rotation;
    float q[4] = {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                  a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
                  a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
                  a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(length > 0.0f)) {
        return false;
    }
    const float conjugate[4] = {-q[0] / length, -q[1] / length, -q[2] / length, q[3] / length};
    const float scaled[3] = {j0.scale[0] * j1.translation[0], j0.scale[1] * j1.translation[1],
                             j0.scale[2] * j1.translation[2]};
    float t[3];
    RotateByQuaternion(a, scaled, t);
    const float toCentre[3] = {centre[0] - (t[0] + j0.translation[0]), centre[1] - (t[1] + j0.translation[1]),
                               centre[2] - (t[2] + j0.translation[2])};
    float local[3];
    RotateByQuaternion(conjugate, toCentre, local);
    for (int axis = 0; axis < 3; ++axis) {
        offset[axis] = local[axis] / scale[axis];
        inverseScale[axis] = 1.0f / scale[0];
    }
    std::copy_n(conjugate, 4, rotation);
    return true;
}

void CModelDisplayset::GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                                      std::uint32_t* count) const {
    *entries = nullptr;
    *count = 0;
    if (m_modelView == nullptr || m_drawEntries == nullptr || !(level >= 0.0f)) {
        return;
    }
    std::uint32_t first = 0, n = 0;
    if (LocateModelDrawGroup(m_modelView->GetGroupCounts(), m_modelView->GetLevelCount(),
                             std::uint32_t(level), group, &first, &n) &&
        std::uint64_t(first) + n <= m_modelView->GetDrawEntryCount()) {
        *entries = m_drawEntries + first;
        *count = n;
    }
}

bool CModelDisplayset::GetLocalBounds(float minimum[4], float maximum[4]) const {
    if (m_modelView == nullptr) {
        return false;
    }
    float halfExtents[4] = {}, centre[4] = {};
    m_modelView->GetBounds(halfExtents, centre);
    for (int axis = 0; axis < 3; ++axis) {
        minimum[axis] = centre[axis] - halfExtents[axis];
        maximum[axis] = centre[axis] + halfExtents[axis];
    }
    minimum[3] = maximum[3] = 0.0f;
    return true;
}

void* CModelDisplayset::GetModelData(CEngine* engine, const CObject* object) {
    CObjectEntry* entry = object != nullptr ? CObjectList::GetAt(object, 0) : nullptr;
    return entry != nullptr ? CObjectEntry::GetInstanceIfReady(entry, engine) : nullptr;
}

ResultWord RegisterModelKinds(CEngine* engine) {
    static CShaderBindTablesTypeInfo bindTables;
    static CModelTypeInfo model;
    const ResultWord result = engine->RegisterTypeInfo(bindTables.GetTypeHash(), &bindTables);
    return IsSuccess(result) ? engine->RegisterTypeInfo(model.GetTypeHash(), &model) : result;
}

} // namespace wexo::impl_qhgl
