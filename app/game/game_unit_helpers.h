// Small containers the game modes share (byte and word rings, bounded pointer arrays, bit sets) and a few
// helpers: the saturating difference and the western-language test.
#pragma once

#include <cstdint>
#include <functional>

namespace qhgl {
class IMemoryAllocator;
}

// A ring over caller storage: pushes at the tail while not full, takes from the head.
template <class T> class CRingBuffer {
public:
    CRingBuffer() = default;
    CRingBuffer(T* storage, uint32_t capacity) : m_storage(storage), m_capacity(capacity) {}

    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    bool IsFull() const { return m_count == m_capacity; }
    T GetCurrent() const { return m_current; }

    // Nothing when full.
    bool Push(T value) {
        if (m_count >= m_capacity) {
            return false;
        }
        m_storage[(m_head + m_count) % m_capacity] = value;
        ++m_count;
        return true;
    }
    // The head becomes the current value; an empty ring still sets it, removing nothing.
    void PopIntoCurrent() {
        if (m_capacity == 0) {
            return;
        }
        m_current = m_storage[m_head];
        if (m_count > 0) {
            m_head = (m_head + 1) % m_capacity;
            --m_count;
        }
    }
    // The same without keeping the value.
    T Take() {
        if (m_capacity == 0) {
            return T{};
        }
        const T value = m_storage[m_head];
        if (m_count > 0) {
            m_head = (m_head + 1) % m_capacity;
            --m_count;
        }
        return value;
    }
    T Peek(uint32_t index) const { return m_capacity != 0 ? m_storage[(index + m_head) % m_capacity] : T{}; }
    // Shifts the elements from `position` one place towards the tail; nothing when full or past the count.
    bool InsertAt(uint32_t position, T value) {
        if (m_count >= m_capacity || position > m_count) {
            return false;
        }
        for (uint32_t i = m_count; i > position; --i) {
            m_storage[(m_head + i) % m_capacity] = m_storage[(m_head + i - 1) % m_capacity];
        }
        m_storage[(m_head + position) % m_capacity] = value;
        ++m_count;
        return true;
    }
    // The current value goes back to the front, then `value` before it, so `value` comes out first.
    void PushFrontPair(T value) {
        InsertAt(0, m_current);
        InsertAt(0, value);
    }
    void Clear() {
        m_count = 0;
        m_head = 0;
    }

private:
    T* m_storage = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    uint32_t m_head = 0;
    T m_current{};
};

// Pointers over caller storage.
template <class T> class CBoundedPointerArray {
public:
    CBoundedPointerArray(T** storage, uint32_t capacity) : m_storage(storage), m_capacity(capacity) {}
    // Stores when there is room; answers the count before the push.
    uint32_t Push(T* item) {
        const uint32_t old = m_count;
        if (m_count < m_capacity) {
            m_storage[m_count++] = item;
        }
        return old;
    }
    // The top, removed; at 0 the first element, nothing removed.
    T* Pop() {
        if (m_count > 0) {
            return m_storage[--m_count];
        }
        return m_capacity != 0 ? m_storage[0] : nullptr;
    }
    uint32_t GetCount() const { return m_count; }

private:
    T** m_storage;
    uint32_t m_capacity;
    uint32_t m_count = 0;
};

// Flags 0..254 in eight words of the caller's record; larger indexes are ignored.
void SetFlag255(uint32_t (&words)[8], uint32_t flag, bool on);
bool TestFlag255(const uint32_t (&words)[8], uint32_t flag);

// a - b when that is at least c and not larger than a, else c.
int32_t SaturatingDifference(int32_t a, int32_t b, int32_t c);

// English, French, German, Italian or Spanish (also before the main game object exists).
bool IsWesternLanguage();

// The game allocation front's allocation and release (16-byte aligned blocks). The front of the actor
// system is not part of the program yet: its blocks come from the application heap.
void* ActAllocate(uint64_t size, uint64_t alignment = 16);
void ActFree(void* block);
// Frees through the given allocator (nothing for a null allocator).
void FreeWithAllocator(void* block, qhgl::IMemoryAllocator* allocator);

// Storage for a bounded array: the caller's buffer, or one allocated through the allocation front and
// owned (released with it).
class COwnedBuffer {
public:
    COwnedBuffer() = default;
    ~COwnedBuffer() { Release(); }
    COwnedBuffer(const COwnedBuffer&) = delete;
    COwnedBuffer& operator=(const COwnedBuffer&) = delete;

    // count elements of elementSize bytes, cleared; false when count is 0 or less or nothing was allocated.
    bool Init(int32_t count, uint32_t elementSize, void* buffer = nullptr);
    void Release();
    void* GetData() const { return m_data; }
    int32_t GetCapacity() const { return m_capacity; }
    bool IsOwned() const { return m_owned; }

private:
    void* m_data = nullptr;
    int32_t m_capacity = 0;
    bool m_owned = false;
};

// A store-client callback held for its owner's lifetime: unregistered on destruction when registered.
template <int32_t Id> class CCallbackImpl {
public:
    CCallbackImpl() = default;
    ~CCallbackImpl() { Unregister(); }
    CCallbackImpl(const CCallbackImpl&) = delete;
    CCallbackImpl& operator=(const CCallbackImpl&) = delete;

    void Register(std::function<void(int32_t, const void*)> handler);
    void Unregister();
    bool IsRegistered() const { return m_registration != 0; }

private:
    int32_t m_registration = 0;
};

// The scenario runtime's data (the story events' runtime is not part of the program yet: none).
struct SScenarioRuntimeData;
SScenarioRuntimeData* GetScenarioRuntimeData();
// The runtime exists and its mode value is 1.
bool IsScenarioRuntimeModeOne();
