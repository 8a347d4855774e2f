// A behaviour tree's blackboard: a keyed store of typed 16-byte values under a shared re-entrant lock, with
// its "BB1G" file form.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"

namespace qhgl {
class CLockObject;
class IInputStream;
class IOutputStream;
} // namespace qhgl

enum E_BT_BLACKBOARD_TYPE : std::int32_t {
    BT_BLACKBOARD_VECTOR = 0,  // four 32-bit floats
    BT_BLACKBOARD_POINTER = 1, // 64-bit integer or pointer
    BT_BLACKBOARD_INT = 2,
    BT_BLACKBOARD_FLOAT = 3,
    BT_BLACKBOARD_NONE = -1,
};

// One stored value; also the entry's 32-byte file form.
struct S_BT_BLACKBOARD_ENTRY {
    std::uint8_t value[16];
    std::uint32_t key;
    std::int32_t type;
    std::int32_t extra;
    std::uint32_t reserved;
};
static_assert(sizeof(S_BT_BLACKBOARD_ENTRY) == 32);

// Growth when the entry array is full at an append.
enum E_BT_BLACKBOARD_GROWTH : std::uint8_t {
    BT_BLACKBOARD_GROW_HALF = 0,
    BT_BLACKBOARD_GROW_DOUBLE = 1,
    BT_BLACKBOARD_GROW_NEVER = 2,
};

struct S_BT_BLACKBOARD_SETTINGS {
    qhgl::IMemoryAllocator* allocator = nullptr; // null: the behaviour-tree system's allocator
    qhgl::CLockObject* lock = nullptr;           // null: a new lock
    std::uint8_t uniqueKeys = 0;
    std::uint8_t listParameter = 0;
    std::uint8_t growthMode = BT_BLACKBOARD_GROW_HALF;
};

// Why Read refused a blackboard file.
enum class EBlackboardRefusal : std::uint8_t {
    kNone,
    kNotEmpty,
    kShortRead,
    kBadTag,
    kBadChunkCount,
    kInitialiseFailed,
    kTooManyEntries,
    kNoMemory,
};

class CBehaviorTreeBlackboard {
public:
    static constexpr std::uint32_t kArrayStep = 64;

    CBehaviorTreeBlackboard() = default;
    ~CBehaviorTreeBlackboard() { ReleaseStore(); }
    CBehaviorTreeBlackboard(const CBehaviorTreeBlackboard&) = delete;
    CBehaviorTreeBlackboard& operator=(const CBehaviorTreeBlackboard&) = delete;

    // Shares the settings' lock (one more reference) or makes one; keeps the settings. False without an
    // allocator or a lock. An initialised store is released first.
    bool Initialise(const S_BT_BLACKBOARD_SETTINGS& settings);
    bool IsInitialised() const { return m_lock != nullptr; }
    bool HasEntries() const { return m_count != 0; }
    std::uint32_t GetCount() const { return m_count; }
    const S_BT_BLACKBOARD_ENTRY* GetEntries() const { return m_entries; }
    // The first entry with the key, or null.
    const S_BT_BLACKBOARD_ENTRY* Find(std::uint32_t key) const;
    const S_BT_BLACKBOARD_SETTINGS& GetSettings() const { return m_settings; }
    qhgl::CLockObject* GetLock() const { return m_lock; }

    bool SetVector(std::uint32_t key, const float (&value)[4]);
    bool SetVector(const char* name, const float (&value)[4]);
    bool SetPointer(std::uint32_t key, std::uint64_t value);
    bool SetPointer(const char* name, std::uint64_t value);
    bool SetInt(std::uint32_t key, std::int32_t value);
    bool SetFloat(std::uint32_t key, float value);
    // Sets the extra of the occurrence-th entry of the name's key; without one, replaces the first entry
    // of the key by {value none, extra} or appends such an entry.
    bool SetExtra(const char* name, std::int32_t extra, std::int32_t occurrence);
    // Removes entries [first, last); an invalid range changes nothing.
    bool Erase(std::uint32_t first, std::uint32_t last);

    // Clears this store, initialises it with the template's settings (sharing its lock) and stores every
    // template entry with the setter of its type.
    bool CopyFrom(const CBehaviorTreeBlackboard& source);
    // Reads the file form into an empty store (initialising it from the file's bytes and `settings`).
    bool Read(qhgl::IInputStream* stream, const S_BT_BLACKBOARD_SETTINGS& settings = {});
    EBlackboardRefusal GetLastRefusal() const { return m_refusal; }
    // Writes the file form; false (nothing written) without entries or on a short write.
    bool Write(qhgl::IOutputStream* stream) const;
    // Drops the lock reference, frees the entries and forgets the allocator.
    void ReleaseStore();

private:
    bool Store(std::uint32_t key, std::int32_t type, const void* value, std::uint32_t size);
    // Makes room for one more entry by the growth mode; false when refused or out of memory.
    bool GrowForAppend(std::uint8_t mode);
    bool Reserve(std::uint32_t capacity);
    bool Refuse(EBlackboardRefusal reason);

    qhgl::CLockObject* m_lock = nullptr;
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    S_BT_BLACKBOARD_SETTINGS m_settings;
    S_BT_BLACKBOARD_ENTRY* m_entries = nullptr;
    std::uint32_t m_count = 0;
    std::uint32_t m_capacity = 0;
    EBlackboardRefusal m_refusal = EBlackboardRefusal::kNone;
};

// The name hash that turns a blackboard name into its key.
std::uint32_t BlackboardKey(const char* name);
