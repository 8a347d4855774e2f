// The layout library's container family behind one interface hierarchy: the read-only layer, the full
// container, the array, list and queue layers, the resizable array CGpArray (unbound, owned or external
// storage) and the queue array CGpQueue, all obtaining their storage through an allocator binding.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "engine/layout/allocator_holder.h"

namespace qhgl::scl {

inline constexpr s32 kGpKindArray = 0;
inline constexpr s32 kGpKindQueue = 1;
inline constexpr s32 kGpKindList = 3;

template <class T> class IGpReadContainer {
public:
    virtual ~IGpReadContainer() = default;
    // The index is not compared with the count.
    virtual T* At(u32 index) = 0;
    virtual const T* At(u32 index) const = 0;
    virtual u32 GetCount() const = 0;
    virtual u64 GetCapacity() const = 0;
    virtual s32 GetKind() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual u64 GetCapacityBytes() const = 0;
};

template <class T> class IGpContainer : public IGpReadContainer<T> {
public:
    virtual void Clear() = 0;
    virtual void Release() = 0;
    virtual void Push(const T& value) = 0;
    virtual void Swap(u32 i, u32 j) = 0;
    virtual void Grow(u64 n) = 0;
    virtual void Reserve(u64 n) = 0;
    // The last element, removed; a default value on an empty container.
    virtual T Pop() = 0;
};

template <class T> class IGpArray : public IGpContainer<T> {
public:
    // The caller keeps n within the capacity; nothing is constructed or destroyed.
    virtual void SetCount(u64 n) = 0;
};

template <class T> class IGpList : public IGpContainer<T> {
public:
    virtual void Insert(u32 index, const T& value) = 0;
    virtual void RemoveAt(u32 index) = 0;
};

template <class T> class IGpQueue : public IGpContainer<T> {
public:
    virtual void PushBack(const T& value) = 0;
    // Element 0, removed; a default value on an empty queue.
    virtual T PopFront() = 0;
    virtual T* Front() = 0;
};

namespace gp_detail {

// Plain elements are copied bit for bit and need no destruction; records (elements that embed
// containers of this family) are built, copied and destroyed through their own operations. Both are
// moved bit for bit when the storage moves.
template <class T> inline constexpr bool kPlain = std::is_trivially_copyable_v<T>;

template <class T> void CopyInto(T* slot, const T& value) {
    if constexpr (kPlain<T>) {
        std::memcpy(static_cast<void*>(slot), &value, sizeof(T));
    } else {
        new (slot) T();
        *slot = value;
    }
}

template <class T> void Destroy(T* first, u64 count) {
    if constexpr (!kPlain<T>) {
        for (u64 i = 0; i < count; ++i) {
            first[i].~T();
        }
    } else {
        (void)first, (void)count;
    }
}

inline u64 RoundUp64(u64 n) {
    return (n + 63) / 64 * 64;
}

} // namespace gp_detail

// Storage states of an array.
inline constexpr s32 kGpStorageUnbound = -1;
inline constexpr s32 kGpStorageOwned = 0;
inline constexpr s32 kGpStorageExternal = 1;

template <class T> class CGpArray : public IGpArray<T> {
public:
    CGpArray() = default;
    // Shares the source's preferred allocator and owns a separate buffer with copies of its elements.
    CGpArray(const CGpArray& source) {
        m_binding.CopyFrom(source.m_binding);
        AssignElements(source);
        m_state = StateAfterCopy(source);
    }
    CGpArray& operator=(const CGpArray& source) {
        if (this == &source) {
            return *this;
        }
        Release();
        m_binding.ReleasePrimary();
        m_binding.CopyFrom(source.m_binding);
        AssignElements(source);
        m_state = StateAfterCopy(source);
        return *this;
    }
    ~CGpArray() override {
        Release();
        m_binding.ReleasePrimary();
    }
    // Arrays live inside their owners and are never freed on their own.
    static void operator delete(void*) {}

    T* At(u32 index) override { return m_buffer + index; }
    const T* At(u32 index) const override { return m_buffer + index; }
    u32 GetCount() const override { return static_cast<u32>(m_count); }
    u64 GetCapacity() const override { return m_capacity; }
    s32 GetKind() const override { return kGpKindArray; }
    bool IsEmpty() const override { return m_count == 0; }
    u64 GetCapacityBytes() const override { return this->GetCapacity() * sizeof(T); }

    void Clear() override { m_count = 0; }
    void Release() override {
        if (m_buffer) {
            gp_detail::Destroy(m_buffer, m_count);
            if (m_state == kGpStorageOwned) {
                m_binding.Free(m_buffer);
            }
        }
        m_buffer = nullptr;
        m_count = 0;
        m_capacity = 0;
        m_state = kGpStorageUnbound;
    }
    void Push(const T& value) override {
        if (m_state == kGpStorageUnbound) {
            return;
        }
        if (m_state == kGpStorageOwned && m_count >= m_capacity) {
            this->Grow(10);
            if (m_count >= m_capacity) {
                GrowTo(m_capacity + gp_detail::RoundUp64(m_count - m_capacity + 1));
            }
        }
        if (m_count >= m_capacity) {
            return; // no room could be made (or an external buffer is full): the value is dropped
        }
        gp_detail::CopyInto(m_buffer + m_count, value);
        ++m_count;
    }
    void Swap(u32 i, u32 j) override {
        if (i == 0xFFFFFFFFu || j == 0xFFFFFFFFu || i >= m_count || j >= m_count || i == j) {
            return;
        }
        alignas(T) unsigned char temp[sizeof(T)];
        std::memcpy(temp, static_cast<void*>(m_buffer + i), sizeof(T));
        std::memcpy(static_cast<void*>(m_buffer + i), static_cast<void*>(m_buffer + j), sizeof(T));
        std::memcpy(static_cast<void*>(m_buffer + j), temp, sizeof(T));
    }
    void Grow(u64 n) override {
        if (m_state == kGpStorageExternal) {
            return;
        }
        GrowTo(m_capacity + n);
        m_state = kGpStorageOwned;
    }
    void Reserve(u64 n) override {
        if (m_state == kGpStorageExternal) {
            return;
        }
        GrowTo(n);
        m_state = kGpStorageOwned;
    }
    T Pop() override {
        if (m_count == 0) {
            return T();
        }
        T value = m_buffer[m_count - 1];
        gp_detail::Destroy(m_buffer + m_count - 1, 1);
        --m_count;
        return value;
    }
    void SetCount(u64 n) override { m_count = n; }

    // Takes the holder as the preferred allocator; only while the array holds no external buffer.
    void BindAllocator(CAllocatorHolder* holder) {
        if (m_state != kGpStorageExternal) {
            m_binding.Bind(holder);
        }
    }
    // An owner's block part of n elements as fixed storage; the owner frees the block after Release.
    void BindExternal(CAllocatorHolder* holder, T* block, u64 n) {
        if (m_state != kGpStorageExternal) {
            m_binding.Bind(holder);
        }
        if (m_state != kGpStorageOwned) {
            m_buffer = block;
            m_capacity = n;
            m_state = kGpStorageExternal;
        }
    }
    // Copies the source's elements over this array's first elements, growing the buffer to the source's
    // count when it is smaller; false (nothing changed) when it cannot grow.
    bool AssignElements(const CGpArray& source) {
        if (source.m_count > m_capacity) {
            if (m_state == kGpStorageExternal || !GrowTo(source.m_count)) {
                return false;
            }
            if (m_state == kGpStorageUnbound) {
                m_state = kGpStorageOwned;
            }
        }
        if constexpr (gp_detail::kPlain<T>) {
            if (source.m_count) {
                std::memcpy(static_cast<void*>(m_buffer), source.m_buffer, source.m_count * sizeof(T));
            }
        } else {
            for (u64 i = 0; i < source.m_count; ++i) {
                if (i < m_count) {
                    m_buffer[i] = source.m_buffer[i];
                } else {
                    gp_detail::CopyInto(m_buffer + i, source.m_buffer[i]);
                }
            }
            if (m_count > source.m_count) {
                gp_detail::Destroy(m_buffer + source.m_count, m_count - source.m_count);
            }
        }
        m_count = source.m_count;
        return true;
    }
    // Count n: the buffer grows to n first when needed (false and nothing changed when it cannot); new
    // places become copies of the fill value when one is given, else default values.
    bool Resize(u64 n, const T* fill) {
        if (n > m_capacity) {
            if (m_state == kGpStorageExternal || !GrowTo(n)) {
                return false;
            }
            m_state = kGpStorageOwned;
        }
        for (u64 i = m_count; i < n; ++i) {
            if (fill) {
                gp_detail::CopyInto(m_buffer + i, *fill);
            } else if constexpr (!gp_detail::kPlain<T>) {
                new (m_buffer + i) T();
            }
        }
        if (n < m_count) {
            gp_detail::Destroy(m_buffer + n, m_count - n);
        }
        m_count = n;
        return true;
    }

    s32 GetStorageState() const { return m_state; }
    const CAllocatorBinding& GetBinding() const { return m_binding; }
    T* GetBuffer() const { return m_buffer; }

private:
    // The capacity raised to n through the binding; false when the reallocation fails (nothing changed).
    bool GrowTo(u64 n) {
        if (n <= m_capacity) {
            return true;
        }
        if (n > ~u64{0} / sizeof(T)) {
            return false;
        }
        void* block = m_binding.Reallocate(m_buffer, n * sizeof(T));
        if (!block) {
            return false;
        }
        m_buffer = static_cast<T*>(block);
        m_capacity = n;
        return true;
    }
    // A copy that obtained a buffer of its own owns it; one without a buffer keeps the source's state,
    // except that an external state without a buffer would hold nothing and is unbound.
    s32 StateAfterCopy(const CGpArray& source) const {
        if (m_buffer) {
            return kGpStorageOwned;
        }
        return source.m_state == kGpStorageExternal ? kGpStorageUnbound : source.m_state;
    }

    CAllocatorBinding m_binding;
    u64 m_count = 0;
    u64 m_capacity = 0;
    T* m_buffer = nullptr;
    s32 m_state = kGpStorageUnbound;
};

// A queue array: pushes at the back grow the buffer as arrays do, pops take the front; it may be
// allocated on its own.
template <class T> class CGpQueue : public IGpQueue<T> {
    static_assert(gp_detail::kPlain<T>, "queue elements are moved bit for bit");

public:
    CGpQueue() = default;
    CGpQueue(const CGpQueue&) = delete;
    CGpQueue& operator=(const CGpQueue&) = delete;
    ~CGpQueue() override {
        Release();
        m_binding.ReleasePrimary();
    }

    T* At(u32 index) override { return m_buffer + index; }
    const T* At(u32 index) const override { return m_buffer + index; }
    u32 GetCount() const override { return static_cast<u32>(m_count); }
    u64 GetCapacity() const override { return m_capacity; }
    s32 GetKind() const override { return kGpKindQueue; }
    bool IsEmpty() const override { return m_count == 0; }
    u64 GetCapacityBytes() const override { return this->GetCapacity() * sizeof(T); }

    void Clear() override { m_count = 0; }
    void Release() override {
        m_binding.Free(m_buffer);
        m_buffer = nullptr;
        m_count = 0;
        m_capacity = 0;
    }
    void Push(const T& value) override { this->PushBack(value); }
    void Swap(u32 i, u32 j) override {
        if (i == 0xFFFFFFFFu || j == 0xFFFFFFFFu || i >= m_count || j >= m_count) {
            return;
        }
        const T temp = m_buffer[i];
        m_buffer[i] = m_buffer[j];
        m_buffer[j] = temp;
    }
    void Grow(u64 n) override { GrowTo(m_capacity + n); }
    void Reserve(u64 n) override { GrowTo(n); }
    T Pop() override {
        if (m_count == 0) {
            return T();
        }
        --m_count;
        return m_buffer[m_count];
    }
    void PushBack(const T& value) override {
        if (m_count >= m_capacity) {
            this->Grow(10);
            if (m_count >= m_capacity) {
                GrowTo(m_capacity + gp_detail::RoundUp64(m_count - m_capacity + 1));
            }
            if (m_count >= m_capacity) {
                return; // no room: the value is dropped
            }
        }
        m_buffer[m_count++] = value;
    }
    T PopFront() override {
        if (m_count == 0) {
            return T();
        }
        const T value = m_buffer[0];
        --m_count;
        std::memmove(static_cast<void*>(m_buffer), m_buffer + 1, m_count * sizeof(T));
        return value;
    }
    T* Front() override { return m_buffer; }

    void BindAllocator(CAllocatorHolder* holder) { m_binding.Bind(holder); }

private:
    bool GrowTo(u64 n) {
        if (n <= m_capacity || n > ~u64{0} / sizeof(T)) {
            return n <= m_capacity;
        }
        void* block = m_binding.Reallocate(m_buffer, n * sizeof(T));
        if (!block) {
            return false;
        }
        m_buffer = static_cast<T*>(block);
        m_capacity = n;
        return true;
    }

    CAllocatorBinding m_binding;
    u64 m_count = 0;
    u64 m_capacity = 0;
    T* m_buffer = nullptr;
};

} // namespace qhgl::scl
