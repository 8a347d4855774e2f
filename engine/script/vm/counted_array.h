// Tables whose count and capacity live in an external record, and a self-contained growable form.
#pragma once

#include "engine/script/vm/script_memory.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zop {

struct S_COUNT_RECORD {
    uint64_t m_count;
    uint64_t m_capacity;
};
static_assert(sizeof(S_COUNT_RECORD) == 16);

// The storage of a table is either owned through an allocator (growable) or adopted from a
// block somebody else laid out (fixed: it never grows). Elements are trivially copyable records.
template <class T> class CCountedArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    CCountedArray() = default;
    CCountedArray(const CCountedArray&) = delete;
    CCountedArray& operator=(const CCountedArray&) = delete;

    bool OwnsStorage() const { return m_allocator != nullptr && m_data != nullptr; }

    void Adopt(S_COUNT_RECORD* record, T* storage) {
        if (OwnsStorage()) {
            Free(m_allocator, m_data);
            if (m_record != nullptr) {
                *m_record = S_COUNT_RECORD{};
            }
        }
        m_allocator = nullptr;
        m_record = record;
        m_data = storage;
    }

    void Attach(qhgl::IMemoryAllocator* allocator, S_COUNT_RECORD* record) {
        if (allocator != m_allocator) {
            if (OwnsStorage()) {
                Free(m_allocator, m_data);
                m_data = nullptr;
                if (m_record != nullptr) {
                    *m_record = S_COUNT_RECORD{};
                }
            }
            m_allocator = allocator;
        }
        S_COUNT_RECORD copy = m_record != nullptr ? *m_record : S_COUNT_RECORD{};
        m_record = record;
        if (m_record != nullptr) {
            *m_record = copy;
        }
    }

    bool Reserve(uint64_t n) {
        if (m_record == nullptr) {
            return false;
        }
        if (m_record->m_capacity >= n) {
            return true;
        }
        if (m_allocator == nullptr) {
            return false;
        }
        if (n > SIZE_MAX / sizeof(T)) {
            return false;
        }
        T* fresh = static_cast<T*>(zop::AllocateAligned(m_allocator, static_cast<size_t>(n) * sizeof(T),
                                                        alignof(T) < 8 ? 8 : alignof(T)));
        if (fresh == nullptr) {
            return false;
        }
        if (m_data != nullptr && m_record->m_count > 0) {
            std::memcpy(static_cast<void*>(fresh), m_data,
                        static_cast<size_t>(m_record->m_count) * sizeof(T));
        }
        if (m_data != nullptr) {
            Free(m_allocator, m_data);
        }
        m_data = fresh;
        m_record->m_capacity = n;
        return true;
    }

    bool Append(const T& value) {
        if (m_record == nullptr) {
            return false;
        }
        if (m_record->m_count == m_record->m_capacity && !Reserve(m_record->m_count * 2 + 2)) {
            return false;
        }
        m_data[m_record->m_count++] = value;
        return true;
    }

    void Release() {
        if (OwnsStorage()) {
            Free(m_allocator, m_data);
            if (m_record != nullptr) {
                *m_record = S_COUNT_RECORD{};
            }
            m_data = nullptr;
            m_record = nullptr;
        }
    }

    uint64_t Count() const { return m_record != nullptr ? m_record->m_count : 0; }
    uint64_t Capacity() const { return m_record != nullptr ? m_record->m_capacity : 0; }
    void SetCount(uint64_t count) {
        if (m_record != nullptr) {
            m_record->m_count = count;
        }
    }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    T& operator[](uint64_t i) { return m_data[i]; }
    const T& operator[](uint64_t i) const { return m_data[i]; }
    T& Back() { return m_data[m_record->m_count - 1]; }
    // Exchanges storage and allocator with another table; the count records stay where they are.
    void SwapStorage(CCountedArray& other) {
        qhgl::IMemoryAllocator* allocator = m_allocator;
        T* data = m_data;
        m_allocator = other.m_allocator;
        m_data = other.m_data;
        other.m_allocator = allocator;
        other.m_data = data;
    }
    S_COUNT_RECORD* Record() const { return m_record; }
    qhgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }

private:
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    T* m_data = nullptr;
    S_COUNT_RECORD* m_record = nullptr;
};

// One of a machine's stacks. Its count record is bound when the machine is set up (before that, and
// after a release, a record of its own), so no access tests for a missing record; depths are 16-bit,
// and a push makes one test against a limit that folds the capacity and that depth limit together.
template <class T> class CMachineStack {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr uint64_t kDepthLimit = 0xFFFF;

    CMachineStack() = default;
    ~CMachineStack() { Release(); }
    CMachineStack(const CMachineStack&) = delete;
    CMachineStack& operator=(const CMachineStack&) = delete;

    // Fixed storage laid out by somebody else; it never grows.
    void Adopt(S_COUNT_RECORD* record, T* storage) {
        Release();
        m_record = record;
        m_data = storage;
        UpdateLimit();
    }
    // Storage owned through the allocator, growing when full.
    void Attach(qhgl::IMemoryAllocator* allocator, S_COUNT_RECORD* record) {
        Release();
        m_allocator = allocator;
        m_record = record;
        UpdateLimit();
    }
    // Frees owned storage and unbinds the record (which is cleared when the storage was owned).
    void Release() {
        if (m_allocator != nullptr && m_data != nullptr) {
            Free(m_allocator, m_data);
            *m_record = S_COUNT_RECORD{};
        }
        m_allocator = nullptr;
        m_data = nullptr;
        m_unbound = S_COUNT_RECORD{};
        m_record = &m_unbound;
        m_limit = 0;
    }

    bool Reserve(uint64_t n) {
        if (m_record->m_capacity >= n) {
            return true;
        }
        if (m_allocator == nullptr || n > SIZE_MAX / sizeof(T)) {
            return false;
        }
        T* fresh = static_cast<T*>(zop::AllocateAligned(m_allocator, static_cast<size_t>(n) * sizeof(T),
                                                        alignof(T) < 8 ? 8 : alignof(T)));
        if (fresh == nullptr) {
            return false;
        }
        if (m_data != nullptr && m_record->m_count > 0) {
            std::memcpy(static_cast<void*>(fresh), m_data,
                        static_cast<size_t>(m_record->m_count) * sizeof(T));
        }
        if (m_data != nullptr) {
            Free(m_allocator, m_data);
        }
        m_data = fresh;
        m_record->m_capacity = n;
        UpdateLimit();
        return true;
    }

    // Pushes within the depth limit; a full growable stack grows to count * 2 + 2 entries.
    bool Append(const T& value) {
        const uint64_t count = m_record->m_count;
        if (count >= m_limit && !Grow()) {
            return false;
        }
        m_data[count] = value;
        m_record->m_count = count + 1;
        return true;
    }

    uint64_t Count() const { return m_record->m_count; }
    uint64_t Capacity() const { return m_record->m_capacity; }
    // Pushes below this count need no growth and stay within the depth limit.
    uint64_t Limit() const { return m_limit; }
    void SetCount(uint64_t count) { m_record->m_count = count; }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    T& operator[](uint64_t i) { return m_data[i]; }
    const T& operator[](uint64_t i) const { return m_data[i]; }
    T& Back() { return m_data[m_record->m_count - 1]; }
    S_COUNT_RECORD* Record() const { return m_record; }
    qhgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }

private:
    void UpdateLimit() {
        const uint64_t capacity = m_data != nullptr || m_record->m_capacity == 0 ? m_record->m_capacity : 0;
        m_limit = capacity < kDepthLimit ? capacity : kDepthLimit;
    }
    bool Grow() {
        const uint64_t count = m_record->m_count;
        return count < kDepthLimit && m_record->m_capacity == count && Reserve(count * 2 + 2);
    }

    qhgl::IMemoryAllocator* m_allocator = nullptr;
    T* m_data = nullptr;
    S_COUNT_RECORD* m_record = &m_unbound;
    uint64_t m_limit = 0;
    S_COUNT_RECORD m_unbound{};
};

// A growable table that keeps its own count record.
template <class T> class CGrowArray {
public:
    CGrowArray() = default;
    explicit CGrowArray(qhgl::IMemoryAllocator* allocator) { Bind(allocator); }
    ~CGrowArray() { m_array.Release(); }
    CGrowArray(const CGrowArray&) = delete;
    CGrowArray& operator=(const CGrowArray&) = delete;

    void Bind(qhgl::IMemoryAllocator* allocator) { m_array.Attach(allocator, &m_record); }
    bool Reserve(uint64_t n) { return m_array.Reserve(n); }
    bool Append(const T& value) { return m_array.Append(value); }
    void Clear() { m_record.m_count = 0; }
    void Release() {
        qhgl::IMemoryAllocator* allocator = m_array.GetAllocator();
        m_array.Release();
        m_array.Attach(allocator, &m_record);
    }
    uint64_t Count() const { return m_record.m_count; }
    T* Data() { return m_array.Data(); }
    const T* Data() const { return m_array.Data(); }
    T& operator[](uint64_t i) { return m_array[i]; }
    const T& operator[](uint64_t i) const { return m_array[i]; }
    void SwapWith(CGrowArray& other);

private:
    S_COUNT_RECORD m_record{};
    CCountedArray<T> m_array;
};

template <class T> void CGrowArray<T>::SwapWith(CGrowArray& other) {
    S_COUNT_RECORD mine = m_record;
    m_record = other.m_record;
    other.m_record = mine;
    m_array.SwapStorage(other.m_array);
}

} // namespace zop
