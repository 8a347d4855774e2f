// The SignedDistanceField, GBufferMaterialIDTable, OccluderUnit and OcclusionCullingManager kinds.
#include "engine/gfx/view/culling_objects.h"

#include <cstring>
#include <new>

#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/gfx/view/view_kind_support.h"
#include "engine/physics/collision_kinds/collision_kind_hashes.h"
#include "engine/physics/collision_kinds/collision_shape_objects.h"
#include "engine/scene/occluder_set.h"

namespace wexo::impl_qhgl {

namespace {

constexpr S_PROPERTY_DESCRIPTOR kSdfProperties[] = {
    ViewProperty(kU32x1, "SDFUtilityShaderObjectNameHash"),
    ViewProperty(kU32x1, "SDFOcclusionShaderObjectNameHash"),
    ViewProperty(kU32x1, "ClusterBoxCullingShaderObjectNameHash"),
    ViewProperty(kU32x1, "ObjectOcclusionShaderObjectNameHash"),
};
constexpr S_PROPERTY_DESCRIPTOR kTableProperties[] = {
    ViewProperty(kU32x1, "QHGLGBufferMaterialIDTableResourceHash"),
};
constexpr S_PROPERTY_DESCRIPTOR kUnitProperties[] = {
    ViewProperty(kU32List, "NameHashArray"),
};
constexpr S_PROPERTY_DESCRIPTOR kManagerProperties[] = {
    ViewProperty(kU32List, "NameHashArray"),
    ViewProperty(kU32x1, "TargetOccluderId"),
};

ResultWord Fail(CEngine* engine, CObject* object) {
    object->ClearInstance();
    CObjectList::Clear(object, engine);
    return MakeResult(false);
}

void Drop(CWorkerContext* context, CEngine* engine, CObject*& object) {
    if (object != nullptr) {
        object->Release(context, engine);
        object = nullptr;
    }
}

void DropResource(IViewRenderResource*& resource) {
    if (resource != nullptr) {
        resource->Release();
        resource = nullptr;
    }
}

// The object named `hash` with a strong reference, or null.
CObject* FindStrong(CWorkerContext* context, CEngine* engine, std::uint32_t hash) {
    CObjectReference* reference = engine->FindObjectByNameHash(context, hash);
    CObject* object = CObjectReference::Get(reference);
    if (object != nullptr) {
        object->AddRef();
    }
    if (reference != nullptr) {
        CObjectReference::Release(reference, context, engine);
    }
    return object;
}

// A copy of the "NameHashArray" list (null with count 0 when absent); false when the copy cannot be made.
bool CopyNameList(CEngine* engine, const CParameterList* list, std::uint32_t** out, std::uint32_t* count) {
    *out = nullptr;
    *count = 0;
    const S_PARAMETER_RECORD* record =
        list != nullptr ? list->Find(qhgl::ComputeNameHash("NameHashArray"), E_PROPERTY_U32) : nullptr;
    const std::uint32_t n =
        record != nullptr && record->value != nullptr ? GetPropertyCount(record->typeCode) : 0;
    if (n == 0) {
        return true;
    }
    *out = static_cast<std::uint32_t*>(engine->GetObjectAllocator()->Allocate(n * 4ull, &kViewAllocationTag));
    if (*out == nullptr) {
        return false;
    }
    std::memcpy(*out, record->value, n * 4ull);
    *count = n;
    return true;
}

// The quad an occluder object stands for: a Prism's four base points, or a Box's face at z = 0 in world
// space.
bool OccluderQuad(CEngine* engine, CObject* object, qhgl::S_VECTOR4 (&quad)[4]) {
    auto* placeable = static_cast<CCollisionPlaceableObject*>(object->m_instance);
    if (IsOrIsKindOf(object->m_typeInfo, engine, kCollisionPrismTypeHash)) {
        auto* prism = dynamic_cast<CPrismCollisionPlaceableObject*>(placeable);
        if (prism == nullptr) {
            return false;
        }
        for (std::uint32_t i = 0; i < 4; ++i) {
            prism->GetWorldPoint(&quad[i], i, true);
        }
        return true;
    }
    if (IsOrIsKindOf(object->m_typeInfo, engine, kCollisionBoxTypeHash)) {
        auto* box = dynamic_cast<CBoxCollisionPlaceableObject*>(placeable);
        if (box == nullptr) {
            return false;
        }
        const qhgl::S_ORIENTED_BOX world = box->WorldBox();
        static constexpr float kSigns[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            for (int a = 0; a < 3; ++a) {
                quad[i][a] = world.centre[a] + world.axis[0][a] * kSigns[i][0] * world.halfExtents[0] +
                             world.axis[1][a] * kSigns[i][1] * world.halfExtents[1];
            }
            quad[i][3] = 1.0f;
        }
        return true;
    }
    return false;
}

} // namespace

std::uint32_t CCullingObjectTypeInfo::GetParentTypeHash(std::uint32_t index) const {
    return index == 0 ? k3DCategoryHash : 0u;
}

// ---- SignedDistanceField ------------------------------------------------------------------------------

ResultWord CSignedDistanceFieldObjectTypeInfo::Register(CEngine* engine) {
    static CSignedDistanceFieldObjectTypeInfo info;
    return engine->RegisterTypeInfo(kSignedDistanceFieldTypeHash, &info);
}

std::uint32_t CSignedDistanceFieldObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out,
                                                                      std::uint32_t count,
                                                                      std::uint32_t first) const {
    return CopyDescriptors(kSdfProperties, 4, out, count, first);
}

ResultWord CSignedDistanceFieldObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine,
                                                      CObject* object, const CParameterList* list) {
    std::uint32_t hashes[4] = {0, 0, 0, 0};
    void* const destinations[4] = {&hashes[0], &hashes[1], &hashes[2], &hashes[3]};
    static constexpr std::uint32_t kSizes[4] = {4, 4, 4, 4};
    CopyPropertyValues(this, destinations, kSizes, 4, list);
    CObject* found[4] = {};
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        found[i] = FindStrong(context, engine, hashes[i]);
        ok = found[i] != nullptr;
    }
    if (ok && hashes[3] != 0) {
        found[3] = FindStrong(context, engine, hashes[3]);
        ok = found[3] != nullptr;
    }
    void* memory =
        ok ? engine->GetObjectAllocator()->Allocate(sizeof(CSignedDistanceFieldObject), &kViewAllocationTag)
           : nullptr;
    if (memory == nullptr) {
        for (CObject*& held : found) {
            Drop(context, engine, held);
        }
        return Fail(engine, object);
    }
    auto* sdf = new (memory) CSignedDistanceFieldObject();
    sdf->m_utility = found[0];
    sdf->m_occlusion = found[1];
    sdf->m_clusterBoxCulling = found[2];
    sdf->m_objectOcclusion = found[3];
    object->m_instance = sdf;
    object->PresetBuildSteps(0xFE);
    return MakeResult(true);
}

ResultWord CSignedDistanceFieldObjectTypeInfo::BuildStep(CWorkerContext* context, CEngine* engine,
                                                         CObject* object, std::uint32_t* step, bool* failed) {
    auto* sdf = static_cast<CSignedDistanceFieldObject*>(object->m_instance);
    if (*step != 0 || sdf == nullptr) {
        return MakeResult(*step == 1);
    }
    for (CObject* held :
         {sdf->m_utility, sdf->m_occlusion, sdf->m_clusterBoxCulling, sdf->m_objectOcclusion}) {
        if (held == nullptr) {
            continue;
        }
        const ResultWord result = held->Build(context, engine);
        if (!IsSuccess(result)) {
            return result;
        }
        if (held->m_instance == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
    }
    *step = 1;
    return MakeResult(true);
}

void CSignedDistanceFieldObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine,
                                                         CObject* object) {
    auto* sdf = static_cast<CSignedDistanceFieldObject*>(object->m_instance);
    if (sdf != nullptr) {
        Drop(context, engine, sdf->m_utility);
        Drop(context, engine, sdf->m_occlusion);
        Drop(context, engine, sdf->m_clusterBoxCulling);
        Drop(context, engine, sdf->m_objectOcclusion);
        DropResource(sdf->m_resource);
        DropResource(sdf->m_resources[0]);
        DropResource(sdf->m_resources[1]);
        sdf->~CSignedDistanceFieldObject();
        engine->GetObjectAllocator()->Free(sdf);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

// ---- GBufferMaterialIDTable ---------------------------------------------------------------------------

ResultWord CGBufferMaterialIDTableObjectTypeInfo::Register(CEngine* engine) {
    static CGBufferMaterialIDTableObjectTypeInfo info;
    return engine->RegisterTypeInfo(kGBufferMaterialIDTableTypeHash, &info);
}

std::uint32_t CGBufferMaterialIDTableObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out,
                                                                         std::uint32_t count,
                                                                         std::uint32_t first) const {
    return CopyDescriptors(kTableProperties, 1, out, count, first);
}

ResultWord CGBufferMaterialIDTableObjectTypeInfo::Create(CWorkerContext* /*context*/, CEngine* engine,
                                                         CObject* object, const CParameterList* list) {
    std::uint32_t hash = 0;
    void* const destinations[1] = {&hash};
    static constexpr std::uint32_t kSizes[1] = {4};
    CopyPropertyValues(this, destinations, kSizes, 1, list);
    CObjectEntry* entry = hash != 0 ? CObjectTable::FindEntry(engine, hash) : nullptr;
    if (entry != nullptr) {
        CObjectTable::AddUse(&engine->GetObjectTable(), entry);
    }
    void* memory =
        engine->GetObjectAllocator()->Allocate(sizeof(CGBufferMaterialIDTableObject), &kViewAllocationTag);
    if (memory == nullptr || (entry != nullptr && !CObjectList::Append(object, engine, &entry, 1))) {
        if (memory != nullptr) {
            engine->GetObjectAllocator()->Free(memory);
        }
        if (entry != nullptr) {
            CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
        }
        return Fail(engine, object);
    }
    object->m_instance = new (memory) CGBufferMaterialIDTableObject();
    object->PresetBuildSteps(entry != nullptr ? 0xFE : 0xFF);
    return MakeResult(true);
}

ResultWord CGBufferMaterialIDTableObjectTypeInfo::BuildStep(CWorkerContext* /*context*/, CEngine* engine,
                                                            CObject* object, std::uint32_t* step,
                                                            bool* failed) {
    auto* table = static_cast<CGBufferMaterialIDTableObject*>(object->m_instance);
    if (table == nullptr) {
        *failed = true;
        return MakeResult(false);
    }
    if (*step != 0) {
        return MakeResult(*step == 1);
    }
    if (!CObjectList::IsAllReady(object, engine)) {
        return MakeResult(false);
    }
    CObjectEntry* first = CObjectList::GetFirst(object);
    table->m_table = first != nullptr ? CObjectEntry::GetInstanceIfReady(first, engine) : nullptr;
    *step = 1;
    return MakeResult(true);
}

void CGBufferMaterialIDTableObjectTypeInfo::ReleaseContents(CWorkerContext* /*context*/, CEngine* engine,
                                                            CObject* object) {
    auto* table = static_cast<CGBufferMaterialIDTableObject*>(object->m_instance);
    if (table != nullptr) {
        DropResource(table->m_resource);
        table->~CGBufferMaterialIDTableObject();
        engine->GetObjectAllocator()->Free(table);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

// ---- OccluderUnit -------------------------------------------------------------------------------------

ResultWord COccluderUnitObjectTypeInfo::Register(CEngine* engine) {
    static COccluderUnitObjectTypeInfo info;
    return engine->RegisterTypeInfo(kOccluderUnitTypeHash, &info);
}

std::uint32_t COccluderUnitObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out,
                                                               std::uint32_t count,
                                                               std::uint32_t first) const {
    return CopyDescriptors(kUnitProperties, 1, out, count, first);
}

ResultWord COccluderUnitObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                               const CParameterList* list) {
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    std::uint32_t* names = nullptr;
    std::uint32_t n = 0;
    if (!CopyNameList(engine, list, &names, &n)) {
        return Fail(engine, object);
    }
    qhgl::COccluderSet* set = nullptr;
    S_OCCLUDER_UNIT_ENTRY* entries = nullptr;
    if (n != 0) {
        set = qhgl::COccluderSet::Create(n, allocator);
        entries = static_cast<S_OCCLUDER_UNIT_ENTRY*>(allocator->AllocateCleared(
            sizeof(S_OCCLUDER_UNIT_ENTRY) * static_cast<std::uint64_t>(n), &kViewAllocationTag));
    }
    if (set != nullptr && entries != nullptr) {
        for (std::uint32_t i = 0; i < n; ++i) {
            CObjectReference* reference = engine->FindObjectByNameHash(context, names[i]);
            CObject* found = CObjectReference::Get(reference);
            if (found != nullptr && found->m_instance != nullptr) {
                qhgl::S_VECTOR4 quad[4] = {};
                // A listed object of another kind still takes a quad, with no points set.
                OccluderQuad(engine, found, quad);
                entries[i] = S_OCCLUDER_UNIT_ENTRY{set->AddQuad(quad), names[i]};
            }
            if (reference != nullptr) {
                CObjectReference::Release(reference, context, engine);
            }
        }
    }
    if (names != nullptr) {
        allocator->Free(names);
    }
    void* memory = (n == 0 || (set != nullptr && entries != nullptr))
                       ? allocator->Allocate(sizeof(COccluderUnitObject), &kViewAllocationTag)
                       : nullptr;
    if (memory == nullptr) {
        if (set != nullptr) {
            set->Release();
        }
        if (entries != nullptr) {
            allocator->Free(entries);
        }
        return Fail(engine, object);
    }
    auto* unit = new (memory) COccluderUnitObject();
    unit->m_occluders = set;
    unit->m_entries = entries;
    unit->m_entryCount = n;
    object->m_instance = unit;
    object->PresetBuildSteps(0xFF);
    return MakeResult(true);
}

ResultWord COccluderUnitObjectTypeInfo::BuildStep(CWorkerContext*, CEngine*, CObject* object,
                                                  std::uint32_t* step, bool* failed) {
    if (object->m_instance == nullptr) {
        *failed = true;
        return MakeResult(false);
    }
    *step = 1;
    return MakeResult(true);
}

void COccluderUnitObjectTypeInfo::ReleaseContents(CWorkerContext* /*context*/, CEngine* engine,
                                                  CObject* object) {
    auto* unit = static_cast<COccluderUnitObject*>(object->m_instance);
    if (unit != nullptr) {
        if (unit->m_occluders != nullptr) {
            unit->m_occluders->Release();
        }
        DropResource(unit->m_second);
        if (unit->m_entries != nullptr) {
            engine->GetObjectAllocator()->Free(unit->m_entries);
        }
        unit->~COccluderUnitObject();
        engine->GetObjectAllocator()->Free(unit);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

// ---- OcclusionCullingManager --------------------------------------------------------------------------

bool COcclusionCullingManagerObject::AddOccluderUnit(CObject* unit) {
    qhgl::SpinLockAcquireBits(&m_lock, 1);
    if (m_count >= m_capacity) {
        const std::uint32_t capacity = m_capacity + m_growthStep; // one object: one growth step
        auto* grown = static_cast<CObject**>(m_allocator->Reallocate(
            m_array, sizeof(CObject*) * static_cast<std::uint64_t>(capacity), &kViewAllocationTag));
        if (grown == nullptr) {
            qhgl::SpinLockReleaseBits(&m_lock, 1);
            return false;
        }
        m_array = grown;
        m_capacity = capacity;
    }
    if (unit != nullptr) {
        unit->AddWeakRef();
    }
    m_array[m_count++] = unit;
    qhgl::SpinLockReleaseBits(&m_lock, 1);
    return true;
}

void COcclusionCullingManagerObject::ClearOccluderUnits(CWorkerContext* context, CEngine* engine) {
    qhgl::SpinLockAcquireBits(&m_lock, 1);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (m_array[i] != nullptr) {
            m_array[i]->ReleaseWeak(context, engine);
            m_array[i] = nullptr;
        }
    }
    m_count = 0;
    qhgl::SpinLockReleaseBits(&m_lock, 1);
}

void COcclusionCullingManagerObject::ReleaseAll(CWorkerContext* context, CEngine* engine) {
    ClearOccluderUnits(context, engine);
    if (m_array != nullptr) {
        m_allocator->Free(m_array);
        m_array = nullptr;
    }
}

void COcclusionCullingManagerObject::BuildUnits(const qhgl::S_OCCLUDER_CAMERA& camera) {
    qhgl::SpinLockAcquireBits(&m_lock, 1);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const auto* unit =
            m_array[i] != nullptr ? static_cast<const COccluderUnitObject*>(m_array[i]->m_instance) : nullptr;
        if (unit != nullptr && unit->m_occluders != nullptr) {
            unit->m_occluders->Build(&camera);
        }
    }
    qhgl::SpinLockReleaseBits(&m_lock, 1);
    m_tests.exchange(0, std::memory_order_acq_rel);
    m_hits.exchange(0, std::memory_order_acq_rel);
}

bool COcclusionCullingManagerObject::IsSphereHidden(const qhgl::S_SPHERE& sphere) {
    bool hidden = false;
    qhgl::SpinLockAcquireBits(&m_lock, 1);
    for (std::uint32_t i = 0; i < m_count && !hidden; ++i) {
        const auto* unit =
            m_array[i] != nullptr ? static_cast<const COccluderUnitObject*>(m_array[i]->m_instance) : nullptr;
        if (unit == nullptr || unit->m_occluders == nullptr) {
            continue;
        }
        if (m_counting != 0) {
            m_tests.fetch_add(1, std::memory_order_relaxed);
        }
        hidden = unit->m_occluders->IsOccluded(sphere);
    }
    qhgl::SpinLockReleaseBits(&m_lock, 1);
    if (hidden && m_counting != 0) {
        m_hits.fetch_add(1, std::memory_order_relaxed);
    }
    return hidden;
}

ResultWord COcclusionCullingManagerObjectTypeInfo::Register(CEngine* engine) {
    static COcclusionCullingManagerObjectTypeInfo info;
    return engine->RegisterTypeInfo(kOcclusionCullingManagerTypeHash, &info);
}

std::uint32_t COcclusionCullingManagerObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out,
                                                                          std::uint32_t count,
                                                                          std::uint32_t first) const {
    return CopyDescriptors(kManagerProperties, 2, out, count, first);
}

ResultWord COcclusionCullingManagerObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine,
                                                          CObject* object, const CParameterList* list) {
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    std::uint32_t target = 0;
    void* const destinations[2] = {nullptr, &target};
    static constexpr std::uint32_t kSizes[2] = {0, 4};
    CopyPropertyValues(this, destinations, kSizes, 2, list);
    std::uint32_t* names = nullptr;
    std::uint32_t n = 0;
    if (!CopyNameList(engine, list, &names, &n)) {
        return Fail(engine, object);
    }
    const std::uint32_t slots = n > 16 ? n : 16;
    auto* array = static_cast<CObject**>(allocator->AllocateCleared(
        sizeof(CObject*) * static_cast<std::uint64_t>(slots), &kViewAllocationTag));
    if (array == nullptr) {
        if (names != nullptr) {
            allocator->Free(names);
        }
        return Fail(engine, object);
    }
    std::uint32_t position = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        CObjectReference* reference = engine->FindObjectByNameHash(context, names[i]);
        CObject* found = CObjectReference::Get(reference);
        if (found != nullptr && found->m_instance != nullptr) {
            found->AddWeakRef();
            array[position++] = found;
        }
        if (reference != nullptr) {
            CObjectReference::Release(reference, context, engine);
        }
    }
    if (names != nullptr) {
        allocator->Free(names);
    }
    void* memory = allocator->Allocate(sizeof(COcclusionCullingManagerObject), &kViewAllocationTag);
    if (memory == nullptr) {
        for (std::uint32_t i = 0; i < position; ++i) {
            array[i]->ReleaseWeak(context, engine);
        }
        allocator->Free(array);
        return Fail(engine, object);
    }
    object->m_instance = new (memory) COcclusionCullingManagerObject(allocator, array, n, n, target);
    object->PresetBuildSteps(0xFF);
    return MakeResult(true);
}

void COcclusionCullingManagerObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine,
                                                             CObject* object) {
    auto* manager = static_cast<COcclusionCullingManagerObject*>(object->m_instance);
    if (manager != nullptr) {
        manager->ReleaseAll(context, engine);
        manager->~COcclusionCullingManagerObject();
        engine->GetObjectAllocator()->Free(manager);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

} // namespace wexo::impl_qhgl
