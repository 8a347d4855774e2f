// The "View" kind: parameters, creation, staged build and release, view slots, the array object and the
// exchange interface.
#include "engine/gfx/view/view_object.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "engine/core/spin_lock.h"
#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/framework/object.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_kind_support.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<ViewRendererSettingsFunction> g_rendererSettings{nullptr};

// The creation parameters in index order, with their defaults.
struct S_VIEW_CREATION_BLOCK {
    std::uint32_t TempVertexBufferSize = 1048576;
    std::uint32_t Temp4ByteIndexBufferSize = 524288;
    std::uint32_t Temp2ByteIndexBufferSize = 524288;
    std::uint32_t TempBufferSize = 2097152;
    std::uint32_t MaxDisplaysetNum = 1024;
    std::uint32_t PhysSceneObjectNameHash = 0;
    std::uint32_t EffectDisplaylistDepthResolution = 4096;
    std::uint32_t EffectDisplaylistMaxPrimNum = 163840;
    std::int32_t ShadowmapWidth = 1024;
    std::int32_t ShadowmapHeight = 2048;
    std::uint32_t StaticNatureObjectNameHash = 0;
    std::uint32_t MaxHairNum = 128;
    std::int32_t CubeShadowmapWidth = 1024;
    std::int32_t PlaneShadowmapWidth = 1024;
    std::int32_t PlaneShadowmapHeight = 1024;
    std::uint32_t EffectLightGroupID = 0;
    std::uint32_t ClusterMaxLightNum = 0;
    std::uint32_t ClusterLightIndexNum = 0;
    std::uint32_t ClusterNum[3] = {0, 0, 0};
    std::uint32_t ClusterMaxSpotlightNum = 0;
    float ShadowElevationClamp[2] = {-90.0f, 90.0f};
    std::uint32_t OcclusionCullingManagerNameHash = 0;
    std::uint32_t LocalLightCullingType = 0;
    std::uint32_t TileMaxLightNum = 0;
    std::uint32_t TileLightIndexNum = 0;
    std::uint32_t TileNum[2] = {0, 0};
    std::uint32_t TileMaxSpotlightNum = 0;
    std::uint32_t EffectParallelLightNum = 1;
    std::uint32_t ClusterMaxDecalNum = 0;
    std::uint32_t ClusterDecalIndexNum = 0;
    std::uint32_t ClusterDecalNum[3] = {0, 0, 0};
    std::uint32_t MaxProjectionMapNum = 0;
    std::uint32_t TempInstanceBufferSize = 1048576;
    std::uint32_t MaxRainDropBoundaryNum = 0;
    std::uint32_t ClusterMaxRefractionDecalNum = 0;
    std::uint32_t EffectDisplaylistMaxGPUEffectObjectNum = 1024;
    std::uint32_t EffectDisplaylistMaxDecalParticleNum = 256;
    std::uint32_t MaxGrassVertexDisplacementSphereNum = 0;
    std::uint32_t GrassVertexDisplacementReso = 512;
    std::uint32_t ClusterMaxSDFNum = 0;
    std::uint32_t ClusterSDFIndexNum = 0;
    std::uint32_t ClusterMaxPolyLightNum = 0;
    std::uint32_t ClusterPolyLightIndexNum = 0;
    std::uint32_t OctreeManagerObjectNameHash = 0;
    std::uint32_t ScreenLayoutDLVertexBufferSize = 1048576;
    std::uint32_t ScreenLayoutDLIndexBufferSize = 262144;
    std::uint32_t ScreenLayoutDLMaxRegisterObjectNum = 1024;
    std::uint32_t ScreenLayoutDLDataCopyBufferSize = 1048576;
    std::uint32_t OcclusionCullingManagerNameHash6 = 0;
};

struct S_VIEW_PARAMETER_SLOT {
    std::uint32_t typeCode;
    const char* name;
    std::ptrdiff_t offset; // -1: a list, read by name
};

#define QH_VIEW(code, field)                                                                                 \
    S_VIEW_PARAMETER_SLOT {                                                                                  \
        code, #field, offsetof(S_VIEW_CREATION_BLOCK, field)                                                 \
    }
#define QH_LIST(name)                                                                                        \
    S_VIEW_PARAMETER_SLOT {                                                                                  \
        kU32List, name, -1                                                                                   \
    }

constexpr std::uint32_t kU = kU32x1;
constexpr std::uint32_t kS = kS32x1;

constexpr S_VIEW_PARAMETER_SLOT kViewSlots[kViewParameterCount] = {
    QH_LIST("ViewParamObjectNameHash"),
    QH_LIST("CameraObjectNameHash"),
    QH_LIST("FogObjectNameHash"),
    QH_VIEW(kU, TempVertexBufferSize),
    QH_VIEW(kU, Temp4ByteIndexBufferSize),
    QH_VIEW(kU, Temp2ByteIndexBufferSize),
    QH_VIEW(kU, TempBufferSize),
    QH_VIEW(kU, MaxDisplaysetNum),
    QH_VIEW(kU, PhysSceneObjectNameHash),
    QH_VIEW(kU, EffectDisplaylistDepthResolution),
    QH_VIEW(kU, EffectDisplaylistMaxPrimNum),
    QH_VIEW(kS, ShadowmapWidth),
    QH_VIEW(kS, ShadowmapHeight),
    QH_VIEW(kU, StaticNatureObjectNameHash),
    QH_VIEW(kU, MaxHairNum),
    QH_VIEW(kS, CubeShadowmapWidth),
    QH_VIEW(kS, PlaneShadowmapWidth),
    QH_VIEW(kS, PlaneShadowmapHeight),
    QH_VIEW(kU, EffectLightGroupID),
    QH_VIEW(kU, ClusterMaxLightNum),
    QH_VIEW(kU, ClusterLightIndexNum),
    QH_VIEW(0x5000003u, ClusterNum),
    QH_VIEW(kU, ClusterMaxSpotlightNum),
    QH_VIEW(0x8000002u, ShadowElevationClamp),
    QH_VIEW(kU, OcclusionCullingManagerNameHash),
    QH_VIEW(kU, LocalLightCullingType),
    QH_VIEW(kU, TileMaxLightNum),
    QH_VIEW(kU, TileLightIndexNum),
    QH_VIEW(0x5000002u, TileNum),
    QH_VIEW(kU, TileMaxSpotlightNum),
    QH_VIEW(kU, EffectParallelLightNum),
    QH_VIEW(kU, ClusterMaxDecalNum),
    QH_VIEW(kU, ClusterDecalIndexNum),
    QH_VIEW(0x5000003u, ClusterDecalNum),
    QH_VIEW(kU, MaxProjectionMapNum),
    QH_VIEW(kU, TempInstanceBufferSize),
    QH_VIEW(kU, MaxRainDropBoundaryNum),
    QH_VIEW(kU, ClusterMaxRefractionDecalNum),
    QH_VIEW(kU, EffectDisplaylistMaxGPUEffectObjectNum),
    QH_VIEW(kU, EffectDisplaylistMaxDecalParticleNum),
    QH_VIEW(kU, MaxGrassVertexDisplacementSphereNum),
    QH_VIEW(kU, GrassVertexDisplacementReso),
    QH_VIEW(kU, ClusterMaxSDFNum),
    QH_VIEW(kU, ClusterSDFIndexNum),
    QH_VIEW(kU, ClusterMaxPolyLightNum),
    QH_VIEW(kU, ClusterPolyLightIndexNum),
    QH_VIEW(kU, OctreeManagerObjectNameHash),
    QH_VIEW(kU, ScreenLayoutDLVertexBufferSize),
    QH_VIEW(kU, ScreenLayoutDLIndexBufferSize),
    QH_VIEW(kU, ScreenLayoutDLMaxRegisterObjectNum),
    QH_VIEW(kU, ScreenLayoutDLDataCopyBufferSize),
    QH_VIEW(kU, OcclusionCullingManagerNameHash6),
};

#undef QH_VIEW
#undef QH_LIST

struct S_VIEW_DESCRIPTOR_TABLE {
    S_PROPERTY_DESCRIPTOR entries[kViewParameterCount];
    constexpr S_VIEW_DESCRIPTOR_TABLE() : entries{} {
        for (std::uint32_t i = 0; i < kViewParameterCount; ++i) {
            entries[i] = ViewProperty(kViewSlots[i].typeCode, kViewSlots[i].name);
        }
    }
};
constexpr S_VIEW_DESCRIPTOR_TABLE kViewDescriptors;

std::uint32_t Override(std::uint32_t value, std::int32_t rendererOverride) {
    return rendererOverride >= 0 ? static_cast<std::uint32_t>(rendererOverride) : value;
}

// Reads up to 32 name hashes of a list parameter; answers their number.
std::uint32_t ReadHashList(const CParameterList* list, const char* name, const std::uint32_t** out) {
    const S_PARAMETER_RECORD* record =
        list != nullptr ? list->Find(qhgl::ComputeNameHash(name), E_PROPERTY_U32) : nullptr;
    if (record == nullptr || record->value == nullptr) {
        *out = nullptr;
        return 0;
    }
    *out = static_cast<const std::uint32_t*>(record->value);
    const std::uint32_t count = GetPropertyCount(record->typeCode);
    return count < kViewSlotCount ? count : kViewSlotCount;
}

// A strong reference to the object registered under `hash`, or null (the lookup reference is dropped).
// `needContents`: only an object whose contents exist is taken.
CObject* ResolveStrong(CWorkerContext* context, CEngine* engine, std::uint32_t hash, bool needContents) {
    if (hash == 0) {
        return nullptr;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(context, hash);
    CObject* object = CObjectReference::Get(reference);
    CObject* taken = nullptr;
    if (object != nullptr && (!needContents || object->m_instance != nullptr)) {
        object->AddRef();
        taken = object;
    }
    if (reference != nullptr) {
        CObjectReference::Release(reference, context, engine);
    }
    return taken;
}

void ReleaseHeld(CWorkerContext* context, CEngine* engine, CObject*& object) {
    if (object != nullptr) {
        object->Release(context, engine);
        object = nullptr;
    }
}

class CLockBits {
public:
    CLockBits(std::uint32_t* word, std::uint32_t bits) : m_word(word), m_bits(bits) {
        qhgl::SpinLockAcquireBits(m_word, m_bits);
    }
    ~CLockBits() { qhgl::SpinLockReleaseBits(m_word, m_bits); }
    CLockBits(const CLockBits&) = delete;
    CLockBits& operator=(const CLockBits&) = delete;

private:
    std::uint32_t* m_word;
    std::uint32_t m_bits;
};

// Takes bits only when none is held; false when one already was.
bool TryLockBits(std::uint32_t* word, std::uint32_t bits) {
    std::uint32_t current = __atomic_load_n(word, __ATOMIC_ACQUIRE);
    while ((current & bits) == 0) {
        if (__atomic_compare_exchange_n(word, &current, current | bits, true, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE)) {
            return true;
        }
    }
    return false;
}

} // namespace

void SetViewRendererSettingsFunction(ViewRendererSettingsFunction function) {
    g_rendererSettings.store(function, std::memory_order_release);
}

S_VIEW_RENDERER_SETTINGS GetViewRendererSettings(CEngine* engine) {
    S_VIEW_RENDERER_SETTINGS settings;
    const ViewRendererSettingsFunction function = g_rendererSettings.load(std::memory_order_acquire);
    if (function != nullptr) {
        function(engine, &settings);
    }
    return settings;
}

CViewObject::CViewObject(const S_VIEW_STORED_PARAMETERS& stored, CCommonViewSettingObjectTypeInfo* registered,
                         S_COMMON_VIEW_SETTING* own)
    : m_registeredSettings(registered), m_ownSettings(own), m_exchangeRecord(MakeInitialOverrideRecord()),
      m_stored(stored) {
    for (CRenderGraphContext& context : m_contexts) {
        context.m_effectParallelLightNum = stored.EffectParallelLightNum;
    }
}

CViewObject::~CViewObject() = default;

CRenderGraphContext* CViewObject::FinishFrameContext(CWorkerContext* context, CEngine* engine,
                                                     std::uint8_t frameFlag) {
    CRenderGraphContext* frame = m_current;
    if (frame != nullptr) {
        frame->SetFrameFlag(frameFlag);
        // The physics scene's text is its runtime object's; that kind is not built yet, so there is none to
        // copy (see docs/views.md).
        (void)engine;
    }
    m_current = nullptr;
    if (context == nullptr && frame != nullptr) {
        frame->CompleteFrame();
    }
    qhgl::SpinLockReleaseBits(&m_lockWord, FrameLockBit);
    return frame;
}

void CViewObject::RefreshFrameResources(CEngine* engine) {
    // The sky components of the nature objects are the nature library's (not built yet).
    for (CRenderGraphContext& context : m_contexts) {
        context.RefreshPools(engine);
    }
}

void CViewObject::ReleaseContents(CWorkerContext* context, CEngine* engine) {
    if (m_current != nullptr) {
        // The frame lock is held while a frame is open; finishing releases it.
        CRenderGraphContext* frame = FinishFrameContext(context, engine, 0);
        if (frame != nullptr) {
            frame->EndFrame(context, engine);
        }
    }
    for (S_VIEW_SLOT& slot : m_slots) {
        ReleaseHeld(context, engine, slot.camera);
        ReleaseHeld(context, engine, slot.viewParam);
    }
    for (CRenderGraphContext& frame : m_contexts) {
        frame.ReleaseRenderState(engine);
    }
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    for (TempBufferSet& set : m_tempBufferSets) {
        for (S_TEMP_BUFFER& buffer : set.buffers) {
            if (buffer.data != nullptr) {
                allocator->Free(buffer.data);
                buffer.data = nullptr;
            }
            buffer.capacity = 0;
            buffer.used.store(0, std::memory_order_relaxed);
        }
    }
    if (m_arenaBlock != nullptr) {
        allocator->Free(m_arenaBlock);
        m_arenaBlock = nullptr;
    }
    {
        CLockBits lock(&m_lockWord, kArrayLockBit);
        ReleaseHeld(context, engine, m_array);
    }
    ReleaseHeld(context, engine, m_physicsScene);
    for (CObject*& manager : m_occlusionManagers) {
        ReleaseHeld(context, engine, manager);
    }
    ReleaseHeld(context, engine, m_octreeManager);
    for (CObject*& nature : m_nature) {
        ReleaseHeld(context, engine, nature);
    }
    if (m_ownSettings != nullptr) {
        m_ownSettings->~S_COMMON_VIEW_SETTING();
        allocator->Free(m_ownSettings);
        m_ownSettings = nullptr;
    }
    EnabledViewMask.store(0, std::memory_order_release);
    m_requestMasks[0] = m_requestMasks[1] = m_requestMasks[2] = 0;
    RegisteredViewMask.store(0, std::memory_order_release);
}

std::int32_t CViewObject::AddViewSlot(CObject* viewParam, CObject* camera, bool request0, bool request1,
                                      bool request2) {
    if (viewParam == nullptr || camera == nullptr || !TryLockBits(&m_lockWord, FrameLockBit)) {
        return -1;
    }
    std::int32_t taken = -1;
    for (std::uint32_t n = 0; n < kViewSlotCount; ++n) {
        if (m_slots[n].camera != nullptr) {
            continue;
        }
        viewParam->AddRef();
        camera->AddRef();
        m_slots[n].viewParam = viewParam;
        m_slots[n].camera = camera;
        const std::uint32_t bit = 1u << n;
        EnabledViewMask.fetch_or(bit, std::memory_order_acq_rel);
        if (request0) {
            m_requestMasks[0] |= bit;
        }
        if (request1) {
            m_requestMasks[1] |= bit;
        }
        if (request2) {
            m_requestMasks[2] |= bit;
        }
        if (n == 0) {
            m_flags &= ~kViewFlagPreviousCameraValid;
        }
        taken = static_cast<std::int32_t>(n);
        break;
    }
    qhgl::SpinLockReleaseBits(&m_lockWord, FrameLockBit);
    return taken;
}

void CViewObject::ReleaseViewSlot(CWorkerContext* context, CEngine* engine, std::uint32_t slot) {
    if (slot >= kViewSlotCount) {
        return;
    }
    CLockBits lock(&m_lockWord, FrameLockBit);
    const std::uint32_t bit = 1u << slot;
    if ((EnabledViewMask.load(std::memory_order_acquire) & bit) == 0) {
        return;
    }
    ReleaseHeld(context, engine, m_slots[slot].viewParam);
    ReleaseHeld(context, engine, m_slots[slot].camera);
    EnabledViewMask.fetch_and(~bit, std::memory_order_acq_rel);
    for (std::uint32_t& mask : m_requestMasks) {
        mask &= ~bit;
    }
}

bool CViewObject::AddToViewArray(CWorkerContext* context, CEngine* engine, CObject* object) {
    CLockBits lock(&m_lockWord, kArrayLockBit);
    if (m_array == nullptr) {
        auto* info = dynamic_cast<IObjectTypeInfo*>(engine->FindTypeInfo(CObjectTypeInfo::kArrayHash));
        if (info == nullptr) {
            return false;
        }
        static constexpr std::uint32_t kMaxLength = 1024;
        const S_PARAMETER_RECORD record{kU32x1, qhgl::ComputeNameHash("ArrayMaxLength"), "ArrayMaxLength", 0,
                                        &kMaxLength};
        CParameterList list;
        list.m_count = 1;
        list.m_records = &record;
        CObject* array = engine->CreateObject(context, info, &list);
        if (array == nullptr) {
            return false;
        }
        m_array = array;
    }
    return CObjectArray::AddUnique(static_cast<CListContainer*>(m_array->m_instance), context, engine,
                                   object);
}

void CViewObject::RemoveFromArray(CWorkerContext* context, CEngine* engine, CObject* object) {
    CLockBits lock(&m_lockWord, kArrayLockBit);
    if (m_array != nullptr && m_array->m_instance != nullptr) {
        static_cast<CListContainer*>(m_array->m_instance)->RemoveAndRelease(context, engine, object);
    }
}

void CViewObject::SetExchangeRecord(const S_VIEW_OVERRIDE_RECORD& record) {
    m_exchangeRecord = record;
    m_flags |= kViewFlagExchangeRecord;
}

const S_VIEW_OVERRIDE_RECORD* CViewObject::GetExchangeRecord() {
    return (m_flags & kViewFlagExchangeRecord) != 0 ? &m_exchangeRecord : nullptr;
}

const S_VIEW_OVERRIDE_RECORD* CViewObject::TakeExchangeRecord() {
    const S_VIEW_OVERRIDE_RECORD* record = GetExchangeRecord();
    m_flags &= ~kViewFlagExchangeRecord;
    return record;
}

void CViewObject::SetExchangeValue(std::uint32_t value) {
    m_exchangeValue = value;
    m_flags |= kViewFlagExchangeValue;
}

const std::uint32_t* CViewObject::GetExchangeValue() {
    return (m_flags & kViewFlagExchangeValue) != 0 ? &m_exchangeValue : nullptr;
}

const std::uint32_t* CViewObject::TakeExchangeValue() {
    const std::uint32_t* value = GetExchangeValue();
    m_flags &= ~kViewFlagExchangeValue;
    return value;
}

void CViewObject::RefreshCommonViewSettings(CWorkerContext* context, CEngine* engine) {
    if (m_registeredSettings == nullptr || m_ownSettings == nullptr) {
        return;
    }
    S_COMMON_VIEW_SETTING& registered = m_registeredSettings->Settings();
    if (registered.Application != nullptr) {
        registered.Application->ApplyViewSetting(context, engine, this);
    }
    CopyCommonViewSettings(m_ownSettings, context, engine, &registered, GetExchangeRecord());
}

void StoreUnderViewLock(CViewObject* view, std::uint32_t value) {
    if (view == nullptr) {
        return;
    }
    CLockBits lock(&view->m_lockWord, kArrayLockBit);
    view->m_lockedValue = value;
}

CViewObject* GetViewObject(CObject* object) {
    if (object == nullptr || object->m_typeInfo == nullptr ||
        object->m_typeInfo->GetTypeHash() != kViewTypeHash) {
        return nullptr;
    }
    return static_cast<CViewObject*>(object->m_instance);
}

// ---- type info ------------------------------------------------------------------------------------------

ResultWord CViewObjectTypeInfo::Register(CEngine* engine) {
    static CViewObjectTypeInfo info;
    return engine->RegisterTypeInfo(kViewTypeHash, &info);
}

std::uint32_t CViewObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                       std::uint32_t first) const {
    return CopyDescriptors(kViewDescriptors.entries, kViewParameterCount, out, count, first);
}

std::uint32_t CViewObjectTypeInfo::GetParentTypeHash(std::uint32_t index) const {
    return index == 0 ? k3DCategoryHash : (index == 1 ? kRenderViewCategoryHash : 0u);
}

std::uint32_t CViewObjectTypeInfo::EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out,
                                                                 std::uint32_t count,
                                                                 std::uint32_t first) const {
    // The two live fields of the runtime object; the framework addresses them by offset.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static const S_PROPERTY_DESCRIPTOR kLive[2] = {
        S_PROPERTY_DESCRIPTOR{0x88000001u, qhgl::ComputeNameHash("NextBeginRegisterLightShaderTime"),
                              "NextBeginRegisterLightShaderTime",
                              offsetof(CViewObject, NextBeginRegisterLightShaderTime)},
        S_PROPERTY_DESCRIPTOR{0x88000001u, qhgl::ComputeNameHash("OneCycleDeltaTime"), "OneCycleDeltaTime",
                              offsetof(CViewObject, OneCycleDeltaTime)},
    };
#pragma GCC diagnostic pop
    return CopyDescriptors(kLive, 2, out, count, first);
}

ResultWord CViewObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                       const CParameterList* list) {
    // 1. Defaults, then the supplied values.
    S_VIEW_CREATION_BLOCK p;
    void* destinations[kViewParameterCount];
    std::uint32_t sizes[kViewParameterCount];
    for (std::uint32_t i = 0; i < kViewParameterCount; ++i) {
        destinations[i] =
            kViewSlots[i].offset >= 0 ? reinterpret_cast<std::uint8_t*>(&p) + kViewSlots[i].offset : nullptr;
        sizes[i] = static_cast<std::uint32_t>(GetPropertyValueSize(kViewSlots[i].typeCode));
    }
    CopyPropertyValues(this, destinations, sizes, kViewParameterCount, list);

    // 2. The registered common settings override some of them.
    auto* registered =
        dynamic_cast<CCommonViewSettingObjectTypeInfo*>(engine->FindTypeInfo(kCommonViewSettingTypeHash));
    std::uint32_t sdfInstanceCount = 8u * p.ClusterMaxSDFNum;
    if (registered != nullptr) {
        const S_COMMON_VIEW_SETTING& s = registered->Settings();
        auto nonZero = [](std::uint32_t& target, std::uint32_t value) {
            if (value != 0) {
                target = value;
            }
        };
        nonZero(p.EffectDisplaylistDepthResolution, s.EffectDisplaylistDepthResolution);
        nonZero(p.EffectDisplaylistMaxPrimNum, s.EffectDisplaylistMaxPrimNum);
        nonZero(p.ScreenLayoutDLVertexBufferSize, s.ScreenLayoutDLVertexBufferSize);
        nonZero(p.ScreenLayoutDLIndexBufferSize, s.ScreenLayoutDLIndexBufferSize);
        nonZero(p.ScreenLayoutDLMaxRegisterObjectNum, s.ScreenLayoutDLMaxRegisterObjectNum);
        nonZero(p.ScreenLayoutDLDataCopyBufferSize, s.ScreenLayoutDLDataCopyBufferSize);
        if (s.EffectLightGroupID >= 1 && s.EffectLightGroupID <= 8) {
            p.EffectLightGroupID = s.EffectLightGroupID;
        }
        if (s.ClusterMaxSDFInstanceNum != -1) {
            sdfInstanceCount = static_cast<std::uint32_t>(s.ClusterMaxSDFInstanceNum);
        }
        if (s.MaxSDFNum != -1) {
            p.ClusterMaxSDFNum = static_cast<std::uint32_t>(s.MaxSDFNum);
        }
        if (s.ClusterMaxPolyLightNum != -1) {
            p.ClusterMaxPolyLightNum = static_cast<std::uint32_t>(s.ClusterMaxPolyLightNum);
        }
    }

    // 3. The view-slot pairs.
    const std::uint32_t* viewParamHashes = nullptr;
    const std::uint32_t* cameraHashes = nullptr;
    const std::uint32_t viewParamCount = ReadHashList(list, "ViewParamObjectNameHash", &viewParamHashes);
    const std::uint32_t cameraCount = ReadHashList(list, "CameraObjectNameHash", &cameraHashes);
    const std::uint32_t pairCount = viewParamCount < cameraCount ? viewParamCount : cameraCount;

    // 4. The View's own settings, then the object.
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    void* settingsMemory = allocator->Allocate(sizeof(S_COMMON_VIEW_SETTING), &kViewAllocationTag);
    auto* own = settingsMemory != nullptr ? new (settingsMemory) S_COMMON_VIEW_SETTING() : nullptr;
    void* viewMemory = own != nullptr ? allocator->AllocateAligned(sizeof(CViewObject), alignof(CViewObject),
                                                                   &kViewAllocationTag)
                                      : nullptr;
    if (viewMemory == nullptr) {
        if (own != nullptr) {
            own->~S_COMMON_VIEW_SETTING();
            allocator->Free(own);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    const S_VIEW_STORED_PARAMETERS stored{p.EffectDisplaylistDepthResolution,
                                          p.EffectDisplaylistMaxPrimNum,
                                          p.EffectDisplaylistMaxGPUEffectObjectNum,
                                          p.EffectDisplaylistMaxDecalParticleNum,
                                          p.EffectLightGroupID,
                                          p.EffectParallelLightNum,
                                          p.ScreenLayoutDLVertexBufferSize,
                                          p.ScreenLayoutDLIndexBufferSize,
                                          p.ScreenLayoutDLMaxRegisterObjectNum,
                                          p.ScreenLayoutDLDataCopyBufferSize,
                                          p.ShadowmapWidth,
                                          p.ShadowmapHeight,
                                          p.CubeShadowmapWidth,
                                          p.PlaneShadowmapWidth,
                                          p.PlaneShadowmapHeight,
                                          {p.ShadowElevationClamp[0], p.ShadowElevationClamp[1]}};
    auto* view = new (viewMemory) CViewObject(stored, registered, own);

    // 5. Pairs whose two objects are both found take the lowest free slot.
    for (std::uint32_t i = 0; i < pairCount; ++i) {
        CObjectReference* paramReference = engine->FindObjectByNameHash(context, viewParamHashes[i]);
        CObjectReference* cameraReference = engine->FindObjectByNameHash(context, cameraHashes[i]);
        CObject* viewParam = CObjectReference::Get(paramReference);
        CObject* camera = CObjectReference::Get(cameraReference);
        if (viewParam != nullptr && camera != nullptr) {
            view->AddViewSlot(viewParam, camera, false, false, false);
        }
        if (paramReference != nullptr) {
            CObjectReference::Release(paramReference, context, engine);
        }
        if (cameraReference != nullptr) {
            CObjectReference::Release(cameraReference, context, engine);
        }
    }

    // 6. Scene-wide objects.
    view->m_physicsScene = ResolveStrong(context, engine, p.PhysSceneObjectNameHash, true);
    view->m_nature[0] = ResolveStrong(context, engine, p.StaticNatureObjectNameHash, false);
    view->m_occlusionManagers[0] = ResolveStrong(context, engine, p.OcclusionCullingManagerNameHash, true);
    view->m_occlusionManagers[6] = ResolveStrong(context, engine, p.OcclusionCullingManagerNameHash6, true);
    view->m_octreeManager = ResolveStrong(context, engine, p.OctreeManagerObjectNameHash, true);

    // 7. Frame-resource parameters.
    const S_VIEW_RENDERER_SETTINGS renderer = GetViewRendererSettings(engine);
    S_VIEW_FRAME_PARAMETERS f;
    f.renderWidth = renderer.renderWidth;
    f.renderHeight = renderer.renderHeight;
    f.cullingType = p.LocalLightCullingType;
    f.tempVertexBufferSize = Override(p.TempVertexBufferSize, renderer.tempVertexBufferSize);
    f.tempInstanceBufferSize = Override(p.TempInstanceBufferSize, renderer.tempInstanceBufferSize);
    f.temp4ByteIndexBufferSize = Override(p.Temp4ByteIndexBufferSize, renderer.temp4ByteIndexBufferSize);
    f.temp2ByteIndexBufferSize = Override(p.Temp2ByteIndexBufferSize, renderer.temp2ByteIndexBufferSize);
    f.tempBufferSize = (Override(p.TempBufferSize, renderer.tempBufferSize) + 15u) & ~15u;
    if (p.LocalLightCullingType == 1) {
        f.lightMax = p.ClusterMaxLightNum;
        f.spotLightMax = p.ClusterMaxSpotlightNum;
        f.lightIndexNum = p.ClusterLightIndexNum;
        f.lightCellWidth = p.ClusterNum[0] != 0 ? 64u : 0u;
        f.lightCellHeight = p.ClusterNum[1] != 0 ? 64u : 0u;
    } else if (p.LocalLightCullingType == 2) {
        f.lightMax = p.TileMaxLightNum;
        f.spotLightMax = p.TileMaxSpotlightNum;
        f.lightIndexNum = p.TileLightIndexNum;
        f.lightCellWidth = p.TileNum[0] != 0 ? 16u : 0u;
        f.lightCellHeight = p.TileNum[1] != 0 ? 16u : 0u;
    }
    if (p.LocalLightCullingType == 1) {
        for (std::uint32_t g = 0; g < 3; ++g) {
            f.decalMax[g] = Override(p.ClusterMaxDecalNum, renderer.clusterMaxDecalNum[g]);
            f.decalCellWidth[g] = p.ClusterDecalNum[0] != 0 ? 64u : 0u;
            f.decalCellHeight[g] = p.ClusterDecalNum[1] != 0 ? 64u : 0u;
        }
        f.refractionDecalMax = p.ClusterMaxRefractionDecalNum;
        f.decalIndexNum = p.ClusterDecalIndexNum;
    }
    f.grassSphereMax =
        Override(p.MaxGrassVertexDisplacementSphereNum, renderer.maxGrassVertexDisplacementSphereNum);
    f.projectionMapMax = Override(p.MaxProjectionMapNum, renderer.maxProjectionMapNum);
    f.sdfMax = p.ClusterMaxSDFNum;
    f.sdfInstanceCount = sdfInstanceCount;
    f.sdfIndexNum = p.ClusterSDFIndexNum;
    const bool clustered = p.LocalLightCullingType == 1 && renderer.activeCullingType == 1;
    f.sdfCellWidth = f.sdfCellHeight = (clustered && p.ClusterMaxSDFNum != 0) ? 64u : 0u;
    f.polyLightMax = p.ClusterMaxPolyLightNum;
    f.polyCellWidth = f.polyCellHeight = (clustered && p.ClusterMaxPolyLightNum != 0) ? 64u : 0u;
    f.maxDisplaysetNum = p.MaxDisplaysetNum;
    f.maxHairNum = p.MaxHairNum;
    for (int i = 0; i < 4; ++i) {
        f.rendererPool[i] = renderer.rendererPool[i];
    }
    f.rendererPool5[0] = renderer.rendererPool5[0];
    f.rendererPool5[1] = renderer.rendererPool5[1];
    f.rendererPool6 = renderer.rendererPool6;
    f.effectParallelLightNum = p.EffectParallelLightNum;

    // 8. One block for the four arenas, the two buffer sets, the contexts.
    bool ok = true;
    const std::uint64_t arenaBytes = f.tempBufferSize;
    if (arenaBytes != 0) {
        view->m_arenaBlock = static_cast<std::uint8_t*>(
            allocator->AllocateAligned(arenaBytes * kViewContextCount, 16, &kViewAllocationTag));
        ok = view->m_arenaBlock != nullptr;
    }
    const std::uint32_t bufferSizes[4] = {f.temp4ByteIndexBufferSize, f.temp2ByteIndexBufferSize,
                                          f.tempVertexBufferSize, f.tempInstanceBufferSize};
    for (TempBufferSet& set : view->m_tempBufferSets) {
        for (std::uint32_t b = 0; ok && b < 4; ++b) {
            if (bufferSizes[b] != 0) {
                set.buffers[b].data =
                    static_cast<std::uint8_t*>(allocator->Allocate(bufferSizes[b], &kViewAllocationTag));
                ok = set.buffers[b].data != nullptr;
                set.buffers[b].capacity = ok ? bufferSizes[b] : 0;
            }
        }
    }
    for (std::uint32_t c = 0; ok && c < kViewContextCount; ++c) {
        std::uint8_t* base = view->m_arenaBlock != nullptr ? view->m_arenaBlock + arenaBytes * c : nullptr;
        ok = view->m_contexts[c].InitializeContext(context, engine, f, base,
                                                   static_cast<std::uint32_t>(arenaBytes));
    }

    // 9. Step 0 (the build over the referenced objects) stays pending.
    if (!ok) {
        view->ReleaseContents(context, engine);
        view->~CViewObject();
        allocator->Free(view);
        object->ClearInstance();
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    object->m_instance = view;
    object->PresetBuildSteps(0xFE);
    return MakeResult(true);
}

ResultWord CViewObjectTypeInfo::BuildStep(CWorkerContext* context, CEngine* engine, CObject* object,
                                          std::uint32_t* step, bool* failed) {
    auto* view = static_cast<CViewObject*>(object->m_instance);
    if (*step != 0 || view == nullptr) {
        return MakeResult(*step <= 1);
    }
    for (S_VIEW_SLOT& slot : view->m_slots) {
        for (CObject* held : {slot.camera, slot.viewParam}) {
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
    }
    for (CObject** held : {&view->m_nature[0], &view->m_octreeManager}) {
        if (*held == nullptr) {
            continue;
        }
        const ResultWord result = (*held)->Build(context, engine);
        if (!IsSuccess(result)) {
            return result;
        }
        if ((*held)->m_instance == nullptr) {
            ReleaseHeld(context, engine, *held);
        }
    }
    *step = 1;
    return MakeResult(true);
}

void CViewObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* view = static_cast<CViewObject*>(object->m_instance);
    if (view != nullptr) {
        view->ReleaseContents(context, engine);
        view->~CViewObject();
        engine->GetObjectAllocator()->Free(view);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

} // namespace wexo::impl_qhgl
