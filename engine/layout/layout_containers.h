// The layout library's containers: arrays (owned or borrowed storage), stacks and queues, all taking their
// storage from a layout heap and growing by 10 places, then by the shortfall rounded up to 64.
#pragma once

#include <cstring>
#include <type_traits>

#include "engine/layout/layout_heap.h"

namespace qhgl::scl {

enum E_CONTAINER_KIND : s32 {
    E_CONTAINER_KIND_ARRAY = 0,
    E_CONTAINER_KIND_STACK = 1,
    E_CONTAINER_KIND_LIST = 3,
};

// The interface layers generic code reaches containers through: reading, editing, then the kind's own
// operations. Indexes of -1 or not below the size make Swap do nothing.
template <class T> class IContainer {
public:
    virtual ~IContainer() = default;
    virtual T* At(u64 index) = 0;
    virtual const T* At(u64 index) const = 0;
    virtual u64 GetSize() const = 0;
    virtual u64 GetCapacity() const = 0;
    virtual s32 GetKind() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual u64 GetCapacityBytes() const = 0;
};

template <class T> class IEditableContainer : public IContainer<T> {
public:
    virtual void Clear() = 0;
    virtual void Release() = 0;
    virtual void PushBack(const T& value) = 0;
    virtual void Swap(u64 i, u64 j) = 0;
    virtual void GrowBy(u64 n) = 0;
    virtual void Reserve(u64 n) = 0;
    // Copies the last element to out and drops it; false on an empty container.
    virtual bool PopBack(T* out) = 0;
};

template <class T> class IArray : public IEditableContainer<T> {
public:
    virtual void SetSize(u64 n) = 0;
};

template <class T> class IList : public IEditableContainer<T> {
public:
    virtual void InsertAt(u64 index, const T& value) = 0;
    virtual void RemoveAt(u64 index) = 0;
};

template <class T> class IStack : public IEditableContainer<T> {
public:
    virtual void Push(const T& value) = 0;
    virtual bool Pop(T* out) = 0;
    // Null on an empty container.
    virtual T* Peek() = 0;
};

// Storage shared by arrays, stacks and queues: heap reference, size, capacity and data.
template <class T, class Interface> class CHeapStorage : public Interface {
    static_assert(std::is_trivially_copyable_v<T>, "layout containers copy their elements bytewise");

public:
    CHeapStorage() = default;
    CHeapStorage(const CHeapStorage&) = delete;
    CHeapStorage& operator=(const CHeapStorage&) = delete;
    ~CHeapStorage() override { ReleaseLayoutHeap(&m_heap); }

    T* At(u64 index) override { return m_data + index; }
    const T* At(u64 index) const override { return m_data + index; }
    u64 GetSize() const override { return m_size; }
    u64 GetCapacity() const override { return m_capacity; }
    bool IsEmpty() const override { return m_size == 0; }
    u64 GetCapacityBytes() const override { return m_capacity * sizeof(T); }
    void Clear() override { m_size = 0; }
    void SetHeap(CLayoutHeap* heap) { AssignLayoutHeap(&m_heap, heap); }
    CLayoutHeap* GetHeap() const { return m_heap.GetPrimary(); }
    // Exchanges two elements; nothing when either index is not below the size.
    void Swap(u64 i, u64 j) override {
        if (i < m_size && j < m_size) {
            T t = m_data[i];
            m_data[i] = m_data[j];
            m_data[j] = t;
        }
    }
    bool PopBack(T* out) override {
        if (m_size == 0) {
            return false;
        }
        *out = m_data[m_size - 1];
        --m_size;
        return true;
    }

protected:
    bool GrowStorage(u64 n) {
        if (n == 0) {
            return true;
        }
        void* block =
            ReallocLayoutHeapBlock(&m_heap, m_data, m_capacity * sizeof(T), (m_capacity + n) * sizeof(T));
        if (!block) {
            return false;
        }
        m_data = static_cast<T*>(block);
        m_capacity += n;
        return true;
    }
    void FreeStorage() {
        FreeLayoutHeapBlock(&m_heap, m_data);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }
    // Room for one more element by the growth rule; false when no heap can give it.
    bool MakeRoom() {
        if (m_size < m_capacity) {
            return true;
        }
        if (GrowStorage(10)) {
            return true;
        }
        const u64 shortfall = m_size - m_capacity + 1;
        return GrowStorage((shortfall + 63) / 64 * 64);
    }

    SHeapRef m_heap;
    u64 m_size = 0;
    u64 m_capacity = 0;
    T* m_data = nullptr;
};

// Storage mode -1: none yet (pushes are ignored), 0: owned, 1: borrowed from an owner (never freed or grown).
// Arrays live inside their owners or on the stack: deleting one frees no memory of its own.
template <class T> class CArray final : public CHeapStorage<T, IArray<T>> {
public:
    CArray() = default;
    ~CArray() override { Release(); }
    static void operator delete(void*) {}
    s32 GetKind() const override { return E_CONTAINER_KIND_ARRAY; }
    s32 GetMode() const { return m_mode; }

    void Release() override {
        if (m_mode == 0) {
            this->FreeStorage();
        } else {
            this->m_data = nullptr;
            this->m_size = 0;
            this->m_capacity = 0;
        }
        m_mode = -1;
    }
    void PushBack(const T& value) override {
        if (m_mode == -1 || (m_mode == 1 && this->m_size >= this->m_capacity)) {
            return;
        }
        if (m_mode == 0 && !this->MakeRoom()) {
            return;
        }
        this->m_data[this->m_size++] = value;
    }
    void GrowBy(u64 n) override {
        if (m_mode == 1) {
            return;
        }
        m_mode = 0;
        this->GrowStorage(n);
    }
    void Reserve(u64 n) override {
        if (m_mode == 1) {
            return;
        }
        m_mode = 0;
        if (this->m_capacity < n) {
            this->GrowStorage(n - this->m_capacity);
        }
    }
    // The size may not exceed the capacity; a larger request is cut to it.
    void SetSize(u64 n) override { this->m_size = n <= this->m_capacity ? n : this->m_capacity; }
    // An owner's buffer; only while the array holds no storage of its own.
    bool Attach(T* buffer, u64 capacity) {
        if (m_mode == 0) {
            return false;
        }
        this->m_data = buffer;
        this->m_capacity = capacity;
        this->m_size = 0;
        m_mode = 1;
        return true;
    }

private:
    s32 m_mode = -1;
};

// Stacks take and peek at the last element, queues at the first; both grow from nothing on a push.
template <class T, bool Fifo> class CStackBase final : public CHeapStorage<T, IStack<T>> {
public:
    CStackBase() = default;
    ~CStackBase() override { Release(); }
    s32 GetKind() const override { return E_CONTAINER_KIND_STACK; }
    void Release() override { this->FreeStorage(); }
    void Push(const T& value) override {
        if (this->MakeRoom()) {
            this->m_data[this->m_size++] = value;
        }
    }
    void PushBack(const T& value) override { Push(value); }
    void GrowBy(u64 n) override { this->GrowStorage(n); }
    void Reserve(u64 n) override {
        if (this->m_capacity < n) {
            this->GrowStorage(n - this->m_capacity);
        }
    }
    bool Pop(T* out) override {
        if (!Fifo) {
            return this->PopBack(out);
        }
        if (this->m_size == 0) {
            return false;
        }
        *out = this->m_data[0];
        --this->m_size;
        std::memmove(this->m_data, this->m_data + 1, this->m_size * sizeof(T));
        return true;
    }
    T* Peek() override {
        if (this->m_size == 0) {
            return nullptr;
        }
        return Fifo ? this->m_data : this->m_data + this->m_size - 1;
    }
};

template <class T> using CStack = CStackBase<T, false>;
template <class T> using CQueue = CStackBase<T, true>;

} // namespace qhgl::scl
