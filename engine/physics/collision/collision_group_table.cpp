// Group-list table: membership words on the objects, pair records per frame, begin/continue/end reports.
#include "engine/physics/collision/collision_group_table.h"

#include <cstring>

#include "engine/core/spin_lock.h"
#include "engine/physics/collision/collision_object_manager.h"

namespace qhgl {

namespace {

bool Grow(void** items, u64 count, u64 elementSize) {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    return manager != nullptr && manager->GrowArray(items, count, elementSize);
}

void FreeItems(void* items) {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager != nullptr && items != nullptr) {
        manager->FreeBlock(items);
    }
}

} // namespace

CCollisionGroupTable::CCollisionGroupTable() {
    std::memset(m_lists, 0, sizeof m_lists);
    std::memset(m_pairs, 0, sizeof m_pairs);
    for (S_COLLISION_GROUP_LIST& list : m_lists) {
        list.flags = kGroupFlagPassOn;
    }
}

CCollisionGroupTable::~CCollisionGroupTable() {
    RemoveEveryGroupList();
    for (u32 g = 0; g < kCollisionGroupListCount; ++g) {
        FreeItems(m_lists[g].members);
        m_lists[g].members = nullptr;
        FreeItems(m_pairs[g].records);
        m_pairs[g].records = nullptr;
    }
}

s32 CCollisionGroupTable::CreateGroupList(const S_COLLISION_GROUP_DESC* desc,
                                          ICollisionGroupCallback* callback) {
    SpinLockAcquireBits(&m_lock, 1);
    s32 index = -1;
    for (u32 g = 0; g < kCollisionGroupListCount; ++g) {
        if ((m_usedMask & (1u << g)) == 0) {
            index = static_cast<s32>(g);
            break;
        }
    }
    if (index >= 0) {
        S_COLLISION_GROUP_LIST& list = m_lists[index];
        m_usedMask |= 1u << index;
        list.side0Mask = 0;
        list.side1Mask = 0;
        list.callback = callback;
        list.pairListIndex = desc->pairListIndex % kCollisionGroupListCount;
        list.type = desc->type;
        list.reportFrame = desc->reportFrame;
        list.flags = desc->flags;
        list.user0 = desc->user0;
        list.user1 = desc->user1;
        ++m_listCount;
    }
    SpinLockReleaseBits(&m_lock, 1);
    return index;
}

void CCollisionGroupTable::DropList(u32 g) {
    S_COLLISION_GROUP_LIST& list = m_lists[g];
    m_usedMask &= ~(1u << g);
    --m_listCount;
    for (u64 i = 0; i < list.memberCount; ++i) {
        CCollisionObject* object = list.members[i];
        object->m_groupListBits &= ~(1u << g);
        object->m_groupListAuxBits &= ~(1u << g);
        object->m_groupListExclusive = 0;
        object->Release();
    }
    FreeItems(list.members);
    list.members = nullptr;
    list.memberCount = 0;
    list.memberCapacity = 0;
}

bool CCollisionGroupTable::DestroyGroupList(u32 index) {
    if (index >= kCollisionGroupListCount) {
        return false;
    }
    SpinLockAcquireBits(&m_lock, 1);
    const bool used = (m_usedMask & (1u << index)) != 0;
    if (used) {
        DropList(index);
    }
    SpinLockReleaseBits(&m_lock, 1);
    return used;
}

void CCollisionGroupTable::RemoveEveryGroupList() {
    if (m_listCount == 0) {
        return;
    }
    SpinLockAcquireBits(&m_lock, 1);
    for (u32 g = 0; g < kCollisionGroupListCount; ++g) {
        if ((m_usedMask & (1u << g)) != 0) {
            DropList(g);
        }
    }
    SpinLockReleaseBits(&m_lock, 1);
}

bool CCollisionGroupTable::IsGroupListUsed(u32 index) const {
    return index < kCollisionGroupListCount && (m_usedMask & (1u << index)) != 0;
}

bool CCollisionGroupTable::SetGroupListBits(u32 g, CCollisionObject* object, u32 side, bool allPairs,
                                            bool exclusive) {
    if (object->m_groupListExclusive != 0) {
        return false;
    }
    if (exclusive) {
        if (object->m_groupListBits != 0) {
            return false;
        }
        object->m_groupListExclusive = 1;
    }
    object->m_groupListBits |= 1u << g;
    if (side == 1) {
        object->m_groupListFlagBits |= 1u << g;
    } else {
        object->m_groupListFlagBits &= ~(1u << g);
    }
    if (allPairs) {
        object->m_groupListAuxBits |= 1u << g;
    }
    return true;
}

bool CCollisionGroupTable::JoinGroupListUnlocked(u32 g, CCollisionObject* object, u32 side, bool allPairs,
                                                 bool exclusive) {
    if (g >= kCollisionGroupListCount || object == nullptr ||
        !SetGroupListBits(g, object, side, allPairs, exclusive)) {
        return false;
    }
    object->AddReference();
    S_COLLISION_GROUP_LIST& list = m_lists[g];
    if (list.memberCount == list.memberCapacity) {
        const u64 capacity = list.memberCapacity + 64;
        if (!Grow(reinterpret_cast<void**>(&list.members), capacity, sizeof(CCollisionObject*))) {
            return false;
        }
        list.memberCapacity = capacity;
    }
    list.members[list.memberCount++] = object;
    return true;
}

bool CCollisionGroupTable::JoinGroupList(u32 g, CCollisionObject* object, u32 side, bool allPairs,
                                         bool exclusive) {
    SpinLockAcquireBits(&m_lock, 1);
    const bool ok = JoinGroupListUnlocked(g, object, side, allPairs, exclusive);
    SpinLockReleaseBits(&m_lock, 1);
    return ok;
}

bool CCollisionGroupTable::LeaveGroupListUnlocked(u32 g, CCollisionObject* object) {
    if (g >= kCollisionGroupListCount || object == nullptr) {
        return false;
    }
    S_COLLISION_GROUP_LIST& list = m_lists[g];
    for (u64 i = 0; i < list.memberCount; ++i) {
        if (list.members[i] == object) {
            object->m_groupListExclusive = 0;
            object->m_groupListBits &= ~(1u << g);
            object->m_groupListAuxBits &= ~(1u << g);
            std::memmove(&list.members[i], &list.members[i + 1],
                         (list.memberCount - i - 1) * sizeof(CCollisionObject*));
            --list.memberCount;
            object->Release();
            return true;
        }
    }
    return false;
}

bool CCollisionGroupTable::LeaveGroupList(u32 g, CCollisionObject* object) {
    SpinLockAcquireBits(&m_lock, 1);
    const bool ok = LeaveGroupListUnlocked(g, object);
    SpinLockReleaseBits(&m_lock, 1);
    return ok;
}

void CCollisionGroupTable::ClearGroupListBits(u32 g, CCollisionObject* object) {
    object->m_groupListBits &= ~(1u << g);
    object->m_groupListAuxBits &= ~(1u << g);
    object->m_groupListExclusive = 0;
}

bool CCollisionGroupTable::AddSideGroup(u32 g, u32 groupNumber, u32 side) {
    if (g >= kCollisionGroupListCount || groupNumber >= 32) {
        return false;
    }
    SpinLockAcquireBits(&m_lock, 1);
    S_COLLISION_GROUP_LIST& list = m_lists[g];
    const u64 bit = 1ull << groupNumber;
    u64& own = side == 0 ? list.side0Mask : list.side1Mask;
    const u64 other = side == 0 ? list.side1Mask : list.side0Mask;
    const bool ok = (other & bit) == 0;
    if (ok) {
        own |= bit;
    }
    SpinLockReleaseBits(&m_lock, 1);
    return ok;
}

bool CCollisionGroupTable::RemoveSideGroup(u32 g, u32 groupNumber) {
    if (g >= kCollisionGroupListCount || groupNumber >= 32) {
        return false;
    }
    SpinLockAcquireBits(&m_lock, 1);
    S_COLLISION_GROUP_LIST& list = m_lists[g];
    const u64 bit = 1ull << groupNumber;
    const bool in0 = (list.side0Mask & bit) != 0;
    const bool in1 = (list.side1Mask & bit) != 0;
    if (in0) {
        list.side0Mask &= ~bit;
    } else {
        list.side1Mask &= ~bit;
    }
    SpinLockReleaseBits(&m_lock, 1);
    return in0 != in1;
}

bool CCollisionGroupTable::JoinMatchingGroupLists(CCollisionObject* object) {
    if (object == nullptr || object->m_groupBits == 0) {
        return false;
    }
    SpinLockAcquireBits(&m_lock, 1);
    bool ok = true;
    for (u32 g = 0; g < kCollisionGroupListCount && ok; ++g) {
        if ((m_usedMask & (1u << g)) == 0) {
            continue;
        }
        const S_COLLISION_GROUP_LIST& list = m_lists[g];
        u32 side = 0;
        if ((object->m_groupBits & list.side0Mask) != 0) {
            side = 0;
        } else if ((object->m_groupBits & list.side1Mask) != 0) {
            side = 1;
        } else {
            continue;
        }
        ok = JoinGroupListUnlocked(g, object, side, list.type == E_COLLISION_GROUP_ALL_PAIRS,
                                   list.type == E_COLLISION_GROUP_EXCLUSIVE);
    }
    SpinLockReleaseBits(&m_lock, 1);
    return ok;
}

bool CCollisionGroupTable::LeaveMatchingGroupLists(CCollisionObject* object) {
    if (object == nullptr) {
        return false;
    }
    SpinLockAcquireBits(&m_lock, 1);
    bool any = false;
    for (u32 g = 0; g < kCollisionGroupListCount; ++g) {
        if ((m_usedMask & (1u << g)) == 0) {
            continue;
        }
        const S_COLLISION_GROUP_LIST& list = m_lists[g];
        if ((object->m_groupBits & (list.side0Mask | list.side1Mask)) != 0) {
            any = LeaveGroupListUnlocked(g, object) || any;
        }
    }
    SpinLockReleaseBits(&m_lock, 1);
    return any;
}

void CCollisionGroupTable::BeginGroupFrame() {
    SpinLockAcquireBits(&m_lock, 1);
    for (S_PAIR_LIST& pairs : m_pairs) {
        for (u64 i = 0; i < pairs.count; ++i) {
            pairs.records[i].seen = 0;
        }
    }
    m_inFrame = 1;
}

bool CCollisionGroupTable::GroupReport(u32 g, CCollisionObject* a, CCollisionObject* b, const void* output) {
    S_COLLISION_GROUP_LIST& list = m_lists[g];
    if ((m_usedMask & (1u << g)) == 0 || list.callback == nullptr) {
        return false;
    }
    CCollisionObject* low = a < b ? a : b;
    CCollisionObject* high = a < b ? b : a;
    S_PAIR_LIST& pairs = m_pairs[list.pairListIndex];
    S_COLLISION_GROUP_PAIR* record = nullptr;
    for (u64 i = 0; i < pairs.count; ++i) {
        S_COLLISION_GROUP_PAIR& r = pairs.records[i];
        // Matched by its objects alone: lists that share a pair list share its records, so the pair is
        // reported once a frame, by the list that met it first, and its frame count is common to them.
        if (r.objectLow == low && r.objectHigh == high) {
            record = &r;
            break;
        }
    }
    if (record == nullptr) {
        bool room = pairs.count < pairs.capacity;
        if (!room && Grow(reinterpret_cast<void**>(&pairs.records), pairs.capacity + 64,
                          sizeof(S_COLLISION_GROUP_PAIR))) {
            pairs.capacity += 64;
            room = true;
        }
        if (room) {
            record = &pairs.records[pairs.count++];
            *record = S_COLLISION_GROUP_PAIR{low, high, &list, 0, 0};
        }
    }
    if (record != nullptr && record->seen == 0) {
        const u64 n = record->frames;
        const u64 frame = static_cast<u64>(list.reportFrame);
        bool report = n == frame;
        if ((list.flags & kGroupFlagRepeat) != 0) {
            report = report || ((list.flags & kGroupFlagAfter) != 0 ? n > frame : n < frame);
        }
        record->seen = 1;
        ++record->frames;
        if (report) {
            list.callback->OnGroupPair(&list, a, b, static_cast<s64>(n), output);
        }
    }
    return (list.flags & kGroupFlagPassOn) == 0;
}

bool CCollisionGroupTable::GroupFilter(CCollisionObject* a, CCollisionObject* b, const void* output) {
    const bool ea = a->m_groupListExclusive != 0;
    const bool eb = b->m_groupListExclusive != 0;
    u32 lists = 0;
    if (!ea && !eb) {
        const u32 common = a->m_groupListBits & b->m_groupListBits;
        if (common == 0) {
            return false;
        }
        if ((common & a->m_groupListAuxBits) == 0 &&
            (common & (a->m_groupListFlagBits ^ b->m_groupListFlagBits)) == 0) {
            return false;
        }
        lists = common;
    } else if (ea != eb) {
        lists = ea ? a->m_groupListBits : b->m_groupListBits;
    } else {
        if (a->m_groupListBits == b->m_groupListBits) {
            return false;
        }
        lists = a->m_groupListBits;
    }
    bool consumed = false;
    for (u32 g = 0; g < kCollisionGroupListCount; ++g) {
        if ((lists & (1u << g)) != 0) {
            consumed = GroupReport(g, a, b, output) || consumed;
        }
    }
    return consumed;
}

void CCollisionGroupTable::EndGroupFrame() {
    for (S_PAIR_LIST& pairs : m_pairs) {
        u64 kept = 0;
        for (u64 i = 0; i < pairs.count; ++i) {
            S_COLLISION_GROUP_PAIR& r = pairs.records[i];
            if (r.seen == 0) {
                const S_COLLISION_GROUP_LIST* list = r.group;
                if (list->callback != nullptr &&
                    (list->reportFrame == -1 || (list->flags & kGroupFlagReportEnd) != 0)) {
                    list->callback->OnGroupPair(list, r.objectLow, r.objectHigh, -1, nullptr);
                }
                continue;
            }
            pairs.records[kept++] = r;
        }
        pairs.count = kept;
    }
    m_inFrame = 0;
    SpinLockReleaseBits(&m_lock, 1);
}

} // namespace qhgl
