// The engine system object: the process-wide root that holds the default allocator, the clock settings,
// the callback table and the slots other layers attach to. One exists at a time, reached through
// GetSystem(); it is counted like the other shared engine objects.
#pragma once

#include <atomic>

#include "engine/core/resource.h"
#include "engine/core/safe_allocator.h"
#include "engine/core/types.h"

namespace qhgl {

class CFileSystem;
class CThread;
class IMemoryAllocator;

// Configuration record given to CreateSystem and AcquireSystem (32 bytes).
struct S_SYSTEM_PARAMETERS {
    // An existing system object to adopt (with one more reference) instead of making one.
    class CSystem* system = nullptr;
    // kSystemFlag... bits.
    u32 flags = 0;
    // Shape of the block allocator CreateSystem builds over the caller's memory; 0 = 4, 4 and 16.
    u32 alignmentShift = 0;
    u32 sizeClassShift = 0;
    u32 bucketCount = 0;
    u64 reserved = 0;
};
static_assert(sizeof(S_SYSTEM_PARAMETERS) == 32);

// Use the millisecond clock instead of the performance counter.
inline constexpr u32 kSystemFlagLowResolutionClock = 1u << 0;

// Entries of the system's callback table (entry 18 holds the figure-resource creator).
inline constexpr u32 kSystemCallbackCount = 32;
inline constexpr u32 kSystemCallbackFigureResourceCreator = 18;

// Byte threshold below which CreateSystem refuses a memory block.
inline constexpr u64 kSystemObjectSize = 280;

// Read-hook for height maps: (stream, allocator, same allocator, non-zero height-map word) -> object.
using HeightMapReadHookFunction = CResource* (*)(void* stream, IMemoryAllocator* allocator,
                                                 IMemoryAllocator* sameAllocator, u32 heightMapWord);

class CSystem final : public CLockedResource {
public:
    // The allocator that serves engine objects created without one (thread-safe).
    IMemoryAllocator* GetDefaultAllocator() const { return m_defaultAllocator; }
    // The allocator the system object itself came from (null when placed in a caller's block).
    IMemoryAllocator* GetAllocator() const { return m_allocator; }

    // Read by every thread that takes the clock, so kept in atomic words; the switch and the frequency
    // are each consistent, and a switch while other threads read the clock is the caller's to time.
    bool IsHighResolutionClock() const { return m_highResolutionClock.load(std::memory_order_acquire); }
    void SetHighResolutionClock(bool enabled);
    // Clock counts per second: the performance counter's, or 1000 for the millisecond clock.
    u64 GetClockFrequency() const { return m_clockFrequency.load(std::memory_order_acquire); }

    u64 GetTimingValue() const { return m_timingValue.load(std::memory_order_relaxed); }
    void SetTimingValue(u64 value) { m_timingValue.store(value, std::memory_order_relaxed); }
    void* GetGraphicsSlot() const { return m_graphicsSlot; }
    void SetGraphicsSlot(void* object) { m_graphicsSlot = object; }
    void* GetCallback(u32 index) const { return index < kSystemCallbackCount ? m_callbacks[index] : nullptr; }
    void SetCallback(u32 index, void* callback);
    CFileSystem* GetFileSystem() const { return m_fileSystem; }
    void SetFileSystem(CFileSystem* fileSystem) { m_fileSystem = fileSystem; }

    // Waits without time-out for the thread to end and returns its exit code (0 for null).
    static u32 JoinThread(CThread* thread);
    // Same as AcquireSystem.
    static CSystem* Acquire(IMemoryAllocator* allocator, const S_SYSTEM_PARAMETERS* description,
                            u64 optionA = 0, u64 optionB = 0);

    // Lowers the count under the global lock; at 0 clears the global pointer and destroys the object,
    // still inside the lock, so that no AcquireSystem can find a dying object.
    s32 Release() override;
    void DeleteThis() override;

private:
    friend CSystem* CreateSystem(void* memory, u64 size, const S_SYSTEM_PARAMETERS* parameters);
    friend CSystem* AcquireSystem(IMemoryAllocator* allocator, const S_SYSTEM_PARAMETERS* description,
                                  u64 optionA, u64 optionB);

    CSystem(IMemoryAllocator* allocator, const S_SYSTEM_PARAMETERS* parameters);
    ~CSystem() override;

    IMemoryAllocator* m_allocator = nullptr;        // where this object's storage came from
    IMemoryAllocator* m_defaultAllocator = nullptr; // what GetDefaultAllocator answers
    CSystemSafeMemoryAllocator m_placedAllocator;   // over the caller's block (CreateSystem)
    CSharedLockAllocator m_sharedLockAllocator;     // serialises a caller's allocator that is not thread-safe
    std::atomic<bool> m_highResolutionClock{true};
    std::atomic<u64> m_clockFrequency{0};
    std::atomic<u64> m_timingValue{0};
    void* m_graphicsSlot = nullptr;
    CFileSystem* m_fileSystem = nullptr;
    void* m_callbacks[kSystemCallbackCount] = {};
};

// Builds the system object in the last bytes of `memory` and a system-safe block allocator over the
// rest. An existing system object (or the one named in the parameters) is reused with one more
// reference. Null when size <= 280, when the block cannot hold the object and its allocator, or on a
// null block.
CSystem* CreateSystem(void* memory, u64 size, const S_SYSTEM_PARAMETERS* parameters);

// Returns the existing system object with one more reference, or adopts the one named in the
// description, or makes one from `allocator` (the engine heap when null): the allocator must be
// available, the object is allocated from it with tag 2, and the allocator becomes the default
// allocator (serialised through the shared allocator lock when it is not thread-safe). Null on failure.
// The two option words are kept for callers and not interpreted.
CSystem* AcquireSystem(IMemoryAllocator* allocator, const S_SYSTEM_PARAMETERS* description, u64 optionA = 0,
                       u64 optionB = 0);

// The current system object or null.
CSystem* GetSystem();
// The current system's default allocator, or null without a system.
IMemoryAllocator* GetSystemAllocator();
// The same, under the name callers use for it.
inline IMemoryAllocator* EngineDefaultAllocator() {
    return GetSystemAllocator();
}
// `allocator` when not null, else the system's default allocator (null without a system).
IMemoryAllocator* ResolveAllocator(IMemoryAllocator* allocator);

// Free functions over the system's default allocator.
void* Reallocate(void* block, u64 size);
void FreeBlock(void* block);

// Installed by a module at start-up; null otherwise (callers then skip height maps).
extern std::atomic<HeightMapReadHookFunction> HeightMapReadHook;

} // namespace qhgl
