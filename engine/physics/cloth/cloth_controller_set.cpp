// The controller set of a model object: building from the model data, the broadcasts, the per-part update
// and step, and the binding to the shared work buffer.
#include "engine/physics/cloth/cloth_controller_set.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/core/debug_log.h"
#include "engine/core/system.h"
#include "engine/physics/cloth/chain_cloth.h"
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

// Tables of controller kinds this build does not make are left out with one log line each.
void ReportKindsLeftOut(const S_CLOTH_MODEL_DATA& data) {
    const struct {
        u32 count;
        const char* name;
    } tables[] = {
        {data.thirdKindCount, "third-kind"},
        {data.fifthKindCount, "fifth-kind"},
        {data.constraintCount + data.constraintShortCount, "constraint cloth"},
        {data.strandCount, "strand"},
    };
    for (const auto& table : tables) {
        if (table.count != 0) {
            DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "cloth",
                     "%u %s descriptors left out: the kind is not part of this build", table.count,
                     table.name);
        }
    }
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
}

CClothControllerSet* CClothControllerSet::Create(const S_CLOTH_MODEL_SOURCE* source,
                                                 const IModelAttachment* modelObject,
                                                 IMemoryAllocator* allocator, u32 extraColliders, bool locked,
                                                 bool registerParts) {
    if (source == nullptr || source->modelData == nullptr) {
        return nullptr;
    }
    const S_CLOTH_MODEL_DATA& data = *source->modelData;
    ReportKindsLeftOut(data);
    const u32 nodeCount = data.nodeCloths != nullptr ? data.nodeClothCount : 0;
    const u32 chainCount = data.chains != nullptr ? data.chainCount : 0;
    if (nodeCount == 0 && chainCount == 0) {
        return nullptr;
    }
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr) {
        return nullptr;
    }
    const u64 headerBytes = RoundUp16(sizeof(CClothControllerSet));
    const u64 nodeBytes = RoundUp16(static_cast<u64>(nodeCount) * sizeof(CClothNodeController*));
    const u64 listBytes =
        nodeBytes + RoundUp16(static_cast<u64>(chainCount) * sizeof(CClothChainController*));
    const AllocationTag tag(kClothAllocationCategory);
    void* block = allocator->AllocateAlignedCleared(headerBytes + listBytes, 16, &tag);
    if (block == nullptr) {
        return nullptr;
    }
    auto* set = new (block) CClothControllerSet();
    set->m_workBuffer = CClothWorkBuffer::Shared().Acquire();
    set->SetAllocator(allocator);
    set->m_nodeControllers = reinterpret_cast<CClothNodeController**>(static_cast<u8*>(block) + headerBytes);
    set->m_chainControllers =
        reinterpret_cast<CClothChainController**>(static_cast<u8*>(block) + headerBytes + nodeBytes);
    set->m_source = source;

    const S_CLOTH_MODEL_PARTS* second = SecondParts(source);
    for (u32 i = 0; i < nodeCount; ++i) {
        CClothNodeController* controller = set->CreateNodeController(
            data.nodeCloths[i], &data.parts, modelObject, second, extraColliders, locked);
        if (controller == nullptr) {
            Destroy(set);
            return nullptr;
        }
        set->m_nodeControllers[set->m_nodeCount++] = controller;
        if (registerParts) {
            controller->partMask |= RegistrationMask(data.parts, kClothPartRefNodeCloth, i);
        }
    }
    for (u32 i = 0; i < chainCount; ++i) {
        CClothChainController* controller = set->CreateChainController(
            data.chains[i], &data.parts, modelObject, second, extraColliders, locked);
        if (controller == nullptr) {
            Destroy(set);
            return nullptr;
        }
        set->m_chainControllers[set->m_chainCount++] = controller;
    }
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
    while (m_chainCount > 0) {
        CClothChainController*& slot = m_chainControllers[m_chainCount - 1];
        if (slot != nullptr) {
            slot->Release();
            slot = nullptr;
        }
        --m_chainCount;
    }
    while (m_nodeCount > 0) {
        CClothNodeController*& slot = m_nodeControllers[m_nodeCount - 1];
        if (slot != nullptr) {
            slot->Release();
            slot = nullptr;
        }
        --m_nodeCount;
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
}

void CClothControllerSet::SetForceCallback(ClothForceCallback callback, u64 userData) {
    ForEach([&](CClothController& c) { c.SetForceCallback(callback, userData); });
}

void CClothControllerSet::SetBoundsEachStep(bool on) {
    // Node cloths only (the third kind, which also takes it, is not part of this build).
    SwitchFlag(kClothBoundsEachStep, on);
}

void CClothControllerSet::RequestReset() {
    ForEach([](CClothController& c) { c.RequestReset(); });
}

void CClothControllerSet::Reanchor(float scale) {
    ForEach([&](CClothController& c) { c.RequestSettle(kClothReanchor, scale); });
}

void CClothControllerSet::Reset(float scale) {
    ForEach([&](CClothController& c) { c.RequestSettle(kClothResetScaled, scale); });
}

void CClothControllerSet::ResetRoots() {
    ForEach([](CClothController& c) { c.ResetRoot(nullptr); });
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
}

namespace {

// The part table of `part` in a model's data, or null when the model or the part is not there.
const S_CLOTH_MODEL_PART* PartOf(const S_CLOTH_MODEL_SOURCE* source, s32 part) {
    if (source == nullptr || source->modelData == nullptr || source->modelData->parts.parts == nullptr ||
        part < 0 || static_cast<u32>(part) >= source->modelData->parts.partCount) {
        return nullptr;
    }
    return &source->modelData->parts.parts[part];
}

} // namespace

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
    for (u32 i = 0; i < m_nodeCount; ++i) {
        CClothNodeController* c = m_nodeControllers[i];
        if (c != nullptr && TakesPart(*c, part)) {
            c->PublishFrameInput(&frame);
        }
    }
    for (u32 i = 0; i < m_chainCount; ++i) {
        CClothChainController* c = m_chainControllers[i];
        if (c != nullptr && TakesPart(*c, part)) {
            c->PublishFrameInput(&frame);
        }
    }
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
}

} // namespace qhgl
