// The camera's model group registries: registration with its result codes, members leaving, the group
// requests and the cursors over the groups.
#include "engine/scene/camera/model_group_registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"

namespace wexo::impl_qhgl {

namespace {

constexpr qhgl::AllocationTag kGroupTag{0x3069};
constexpr std::uint32_t kGrowth = 16;

std::atomic<IModelGroupMembers*> g_members{nullptr};

qhgl::IMemoryAllocator& GroupAllocator(CEngine* engine) {
    qhgl::IMemoryAllocator* second = engine->GetSecondAllocator();
    return second != nullptr ? *second : *engine->GetObjectAllocator();
}

bool IsModelPlaceable(const IModelGroupMembers* members, const CObject* object) {
    return members != nullptr && object->m_typeInfo != nullptr &&
           object->m_typeInfo->GetTypeHash() == members->GetModelPlaceableTypeHash();
}

// The registry's reference goes last, after every other use of the member.
void DropReference(CWorkerContext* context, CEngine* engine, CObject* object) {
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
}

} // namespace

float SIllusionRequest::Duration() const {
    float value = 0.0f;
    std::memcpy(&value, &words[1], sizeof(value));
    return value;
}

void SetModelGroupMembers(IModelGroupMembers* members) {
    g_members.store(members, std::memory_order_release);
}

IModelGroupMembers* GetModelGroupMembers() {
    return g_members.load(std::memory_order_acquire);
}

bool CModelGroupRegistryBase::FindKeyOf(CEngine*, const CObject* object, std::uint32_t* key) const {
    if (object == nullptr || m_memberships == nullptr) {
        return false;
    }
    for (std::uint32_t i = 0; i < m_membershipCount; ++i) {
        if (m_memberships[i].object == object) {
            *key = m_memberships[i].key;
            return true;
        }
    }
    return false;
}

bool CModelGroupRegistryBase::AppendMembership(qhgl::IMemoryAllocator& allocator, CObject* object,
                                               std::uint32_t key) {
    if (m_memberships == nullptr || m_membershipCount == m_membershipCapacity) {
        const std::uint32_t capacity = m_memberships == nullptr ? kGrowth : m_membershipCapacity + kGrowth;
        auto* grown = static_cast<MembershipRecord*>(
            m_memberships == nullptr
                ? allocator.AllocateCleared(capacity * sizeof(MembershipRecord), &kGroupTag)
                : allocator.Reallocate(m_memberships, capacity * sizeof(MembershipRecord), &kGroupTag));
        if (grown == nullptr) {
            return false;
        }
        m_memberships = grown;
        m_membershipCapacity = capacity;
    }
    m_memberships[m_membershipCount++] = MembershipRecord{object, key};
    return true;
}

void CModelGroupRegistryBase::RemoveMembership(const CObject* object) {
    for (std::uint32_t i = 0; i < m_membershipCount; ++i) {
        if (m_memberships[i].object == object) {
            std::memmove(&m_memberships[i], &m_memberships[i + 1],
                         (m_membershipCount - i - 1) * sizeof(MembershipRecord));
            --m_membershipCount;
            return;
        }
    }
}

CModelGroupRegistryBase::ERegistration CModelGroupRegistryBase::AddMember(CEngine* engine, std::uint32_t key,
                                                                          CObject* object) {
    if (object == nullptr) {
        return ERegistration::NullObject;
    }
    if (!IsModelPlaceable(GetModelGroupMembers(), object)) {
        return ERegistration::WrongKind;
    }
    std::uint32_t current = 0;
    if (FindKeyOf(engine, object, &current)) {
        return current == key ? ERegistration::SameKey : ERegistration::OtherKey;
    }
    qhgl::IMemoryAllocator& allocator = GroupAllocator(engine);
    if (!AppendMembership(allocator, object, key)) {
        return ERegistration::MembershipGrowthFailed;
    }
    if (ModelGroup* group = FindGroup(key)) {
        if (group->memberCount == group->memberCapacity) {
            const std::uint32_t capacity = group->memberCapacity + kGrowth;
            auto* grown = static_cast<CObject**>(
                allocator.Reallocate(group->members, capacity * sizeof(CObject*), &kGroupTag));
            if (grown == nullptr) {
                RemoveMembership(object);
                return ERegistration::GroupGrowthFailed;
            }
            group->members = grown;
            group->memberCapacity = capacity;
        }
        group->members[group->memberCount++] = object;
    } else {
        auto* members =
            static_cast<CObject**>(allocator.AllocateCleared(kGrowth * sizeof(CObject*), &kGroupTag));
        if (members == nullptr) {
            RemoveMembership(object);
            return ERegistration::NewGroupFailed;
        }
        members[0] = object;
        if (!m_keyMap.Insert(allocator, key, ModelGroup{1, kGrowth, members})) {
            RemoveMembership(object);
            allocator.Free(members);
            return ERegistration::NewGroupFailed;
        }
    }
    return ERegistration::Registered;
}

bool CModelGroupRegistryBase::RemoveMember(CWorkerContext* context, CEngine* engine, CObject* object,
                                           std::uint32_t* key, bool unregistering) {
    if (object == nullptr || m_memberships == nullptr) {
        return false;
    }
    std::uint32_t memberKey = 0;
    if (!FindKeyOf(engine, object, &memberKey)) {
        return false;
    }
    if (ModelGroup* group = FindGroup(memberKey)) {
        for (std::uint32_t i = 0; i < group->memberCount; ++i) {
            if (group->members[i] == object) {
                MemberLeaves(engine, object, unregistering);
                std::memmove(&group->members[i], &group->members[i + 1],
                             (group->memberCount - i - 1) * sizeof(CObject*));
                group->members[--group->memberCount] = nullptr;
                DropReference(context, engine, object);
                break;
            }
        }
    }
    RemoveMembership(object);
    if (key != nullptr) {
        *key = memberKey;
    }
    return true;
}

void CModelGroupRegistryBase::ReleaseMembers(CWorkerContext* context, CEngine* engine, ModelGroup& group) {
    for (std::uint32_t i = 0; i < group.memberCount; ++i) {
        if (CObject* member = group.members[i]) {
            MemberLeaves(engine, member, false);
            DropReference(context, engine, member);
            group.members[i] = nullptr;
        }
    }
    group.memberCount = 0;
}

void CModelGroupRegistryBase::RemoveGroup(CWorkerContext* context, CEngine* engine, std::uint32_t key) {
    ModelGroup* group = FindGroup(key);
    if (group == nullptr) {
        return;
    }
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < m_membershipCount; ++i) {
        if (m_memberships[i].key != key) {
            m_memberships[kept++] = m_memberships[i];
        }
    }
    m_membershipCount = kept;
    ReleaseMembers(context, engine, *group);
    qhgl::IMemoryAllocator& allocator = GroupAllocator(engine);
    allocator.Free(group->members);
    group->members = nullptr;
    group->memberCapacity = 0;
    m_keyMap.Remove(allocator, key);
}

void CModelGroupRegistryBase::Clear(CWorkerContext* context, CEngine* engine) {
    qhgl::IMemoryAllocator& allocator = GroupAllocator(engine);
    allocator.Free(m_memberships);
    m_memberships = nullptr;
    CSortedKeyTable& table = m_keyMap.m_table;
    for (std::uint32_t i = 0; i < table.count; ++i) {
        ReleaseMembers(context, engine, table.values[i]);
        allocator.Free(table.values[i].members);
        table.values[i].members = nullptr;
    }
    m_keyMap.Reset(allocator);
    m_membershipCount = 0;
    m_membershipCapacity = 0;
}

std::uint32_t CIllusionGroupRegistry::Register(CEngine* engine, std::uint32_t key, CObject* object,
                                               std::uint32_t copyCount) {
    static constexpr std::uint32_t kCodes[] = {0, 1, 1, 2, 3, 4, 5, 6};
    const ERegistration outcome = AddMember(engine, key, object);
    if (outcome != ERegistration::Registered) {
        return kCodes[std::uint32_t(outcome)];
    }
    IModelGroupMembers* members = GetModelGroupMembers();
    if (copyCount != 0) {
        if (void* softBody = members->GetSoftBodyRecord(object)) {
            members->PrepareSoftBodyCopies(softBody, copyCount);
        }
    }
    object->AddRef();
    return 0;
}

void CIllusionGroupRegistry::MemberLeaves(CEngine*, CObject* member, bool unregistering) {
    IModelGroupMembers* members = GetModelGroupMembers();
    if (members == nullptr) {
        return;
    }
    members->ResetIllusions(member);
    if (unregistering) {
        if (void* softBody = members->GetSoftBodyRecord(member)) {
            members->ReleaseSoftBodyCopies(softBody);
        }
    }
}

std::uint32_t CIllusionGroupRegistry::ApplyIllusionRequest(CEngine* engine, std::uint32_t key,
                                                           const SIllusionRequest& request, bool* partial) {
    const ModelGroup* group = FindGroup(key);
    IModelGroupMembers* members = GetModelGroupMembers();
    if (group == nullptr || !(request.Duration() > 0.0f) || members == nullptr) {
        if (partial != nullptr) {
            *partial = false;
        }
        return 0;
    }
    std::uint32_t accepted = 0;
    for (std::uint32_t i = 0; i < group->memberCount; ++i) {
        accepted += members->AddIllusion(group->members[i], engine, request) ? 1u : 0u;
    }
    if (partial != nullptr) {
        *partial = accepted != group->memberCount;
    }
    return accepted;
}

std::uint32_t CPropertyAnimationGroupRegistry::Register(CEngine* engine, std::uint32_t key, CObject* object) {
    const ERegistration outcome = AddMember(engine, key, object);
    if (outcome != ERegistration::Registered) {
        return std::uint32_t(outcome);
    }
    object->AddRef();
    return 0;
}

void CPropertyAnimationGroupRegistry::MemberLeaves(CEngine* engine, CObject* member, bool) {
    IModelGroupMembers* members = GetModelGroupMembers();
    if (IsModelPlaceable(members, member)) {
        members->ResetChannels(member, engine);
    }
}

std::uint32_t CPropertyAnimationGroupRegistry::ApplyChannelValues(CEngine* engine, std::uint32_t key,
                                                                  std::uint32_t partMask,
                                                                  const SChannelValues& values,
                                                                  std::uint32_t mode, std::uint32_t channel,
                                                                  bool* partial) {
    const ModelGroup* group = FindGroup(key);
    if (group == nullptr || !(values.values[3] > 0.0f)) {
        if (partial != nullptr) {
            *partial = false;
        }
        return 0;
    }
    IModelGroupMembers* members = GetModelGroupMembers();
    const std::uint32_t selected = channel == 1 ? 1u : 0u;
    std::uint32_t accepted = 0;
    for (std::uint32_t i = 0; i < group->memberCount; ++i) {
        CObject* member = group->members[i];
        if (!IsModelPlaceable(members, member)) {
            continue;
        }
        bool ok = true;
        for (std::uint32_t part = 0; part < 32 && ok; ++part) {
            if ((partMask >> part) & 1u) {
                ok = members->SetChannelValues(member, engine, selected, part, values, 0.0f, mode);
            }
        }
        accepted += ok ? 1u : 0u;
    }
    if (partial != nullptr) {
        *partial = accepted != group->memberCount;
    }
    return accepted;
}

ModelGroup* CPropertyAnimationGroupRegistry::ApplyChannelTime(CEngine* engine, std::uint32_t key,
                                                              std::uint32_t partMask, std::uint32_t channel,
                                                              float time) {
    ModelGroup* group = FindGroup(key);
    if (group == nullptr) {
        return nullptr;
    }
    IModelGroupMembers* members = GetModelGroupMembers();
    const std::uint32_t selected = channel == 1 ? 1u : 0u;
    for (std::uint32_t i = 0; i < group->memberCount; ++i) {
        CObject* member = group->members[i];
        if (!IsModelPlaceable(members, member)) {
            continue;
        }
        for (std::uint32_t part = 0; part < 32; ++part) {
            if ((partMask >> part) & 1u) {
                members->SetChannelTime(member, engine, selected, part, time);
            }
        }
    }
    return group;
}

template <typename Registry> CGroupCursor<Registry> CGroupCursor<Registry>::Begin(Registry* registry) {
    // Keys are kept in ascending order: the first is the smallest.
    if (registry == nullptr || registry->Groups().count == 0) {
        return CGroupCursor(nullptr, 0);
    }
    return CGroupCursor(registry, registry->Groups().keys[0]);
}

template <typename Registry>
CGroupCursor<Registry> CGroupCursor<Registry>::After(Registry* registry, std::uint32_t key) {
    const CSortedKeyTable& table = registry->Groups();
    for (std::uint32_t i = 0; i < table.count; ++i) {
        if (table.keys[i] > key) {
            return CGroupCursor(registry, table.keys[i]);
        }
    }
    return CGroupCursor(nullptr, 0xFFFFFFFFu);
}

template <typename Registry> void CGroupCursor<Registry>::Advance() {
    if (m_registry != nullptr) {
        *this = After(m_registry, m_key);
    }
}

template <typename Registry>
CGroupCursor<Registry> CGroupCursor<Registry>::EraseAndAdvance(CWorkerContext* context, CEngine* engine) {
    if (m_registry == nullptr) {
        return *this;
    }
    m_registry->RemoveGroup(context, engine, m_key);
    return After(m_registry, m_key);
}

template class CGroupCursor<CIllusionGroupRegistry>;
template class CGroupCursor<CPropertyAnimationGroupRegistry>;

std::uint32_t LayOutIllusionGroups(const CIllusionGroupRegistry& registry, CEngine*) {
    IModelGroupMembers* members = GetModelGroupMembers();
    const CSortedKeyTable& table = registry.Groups();
    if (members == nullptr || table.values == nullptr) {
        return 0;
    }
    std::uint32_t base = 0;
    for (std::uint32_t g = 0; g < table.count; ++g) {
        const ModelGroup& group = table.values[g];
        std::uint32_t widest = 0;
        for (std::uint32_t i = 0; i < group.memberCount; ++i) {
            widest = std::max(widest, members->CountActiveIllusions(group.members[i]));
        }
        for (std::uint32_t i = 0; i < group.memberCount; ++i) {
            members->SetIllusionSlotBase(group.members[i], base);
        }
        base += widest;
    }
    return base;
}

void UpdateIllusionGroups(const CIllusionGroupRegistry& registry, const SIllusionViewArgs& args) {
    IModelGroupMembers* members = GetModelGroupMembers();
    const CSortedKeyTable& table = registry.Groups();
    if (members == nullptr || table.values == nullptr) {
        return;
    }
    for (std::uint32_t g = 0; g < table.count; ++g) {
        const ModelGroup& group = table.values[g];
        for (std::uint32_t i = 0; i < group.memberCount; ++i) {
            members->UpdateIllusionsForView(group.members[i], args, group);
        }
    }
}

void FinishIllusionGroups(const CIllusionGroupRegistry& registry, CEngine* engine, void* viewData) {
    IModelGroupMembers* members = GetModelGroupMembers();
    const CSortedKeyTable& table = registry.Groups();
    if (members == nullptr || table.values == nullptr) {
        return;
    }
    for (std::uint32_t g = 0; g < table.count; ++g) {
        const ModelGroup& group = table.values[g];
        for (std::uint32_t i = 0; i < group.memberCount; ++i) {
            members->FinishIllusionsForView(group.members[i], engine, viewData);
        }
    }
}

} // namespace wexo::impl_qhgl
