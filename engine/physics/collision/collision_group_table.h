// Group lists of a collision world: sets of objects related two-sided, all-pairs or exclusively, whose
// touching pairs are reported to a callback frame by frame (begin, continue) and once at the end.
#pragma once

#include "engine/core/types.h"
#include "engine/physics/collision/collision_object.h"

namespace qhgl {

struct S_CE_BNP_OUTPUT;
struct S_COLLISION_GROUP_LIST;

inline constexpr u32 kCollisionGroupListCount = 32;

enum E_COLLISION_GROUP_TYPE : u32 {
    E_COLLISION_GROUP_TWO_SIDED = 0,
    E_COLLISION_GROUP_ALL_PAIRS = 1,
    E_COLLISION_GROUP_EXCLUSIVE = 2,
};

// flags bits
inline constexpr u8 kGroupFlagRepeat = 1;
inline constexpr u8 kGroupFlagAfter = 2;
inline constexpr u8 kGroupFlagPassOn = 4;
inline constexpr u8 kGroupFlagReportEnd = 8;

class ICollisionGroupCallback {
public:
    virtual ~ICollisionGroupCallback() = default;
    // n: frames on which the pair was reported before (0 at the first contact), -1 at the end of a contact
    // (output none then).
    virtual void OnGroupPair(const S_COLLISION_GROUP_LIST* list, CCollisionObject* a, CCollisionObject* b,
                             s64 n, const void* output) = 0;
};

struct S_COLLISION_GROUP_DESC {
    void* callbackSlot = nullptr; // replaced by the callback
    u64 pairListIndex = 0;
    u32 type = 0;
    s64 reportFrame = 0;
    u8 flags = 0;
    u64 user0 = 0;
    u64 user1 = 0;
};

struct S_COLLISION_GROUP_LIST {
    ICollisionGroupCallback* callback;
    u64 pairListIndex;
    u32 type;
    s64 reportFrame;
    u8 flags;
    u64 user0;
    u64 user1;
    u64 memberCount;
    u64 memberCapacity;
    CCollisionObject** members;
    u64 side0Mask;
    u64 side1Mask;
};

struct S_COLLISION_GROUP_PAIR {
    CCollisionObject* objectLow;
    CCollisionObject* objectHigh;
    S_COLLISION_GROUP_LIST* group;
    u64 frames;
    u64 seen;
};

// Fields, each an m_-prefixed member: lock, usedMask, listCount, inFrame, the 32 list records and the 32
// pair lists.
class CCollisionGroupTable {
public:
    CCollisionGroupTable();
    ~CCollisionGroupTable();
    CCollisionGroupTable(const CCollisionGroupTable&) = delete;
    CCollisionGroupTable& operator=(const CCollisionGroupTable&) = delete;

    s32 CreateGroupList(const S_COLLISION_GROUP_DESC* desc, ICollisionGroupCallback* callback);
    bool DestroyGroupList(u32 index);
    void RemoveEveryGroupList();
    bool IsGroupListUsed(u32 index) const;
    u32 GetType(u32 index) const { return m_lists[index].type; }
    u64 GetListCount() const { return m_listCount; }
    const S_COLLISION_GROUP_LIST* GetList(u32 index) const { return &m_lists[index]; }
    u64 GetPairCount(u32 pairList) const { return m_pairs[pairList].count; }

    bool JoinGroupList(u32 g, CCollisionObject* object, u32 side, bool allPairs, bool exclusive);
    bool JoinGroupListUnlocked(u32 g, CCollisionObject* object, u32 side, bool allPairs, bool exclusive);
    bool SetGroupListBits(u32 g, CCollisionObject* object, u32 side, bool allPairs, bool exclusive);
    bool LeaveGroupList(u32 g, CCollisionObject* object);
    bool LeaveGroupListUnlocked(u32 g, CCollisionObject* object);
    void ClearGroupListBits(u32 g, CCollisionObject* object);
    bool AddSideGroup(u32 g, u32 groupNumber, u32 side);
    bool RemoveSideGroup(u32 g, u32 groupNumber);
    bool JoinMatchingGroupLists(CCollisionObject* object);
    bool LeaveMatchingGroupLists(CCollisionObject* object);

    void BeginGroupFrame();
    // Inside a frame: true when a list consumed the pair.
    bool GroupFilter(CCollisionObject* a, CCollisionObject* b, const void* output);
    void EndGroupFrame();

private:
    struct S_PAIR_LIST {
        u64 count;
        u64 capacity;
        S_COLLISION_GROUP_PAIR* records;
    };

    bool GroupReport(u32 g, CCollisionObject* a, CCollisionObject* b, const void* output);
    void DropList(u32 g);

    u32 m_lock = 0; // engine spin lock word (bit 0); the core lock takes plain words, atomic inside
    u32 m_usedMask = 0;
    u64 m_listCount = 0;
    u32 m_inFrame = 0;
    S_COLLISION_GROUP_LIST m_lists[kCollisionGroupListCount];
    S_PAIR_LIST m_pairs[kCollisionGroupListCount];
};

} // namespace qhgl
