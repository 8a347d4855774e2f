// The controller set of a model object: building from the model data, the broadcasts, the per-part update
// and step, and the binding to the shared work buffer.
#include "engine/physics/cloth/cloth_controller_set.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/core/debug_log.h"
#include "engine/core/math/math.h"
#include "engine/core/system.h"
#include "engine/physics/cloth/chain_cloth.h"
#include "engine/physics/cloth/cloth_kinds.h"
#include "engine/physics/cloth/cloth_ref_list.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "engine/physics/cloth/node_cloth.h"

namespace qhgl {

namespace {

constexpr u32 kClothAllocationCategory = 8;

constexpr u64 RoundUp16(u64 bytes) {
    return (bytes + 15u) & ~u64{15};
}

const S_CLOTH_MODEL_PARTS* SecondParts(const S_CLOTH_MODEL_SOURCE* source) {
    if (source->second == nullptr || source->second->modelData == nullptr) {
        return nullptr;
    }
    return &source->second->modelData->parts;
}

// Descriptors of a table whose kind has a creator installed; a table without one (or without its
// descriptor bytes) is left out with one log line.
u32 KindCount(u32 count, const u8* descriptors, bool creator, const char* name) {
    if (count == 0) {
        return 0;
    }
    if (descriptors == nullptr || !creator) {
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "cloth",
                 "%u %s descriptors left out: the kind is not part of this build", count, name);
        return 0;
    }
    return count;
}

template <typename T> bool ReplaceSlot(T** list, u32 count, u32 index, T* item) {
    if (index >= count) {
        return false;
    }
    if (item != nullptr) {
        item->AddReference();
    }
    if (list[index] != nullptr) {
        list[index]->Release();
    }
    list[index] = item;
    return true;
}

template <typename T> void ReleaseList(T** list, u32* count) {
    while (*count > 0) {
        T*& slot = list[*count - 1];
        if (slot != nullptr) {
            slot->Release();
            slot = nullptr;
        }
        --*count;
    }
}

// The part table of `part` in a model's data, or null when the model or the part is not there.
const S_CLOTH_MODEL_PART* PartOf(const S_CLOTH_MODEL_SOURCE* source, s32 part) {
    if (source == nullptr || source->modelData == nullptr || source->modelData->parts.parts == nullptr ||
        part < 0 || static_cast<u32>(part) >= source->modelData->parts.partCount) {
        return nullptr;
    }
    return &source->modelData->parts.parts[part];
}

// A part that names the controller in none of its physics references is not one the controller serves.
u32 RegistrationMask(const S_CLOTH_MODEL_PARTS& parts, u16 kind, u32 id) {
    u32 mask = 0;
    for (u32 k = 0; parts.parts != nullptr && k < parts.partCount; ++k) {
        const S_CLOTH_MODEL_PART& part = parts.parts[k];
        bool named = false;
        for (u32 r = 0; part.refs != nullptr && r < part.refCount && !named; ++r) {
            named = part.refs[r].kind == kind && part.refs[r].id == id;
        }
        if (!named) {
            mask |= 1u << (k % 32u);
        }
    }
    return mask;
}

} // namespace

void CClothControllerSet::SwitchFlag(u32 flag, bool on) {
    ForEach([&](CClothController& c) { c.ChangeFlags(on ? flag : 0u, on ? 0u : flag); });
}

template <typename F> void CClothControllerSet::ForEach(F&& f) {
    for (u32 i = 0; i < m_nodeCount; ++i) {
        if (m_nodeControllers[i] != nullptr) {
            f(*m_nodeControllers[i]);
        }
    }
    for (u32 i = 0; i < m_chainCount; ++i) {
        if (m_chainControllers[i] != nullptr) {
            f(*m_chainControllers[i]);
        }
    }
    for (u32 i = 0; i < m_countC; ++i) {
        if (m_controllersC[i] != nullptr) {
            f(*m_controllersC[i]);
        }
    }
    for (u32 i = 0; i < m_countD; ++i) {
        if (m_controllersD[i] != nullptr) {
            f(*m_controllersD[i]);
        }
    }
    for (u32 i = 0; i < m_countE; ++i) {
        if (m_controllersE[i] != nullptr) {
            f(*m_controllersE[i]);
        }
    }
    for (u32 i = 0; i < m_constraintCount; ++i) {
        if (m_constraintControllers[i] != nullptr) {
            f(*m_constraintControllers[i]);
        }
    }
}

template <typename F> void CClothControllerSet::ForEachStrand(F&& f) {
    for (u32 i = 0; i < m_strandCount; ++i) {
        if (m_strands[i] != nullptr) {
            f(*m_strands[i]);
        }
    }
}

CClothControllerSet* CClothControllerSet::Create(const S_CLOTH_MODEL_SOURCE* source,
                                                 const IModelAttachment* modelObject,
                                                 IMemoryAllocator* allocator, u32 extraColliders, bool locked,
                                                 bool registerParts) {
    if (source == nullptr || source->modelData == nullptr) {
        return nullptr;
    }
    const S_CLOTH_MODEL_DATA& data = *source->modelData;
    const S_CLOTH_KIND_CREATORS& creators = GetClothKindCreators();
    const u32 nodeCount = data.nodeCloths != nullptr ? data.nodeClothCount : 0;
    const u32 chainCount = data.chains != nullptr ? data.chainCount : 0;
    const u32 thirdCount =
        KindCount(data.thirdKindCount, data.thirdKinds, creators.createThird != nullptr, "third-kind");
    const u32 fifthCount =
        KindCount(data.fifthKindCount, data.fifthKinds, creators.createFifth != nullptr, "fifth-kind");
    const u32 constraintCount = KindCount(data.constraintCount, data.constraints,
                                          creators.createConstraint != nullptr, "constraint cloth");
    const u32 constraintShortCount =
        KindCount(data.constraintShortCount, data.constraintShorts, creators.createConstraintShort != nullptr,
                  "short-form constraint cloth");
    const u32 strandCount =
        KindCount(data.strandCount, data.strands, creators.createStrand != nullptr, "strand");
    if (nodeCount == 0 && chainCount == 0 && thirdCount == 0 && fifthCount == 0 && constraintCount == 0 &&
        constraintShortCount == 0 && strandCount == 0) {
        return nullptr;
    }
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr) {
        return nullptr;
    }
    const u64 pointer = sizeof(void*);
    const u64 headerBytes = RoundUp16(sizeof(CClothControllerSet));
    const u64 arrayBytes[6] = {
        RoundUp16(nodeCount * pointer),
        RoundUp16(chainCount * pointer),
        RoundUp16(thirdCount * pointer),
        RoundUp16(fifthCount * pointer),
        RoundUp16((static_cast<u64>(constraintCount) + constraintShortCount) * pointer),
        RoundUp16(strandCount * pointer),
    };
    u64 total = headerBytes;
    for (const u64 bytes : arrayBytes) {
        total += bytes;
    }
    const AllocationTag tag(kClothAllocationCategory);
    void* block = allocator->AllocateAlignedCleared(total, 16, &tag);
    if (block == nullptr) {
        return nullptr;
    }
    auto* set = new (block) CClothControllerSet();
    set->m_workBuffer = CClothWorkBuffer::Shared().Acquire();
    set->SetAllocator(allocator);
    u8* at = static_cast<u8*>(block) + headerBytes;
    const auto place = [&](u32 list) {
        void* p = at;
        at += arrayBytes[list];
        return p;
    };
    set->m_nodeControllers = static_cast<CClothNodeController**>(place(0));
    set->m_chainControllers = static_cast<CClothChainController**>(place(1));
    set->m_controllersC = static_cast<CClothControllerC**>(place(2));
    set->m_controllersE = static_cast<CClothControllerE**>(place(3));
    set->m_controllersD = reinterpret_cast<CClothControllerD**>(set->m_controllersE);
    set->m_constraintControllers = static_cast<CClothConstraintController**>(place(4));
    set->m_strands = static_cast<CClothStrand**>(place(5));
    set->m_source = source;

    const S_CLOTH_MODEL_PARTS* second = SecondParts(source);
    const auto fail = [&]() -> CClothControllerSet* {
        Destroy(set);
        return nullptr;
    };
    for (u32 i = 0; i < nodeCount; ++i) {
        CClothNodeController* controller = set->CreateNodeController(
            data.nodeCloths[i], &data.parts, modelObject, second, extraColliders, locked);
        if (controller == nullptr) {
            return fail();
        }
        set->m_nodeControllers[set->m_nodeCount++] = controller;
        if (registerParts) {
            controller->partMask |= RegistrationMask(data.parts, kClothPartRefNodeCloth, i);
        }
    }
    for (u32 i = 0; i < thirdCount; ++i) {
        CClothControllerC* controller =
            creators.createThird(set, data.thirdKinds + static_cast<u64>(i) * kClothThirdKindDescriptorSize,
                                 &data.parts, modelObject, second, extraColliders, locked);
        if (controller == nullptr) {
            return fail();
        }
        set->m_controllersC[set->m_countC++] = controller;
        if (registerParts) {
            controller->partMask |=
                RegistrationMask(data.parts, kClothPartRefNodeCloth, kClothThirdKindRegistrationBase + i);
        }
    }
    for (u32 i = 0; i < chainCount; ++i) {
        CClothChainController* controller = set->CreateChainController(
            data.chains[i], &data.parts, modelObject, second, extraColliders, locked);
        if (controller == nullptr) {
            return fail();
        }
        set->m_chainControllers[set->m_chainCount++] = controller;
    }
    for (u32 i = 0; i < fifthCount; ++i) {
        CClothControllerE* controller =
            creators.createFifth(set, data.fifthKinds + static_cast<u64>(i) * kClothFifthKindDescriptorSize,
                                 &data.parts, modelObject, second, extraColliders, locked);
        if (controller == nullptr) {
            return fail();
        }
        set->m_controllersE[set->m_countE++] = controller;
    }
    for (u32 i = 0; i < constraintCount + constraintShortCount; ++i) {
        const bool shortForm = i >= constraintCount;
        CClothConstraintController* controller =
            shortForm ? creators.createConstraintShort(
                            set,
                            data.constraintShorts +
                                static_cast<u64>(i - constraintCount) * kClothConstraintShortDescriptorSize,
                            &data.parts, modelObject, second, extraColliders, locked)
                      : creators.createConstraint(
                            set, data.constraints + static_cast<u64>(i) * kClothConstraintDescriptorSize,
                            &data.parts, modelObject, second, extraColliders, locked);
        if (controller == nullptr) {
            return fail();
        }
        set->m_constraintControllers[set->m_constraintCount++] = controller;
    }
    for (u32 i = 0; i < strandCount; ++i) {
        CClothStrand* strand = creators.createStrand(allocator);
        if (strand == nullptr) {
            return fail();
        }
        set->m_strands[set->m_strandCount++] = strand;
        if (!strand->Init(data.strands + static_cast<u64>(i) * kClothStrandDescriptorSize, &data.parts,
                          modelObject)) {
            return fail();
        }
    }
    if (set->m_constraintCount == 0 && set->m_strandCount == 0) {
        return set;
    }
    // Constraint cloths and strands share one reference list.
    set->m_sharedRefs = CClothRefList::Create(5, allocator);
    if (set->m_sharedRefs == nullptr) {
        return fail();
    }
    for (u32 i = 0; i < set->m_constraintCount; ++i) {
        set->m_constraintControllers[i]->SetSharedRefs(set->m_sharedRefs);
    }
    set->ForEachStrand([&](CClothStrand& strand) { strand.SetSharedRefs(set->m_sharedRefs); });
    return set;
}

void CClothControllerSet::Destroy(CClothControllerSet* set) {
    if (set == nullptr) {
        return;
    }
    set->ReleaseControllers();
    if (set->m_workBuffer != nullptr) {
        set->m_workBuffer->Release();
    }
    IMemoryAllocator* allocator = set->m_allocator;
    set->~CClothControllerSet();
    allocator->Free(set);
}

void CClothControllerSet::ReleaseControllers() {
    ReleaseList(m_nodeControllers, &m_nodeCount);
    ReleaseList(m_chainControllers, &m_chainCount);
    ReleaseList(m_controllersC, &m_countC);
    ReleaseList(m_controllersD, &m_countD);
    ReleaseList(m_controllersE, &m_countE);
    ReleaseList(m_constraintControllers, &m_constraintCount);
    ReleaseList(m_strands, &m_strandCount);
    if (m_strandGrid != nullptr) {
        m_strandGrid->Release();
        m_strandGrid = nullptr;
    }
    if (m_sharedRefs != nullptr) {
        m_sharedRefs->Release();
        m_sharedRefs = nullptr;
    }
    m_registeredCount = 0;
}

void CClothControllerSet::SetAllocator(IMemoryAllocator* allocator) {
    m_allocator = allocator;
    if (m_workBuffer != nullptr && m_workBuffer->GetAllocator() == nullptr) {
        m_workBuffer->SetAllocator(allocator, 0);
    }
}

bool CClothControllerSet::RegisterWorkSpace(u32 bytes) {
    if (m_workBuffer == nullptr || !m_workBuffer->Reserve(bytes)) {
        return false;
    }
    ++m_registeredCount;
    return true;
}

void CClothControllerSet::SetWorkBuffer(CClothWorkBuffer* buffer) {
    CClothWorkBuffer& shared = CClothWorkBuffer::Shared();
    if (buffer == nullptr) {
        buffer = &shared;
    }
    if (buffer == m_workBuffer) {
        return;
    }
    buffer->Acquire();
    if (buffer == &shared && buffer->GetAllocator() == nullptr) {
        buffer->SetAllocator(m_allocator, 0);
    }
    CClothWorkBuffer* old = m_workBuffer;
    if (old != nullptr) {
        if (buffer->GetAllocator() == nullptr) {
            buffer->SetAllocator(old->GetAllocator(), 0);
        }
        if (m_registeredCount != 0) {
            buffer->Reserve(old->GetSize());
        }
        old->Release();
    }
    m_workBuffer = buffer;
}

bool CClothControllerSet::SetNodeController(u32 index, CClothNodeController* controller) {
    if (index >= m_nodeCount) {
        return false;
    }
    if (controller != nullptr) {
        controller->AddReference();
    }
    if (m_nodeControllers[index] != nullptr) {
        m_nodeControllers[index]->Release();
    }
    m_nodeControllers[index] = controller;
    return true;
}

CClothNodeController* CClothControllerSet::CreateNodeController(const S_CLOTH_NODE_PARAM& param,
                                                                const S_CLOTH_MODEL_PARTS* modelData,
                                                                const IModelAttachment* modelObject,
                                                                const S_CLOTH_MODEL_PARTS* secondModelData,
                                                                u32 extraColliders, bool locked) {
    EClothBuildError error = EClothBuildError::None;
    CClothNodeController* controller =
        CClothNodeController::Create(param, m_allocator, modelObject, locked, &error);
    if (controller == nullptr) {
        return nullptr;
    }
    controller->SetModelData(modelData, secondModelData);
    if (!controller->SetGroups(param.groupCount, param.groups) ||
        !controller->ReserveColliders(controller->GetColliderCount() + extraColliders) ||
        !RegisterWorkSpace(0)) {
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "cloth",
                 "node cloth refused: out of memory");
        controller->Release();
        return nullptr;
    }
    controller->Rebind();
    return controller;
}

CClothChainController* CClothControllerSet::CreateChainController(const S_CLOTH_CHAIN_PARAM& param,
                                                                  const S_CLOTH_MODEL_PARTS* modelData,
                                                                  const IModelAttachment* modelObject,
                                                                  const S_CLOTH_MODEL_PARTS* secondModelData,
                                                                  u32 extraColliders, bool locked) {
    EChainBuildError error = EChainBuildError::None;
    CClothChainController* controller =
        CClothChainController::Create(param, m_allocator, modelObject, locked, &error);
    if (controller == nullptr) {
        return nullptr;
    }
    controller->SetModelData(modelData, secondModelData);
    if (!controller->SetGroups(param.groupCount, param.groups) ||
        !controller->ReserveColliders(controller->GetColliderCount() + extraColliders) ||
        !RegisterWorkSpace(0)) {
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "cloth",
                 "joint chain refused: out of memory");
        controller->Release();
        return nullptr;
    }
    controller->Rebind();
    return controller;
}

bool CClothControllerSet::SetChainController(u32 index, CClothChainController* controller) {
    if (index >= m_chainCount) {
        return false;
    }
    if (controller != nullptr) {
        controller->AddReference();
    }
    if (m_chainControllers[index] != nullptr) {
        m_chainControllers[index]->Release();
    }
    m_chainControllers[index] = controller;
    return true;
}

void CClothControllerSet::WriteBackChain(const CClothChainController& chain, s32 part) const {
    const S_CLOTH_MODEL_DATA* data = m_source->modelData;
    if (data == nullptr || data->parts.parts == nullptr || part < 0 ||
        static_cast<u32>(part) >= data->parts.partCount) {
        return;
    }
    const S_CLOTH_MODEL_PART& p = data->parts.parts[part];
    chain.WriteBack(m_source->jointMatrices, p.paletteSlots, p.jointCount);
}

void CClothControllerSet::SetActive(bool active) {
    ForEach([&](CClothController& c) { c.SetActive(active); });
    ForEachStrand([&](CClothStrand& strand) {
        strand.flags = active ? (strand.flags & ~u32{kStrandSuspended}) : (strand.flags | kStrandSuspended);
    });
}

void CClothControllerSet::SetGroupCollidersEnabled(u32 groupId, bool enabled) {
    ForEach([&](CClothController& c) { c.SetGroupCollidersEnabled(groupId, enabled); });
}

void CClothControllerSet::AddCollider(const S_CLOTH_SHAPE_RECORD* shape, const IModelAttachment* model) {
    ForEach([&](CClothController& c) { c.AddCollider(shape, model); });
}

void CClothControllerSet::AddColliderGroup(const S_CLOTH_MODEL_PARTS* groups, const IModelAttachment* model,
                                           u32 groupId) {
    ForEach([&](CClothController& c) { c.AddColliderGroup(groups, model, groupId); });
}

void CClothControllerSet::ClearColliders() {
    ForEach([](CClothController& c) { c.ClearColliders(); });
}

void CClothControllerSet::RemoveCollidersOfModel(const IModelAttachment* model) {
    ForEach([&](CClothController& c) { c.RemoveCollidersOfModel(model); });
}

void CClothControllerSet::RemoveColliderGroup(u32 groupId) {
    ForEach([&](CClothController& c) { c.RemoveColliderGroup(groupId); });
}

void CClothControllerSet::RemoveCollidersOfShape(const S_CLOTH_SHAPE_RECORD* shape) {
    ForEach([&](CClothController& c) { c.RemoveCollidersOfShape(shape); });
}

void CClothControllerSet::SetSoftLimitEnabled(bool on) {
    SwitchFlag(kClothSoftAccelLimit, on);
}

void CClothControllerSet::SetNodeSpeedLimitEnabled(bool on) {
    SwitchFlag(kClothNodeSpeedLimit, on);
}

void CClothControllerSet::SetTeleportTestEnabled(bool on) {
    SwitchFlag(kClothTeleportTest, on);
}

void CClothControllerSet::SetFailLimits(float linear, float angular) {
    ForEach([&](CClothController& c) {
        c.linearAccelFail = linear * linear;
        c.angularAccelFail = angular * angular;
    });
}

void CClothControllerSet::SetSoftLimits(float linear, float angular) {
    ForEach([&](CClothController& c) {
        c.linearAccelSoft = linear * linear;
        c.angularAccelSoft = angular * angular;
    });
}

void CClothControllerSet::SetNodeSpeedLimit(float x) {
    ForEach([&](CClothController& c) { c.nodeSpeedLimit = x * 1000.0f; });
}

void CClothControllerSet::SetWind(const S_VECTOR4& wind) {
    const S_VECTOR4 w{wind.x, wind.y, wind.z, 0.0f};
    ForEach([&](CClothController& c) { c.wind = w; });
    ForEachStrand([&](CClothStrand& strand) { strand.wind = wind; });
}

void CClothControllerSet::SetForceCallback(ClothForceCallback callback, u64 userData) {
    ForEach([&](CClothController& c) { c.SetForceCallback(callback, userData); });
    ForEachStrand([&](CClothStrand& strand) {
        strand.forceCallback = callback;
        strand.forceUserData = userData;
        strand.flags = callback != nullptr ? (strand.flags | kStrandForceCallback)
                                           : (strand.flags & ~u32{kStrandForceCallback});
    });
}

void CClothControllerSet::SetForceCallbackMode(s32 mode) {
    for (u32 i = 0; i < m_constraintCount; ++i) {
        if (m_constraintControllers[i] != nullptr) {
            m_constraintControllers[i]->SetForceCallbackMode(mode);
        }
    }
    ForEachStrand([&](CClothStrand& strand) { strand.SetForceCallbackMode(mode); });
}

void CClothControllerSet::BeginFrame(u32 frameWord) {
    // Node cloths keep one state here: only the third kinds and the constraint cloths swap.
    for (u32 i = 0; i < m_countC; ++i) {
        if (m_controllersC[i] != nullptr) {
            m_controllersC[i]->BeginFrame(frameWord);
        }
    }
    for (u32 i = 0; i < m_constraintCount; ++i) {
        if (m_constraintControllers[i] != nullptr) {
            m_constraintControllers[i]->BeginFrame(frameWord);
        }
    }
}

void CClothControllerSet::SetBoundsEachStep(bool on) {
    // Node cloths and the third kind only.
    const u32 set = on ? kClothBoundsEachStep : 0u;
    const u32 clear = on ? 0u : kClothBoundsEachStep;
    for (u32 i = 0; i < m_nodeCount; ++i) {
        if (m_nodeControllers[i] != nullptr) {
            m_nodeControllers[i]->ChangeFlags(set, clear);
        }
    }
    for (u32 i = 0; i < m_countC; ++i) {
        if (m_controllersC[i] != nullptr) {
            m_controllersC[i]->ChangeFlags(set, clear);
        }
    }
}

void CClothControllerSet::RequestReset() {
    ForEach([](CClothController& c) { c.RequestReset(); });
    ForEachStrand([](CClothStrand& strand) { strand.ResetNow(); });
}

void CClothControllerSet::Reanchor(float scale) {
    ForEach([&](CClothController& c) { c.RequestSettle(kClothReanchor, scale); });
    ForEachStrand([](CClothStrand& strand) { strand.flags |= kStrandReanchor; });
}

void CClothControllerSet::Reset(float scale) {
    ForEach([&](CClothController& c) { c.RequestSettle(kClothResetScaled, scale); });
    ForEachStrand([&](CClothStrand& strand) {
        strand.flags |= kStrandReanchor | kStrandReset | (scale > 0.0f ? u32{kStrandResetSettled} : 0u);
        strand.settleValue = scale;
    });
}

void CClothControllerSet::ResetRoots() {
    for (u32 i = 0; i < m_nodeCount; ++i) {
        if (m_nodeControllers[i] != nullptr) {
            m_nodeControllers[i]->ResetRoot(nullptr);
        }
    }
    for (u32 i = 0; i < m_chainCount; ++i) {
        if (m_chainControllers[i] != nullptr) {
            m_chainControllers[i]->ResetRoot(nullptr);
        }
    }
    const auto resetRoot = [](auto** list, u32 count) {
        for (u32 i = 0; i < count; ++i) {
            if (list[i] != nullptr) {
                list[i]->ResetRootWithoutRecord();
            }
        }
    };
    resetRoot(m_controllersC, m_countC);
    resetRoot(m_controllersD, m_countD);
    resetRoot(m_controllersE, m_countE);
    resetRoot(m_constraintControllers, m_constraintCount);
}

void CClothControllerSet::RefreshSecondModelData() {
    const S_CLOTH_MODEL_PARTS* second = SecondParts(m_source);
    ForEach([&](CClothController& c) { c.SetSecondModelData(second); });
}

void CClothControllerSet::ClearSecondModelData() {
    ForEach([&](CClothController& c) { c.SetSecondModelData(nullptr); });
}

void CClothControllerSet::UpdatePart(float dt) {
    const s32 part = m_source->partIndex;
    for (u32 i = 0; i < m_nodeCount; ++i) {
        CClothNodeController* c = m_nodeControllers[i];
        if (c != nullptr && TakesPart(*c, part)) {
            c->Update(dt, nullptr);
        }
    }
    for (u32 i = 0; i < m_chainCount; ++i) {
        CClothChainController* c = m_chainControllers[i];
        if (c != nullptr && TakesPart(*c, part)) {
            c->Update(dt, nullptr);
            WriteBackChain(*c, part);
        }
    }
    UpdateFurtherKinds(part, dt, false);
    // Strands take no part test and are not stepped through records; they meet in the grid afterwards.
    ForEachStrand([&](CClothStrand& strand) { strand.Update(dt, m_source->jointMatrices); });
    if (m_strandGrid != nullptr && m_strandCount > 0 && m_strands[0] != nullptr) {
        m_strandGrid->previousRoot = m_strandGrid->currentRoot;
        m_strandGrid->currentRoot = m_strands[0]->GetRootMatrix();
        S_MATRIX inverse = MatrixIdentity();
        if (!MatrixInverseAffine(&inverse, &m_strandGrid->currentRoot)) {
            inverse = MatrixIdentity();
        }
        m_strandGrid->currentInverse = inverse;
        m_strandGrid->Advance(dt);
        ForEachStrand([&](CClothStrand& strand) { strand.AddToGrid(m_strandGrid); });
        m_strandGrid->Solve();
        ForEachStrand([&](CClothStrand& strand) { strand.ReadGridCorrection(m_strandGrid, dt); });
    }
}

void CClothControllerSet::UpdateFurtherKinds(s32 part, float dt, bool withRecords) {
    const S_CLOTH_MODEL_PART* table = PartOf(m_source, part);
    S_MATRIX* joints = m_source->jointMatrices;
    for (u32 i = 0; i < m_countC; ++i) {
        CClothControllerC* c = m_controllersC[i];
        if (c != nullptr && TakesPart(*c, part)) {
            c->Update(dt, withRecords ? c->AcquireReadRecord() : nullptr);
        }
    }
    for (u32 i = 0; i < m_countD; ++i) {
        CClothControllerD* c = m_controllersD[i];
        if (c != nullptr && TakesPart(*c, part)) {
            const S_CLOTH_FRAME_INPUT* record = withRecords ? c->AcquireReadRecord() : nullptr;
            c->Update(dt, record);
            c->WriteBack(joints, table, record);
        }
    }
    for (u32 i = 0; i < m_countE; ++i) {
        CClothControllerE* c = m_controllersE[i];
        if (c != nullptr && TakesPart(*c, part)) {
            const S_CLOTH_FRAME_INPUT* record = withRecords ? c->AcquireReadRecord() : nullptr;
            c->Update(dt, record);
            c->WriteBack(joints, table, record);
        }
    }
    for (u32 i = 0; i < m_constraintCount; ++i) {
        CClothConstraintController* c = m_constraintControllers[i];
        if (c != nullptr && TakesPart(*c, part)) {
            c->Update(dt, withRecords ? c->AcquireReadRecord() : nullptr, joints);
        }
    }
}

void CClothControllerSet::PublishFrameInput(s32 part) {
    // The stepping thread reads the joints through the part's remap tables; the second model is stepped
    // with its own current part.
    S_CLOTH_FRAME_SOURCE frame{};
    if (const S_CLOTH_MODEL_PART* p = PartOf(m_source, part); p != nullptr) {
        frame.jointMatrices = m_source->jointMatrices;
        frame.paletteCount = p->paletteCount;
        frame.jointRemap = p->paletteSlots;
        frame.remapCount = p->paletteSlots != nullptr ? p->jointCount : 0;
    }
    const S_CLOTH_MODEL_SOURCE* second = m_source != nullptr ? m_source->second : nullptr;
    if (const S_CLOTH_MODEL_PART* p = PartOf(second, second != nullptr ? second->partIndex : -1);
        p != nullptr) {
        frame.secondJointMatrices = second->jointMatrices;
        frame.secondPaletteCount = p->paletteCount;
        frame.secondJointRemap = p->paletteSlots;
        frame.secondRemapCount = p->paletteSlots != nullptr ? p->jointCount : 0;
    }
    ForEach([&](CClothController& c) {
        if (TakesPart(c, part)) {
            c.PublishFrameInput(&frame);
        }
    });
}

void CClothControllerSet::StepPart(s32 part, float dt) {
    for (u32 i = 0; i < m_nodeCount; ++i) {
        CClothNodeController* c = m_nodeControllers[i];
        if (c != nullptr && TakesPart(*c, part)) {
            c->Update(dt, c->AcquireReadRecord());
        }
    }
    for (u32 i = 0; i < m_chainCount; ++i) {
        CClothChainController* c = m_chainControllers[i];
        if (c != nullptr && TakesPart(*c, part)) {
            c->Update(dt, c->AcquireReadRecord());
            WriteBackChain(*c, part);
        }
    }
    UpdateFurtherKinds(part, dt, true);
}

bool CClothControllerSet::SetControllerC(u32 index, CClothControllerC* controller) {
    return ReplaceSlot(m_controllersC, m_countC, index, controller);
}

bool CClothControllerSet::SetControllerD(u32 index, CClothControllerD* controller) {
    return ReplaceSlot(m_controllersD, m_countD, index, controller);
}

bool CClothControllerSet::SetControllerE(u32 index, CClothControllerE* controller) {
    return ReplaceSlot(m_controllersE, m_countE, index, controller);
}

bool CClothControllerSet::SetConstraintController(u32 index, CClothConstraintController* controller) {
    return ReplaceSlot(m_constraintControllers, m_constraintCount, index, controller);
}

bool CClothControllerSet::SetStrand(u32 index, CClothStrand* strand) {
    return ReplaceSlot(m_strands, m_strandCount, index, strand);
}

void CClothControllerSet::CreateDebugDisplays() {
    for (u32 i = 0; i < m_constraintCount; ++i) {
        if (m_constraintControllers[i] != nullptr) {
            m_constraintControllers[i]->CreateDebugDisplay(i);
        }
    }
    for (u32 i = 0; i < m_strandCount; ++i) {
        if (m_strands[i] != nullptr) {
            m_strands[i]->CreateDebugDisplay(i);
        }
    }
}

void CClothControllerSet::WriteDebugDisplays(void* context) {
    for (u32 i = 0; i < m_constraintCount; ++i) {
        if (m_constraintControllers[i] != nullptr) {
            m_constraintControllers[i]->WriteDebugDisplay(context);
        }
    }
    ForEachStrand([&](CClothStrand& strand) { strand.WriteDebugDisplay(context); });
}

void CClothControllerSet::DrawDebug(S_CLOTH_DEBUG_DRAW_CONTEXT* context) {
    for (u32 i = 0; i < m_constraintCount; ++i) {
        if (m_constraintControllers[i] != nullptr) {
            m_constraintControllers[i]->DrawDebug(context);
        }
    }
    ForEachStrand([&](CClothStrand& strand) { strand.DrawDebug(context); });
}

bool CClothControllerSet::CreateStrandGrid(u32 resolution) {
    if (m_strandGrid != nullptr) {
        m_strandGrid->Release();
        m_strandGrid = nullptr;
    }
    const S_CLOTH_KIND_CREATORS& creators = GetClothKindCreators();
    const u32 half = resolution / 2;
    if (creators.createStrandGrid == nullptr || half == 0) {
        return false; // no grid kind in this build, or no cell to make
    }
    CClothStrandGrid* grid = creators.createStrandGrid(m_allocator);
    if (grid == nullptr) {
        return false;
    }
    const float cell = 100.0f / static_cast<float>(half);
    if (!grid->SetUp(S_VECTOR4{-100.0f, -100.0f, -100.0f, 1.0f}, S_VECTOR4{100.0f, 100.0f, 100.0f, 1.0f},
                     cell)) {
        grid->Release();
        return false;
    }
    m_strandGrid = grid;
    return true;
}

} // namespace qhgl
