// Object creation of the three families under their allocation zones, found objects, the stage object and
// the application locks A and B.
#include <atomic>

#include "app/application/engine_helpers.h"
#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "engine/core/hash.h"
#include "engine/core/lock_object.h"
#include "engine/framework/engine.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"

namespace {

// Zones of the main shared allocator chosen around a creation; slot 15 is restored on every exit path.
constexpr uint32_t kZoneScene = 0;
constexpr uint32_t kZoneSingleton = 2;
constexpr uint32_t kZoneObject = 3;
constexpr uint32_t kZoneFound = 4;
constexpr uint32_t kStageObjectHash = 0xE17F5C21;

class CZoneScope {
public:
    explicit CZoneScope(uint32_t zone) : m_allocator(CMain::GetInstance().GetMainSharedAllocator()) {
        if (m_allocator != nullptr) {
            m_allocator->SetCurrentSlot(zone);
        }
    }
    ~CZoneScope() {
        if (m_allocator != nullptr) {
            m_allocator->SetCurrentSlot(wexo::kSharedAllocatorDefaultSlot);
        }
    }
    CZoneScope(const CZoneScope&) = delete;
    CZoneScope& operator=(const CZoneScope&) = delete;

private:
    wexo::ISharedMemoryAllocator* m_allocator;
};

wexo::CObject* WaitBuilt(wexo::CObject* object, wexo::CEngine* engine) {
    return WaitEngineObjectBuilt(nullptr, engine, object) ? object : nullptr;
}

} // namespace

wexo::CObject* CZevraApplication::CreateFromRecord(wexo::CObjectEntry* record, uint32_t nameHash,
                                                   uint32_t zone, bool checkReady) {
    wexo::CEngine* engine = m_engine;
    if (nameHash == 0 || engine == nullptr || record == nullptr) {
        return nullptr;
    }
    wexo::CObjectTable::AddPackedRef(&engine->GetObjectTable(), record);
    if (checkReady && wexo::CObjectEntry::GetInstanceIfReady(record, engine) == nullptr) {
        wexo::CObjectTable::ReleaseRefCount24(&engine->GetObjectTable(), record);
        return nullptr;
    }
    CZoneScope scope(zone);
    const wexo::S_OBJECT_DEFINITION* definition = nullptr;
    wexo::CObject* object = engine->CreateObject2(nullptr, record, nameHash, nullptr, &definition);
    wexo::CObjectTable::ReleaseRefCount24(&engine->GetObjectTable(), record);
    return WaitBuilt(object, engine);
}

wexo::CObject* CZevraApplication::CreateSceneObject(uint32_t nameHash) {
    return CreateFromRecord(m_startupTypeRecords[0], nameHash, kZoneScene, true);
}

wexo::CObject* CZevraApplication::CreateSceneObjectByName(const char* name) {
    return name != nullptr ? CreateSceneObject(qhgl::ComputeNameHash(name)) : nullptr;
}

wexo::CObject* CZevraApplication::CreateSingletonObject(uint32_t nameHash) {
    return CreateFromRecord(m_startupTypeRecords[1], nameHash, kZoneSingleton, true);
}

wexo::CObject* CZevraApplication::CreateSingletonObjectByName(const char* name) {
    return name != nullptr ? CreateSingletonObject(qhgl::ComputeNameHash(name)) : nullptr;
}

wexo::CObject* CZevraApplication::CreateObject(uint32_t nameHash) {
    return CreateFromRecord(m_objectTypeRecord, nameHash, kZoneObject, true);
}

wexo::CObject* CZevraApplication::CreateObjectUnchecked(uint32_t nameHash) {
    return CreateFromRecord(m_objectTypeRecord, nameHash, kZoneObject, false);
}

namespace {

// The name table's and the lookup object's answers: their contents are not read, so nothing is mapped.
uint32_t NameTableFirstName(uint32_t) {
    return 0;
}
bool NameTableListsFirst(uint32_t) {
    return false;
}
uint32_t NameTableSecondName(uint32_t) {
    return 0;
}
uint32_t LookupValue(uint32_t) {
    return 0;
}

} // namespace

wexo::CObject* CZevraApplication::CreateObjectByAlias(uint32_t hash) {
    return CreateFromRecord(m_objectTypeRecord, hash != 0 ? NameTableFirstName(hash) : 0, kZoneObject, true);
}

wexo::CObject* CZevraApplication::CreateObjectIfListed(uint32_t hash) {
    if (!NameTableListsFirst(hash)) {
        return nullptr;
    }
    return CreateFromRecord(m_objectTypeRecord, NameTableSecondName(hash), kZoneObject, true);
}

wexo::CObject* CZevraApplication::CreateObjectByLookup(uint32_t hash) {
    return CreateFromRecord(m_objectTypeRecord, hash != 0 ? LookupValue(hash) : 0, kZoneObject, true);
}

bool CZevraApplication::HasLookupEntry(uint32_t hash) const {
    return hash != 0 && m_engine != nullptr && LookupValue(hash) != 0;
}

wexo::CObject* CZevraApplication::CreateReferenceObject(wexo::CObject* object) {
    if (m_engine == nullptr || object == nullptr) {
        return nullptr;
    }
    // The placeable-texture kind belongs to the 3D kinds, which the type registration does not have yet.
    return nullptr;
}

void CZevraApplication::NotifyMovieStream() {
    // No movie stream is remembered without the movie player.
}

wexo::CObject* CZevraApplication::FindBuiltObject(uint32_t nameHash) {
    wexo::CEngine* engine = m_engine;
    if (engine == nullptr || nameHash == 0) {
        return nullptr;
    }
    CZoneScope scope(kZoneFound);
    return WaitBuilt(engine->FindObjectStrong(nullptr, nameHash), engine);
}

void CZevraApplication::BindStageObject() {
    ReleaseStageObject();
    if (m_engine != nullptr) {
        m_stageObject = m_engine->FindObjectStrong(nullptr, kStageObjectHash);
    }
}

void CZevraApplication::ReleaseStageObject() {
    if (m_stageObject != nullptr) {
        wexo::CEngine* engine = CMain::GetInstance().GetEngine();
        if (engine != nullptr) {
            m_stageObject->Release(nullptr, engine);
        }
        m_stageObject = nullptr;
    }
}

void CZevraApplication::SetLock(uint32_t bit, bool enter) {
    std::atomic<uint64_t>& holder = m_lockHolders[bit == kAppStateLockA ? 0 : 1];
    const uint64_t self = plat::CurrentThreadId();
    if (enter) {
        // Only the holding thread passes a set bit; any other thread waits for the section.
        if ((GetState() & bit) != 0 && holder.load(std::memory_order_acquire) == self) {
            return;
        }
        qhgl::EnterObjectOrSystemLock(m_appLock);
        holder.store(self, std::memory_order_release);
        SetStateBits(bit);
    } else {
        if ((GetState() & bit) == 0 || holder.load(std::memory_order_acquire) != self) {
            return;
        }
        holder.store(0, std::memory_order_release);
        ClearStateBits(bit);
        qhgl::LeaveObjectOrSystemLock(m_appLock);
    }
}

void CZevraApplication::SetLockA(bool enter) {
    SetLock(kAppStateLockA, enter);
}

void CZevraApplication::SetLockB(bool enter) {
    SetLock(kAppStateLockB, enter);
}
