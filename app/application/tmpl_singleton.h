// `CTmplSingleton<T>`: the base of the application's singletons that are engine resources. One instance per
// class, made from an allocator, counted, and returned to that allocator when the last reference goes.
#pragma once

#include <atomic>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/resource.h"

template <typename T> class CTmplSingleton : public qhgl::CResource {
public:
    static T* GetInstance() { return s_instance.load(std::memory_order_acquire); }

    // False when an instance exists, without an allocator, when the memory cannot be had or when the
    // derived start-up fails; a failed start-up is finalized and freed before this returns.
    static bool CreateInstance(qhgl::IMemoryAllocator* allocator) {
        static constexpr qhgl::AllocationTag kTag{48};
        if (GetInstance() != nullptr || allocator == nullptr) {
            return false;
        }
        void* memory = allocator->AllocateAlignedCleared(sizeof(T), 16, &kTag);
        if (memory == nullptr) {
            return false;
        }
        T* instance = new (memory) T();
        s_instance.store(instance, std::memory_order_release);
        instance->SetReferenceCount(1);
        instance->m_allocator = allocator;
        if (!instance->Initialize()) {
            instance->Release();
            s_instance.store(nullptr, std::memory_order_release);
            return false;
        }
        return true;
    }

    // The shut-down's release of the instance.
    static void DestroyInstance() {
        if (T* instance = GetInstance()) {
            instance->Release();
            s_instance.store(nullptr, std::memory_order_release);
        }
    }

    // The derived manager's start-up and shut-down.
    virtual bool Initialize() = 0;
    virtual void Finalize() = 0;

    // The last reference: finalized, destroyed and returned to its allocator.
    void DeleteThis() override {
        Finalize();
        qhgl::IMemoryAllocator* allocator = m_allocator;
        T* self = static_cast<T*>(this);
        T* expected = self;
        s_instance.compare_exchange_strong(expected, nullptr);
        self->~T();
        if (allocator != nullptr) {
            allocator->Free(self);
        }
    }

protected:
    CTmplSingleton() = default;
    ~CTmplSingleton() override = default;

    qhgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }

private:
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    static inline std::atomic<T*> s_instance{nullptr};
};
