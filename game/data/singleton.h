// `ISingleton<T>`: the base of the game's managers and data tables, each reached through one pointer.
#pragma once

#include <new>

template <typename T> class ISingleton {
public:
    static T* GetInstance() { return s_pInstance; }
    // Constructs the instance when there is none; null when it cannot be allocated.
    static T* CreateInstance() {
        if (s_pInstance == nullptr) {
            s_pInstance = new (std::nothrow) T();
        }
        return s_pInstance;
    }
    static void DestroyInstance() {
        delete s_pInstance;
        s_pInstance = nullptr;
    }

protected:
    ISingleton() = default;
    ~ISingleton() = default;

private:
    static inline T* s_pInstance = nullptr;
};
