// Process-wide settings object of the behaviour-tree library (callbacks, allocators, pooled block
// allocator, lock, trace switch) and the library's growable text buffer.
#pragma once

#include "engine/core/behavior_tree_fixed_size_allocator.h"

class CBehaviorTreeInstance; // the tree instances live with the behaviour-tree runtime

inline constexpr qhgl::s32 kBehaviorTreeMaxPools = 32;
inline constexpr qhgl::u32 kBehaviorTreeFormatBufferSize = 8192;

using BehaviorTreeRandomCallback = qhgl::u32 (*)();
using BehaviorTreeConditionCallback = bool (*)(qhgl::u32 condition, qhgl::u8 negate,
                                               CBehaviorTreeInstance* instance, qhgl::u64 argument,
                                               const void* conditionData, qhgl::s32 parameter);
using BehaviorTreeTraceCallback = void (*)(qhgl::u64 argument, const char* text);

struct CBehaviorTreeSystemSettings {
    BehaviorTreeRandomCallback randomCallback = nullptr;
    BehaviorTreeConditionCallback conditionCallback = nullptr;
    BehaviorTreeTraceCallback traceCallback = nullptr;
    qhgl::IMemoryAllocator* mainAllocator = nullptr;
    qhgl::IMemoryAllocator* secondaryAllocator = nullptr;
    qhgl::IMemoryAllocator* textAllocator = nullptr;
    qhgl::CLockObject* lock = nullptr;
    bool debugText = false;
    S_BEHAVIOR_TREE_POOL_DESCRIPTION pools[kBehaviorTreeMaxPools] = {};
    qhgl::s32 poolCount = 0;
    bool parentFallback = false;
};

class CBehaviorTreeSystem {
public:
    // The one object of the process, built on first use (thread-safe) and destroyed at exit.
    static CBehaviorTreeSystem& GetInstance();

    CBehaviorTreeSystem() = default;
    // Frees nothing and releases no lock: Finalize does that.
    virtual ~CBehaviorTreeSystem() = default;
    CBehaviorTreeSystem(const CBehaviorTreeSystem&) = delete;
    CBehaviorTreeSystem& operator=(const CBehaviorTreeSystem&) = delete;

    // Takes the allocators (main: the settings' or the system's default; false without one), the lock
    // (the settings' with one more reference, or a new one; false without one), the callbacks, and builds
    // the pools (the settings' pools, or seven default pools with fall-back when the count is below 1).
    // The pools' result is the answer and the stored initialised flag.
    bool Initialize(const CBehaviorTreeSystemSettings& settings);
    // Releases the lock, the pools and the scratch buffers; clears the allocators and the flag. The
    // callbacks stay.
    void Finalize();

    bool IsInitialized() const { return m_initialized; }
    bool IsInitialised() const { return IsInitialized(); }

    // The random callback's number, or the C library's rand() without one.
    qhgl::u32 GetRandom() const;
    qhgl::u32 Random() const { return GetRandom(); }
    // The condition callback's answer; false without one.
    bool EvaluateCondition(qhgl::u32 condition, qhgl::u8 negate, CBehaviorTreeInstance* instance,
                           qhgl::u64 argument, const void* conditionData, qhgl::s32 parameter) const;
    bool TestCondition(qhgl::u32 condition, qhgl::u8 negate, CBehaviorTreeInstance* instance,
                       qhgl::u64 argument, const void* conditionData, qhgl::s32 parameter) const {
        return EvaluateCondition(condition, negate, instance, argument, conditionData, parameter);
    }
    // True when the instance has its trace-record table (`instanceTraceRecords` not null), the trace
    // switch is on and both the trace callback and the text allocator are set.
    bool IsTraceEnabled(const void* instanceTraceRecords) const;
    bool IsTracing(const void* instanceTraceRecords) const { return IsTraceEnabled(instanceTraceRecords); }
    // Hands the argument and an instance's trace text to the trace callback, when one is set.
    void OutputTrace(qhgl::u64 argument, const char* traceText) const;
    // Same, for callers that have built the instance's trace path text.
    void DebugHook(qhgl::u64 argument, const char* tracePathText) const {
        OutputTrace(argument, tracePathText);
    }

    // From the pooled allocator, tag 4302; Free accepts null.
    void* Allocate(qhgl::u64 size);
    void* AllocateAligned(qhgl::u64 size, qhgl::u64 alignment);
    void Free(void* block);

    qhgl::IMemoryAllocator* GetAllocator() { return &m_blockAllocator; }
    qhgl::IMemoryAllocator* GetMainAllocator() const { return m_mainAllocator; }
    qhgl::IMemoryAllocator* GetSecondaryAllocator() const { return m_secondaryAllocator; }
    qhgl::IMemoryAllocator* GetTextAllocator() const { return m_textAllocator; }
    qhgl::IMemoryAllocator* GetTraceAllocator() const { return m_textAllocator; }
    qhgl::CLockObject* GetLock() const { return m_lock; }
    CBehaviorTreeFixedSizeAllocator& GetBlockAllocator() { return m_blockAllocator; }
    bool IsLockingEnabled() const { return m_lockingEnabled; }
    bool IsDebugText() const { return m_debugText; }
    // Formatting buffers: [0] for trace texts, [1] for the text operations; null means "use a local
    // buffer of 8192 bytes". Both are freed through the text allocator by Finalize.
    char* GetScratchText(int index) const {
        return (index == 0 || index == 1) ? m_scratchText[index] : nullptr;
    }
    qhgl::s32 GetScratchTextSize() const { return m_scratchTextSize; }
    void SetScratchText(char* trace, char* format, qhgl::s32 size);

private:
    BehaviorTreeRandomCallback m_randomCallback = nullptr;
    BehaviorTreeConditionCallback m_conditionCallback = nullptr;
    BehaviorTreeTraceCallback m_traceCallback = nullptr;
    qhgl::IMemoryAllocator* m_mainAllocator = nullptr;
    qhgl::IMemoryAllocator* m_secondaryAllocator = nullptr;
    qhgl::IMemoryAllocator* m_textAllocator = nullptr;
    CBehaviorTreeFixedSizeAllocator m_blockAllocator;
    bool m_lockingEnabled = false;
    qhgl::CLockObject* m_lock = nullptr;
    bool m_debugText = false;
    char* m_scratchText[2] = {nullptr, nullptr};
    qhgl::s32 m_scratchTextSize = 0;
    bool m_initialized = false;
};

// Growable NUL-terminated text whose storage comes from the behaviour-tree system's text allocator.
class CBehaviorTreeString {
public:
    // With a text allocator set: 4 cleared bytes (tag 4302); without: no storage.
    CBehaviorTreeString();
    // Returns the storage to the text allocator set at that time (nothing without one).
    ~CBehaviorTreeString();
    CBehaviorTreeString(const CBehaviorTreeString&) = delete;
    CBehaviorTreeString& operator=(const CBehaviorTreeString&) = delete;

    // Formats (into the system's second scratch buffer, or a local 8192-byte one) and appends; grows to
    // (capacity + new length + 1) * 2 when capacity < length + new length + 2. Without a text allocator,
    // or when the allocator has no block, the text stays as it was.
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Same, replacing the text.
    void AssignFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Clear();
    const char* GetText() const { return m_data ? m_data : ""; }
    bool IsEmpty() const { return !m_data || m_data[0] == '\0'; }
    qhgl::s32 GetCapacity() const { return m_capacity; }
    const char* GetStorage() const { return m_data; }

private:
    void Store(const char* part, bool append);

    char* m_data = nullptr;
    qhgl::s32 m_capacity = 0;
};

// Start-up and shut-down names used by the application for the same machinery.
bool InitFixedSizeAllocators(CBehaviorTreeSystem* manager, const CBehaviorTreeSystemSettings* settings);
// Non-zero once the behaviour-tree system's pools were built.
qhgl::u32 GetFixedSizeAllocatorState();
// Drops the lock reference a holder keeps (under the global lock; destroyed at 0) and forgets it.
void ReleaseFixedSizeAllocators(qhgl::CLockObject** holder);
