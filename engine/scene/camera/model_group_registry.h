// The camera's model group registries: model placeables grouped under illusion IDs or property-animation
// keys, each member held by one strong reference, so that one request reaches every model of a group.
#pragma once

#include <cstdint>

#include "engine/scene/camera/group_key_map.h"

namespace wexo {
class CEngine;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

// An illusion request: eight words; the second is a float duration, and a request whose duration is zero
// or negative reaches no model.
struct SIllusionRequest {
    std::uint32_t words[8];
    float Duration() const;
};

// The nine channel values of a property-animation write; the fourth is the duration.
struct SChannelValues {
    float values[9];
};

// What a view hands the models of its illusion groups when it updates them.
struct SIllusionViewArgs {
    CWorkerContext* context;
    CEngine* engine;
    void* renderer;
    void* viewData;
    std::uint32_t viewValueA;
    std::uint32_t viewValueB;
};

// What the registries ask of the model placeables they hold. The model placeable kind installs it; without
// it no object is of the model placeable kind, so nothing can be registered.
class IModelGroupMembers {
public:
    virtual ~IModelGroupMembers() = default;
    // The exact type hash a member must have (derived kinds are refused).
    virtual std::uint32_t GetModelPlaceableTypeHash() const = 0;
    virtual bool AddIllusion(CObject* model, CEngine* engine, const SIllusionRequest& request) = 0;
    virtual void ResetIllusions(CObject* model) = 0;
    virtual bool ResetChannels(CObject* model, CEngine* engine) = 0;
    // `channel` is 0 or 1.
    virtual bool SetChannelValues(CObject* model, CEngine* engine, std::uint32_t channel, std::uint32_t part,
                                  const SChannelValues& values, float startTime, std::uint32_t mode) = 0;
    virtual bool SetChannelTime(CObject* model, CEngine* engine, std::uint32_t channel, std::uint32_t part,
                                float time) = 0;
    // The model's soft-body record, or null.
    virtual void* GetSoftBodyRecord(CObject* model) = 0;
    virtual void PrepareSoftBodyCopies(void* softBodyRecord, std::uint32_t copyCount) = 0;
    virtual void ReleaseSoftBodyCopies(void* softBodyRecord) = 0;

    // Per view: the illusions a model shows now, the first slot of its illusion list (false without a
    // list), its update for the view (which also clears its pending-update bit) and its finish. A model
    // kind that keeps no illusions leaves them as they are: no slots, nothing to draw.
    virtual std::uint32_t CountActiveIllusions(CObject* model) {
        (void)model;
        return 0;
    }
    virtual bool SetIllusionSlotBase(CObject* model, std::uint32_t base) {
        (void)model;
        (void)base;
        return false;
    }
    virtual void UpdateIllusionsForView(CObject* model, const SIllusionViewArgs& args,
                                        const ModelGroup& group) {
        (void)model;
        (void)args;
        (void)group;
    }
    virtual void FinishIllusionsForView(CObject* model, CEngine* engine, void* viewData) {
        (void)model;
        (void)engine;
        (void)viewData;
    }
};

void SetModelGroupMembers(IModelGroupMembers* members);
IModelGroupMembers* GetModelGroupMembers();

struct MembershipRecord {
    CObject* object;
    std::uint32_t key;
};

// What the two registries share: memberships, groups by key, and members leaving. No lock: registering and
// the view set-up's walk of one registry are kept apart by the frame order.
class CModelGroupRegistryBase {
public:
    // The owner empties the registry with Clear before it goes; nothing is released here.
    virtual ~CModelGroupRegistryBase() = default;

    // False (and `key` untouched) when the object is not a member.
    bool FindKeyOf(CEngine* engine, const CObject* object, std::uint32_t* key) const;
    // Every member of the key's group leaves; the key goes.
    void RemoveGroup(CWorkerContext* context, CEngine* engine, std::uint32_t key);
    // Every member leaves; all arrays are freed.
    void Clear(CWorkerContext* context, CEngine* engine);

    ModelGroup* FindGroup(std::uint32_t key) const { return m_keyMap.m_table.FindGroup(key); }
    const CSortedKeyTable& Groups() const { return m_keyMap.m_table; }
    std::uint32_t GetMembershipCount() const { return m_membershipCount; }
    std::uint32_t GetMembershipCapacity() const { return m_membershipCapacity; }
    std::uint32_t GetKeyCapacity() const { return m_keyMap.m_capacity; }

protected:
    enum class ERegistration : std::uint8_t {
        Registered,
        NullObject,
        WrongKind,
        SameKey,
        OtherKey,
        MembershipGrowthFailed,
        NewGroupFailed,
        GroupGrowthFailed,
    };
    ERegistration AddMember(CEngine* engine, std::uint32_t key, CObject* object);
    // Removes the object from its group and its membership; `leaving` runs before the reference drops.
    bool RemoveMember(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* key,
                      bool unregistering);
    // The model's part of a member leaving.
    virtual void MemberLeaves(CEngine* engine, CObject* member, bool unregistering) = 0;

private:
    bool AppendMembership(qhgl::IMemoryAllocator& allocator, CObject* object, std::uint32_t key);
    void RemoveMembership(const CObject* object);
    void ReleaseMembers(CWorkerContext* context, CEngine* engine, ModelGroup& group);

    std::uint32_t m_membershipCount = 0;
    std::uint32_t m_membershipCapacity = 0; // 0, then 16, 32, ...
    CGroupKeyMap m_keyMap;
    MembershipRecord* m_memberships = nullptr;
};

class CIllusionGroupRegistry final : public CModelGroupRegistryBase {
public:
    // 0 registered; 1 null object or not a model placeable; 2 member under this key; 3 under another key;
    // 4 membership growth, 5 new group, 6 group growth failed.
    std::uint32_t Register(CEngine* engine, std::uint32_t key, CObject* object, std::uint32_t copyCount);
    bool Unregister(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* key = nullptr) {
        return RemoveMember(context, engine, object, key, true);
    }
    // The number of models that accepted; `partial` tells whether some refused.
    std::uint32_t ApplyIllusionRequest(CEngine* engine, std::uint32_t key, const SIllusionRequest& request,
                                       bool* partial = nullptr);

private:
    void MemberLeaves(CEngine* engine, CObject* member, bool unregistering) override;
};

class CPropertyAnimationGroupRegistry final : public CModelGroupRegistryBase {
public:
    // 0 registered; 1 null object; 2 not a model placeable; 3 member under this key; 4 under another key;
    // 5 membership growth, 6 new group, 7 group growth failed.
    std::uint32_t Register(CEngine* engine, std::uint32_t key, CObject* object);
    bool Unregister(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* key = nullptr) {
        return RemoveMember(context, engine, object, key, true);
    }
    // Writes the values into the parts of `partMask` of every member; the number of models that accepted.
    std::uint32_t ApplyChannelValues(CEngine* engine, std::uint32_t key, std::uint32_t partMask,
                                     const SChannelValues& values, std::uint32_t mode, std::uint32_t channel,
                                     bool* partial = nullptr);
    // The key's group (null: none) after writing the time into the parts of every member.
    ModelGroup* ApplyChannelTime(CEngine* engine, std::uint32_t key, std::uint32_t partMask,
                                 std::uint32_t channel, float time);

private:
    void MemberLeaves(CEngine* engine, CObject* member, bool unregistering) override;
};

// The view's walk over the illusion groups, in key order. Lay-out gives every member model the first of
// its group's illusion slots (groups follow each other, each as wide as its busiest member) and answers the
// slots the view needs; the update and the finish run each member's view work. Nothing without the model
// placeable kind's members interface.
std::uint32_t LayOutIllusionGroups(const CIllusionGroupRegistry& registry, CEngine* engine);
void UpdateIllusionGroups(const CIllusionGroupRegistry& registry, const SIllusionViewArgs& args);
void FinishIllusionGroups(const CIllusionGroupRegistry& registry, CEngine* engine, void* viewData);

// A cursor over the groups of a registry in ascending key order; a null registry is the end cursor.
template <typename Registry> class CGroupCursor {
public:
    CGroupCursor() = default;
    CGroupCursor(Registry* registry, std::uint32_t key) : m_key(key), m_registry(registry) {}
    virtual ~CGroupCursor() = default;

    static CGroupCursor Begin(Registry* registry);
    static bool Equals(const CGroupCursor& a, const CGroupCursor& b) {
        if (a.m_registry != b.m_registry) {
            return false;
        }
        return a.m_registry == nullptr || a.m_key == b.m_key;
    }
    friend bool operator==(const CGroupCursor& a, const CGroupCursor& b) { return Equals(a, b); }
    bool IsEnd() const { return m_registry == nullptr; }
    std::uint32_t GetKey() const { return m_key; }
    Registry* GetRegistry() const { return m_registry; }

    void Advance();
    // Removes the cursor's group; answers the cursor on the next larger key.
    CGroupCursor EraseAndAdvance(CWorkerContext* context, CEngine* engine);
    bool Unregister(CWorkerContext* context, CEngine* engine, CObject* object) {
        return m_registry->Unregister(context, engine, object);
    }

private:
    static CGroupCursor After(Registry* registry, std::uint32_t key);

    std::uint32_t m_key = 0;
    Registry* m_registry = nullptr;
};

class CIllusionGroupCursor final : public CGroupCursor<CIllusionGroupRegistry> {
public:
    using CGroupCursor::CGroupCursor;
    CIllusionGroupCursor(const CGroupCursor& cursor) : CGroupCursor(cursor) {} // NOLINT: a cursor is a cursor
    std::uint32_t Register(CEngine* engine, CObject* object) {
        return GetRegistry()->Register(engine, GetKey(), object, 0);
    }
    std::uint32_t ApplyIllusionRequest(CEngine* engine, const SIllusionRequest& request, bool* partial) {
        return GetRegistry()->ApplyIllusionRequest(engine, GetKey(), request, partial);
    }
};

class CPropertyAnimationGroupCursor final : public CGroupCursor<CPropertyAnimationGroupRegistry> {
public:
    using CGroupCursor::CGroupCursor;
    CPropertyAnimationGroupCursor(const CGroupCursor& cursor) : CGroupCursor(cursor) {} // NOLINT
    std::uint32_t Register(CEngine* engine, CObject* object) {
        return GetRegistry()->Register(engine, GetKey(), object);
    }
    std::uint32_t ApplyChannelValues(CEngine* engine, std::uint32_t partMask, const SChannelValues& values,
                                     std::uint32_t mode, std::uint32_t channel, bool* partial) {
        return GetRegistry()->ApplyChannelValues(engine, GetKey(), partMask, values, mode, channel, partial);
    }
    ModelGroup* ApplyChannelTime(CEngine* engine, std::uint32_t partMask, std::uint32_t channel, float time) {
        return GetRegistry()->ApplyChannelTime(engine, GetKey(), partMask, channel, time);
    }
};

extern template class CGroupCursor<CIllusionGroupRegistry>;
extern template class CGroupCursor<CPropertyAnimationGroupRegistry>;

} // namespace wexo::impl_qhgl
