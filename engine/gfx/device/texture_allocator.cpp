// The texture-allocator override: the allocator and its enabled flag, read and written as a pair under
// one spin-lock word so that loading threads never see half an update.
#include "engine/gfx/device/texture_allocator.h"

#include <atomic>

namespace qhgl {
namespace {

struct S_TEXTURE_ALLOCATOR_OVERRIDE {
    std::atomic<u32> lock{0};
    IMemoryAllocator* allocator = nullptr;
    u8 enabled = 0;
};
S_TEXTURE_ALLOCATOR_OVERRIDE g_textureAllocatorOverride;

class CSpinGuard {
public:
    explicit CSpinGuard(std::atomic<u32>& word) : m_word(word) {
        u32 expected = 0;
        while (
            !m_word.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            expected = 0;
    }
    ~CSpinGuard() { m_word.store(0, std::memory_order_release); }
    CSpinGuard(const CSpinGuard&) = delete;
    CSpinGuard& operator=(const CSpinGuard&) = delete;

private:
    std::atomic<u32>& m_word;
};

} // namespace

IMemoryAllocator* SelectTextureAllocator(IMemoryAllocator* defaultAllocator) {
    CSpinGuard guard(g_textureAllocatorOverride.lock);
    return g_textureAllocatorOverride.enabled && g_textureAllocatorOverride.allocator
               ? g_textureAllocatorOverride.allocator
               : defaultAllocator;
}

bool SetTextureAllocatorOverrideEnabled(bool enabled) {
    CSpinGuard guard(g_textureAllocatorOverride.lock);
    g_textureAllocatorOverride.enabled = enabled ? 1 : 0;
    return true;
}

void SetTextureAllocatorOverride(IMemoryAllocator* allocator) {
    CSpinGuard guard(g_textureAllocatorOverride.lock);
    g_textureAllocatorOverride.allocator = allocator;
}

} // namespace qhgl
