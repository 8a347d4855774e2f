// Collision world: structure (objects, handlers, queues, group lists), the per-frame update and dispatch,
// query forwarding and the kinematic-mover sweeps.
#include "engine/physics/collision/collision_world.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/core/spin_lock.h"
#include "engine/physics/collision/collision_bp_grid.h"
#include "engine/physics/collision/collision_bvh.h"
#include "engine/physics/collision/internal/collision_math.h"
#include "engine/physics/collision/kinematic_mover.h"

namespace qhgl {

using namespace coll;

namespace {

const AllocationTag kWorldTag(kCollisionObjectTag);

void OverlapTestFunction(void* record) {
    auto* r = static_cast<S_COLLISION_PAIR_RECORD*>(record);
    r->output.hit = TestObjectOverlap(r->input.objectA, r->input.objectB) ? 1 : 0;
}

void ContactTestFunction(void* record) {
    auto* r = static_cast<S_COLLISION_PAIR_RECORD*>(record);
    S_VECTOR4 normal{};
    r->output.hit =
        CalcObjectContact(&r->output.pointA, &r->output.pointB, r->input.objectA, r->input.objectB, &normal)
            ? 1
            : 0;
    r->output.normal[0] = normal.x;
    r->output.normal[1] = normal.y;
    r->output.normal[2] = normal.z;
}

void ManifoldTestFunction(void* record) {
    auto* r = static_cast<S_COLLISION_MANIFOLD_RECORD*>(record);
    CalcObjectContactManifold(&r->output, r->input.objectA, r->input.objectB);
}

struct S_DECIDED_PAIR {
    CCollisionObject* a;
    CCollisionObject* b;
    s64 testKind;
    u64 accepted;
    u64 userWord;
};

// The handlers one task invokes: copies of the row's id-0 handlers where the handler makes one.
class CTaskHandlers {
public:
    explicit CTaskHandlers(const S_COLLISION_ARRAY<S_COLLISION_HANDLER_ENTRY>& row) {
        m_count = row.count < kCollisionHandlerCopyEntries ? row.count : kCollisionHandlerCopyEntries;
        for (u64 e = 0; e < m_count; ++e) {
            ICollisionPairHandler* copy = nullptr;
            if (row.items[e].id == 0) {
                copy = row.items[e].handler->CopyInto(m_storage[e], kCollisionHandlerCopyBytes);
            }
            m_copied[e] = copy != nullptr;
            m_handlers[e] = copy != nullptr ? copy : row.items[e].handler;
        }
        for (u64 e = m_count; e < kCollisionHandlerCopyEntries; ++e) {
            m_handlers[e] = nullptr;
            m_copied[e] = false;
        }
        m_rowCount = row.count;
        m_row = row.items;
    }
    ~CTaskHandlers() {
        for (u64 e = 0; e < m_count; ++e) {
            if (m_copied[e]) {
                m_handlers[e]->~ICollisionPairHandler();
            }
        }
    }
    CTaskHandlers(const CTaskHandlers&) = delete;
    CTaskHandlers& operator=(const CTaskHandlers&) = delete;
    // One handler per row entry; entries past the copied ones use the registered handler.
    ICollisionPairHandler* const* Handlers() {
        for (u64 e = m_count; e < m_rowCount && e < kMaxEntries; ++e) {
            m_all[e] = m_row[e].handler;
        }
        for (u64 e = 0; e < m_count; ++e) {
            m_all[e] = m_handlers[e];
        }
        return m_all;
    }

private:
    static constexpr u64 kMaxEntries = 64;
    alignas(16) u8 m_storage[kCollisionHandlerCopyEntries][kCollisionHandlerCopyBytes];
    ICollisionPairHandler* m_handlers[kCollisionHandlerCopyEntries];
    bool m_copied[kCollisionHandlerCopyEntries];
    ICollisionPairHandler* m_all[kMaxEntries] = {};
    u64 m_count = 0;
    u64 m_rowCount = 0;
    const S_COLLISION_HANDLER_ENTRY* m_row = nullptr;
};

// Runs fn(i, handlers) for every i below count in task shares, each task with its own handler copies of a
// row; false when the tasks cannot be had.
template <typename TFn>
bool RunInTaskShares(ITaskGroup* group, IMemoryAllocator* allocator, u64 count,
                     const S_COLLISION_ARRAY<S_COLLISION_HANDLER_ENTRY>* row, TFn fn) {
    return RunCollisionTaskShares(group, allocator, count, [&](u64 first, u64 n) {
        CTaskHandlers handlers(*row);
        ICollisionPairHandler* const* table = handlers.Handlers();
        for (u64 i = first; i < first + n; ++i) {
            fn(i, table);
        }
    });
}

// Whether a queued result found something: the group filter looks only at those.
bool ResultHit(const S_CE_BNP_OUTPUT& output) {
    return output.hit != 0;
}
bool ResultHit(const S_COLLISION_MANIFOLD& output) {
    return output.hasContact != 0;
}

} // namespace

bool CollisionHandlerApplies(const S_COLLISION_HANDLER_ENTRY& entry, const CCollisionObject* a,
                             const CCollisionObject* b) {
    const u64 ma = entry.mask & a->m_callbackBits;
    const u64 mb = entry.mask & b->m_callbackBits;
    switch (entry.mode) {
    case 0:
        return ma != 0 && mb != 0;
    case 1:
        return ma != 0 || mb != 0;
    case 2:
        return (ma ^ mb) != 0;
    default:
        return false;
    }
}

CCollisionWorld* CCollisionWorld::Create(u64 capacity, const S_COLLISION_WORLD_DESC* desc) {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager == nullptr) {
        return nullptr;
    }
    void* memory = manager->GetAllocator()->AllocateAligned(sizeof(CCollisionWorld), 16, &kWorldTag);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* world = new (memory) CCollisionWorld();
    world->m_ownerAllocator = manager->GetAllocator();
    if (desc != nullptr) {
        world->m_desc = *desc;
    }
    S_COLLISION_WORLD_DESC& d = world->m_desc;
    if (d.objectCapacity < capacity) {
        d.objectCapacity = capacity;
    }
    if (d.objectCapacity == 0) {
        d.objectCapacity = 32;
    }
    if (d.objectGrowth == 0) {
        d.objectGrowth = d.objectCapacity;
    }
    if (d.queueGrowth == 0) {
        d.queueGrowth = d.objectCapacity;
    }
    if (d.queueStep == 0) {
        d.queueStep = d.queueGrowth;
    }
    if (d.allocator == nullptr) {
        d.allocator = manager->GetAllocator();
    }
    if (d.jobAllocator == nullptr) {
        d.jobAllocator = manager->GetAllocator();
    }
    world->m_referenceCount = 1;
    if (!world->Init(d.objectCapacity, manager->GetAllocator(), manager->GetSecondAllocator())) {
        world->DeleteThis();
        return nullptr;
    }
    return world;
}

bool CCollisionWorld::Init(u64 capacity, IMemoryAllocator* mainAllocator, IMemoryAllocator* secondAllocator) {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager == nullptr) {
        return false;
    }
    if (!manager->GrowArray(reinterpret_cast<void**>(&m_objects.items), capacity,
                            sizeof(CCollisionObject*))) {
        return false;
    }
    m_objects.capacity = capacity;
    m_pairTests.SetRecordSize(sizeof(S_COLLISION_PAIR_RECORD));
    m_manifoldTests.SetRecordSize(sizeof(S_COLLISION_MANIFOLD_RECORD));
    m_pairTests.Init(m_desc.allocator, m_desc.jobAllocator);
    m_manifoldTests.Init(m_desc.allocator, m_desc.jobAllocator);
    if (!RegisterPairHandler(0, 0, 1, &m_defaultHandler)) {
        return false;
    }
    IMemoryAllocator* second = secondAllocator != nullptr ? secondAllocator : mainAllocator;
    if (m_desc.useHierarchy == 0) {
        void* memory = mainAllocator->AllocateAligned(sizeof(CCollisionBpGrid), 128, &kWorldTag);
        if (memory == nullptr) {
            return false;
        }
        m_grid = new (memory) CCollisionBpGrid(mainAllocator, second, &m_objects, &m_desc);
        m_grid->SetGrowth(m_desc.objectGrowth);
        m_grid->SetBlockAllocator(m_desc.allocator);
        if (!m_grid->Reserve(m_desc.objectCapacity)) {
            m_grid->~CCollisionBpGrid();
            mainAllocator->Free(memory);
            m_grid = nullptr;
            return false;
        }
    } else {
        void* memory = mainAllocator->AllocateAligned(sizeof(CCollisionBvh), 128, &kWorldTag);
        if (memory == nullptr) {
            return false;
        }
        m_hierarchy =
            new (memory) CCollisionBvh(mainAllocator, m_desc.allocator, &m_objects, m_desc.objectGrowth);
        if (!m_hierarchy->Reserve(m_desc.objectCapacity)) {
            m_hierarchy->~CCollisionBvh();
            mainAllocator->Free(memory);
            m_hierarchy = nullptr;
            return false;
        }
        m_hierarchy->Clear();
    }
    m_lock = CreateCriticalSectionLock(mainAllocator);
    if (m_lock == nullptr) {
        return false;
    }
    void* tableMemory = mainAllocator->AllocateAligned(sizeof(CCollisionGroupTable), 16, &kWorldTag);
    if (tableMemory == nullptr) {
        return false;
    }
    m_groups = new (tableMemory) CCollisionGroupTable();
    m_ownerAllocator = mainAllocator;
    m_workAllocator = second;
    return true;
}

void CCollisionWorld::DeleteThis() {
    IMemoryAllocator* allocator = m_ownerAllocator;
    this->~CCollisionWorld();
    allocator->Free(this);
}

CCollisionWorld::~CCollisionWorld() {
    if (m_lock != nullptr) {
        RemoveAllObjects();
    }
    if (m_grid != nullptr) {
        m_grid->~CCollisionBpGrid();
        m_ownerAllocator->Free(m_grid);
        m_grid = nullptr;
    }
    if (m_hierarchy != nullptr) {
        m_hierarchy->~CCollisionBvh();
        m_ownerAllocator->Free(m_hierarchy);
        m_hierarchy = nullptr;
    }
    if (m_lock != nullptr) {
        m_lock->Release();
        m_lock = nullptr;
    }
    if (m_groups != nullptr) {
        m_groups->~CCollisionGroupTable();
        m_ownerAllocator->Free(m_groups);
        m_groups = nullptr;
    }
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager != nullptr) {
        manager->UnregisterWorld(this);
        for (auto& row : m_pairHandlers) {
            manager->FreeBlock(row.items);
            row = {};
        }
        manager->FreeBlock(m_objects.items);
        m_objects = {};
    }
    m_pairTests.Release();
    m_manifoldTests.Release();
}

bool CCollisionWorld::ContainsObject(const CCollisionObject* object) {
    m_lock->Enter();
    bool found = false;
    for (u64 i = 0; i < m_objects.count && !found; ++i) {
        found = m_objects.items[i] == object;
    }
    m_lock->Leave();
    return found;
}

bool CCollisionWorld::AddObject(CCollisionObject* object) {
    if (object == nullptr || ContainsObject(object)) {
        return false;
    }
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    m_lock->Enter();
    if (m_objects.count == m_objects.capacity) {
        const u64 old = m_objects.capacity;
        const u64 capacity = old + (m_desc.objectGrowth != 0 ? m_desc.objectGrowth : 32);
        if (manager == nullptr || !manager->GrowArray(reinterpret_cast<void**>(&m_objects.items), capacity,
                                                      sizeof(CCollisionObject*))) {
            m_lock->Leave();
            return false;
        }
        m_objects.capacity = capacity;
        if (m_grid != nullptr && !m_grid->Reserve(capacity)) {
            m_objects.capacity = old;
            m_lock->Leave();
            return false;
        }
    }
    SpinLockAcquireBits(&m_arrayLock, 1);
    const u64 index = m_objects.count;
    m_objects.items[index] = object;
    ++m_objects.count;
    object->AddReference();
    object->m_world = this;
    object->m_worldIndex = static_cast<s64>(index);
    if (m_grid != nullptr) {
        m_grid->NoteAddedObject(object);
    }
    object->m_changed = 1;
    m_dirty = 1;
    SpinLockReleaseBits(&m_arrayLock, 1);
    m_lock->Leave();
    return true;
}

void CCollisionWorld::RemoveObject(CCollisionObject* object) {
    if (object == nullptr) {
        return;
    }
    m_lock->Enter();
    u64 i = 0;
    while (i < m_objects.count && m_objects.items[i] != object) {
        ++i;
    }
    if (i == m_objects.count) {
        m_lock->Leave();
        return;
    }
    SpinLockAcquireBits(&m_arrayLock, 1);
    const u64 last = m_objects.count - 1;
    if (m_grid != nullptr) {
        m_grid->SwapBoxes(i, last);
        m_grid->RemoveIndex(i, last);
        m_grid->SwapStripBits(i, last);
    } else if (m_hierarchy != nullptr) {
        m_hierarchy->RemoveObject(i, last);
    }
    m_objects.items[i] = m_objects.items[last];
    m_objects.items[last] = object;
    m_objects.items[i]->m_world = this;
    m_objects.items[i]->m_worldIndex = static_cast<s64>(i);
    --m_objects.count;
    object->m_world = nullptr;
    object->m_worldIndex = -1;
    m_dirty = 1;
    for (u32 g = 0; g < kCollisionGroupListCount; ++g) {
        if ((object->m_groupListBits & (1u << g)) != 0) {
            m_groups->LeaveGroupList(g, object);
        }
    }
    object->Release();
    SpinLockReleaseBits(&m_arrayLock, 1);
    m_lock->Leave();
}

void CCollisionWorld::RemoveAllObjects() {
    m_lock->Enter();
    m_groups->RemoveEveryGroupList();
    for (u64 i = 0; i < m_objects.count; ++i) {
        CCollisionObject* object = m_objects.items[i];
        object->m_world = nullptr;
        object->m_worldIndex = -1;
        object->Release();
    }
    m_objects.count = 0;
    if (m_grid != nullptr) {
        m_grid->Clear();
    }
    if (m_hierarchy != nullptr) {
        m_hierarchy->Clear();
    }
    m_dirty = 1;
    m_pairTests.Release();
    m_manifoldTests.Release();
    m_lock->Leave();
}

void CCollisionWorld::NoteObjectChanged(CCollisionObject* object) {
    if (m_grid != nullptr) {
        m_grid->AppendChanged(object);
    }
}

void CCollisionWorld::NoteObjectIndexChanged(u64 index) {
    if (index < m_objects.count) {
        NoteObjectChanged(m_objects.items[index]);
    }
}

void CCollisionWorld::SetAllObjectsChanged(u8 flag) {
    for (u64 i = 0; i < m_objects.count; ++i) {
        m_objects.items[i]->SetChanged(flag);
    }
}

void CCollisionWorld::VisitObjects(ICollisionObjectVisitor* visitor) {
    if (visitor == nullptr) {
        return;
    }
    m_lock->Enter();
    for (u64 i = 0; i < m_objects.count; ++i) {
        if (visitor->Visit(m_objects.items[i]) == 0) {
            break;
        }
    }
    m_lock->Leave();
}

u64 CCollisionWorld::GetPairCount() const {
    if (m_grid != nullptr) {
        return m_grid->GetPairCount();
    }
    return m_hierarchy != nullptr ? m_hierarchy->GetPairCount() : 0;
}

u64 CCollisionWorld::CopyPairs(u32* out, u64 capacity) const {
    u64 n = 0;
    if (m_grid != nullptr) {
        for (u32 c = 0; c < kGridCellCount; ++c) {
            u64 count = 0;
            const u32* pairs = m_grid->GetCellPairs(c, &count);
            for (u64 i = 0; i < count && n < capacity; ++i) {
                out[n++] = pairs[i];
            }
        }
    } else if (m_hierarchy != nullptr) {
        const u32* pairs = m_hierarchy->GetPairArray();
        for (u64 i = 0; i < m_hierarchy->GetPairCount() && n < capacity; ++i) {
            out[n++] = pairs[i];
        }
    }
    return n;
}

bool CCollisionWorld::RunTrialBroadPhase(u8 parallel, u8 second) {
    IMemoryAllocator* allocator = m_ownerAllocator;
    bool result = false;
    if (m_grid != nullptr) {
        CCollisionBpGrid trial(allocator, m_workAllocator, &m_objects, &m_desc);
        trial.SetParallel(parallel != 0);
        if (trial.Reserve(m_objects.capacity)) {
            for (u64 i = 0; i < m_objects.count; ++i) {
                trial.NoteAddedObject(m_objects.items[i]);
            }
            result = trial.Update(nullptr, nullptr, 0);
        }
    } else {
        CCollisionBvh trial(allocator, m_desc.allocator, &m_objects, m_desc.objectGrowth);
        trial.SetParallel(parallel);
        if (trial.Reserve(m_objects.capacity)) {
            trial.Clear();
            result = trial.Update(nullptr, nullptr, 0, second);
        }
    }
    return result;
}

bool CCollisionWorld::RegisterPairHandler(u16 id, u32 row, s32 mode, ICollisionPairHandler* handler) {
    if (row > 1 || handler == nullptr) {
        return false;
    }
    SpinLockAcquireBits(&m_updateLock, 1);
    S_COLLISION_ARRAY<S_COLLISION_HANDLER_ENTRY>& list = m_pairHandlers[row];
    const S_COLLISION_HANDLER_ENTRY entry{handler, mode, id, 1ull << (id % 32)};
    bool stored = false;
    for (u64 i = 0; i < list.count; ++i) {
        if (list.items[i].id == id) {
            list.items[i] = entry;
            stored = true;
            break;
        }
    }
    if (!stored) {
        bool room = list.count < list.capacity;
        CCollisionObjectManager* manager = GetCollisionObjectManager();
        if (!room && manager != nullptr &&
            manager->GrowArray(reinterpret_cast<void**>(&list.items), list.capacity + 4,
                               sizeof(S_COLLISION_HANDLER_ENTRY))) {
            list.capacity += 4;
            room = true;
        }
        if (room) {
            list.items[list.count++] = entry;
            stored = true;
        }
    }
    SpinLockReleaseBits(&m_updateLock, 1);
    return stored;
}

bool CCollisionWorld::SetCurrentPair(const CCollisionBpPair* pair) {
    if (m_currentPair.testKind == -1 || (m_currentPair.testKind == 0 && pair->testKind == 1) ||
        pair->testKind == 3) {
        m_currentPair = *pair;
    }
    return true;
}

bool CCollisionWorld::RunRow0(CCollisionBpPair* pair, bool* accepted, bool idZero, bool idNonZero,
                              ICollisionPairHandler* const* handlers) {
    const S_COLLISION_ARRAY<S_COLLISION_HANDLER_ENTRY>& row = m_pairHandlers[0];
    for (u64 e = 0; e < row.count; ++e) {
        const S_COLLISION_HANDLER_ENTRY& entry = row.items[e];
        if ((entry.id == 0 && !idZero) || (entry.id != 0 && !idNonZero)) {
            continue;
        }
        if (!CollisionHandlerApplies(entry, pair->objectA, pair->objectB)) {
            continue;
        }
        CCollisionBpPair bound{pair->objectA, pair->objectB, 0, -1};
        ICollisionPairHandler* handler =
            handlers != nullptr && e < 64 && handlers[e] != nullptr ? handlers[e] : entry.handler;
        if (handler->Invoke(&bound, nullptr) == 0) {
            if (bound.testKind != -1) {
                pair->testKind = bound.testKind;
            }
            *accepted = false;
        }
    }
    return *accepted;
}

void CCollisionWorld::RunRow1(CCollisionObject* a, CCollisionObject* b, void* input, void* output,
                              bool idZero, bool idNonZero, ICollisionPairHandler* const* handlers) {
    const S_COLLISION_ARRAY<S_COLLISION_HANDLER_ENTRY>& row = m_pairHandlers[1];
    for (u64 e = 0; e < row.count; ++e) {
        const S_COLLISION_HANDLER_ENTRY& entry = row.items[e];
        if ((entry.id == 0 && !idZero) || (entry.id != 0 && !idNonZero)) {
            continue;
        }
        if (CollisionHandlerApplies(entry, a, b)) {
            ICollisionPairHandler* handler =
                handlers != nullptr && e < 64 && handlers[e] != nullptr ? handlers[e] : entry.handler;
            handler->Invoke(input, output);
        }
    }
}

bool CCollisionWorld::QueueDecided(const CCollisionBpPair& pair) {
    S_COLLISION_PAIR_RECORD record{};
    record.input = S_CE_BNP_INPUT{pair.objectA, pair.objectB, pair.userWord, pair.testKind};
    record.output.pointA.w = 1.0f;
    record.output.pointB.w = 1.0f;
    CollisionTestFunction function = nullptr;
    if (pair.testKind == 0) {
        function = OverlapTestFunction;
    } else if (pair.testKind == 1) {
        function = ContactTestFunction;
    } else {
        return false;
    }
    const S_COLLISION_TEST_PUSH push{&record, function, m_desc.queueGrowth, m_desc.queueStep};
    return m_pairTests.Push(&push, 1.0f);
}

bool CCollisionWorld::UpdateBroadPhase(u8 parallel, ITaskGroup* group, const S_AABB* regions, u64 regionCount,
                                       u8 hierarchyByte) {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager == nullptr || !manager->IsParallel()) {
        parallel = 0;
    }
    m_lock->Enter();
    bool result = false;
    if (m_grid != nullptr) {
        m_grid->SetParallel(parallel != 0);
        result = m_grid->Update(group, regions, regionCount);
    } else if (m_hierarchy != nullptr) {
        m_hierarchy->SetParallel(parallel);
        result = m_hierarchy->Update(group, regions, regionCount, hierarchyByte);
    }
    m_dirty = 0;
    m_lock->Leave();
    return result;
}

bool CCollisionWorld::Update(u8 parallelPairTests, u8 parallelManifoldTests, u8 parallelBroadPhase,
                             u8 clearQueues, u8 handlersInTasks, ITaskGroup* group, const S_AABB* regions,
                             u64 regionCount, u8 hierarchyByte) {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager == nullptr || !manager->IsParallel()) {
        parallelPairTests = 0;
        parallelManifoldTests = 0;
        parallelBroadPhase = 0;
    }
    SpinLockAcquireBits(&m_updateLock, 1);
    bool broadPhase = false;
    if (m_grid != nullptr) {
        m_grid->SetParallel(parallelBroadPhase != 0);
        broadPhase = m_grid->Update(group, regions, regionCount);
    } else if (m_hierarchy != nullptr) {
        m_hierarchy->SetParallel(parallelBroadPhase);
        broadPhase = m_hierarchy->Update(group, regions, regionCount, hierarchyByte);
    }
    m_dirty = 0;
    if (clearQueues != 0) {
        m_pairTests.Clear();
        m_manifoldTests.Clear();
    }
    if (broadPhase) {
        if (m_grid != nullptr) {
            m_grid->ResetAfterUpdate(true);
        } else {
            m_hierarchy->ClearChangedFlags();
        }
    }
    bool result = broadPhase;

    // Gather the pair words of the broad phase in list order.
    const u64 pairCount = GetPairCount();
    auto objectOf = [this](u32 index) { return index < m_objects.count ? m_objects.items[index] : nullptr; };
    auto forEachPair = [&](auto&& fn) {
        if (m_grid != nullptr) {
            for (u32 c = 0; c < kGridCellCount; ++c) {
                u64 count = 0;
                const u32* pairs = m_grid->GetCellPairs(c, &count);
                for (u64 i = 0; i < count; ++i) {
                    fn(pairs[i]);
                }
            }
        } else if (m_hierarchy != nullptr) {
            const u32* pairs = m_hierarchy->GetPairArray();
            for (u64 i = 0; i < m_hierarchy->GetPairCount(); ++i) {
                fn(pairs[i]);
            }
        }
    };

    if (handlersInTasks != 0 && group != nullptr && pairCount != 0) {
        auto* records = static_cast<S_DECIDED_PAIR*>(
            m_workAllocator->AllocateAligned(pairCount * sizeof(S_DECIDED_PAIR), 16, &kWorldTag));
        if (records == nullptr) {
            result = false;
        } else {
            u64 n = 0;
            forEachPair([&](u32 word) {
                if (n < pairCount) {
                    records[n++] = S_DECIDED_PAIR{objectOf(word & 0xFFFF), objectOf(word >> 16), -1, 1, 0};
                }
            });
            auto decide = [&](u64 i, ICollisionPairHandler* const* handlers) {
                S_DECIDED_PAIR& r = records[i];
                if (r.a == nullptr || r.b == nullptr) {
                    return;
                }
                CCollisionBpPair pair{r.a, r.b, r.userWord, r.testKind};
                bool accepted = true;
                RunRow0(&pair, &accepted, true, false, handlers);
                r.testKind = pair.testKind;
                r.accepted = accepted ? 1 : 0;
            };
            if (!RunInTaskShares(group, m_workAllocator, n, &m_pairHandlers[0], decide)) {
                result = false;
            } else {
                for (u64 i = 0; i < n; ++i) {
                    S_DECIDED_PAIR& r = records[i];
                    if (r.a == nullptr || r.b == nullptr) {
                        continue;
                    }
                    m_currentPair = CCollisionBpPair{r.a, r.b, r.userWord, r.testKind};
                    bool accepted = r.accepted != 0;
                    RunRow0(&m_currentPair, &accepted, false, true);
                    if (accepted && m_currentPair.testKind == -1) {
                        m_currentPair.testKind = 1;
                    }
                    if (accepted || m_currentPair.testKind != -1) {
                        result = QueueDecided(m_currentPair) && result;
                    }
                }
            }
            m_workAllocator->Free(records);
        }
    } else {
        forEachPair([&](u32 word) {
            CCollisionObject* a = objectOf(word & 0xFFFF);
            CCollisionObject* b = objectOf(word >> 16);
            if (a == nullptr || b == nullptr) {
                return;
            }
            m_currentPair.objectA = a;
            m_currentPair.objectB = b;
            m_currentPair.testKind = -1;
            bool accepted = true;
            RunRow0(&m_currentPair, &accepted, true, true);
            if (accepted && m_currentPair.testKind == -1) {
                m_currentPair.testKind = 1;
            }
            if (accepted || m_currentPair.testKind != -1) {
                result = QueueDecided(m_currentPair) && result;
            }
        });
    }

    for (CCollisionTestQueue* queue : {&m_manifoldTests, &m_pairTests}) {
        const u8 parallel = queue == &m_pairTests ? parallelPairTests : parallelManifoldTests;
        if (parallel != 0 && group != nullptr) {
            queue->RunInTasks(group);
        } else if (parallel != 0) {
            queue->RunInThreadTeam();
        } else {
            queue->RunInOrder();
        }
        queue->ResetRead();
    }
    SpinLockReleaseBits(&m_updateLock, 1);
    return result;
}

bool CCollisionWorld::Dispatch(u8 parallel, ITaskGroup* group) {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager == nullptr || !manager->IsParallel()) {
        parallel = 0;
    }
    SpinLockAcquireBits(&m_updateLock, 1);
    while (!m_pairTests.IsExecuted()) {
        YieldThread();
    }
    m_groups->BeginGroupFrame();
    bool result = true;
    if (parallel != 0 && group != nullptr) {
        const u64 count = m_pairTests.GetCount();
        auto* gathered = count != 0
                             ? static_cast<S_COLLISION_PAIR_RECORD**>(m_ownerAllocator->AllocateAligned(
                                   count * sizeof(S_COLLISION_PAIR_RECORD*), 16, &kWorldTag))
                             : nullptr;
        if (count != 0 && gathered == nullptr) {
            m_groups->EndGroupFrame();
            SpinLockReleaseBits(&m_updateLock, 1);
            return false;
        }
        u64 n = 0;
        while (auto* record = TakeNextPassing<S_COLLISION_PAIR_RECORD>(m_pairTests, true)) {
            RunRow1(record->input.objectA, record->input.objectB, &record->input, &record->output, false,
                    true);
            gathered[n++] = record;
        }
        auto deliver = [&](u64 i, ICollisionPairHandler* const* handlers) {
            S_COLLISION_PAIR_RECORD* record = gathered[i];
            RunRow1(record->input.objectA, record->input.objectB, &record->input, &record->output, true,
                    false, handlers);
        };
        if (!RunInTaskShares(group, m_ownerAllocator, n, &m_pairHandlers[1], deliver)) {
            result = false;
        }
        if (gathered != nullptr) {
            m_ownerAllocator->Free(gathered);
        }
    } else {
        while (auto* record = TakeNextPassing<S_COLLISION_PAIR_RECORD>(m_pairTests, true)) {
            RunRow1(record->input.objectA, record->input.objectB, &record->input, &record->output, true,
                    true);
        }
    }
    while (auto* record = TakeNextPassing<S_COLLISION_MANIFOLD_RECORD>(m_manifoldTests, true)) {
        RunRow1(record->input.objectA, record->input.objectB, &record->input, &record->output, true, true);
    }
    m_groups->EndGroupFrame();
    SpinLockReleaseBits(&m_updateLock, 1);
    return result;
}

void CCollisionWorld::DispatchGroupEvents() {
    m_manifoldTests.ResetRead();
    m_groups->BeginGroupFrame();
    const bool anyList = m_groups->GetListCount() != 0;
    while (void* raw = m_manifoldTests.TakeNext()) {
        auto* record = static_cast<S_COLLISION_MANIFOLD_RECORD*>(raw);
        if (record->output.hasContact != 0 && anyList) {
            m_groups->GroupFilter(record->input.objectA, record->input.objectB, &record->output);
        }
    }
    m_groups->EndGroupFrame();
}

// ---- queues ----

bool CCollisionWorld::PushPairTest(const void* record, CollisionTestFunction function) {
    const S_COLLISION_TEST_PUSH push{record, function, m_desc.queueGrowth, m_desc.queueStep};
    return m_pairTests.Push(&push, 1.0f);
}

bool CCollisionWorld::PushManifoldTest(const void* record, CollisionTestFunction function) {
    const S_COLLISION_TEST_PUSH push{record, function, m_desc.queueGrowth, m_desc.queueStep};
    return m_manifoldTests.Push(&push, 1.0f);
}

bool CCollisionWorld::QueueManifoldTest(const CCollisionBpPair* pair) {
    S_COLLISION_MANIFOLD_RECORD record{};
    record.input = S_CE_BNP_INPUT{pair->objectA, pair->objectB, pair->userWord, pair->testKind};
    for (S_COLLISION_CONTACT& c : record.output.records) {
        c.pointOnFirst.w = 1.0f;
        c.pointOnSecond.w = 1.0f;
        c.normal.w = 0.0f;
    }
    return PushManifoldTest(&record, ManifoldTestFunction);
}

namespace {

void RunQueueChoice(CCollisionTestQueue& queue, ITaskGroup* group) {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    const bool parallel = manager != nullptr && manager->IsParallel();
    if (parallel && group != nullptr) {
        queue.RunInTasks(group);
    } else if (parallel) {
        queue.RunInThreadTeam();
    } else {
        queue.RunInOrder();
    }
    queue.ResetRead();
}

} // namespace

void CCollisionWorld::RunPairTests(ITaskGroup* group) {
    RunQueueChoice(m_pairTests, group);
}

void CCollisionWorld::RunManifoldTests(ITaskGroup* group) {
    RunQueueChoice(m_manifoldTests, group);
}

void CCollisionWorld::RunQueue(u32 index) {
    Queue(index).RunInOrder();
    Queue(index).ResetRead();
}

void CCollisionWorld::ClearQueue(u32 index) {
    Queue(index).Clear();
}

u64 CCollisionWorld::GetQueueCount(u32 index) const {
    return Queue(index).GetCount();
}

bool CCollisionWorld::IsQueueExecuted(u32 index) const {
    return Queue(index).IsExecuted();
}

void CCollisionWorld::ResetQueueRead(u32 index) {
    Queue(index).ResetRead();
}

template <typename TRecord>
TRecord* CCollisionWorld::TakeNextPassing(CCollisionTestQueue& queue, bool hitsOnly) {
    while (auto* record = static_cast<TRecord*>(queue.TakeNext())) {
        if (!ResultHit(record->output)) {
            if (hitsOnly) {
                continue;
            }
            return record;
        }
        if (m_groups->GetListCount() != 0 &&
            m_groups->GroupFilter(record->input.objectA, record->input.objectB, &record->output)) {
            continue;
        }
        return record;
    }
    return nullptr;
}

bool CCollisionWorld::TakeNextPairResult(S_CE_BNP_INPUT** input, S_CE_BNP_OUTPUT** output) {
    auto* record = TakeNextPassing<S_COLLISION_PAIR_RECORD>(m_pairTests, false);
    if (record == nullptr) {
        return false;
    }
    *input = &record->input;
    *output = &record->output;
    return true;
}

bool CCollisionWorld::TakeNextManifoldResult(S_CE_BNP_INPUT** input, S_COLLISION_MANIFOLD** output) {
    auto* record = TakeNextPassing<S_COLLISION_MANIFOLD_RECORD>(m_manifoldTests, false);
    if (record == nullptr) {
        return false;
    }
    *input = &record->input;
    *output = &record->output;
    return true;
}

// ---- group lists ----

s32 CCollisionWorld::CreateGroupList(const S_COLLISION_GROUP_DESC* desc, ICollisionGroupCallback* callback) {
    return m_groups->CreateGroupList(desc, callback);
}

bool CCollisionWorld::DestroyGroupList(u32 index) {
    return m_groups->DestroyGroupList(index);
}

bool CCollisionWorld::IsGroupListUsed(u32 index) const {
    return m_groups->IsGroupListUsed(index);
}

bool CCollisionWorld::JoinMatchingGroupLists(CCollisionObject* object) {
    return m_groups->JoinMatchingGroupLists(object);
}

bool CCollisionWorld::LeaveMatchingGroupLists(CCollisionObject* object) {
    return m_groups->LeaveMatchingGroupLists(object);
}

bool CCollisionWorld::LeaveGroupList(u32 index, CCollisionObject* object) {
    return m_groups->LeaveGroupList(index, object);
}

void CCollisionWorld::BeginGroupFrame() {
    m_groups->BeginGroupFrame();
}

void CCollisionWorld::EndGroupFrame() {
    m_groups->EndGroupFrame();
}

bool CCollisionWorld::AddExclusiveGroupNumber(u32 g, u32 groupNumber) {
    if (!m_groups->IsGroupListUsed(g) || m_groups->GetType(g) != E_COLLISION_GROUP_EXCLUSIVE ||
        !m_groups->AddSideGroup(g, groupNumber, 0)) {
        return false;
    }
    bool ok = true;
    for (u64 i = 0; i < m_objects.count; ++i) {
        CCollisionObject* object = m_objects.items[i];
        if (CollisionGroupNumber(object->m_groupBits) == static_cast<int>(groupNumber)) {
            ok = m_groups->JoinGroupList(g, object, 0, false, true) && ok;
        }
    }
    return ok;
}

bool CCollisionWorld::AddSideGroupNumber(u32 g, u32 groupNumber, u32 side) {
    if (!m_groups->IsGroupListUsed(g) || m_groups->GetType(g) != E_COLLISION_GROUP_TWO_SIDED ||
        !m_groups->AddSideGroup(g, groupNumber, side)) {
        return false;
    }
    bool ok = true;
    for (u64 i = 0; i < m_objects.count; ++i) {
        CCollisionObject* object = m_objects.items[i];
        if (CollisionGroupNumber(object->m_groupBits) == static_cast<int>(groupNumber)) {
            ok = m_groups->JoinGroupList(g, object, side, false, false) && ok;
        }
    }
    return ok;
}

bool CCollisionWorld::AddAllPairsGroupNumber(u32 g, u32 groupNumber) {
    if (!m_groups->IsGroupListUsed(g) || m_groups->GetType(g) != E_COLLISION_GROUP_ALL_PAIRS ||
        !m_groups->AddSideGroup(g, groupNumber, 0)) {
        return false;
    }
    for (u64 i = 0; i < m_objects.count; ++i) {
        CCollisionObject* object = m_objects.items[i];
        if (CollisionGroupNumber(object->m_groupBits) == static_cast<int>(groupNumber) &&
            !m_groups->JoinGroupList(g, object, 0, true, false)) {
            return false;
        }
    }
    return true;
}

bool CCollisionWorld::RemoveGroupNumber(u32 g, u32 groupNumber) {
    if (!m_groups->RemoveSideGroup(g, groupNumber)) {
        return false;
    }
    for (u64 i = 0; i < m_objects.count; ++i) {
        CCollisionObject* object = m_objects.items[i];
        if (CollisionGroupNumber(object->m_groupBits) == static_cast<int>(groupNumber)) {
            m_groups->LeaveGroupList(g, object);
        }
    }
    return true;
}

bool CCollisionWorld::JoinExclusive(u32 g, CCollisionObject* object) {
    return m_groups->IsGroupListUsed(g) && m_groups->GetType(g) == E_COLLISION_GROUP_EXCLUSIVE &&
           m_groups->JoinGroupList(g, object, 0, false, true);
}

bool CCollisionWorld::JoinSide(u32 g, CCollisionObject* object, u32 side) {
    return m_groups->IsGroupListUsed(g) && m_groups->GetType(g) == E_COLLISION_GROUP_TWO_SIDED &&
           m_groups->JoinGroupList(g, object, side, false, false);
}

bool CCollisionWorld::JoinAllPairs(u32 g, CCollisionObject* object) {
    return m_groups->IsGroupListUsed(g) && m_groups->GetType(g) == E_COLLISION_GROUP_ALL_PAIRS &&
           m_groups->JoinGroupList(g, object, 0, true, false);
}

// ---- queries ----

u64 CCollisionWorld::QueryOverlaps(S_COLLISION_OVERLAP_QUERY* query) {
    if (m_grid != nullptr) {
        return m_grid->QueryOverlaps(query);
    }
    return m_hierarchy != nullptr ? m_hierarchy->QueryOverlaps(query) : 0;
}

u64 CCollisionWorld::QueryOverlapsOf(CCollisionObject* object, u64 capacity, CCollisionObject** results) {
    S_COLLISION_OVERLAP_QUERY query;
    query.object = object;
    query.capacity = capacity;
    query.results = results;
    query.maskMode = 1;
    return QueryOverlaps(&query);
}

CCollisionObject* CCollisionWorld::QueryRayNearest(S_COLLISION_RAY_QUERY* query) {
    if (m_grid != nullptr) {
        return m_grid->QueryRayNearest(query);
    }
    return m_hierarchy != nullptr ? m_hierarchy->QueryRayNearest(query) : nullptr;
}

CCollisionObject* CCollisionWorld::CastRay(S_VECTOR4* hitPoint, S_VECTOR4* hitNormal,
                                           const S_COLLISION_RAY* ray, float maxDistance) {
    S_COLLISION_RAY_QUERY query;
    query.origin = ray->origin;
    query.direction = ray->direction;
    query.maxDistance = maxDistance;
    query.maskMode = 1;
    CCollisionObject* hit = QueryRayNearest(&query);
    if (hit != nullptr) {
        *hitPoint = query.hitPoint;
        *hitNormal = query.hitNormal;
    }
    return hit;
}

void CCollisionWorld::QueryRayHits(S_COLLISION_RAY_HITS_QUERY* query) {
    if (m_grid != nullptr) {
        m_grid->QueryRayHits(query);
    } else if (m_hierarchy != nullptr) {
        m_hierarchy->QueryRayHits(query);
    }
}

void CCollisionWorld::QuerySphereCast(S_COLLISION_SPHERE_CAST_QUERY* query) {
    if (m_grid != nullptr) {
        m_grid->QuerySphereCast(query);
    } else if (m_hierarchy != nullptr) {
        m_hierarchy->QuerySphereCast(query);
    }
}

float CCollisionWorld::CastDown(float x, float z, u64 mask, float lowestY, float highestY, void* scratch) {
    if (!(highestY - lowestY > 0.0f)) {
        return kCollisionFltMax;
    }
    S_COLLISION_RAY_QUERY query;
    query.origin = V4(x, highestY, z, 0.0f);
    query.direction = V4(0.0f, -1.0f, 0.0f, 0.0f);
    query.mask = mask;
    query.maskMode = 0;
    query.maxDistance = highestY - lowestY;
    query.scratchBits = scratch;
    return QueryRayNearest(&query) != nullptr ? query.hitPoint.y : kCollisionFltMax;
}

float CCollisionWorld::CastDownRecord(const S_CAST_DOWN* record) {
    return CastDown(record->x, record->z, record->mask, record->lowestY, record->highestY, record->scratch);
}

u64 CCollisionWorld::GetQueryScratchSizeFor(u64 objectCount) {
    const u64 s = (4 * ((objectCount + 31) / 32) + 15) & ~static_cast<u64>(15);
    return 2 * s;
}

u64 CCollisionWorld::GetQueryScratchSize() const {
    return m_hierarchy != nullptr ? 0 : GetQueryScratchSizeFor(m_objects.count);
}

// ---- kinematic movers ----

bool CCollisionWorld::AddKinematicMover(CKinematicMover* mover) {
    return mover != nullptr && mover->AddToWorld(this);
}

void CCollisionWorld::RemoveKinematicMover(CKinematicMover* mover) {
    if (mover != nullptr) {
        mover->RemoveFromWorld(this);
    }
}

void CCollisionWorld::CalcMoverFraction(float* out, CKinematicMover* mover, u8 /*flag*/) {
    *out = 1.0f;
    for (u64 i = 0; i < m_objects.count; ++i) {
        float fraction = 1.0f;
        mover->SweepAgainstObject(&fraction, m_objects.items[i]);
        if (fraction < *out) {
            *out = fraction;
        }
    }
}

void CCollisionWorld::CollectMoverContacts(CKinematicMover* mover, u8 /*flag*/) {
    for (u64 i = 0; i < m_objects.count; ++i) {
        mover->CollectContactsFrom(m_objects.items[i]);
    }
}

} // namespace qhgl
