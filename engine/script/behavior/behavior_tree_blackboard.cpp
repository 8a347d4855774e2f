// Blackboard store: setters under the shared lock, copy, and the "BB1G" file form.
#include "engine/script/behavior/behavior_tree_blackboard.h"

#include <cstring>
#include <new>

#include "engine/core/behavior_tree_system.h"
#include "engine/core/debug_log.h"
#include "engine/core/hash.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/io/output_stream.h"
#include "engine/core/lock_object.h"
#include "engine/core/resource.h"

namespace {

constexpr std::uint32_t Tag(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}
constexpr std::uint32_t kBlackboardTag = Tag("BB1G");
constexpr std::uint32_t kInfoTag = Tag("IZSG");
constexpr std::uint32_t kEntriesTag = Tag("IBBG");
constexpr std::uint32_t kVersion0000 = Tag("0000");
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kInfoSize = 20;
constexpr std::uint32_t kEntriesHeaderSize = 24;
constexpr std::uint32_t kEntrySize = sizeof(S_BT_BLACKBOARD_ENTRY);
constexpr qhgl::AllocationTag kBehaviorTreeTag{4302};

void PutU32(std::uint8_t* at, std::uint32_t value) {
    std::memcpy(at, &value, 4);
}
std::uint32_t GetU32(const std::uint8_t* at) {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

class CLockScope {
public:
    explicit CLockScope(qhgl::CLockObject* lock) : m_lock(lock) {
        if (m_lock != nullptr) {
            m_lock->Enter();
        }
    }
    ~CLockScope() {
        if (m_lock != nullptr) {
            m_lock->Leave();
        }
    }
    CLockScope(const CLockScope&) = delete;
    CLockScope& operator=(const CLockScope&) = delete;

private:
    qhgl::CLockObject* m_lock;
};

} // namespace

std::uint32_t BlackboardKey(const char* name) {
    return qhgl::ComputeNameHash(name);
}

bool CBehaviorTreeBlackboard::Initialise(const S_BT_BLACKBOARD_SETTINGS& settings) {
    ReleaseStore();
    qhgl::IMemoryAllocator* allocator = settings.allocator != nullptr
                                            ? settings.allocator
                                            : CBehaviorTreeSystem::GetInstance().GetAllocator();
    if (allocator == nullptr) {
        return false;
    }
    qhgl::CLockObject* lock = settings.lock;
    if (lock != nullptr) {
        qhgl::AddReferenceUnderGlobalLock(lock);
    } else {
        lock = qhgl::CreateCriticalSectionLock(allocator);
        if (lock == nullptr) {
            return false;
        }
    }
    m_lock = lock;
    m_allocator = allocator;
    m_settings = settings;
    m_settings.lock = nullptr; // copies share the lock through GetLock
    // The entry list starts with one step of room, so a store that never grows still holds entries.
    if (!Reserve(kArrayStep)) {
        ReleaseStore();
        return false;
    }
    return true;
}

const S_BT_BLACKBOARD_ENTRY* CBehaviorTreeBlackboard::Find(std::uint32_t key) const {
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (m_entries[i].key == key) {
            return &m_entries[i];
        }
    }
    return nullptr;
}

bool CBehaviorTreeBlackboard::Reserve(std::uint32_t capacity) {
    if (capacity <= m_capacity) {
        return true;
    }
    if (m_allocator == nullptr || capacity > 0x1000000u) {
        return false;
    }
    auto* entries = static_cast<S_BT_BLACKBOARD_ENTRY*>(
        m_allocator->Allocate(static_cast<qhgl::u64>(capacity) * kEntrySize, &kBehaviorTreeTag));
    if (entries == nullptr) {
        return false;
    }
    if (m_count != 0) {
        std::memcpy(entries, m_entries, static_cast<std::size_t>(m_count) * kEntrySize);
    }
    if (m_entries != nullptr) {
        m_allocator->Free(m_entries);
    }
    m_entries = entries;
    m_capacity = capacity;
    return true;
}

bool CBehaviorTreeBlackboard::GrowForAppend(std::uint8_t mode) {
    if (m_count < m_capacity) {
        return true;
    }
    std::uint32_t capacity = m_capacity + kArrayStep;
    if (mode == BT_BLACKBOARD_GROW_HALF) {
        capacity = m_capacity + (m_capacity / 2 != 0 ? m_capacity / 2 : kArrayStep);
    } else if (mode == BT_BLACKBOARD_GROW_DOUBLE) {
        capacity = m_capacity != 0 ? m_capacity * 2 : kArrayStep;
    } else if (mode == BT_BLACKBOARD_GROW_NEVER) {
        return false;
    }
    return Reserve(capacity);
}

bool CBehaviorTreeBlackboard::Store(std::uint32_t key, std::int32_t type, const void* value,
                                    std::uint32_t size) {
    if (m_lock == nullptr) {
        return false;
    }
    CLockScope lock(m_lock);
    S_BT_BLACKBOARD_ENTRY entry{};
    std::memcpy(entry.value, value, size);
    entry.key = key;
    entry.type = type;
    if (m_settings.uniqueKeys != 0) {
        for (std::uint32_t i = 0; i < m_count; ++i) {
            if (m_entries[i].key == key) {
                m_entries[i] = entry;
                return true;
            }
        }
    }
    if (!GrowForAppend(m_settings.growthMode)) {
        return false;
    }
    m_entries[m_count++] = entry;
    return true;
}

bool CBehaviorTreeBlackboard::SetVector(std::uint32_t key, const float (&value)[4]) {
    return Store(key, BT_BLACKBOARD_VECTOR, value, 16);
}
bool CBehaviorTreeBlackboard::SetVector(const char* name, const float (&value)[4]) {
    CLockScope lock(m_lock);
    return SetVector(BlackboardKey(name), value);
}
bool CBehaviorTreeBlackboard::SetPointer(std::uint32_t key, std::uint64_t value) {
    return Store(key, BT_BLACKBOARD_POINTER, &value, 8);
}
bool CBehaviorTreeBlackboard::SetPointer(const char* name, std::uint64_t value) {
    CLockScope lock(m_lock);
    return SetPointer(BlackboardKey(name), value);
}
bool CBehaviorTreeBlackboard::SetInt(std::uint32_t key, std::int32_t value) {
    return Store(key, BT_BLACKBOARD_INT, &value, 4);
}
bool CBehaviorTreeBlackboard::SetFloat(std::uint32_t key, float value) {
    return Store(key, BT_BLACKBOARD_FLOAT, &value, 4);
}

bool CBehaviorTreeBlackboard::SetExtra(const char* name, std::int32_t extra, std::int32_t occurrence) {
    const std::uint32_t key = BlackboardKey(name);
    if (m_lock == nullptr) {
        return false;
    }
    CLockScope lock(m_lock);
    std::int32_t seen = 0;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (m_entries[i].key == key && seen++ == occurrence) {
            m_entries[i].extra = extra;
            return true;
        }
    }
    S_BT_BLACKBOARD_ENTRY entry{};
    entry.key = key;
    entry.type = BT_BLACKBOARD_NONE;
    entry.extra = extra;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (m_entries[i].key == key) {
            m_entries[i] = entry;
            return true;
        }
    }
    if (!GrowForAppend(BT_BLACKBOARD_GROW_HALF)) {
        return false;
    }
    m_entries[m_count++] = entry;
    return true;
}

bool CBehaviorTreeBlackboard::Erase(std::uint32_t first, std::uint32_t last) {
    CLockScope lock(m_lock);
    if (first >= last || last > m_count) {
        return false;
    }
    std::memmove(m_entries + first, m_entries + last, static_cast<std::size_t>(m_count - last) * kEntrySize);
    m_count -= last - first;
    return true;
}

bool CBehaviorTreeBlackboard::CopyFrom(const CBehaviorTreeBlackboard& source) {
    ReleaseStore();
    S_BT_BLACKBOARD_SETTINGS settings = source.m_settings;
    settings.lock = source.m_lock;
    if (!Initialise(settings)) {
        return false;
    }
    for (std::uint32_t i = 0; i < source.m_count; ++i) {
        const S_BT_BLACKBOARD_ENTRY& entry = source.m_entries[i];
        bool stored = true;
        switch (entry.type) {
        case BT_BLACKBOARD_VECTOR:
            stored = Store(entry.key, entry.type, entry.value, 16);
            break;
        case BT_BLACKBOARD_POINTER:
            stored = Store(entry.key, entry.type, entry.value, 8);
            break;
        case BT_BLACKBOARD_INT:
        case BT_BLACKBOARD_FLOAT:
            stored = Store(entry.key, entry.type, entry.value, 4);
            break;
        default:
            break; // entries without a value carry only their extra; nothing to store
        }
        if (!stored) {
            return false;
        }
    }
    return true;
}

bool CBehaviorTreeBlackboard::Refuse(EBlackboardRefusal reason) {
    m_refusal = reason;
    qhgl::DebugPrintf("[behavior] blackboard refused (%d)\n", static_cast<int>(reason));
    return false;
}

bool CBehaviorTreeBlackboard::Read(qhgl::IInputStream* stream, const S_BT_BLACKBOARD_SETTINGS& settings) {
    m_refusal = EBlackboardRefusal::kNone;
    if (m_count != 0) {
        return Refuse(EBlackboardRefusal::kNotEmpty);
    }
    std::uint8_t head[kHeaderSize + kInfoSize + kEntriesHeaderSize];
    if (stream == nullptr || stream->Read(head, 0, sizeof(head)) != sizeof(head)) {
        return Refuse(EBlackboardRefusal::kShortRead);
    }
    if (GetU32(head) != kBlackboardTag || GetU32(head + kHeaderSize) != kInfoTag ||
        GetU32(head + kHeaderSize + kInfoSize) != kEntriesTag) {
        return Refuse(EBlackboardRefusal::kBadTag);
    }
    if (GetU32(head + kHeaderSize + 16) != 1) {
        return Refuse(EBlackboardRefusal::kBadChunkCount);
    }
    const std::uint8_t* entries = head + kHeaderSize + kInfoSize;
    const std::uint32_t count = GetU32(entries + 20);
    // The chunk's size word and the count must agree; a count the chunk cannot hold is corrupt.
    if (count > 0x7FFFFFFu || GetU32(entries + 8) != count * kEntrySize + kEntriesHeaderSize) {
        return Refuse(EBlackboardRefusal::kTooManyEntries);
    }
    S_BT_BLACKBOARD_SETTINGS from = settings;
    from.uniqueKeys = entries[16];
    from.listParameter = entries[17];
    from.growthMode = entries[18];
    if (!IsInitialised() || m_settings.uniqueKeys != from.uniqueKeys ||
        m_settings.listParameter != from.listParameter || m_settings.growthMode != from.growthMode) {
        if (!Initialise(from)) {
            return Refuse(EBlackboardRefusal::kInitialiseFailed);
        }
    }
    CLockScope lock(m_lock);
    for (std::uint32_t i = 0; i < count; ++i) {
        S_BT_BLACKBOARD_ENTRY entry;
        if (stream->Read(&entry, 0, kEntrySize) != kEntrySize) {
            return Refuse(EBlackboardRefusal::kShortRead);
        }
        entry.reserved = 0;
        S_BT_BLACKBOARD_ENTRY* same = const_cast<S_BT_BLACKBOARD_ENTRY*>(Find(entry.key));
        if (same != nullptr) {
            *same = entry;
            continue;
        }
        if (!GrowForAppend(BT_BLACKBOARD_GROW_HALF)) {
            return Refuse(EBlackboardRefusal::kNoMemory);
        }
        m_entries[m_count++] = entry;
    }
    return true;
}

bool CBehaviorTreeBlackboard::Write(qhgl::IOutputStream* stream) const {
    if (m_count == 0 || stream == nullptr) {
        return false;
    }
    CLockScope lock(m_lock);
    std::uint8_t head[kHeaderSize + kInfoSize + kEntriesHeaderSize] = {};
    PutU32(head, kBlackboardTag);
    PutU32(head + 4, kVersion0000);
    PutU32(head + 8, 76 + m_count * kEntrySize);
    PutU32(head + 12, kHeaderSize);
    std::uint8_t* info = head + kHeaderSize;
    PutU32(info, kInfoTag);
    PutU32(info + 4, kVersion0000);
    PutU32(info + 8, kInfoSize);
    PutU32(info + 16, 1);
    std::uint8_t* entries = info + kInfoSize;
    PutU32(entries, kEntriesTag);
    PutU32(entries + 4, kVersion0000);
    PutU32(entries + 8, m_count * kEntrySize + kEntriesHeaderSize);
    entries[16] = m_settings.uniqueKeys;
    entries[17] = m_settings.listParameter;
    entries[18] = m_settings.growthMode;
    PutU32(entries + 20, m_count);
    if (stream->Write(head, sizeof(head)) != sizeof(head)) {
        return false;
    }
    for (std::uint32_t i = 0; i < m_count; ++i) {
        S_BT_BLACKBOARD_ENTRY entry = m_entries[i];
        entry.reserved = 0;
        if (stream->Write(&entry, kEntrySize) != kEntrySize) {
            return false;
        }
    }
    return true;
}

void CBehaviorTreeBlackboard::ReleaseStore() {
    if (m_entries != nullptr && m_allocator != nullptr) {
        m_allocator->Free(m_entries);
    }
    m_entries = nullptr;
    m_count = 0;
    m_capacity = 0;
    if (m_lock != nullptr) {
        qhgl::ReleaseEngineObjectRef(m_lock);
        m_lock = nullptr;
    }
    m_allocator = nullptr;
}
