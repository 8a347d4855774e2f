// Re-entrant critical section: creation cannot fail, the owner may enter again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace plat {

// Re-entrant: the owning thread may enter again; every Enter needs one Leave. Not waitable.
class CCriticalSection {
public:
    CCriticalSection() noexcept = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter();
    bool TryEnter();
    // Leaving a section the calling thread does not own is ignored (no state changes).
    void Leave();

    bool IsOwnedByCurrentThread() const;
    uint32_t GetRecursionCount() const;

private:
    std::mutex m_lock;
    std::atomic<uint32_t> m_owner{0};
    uint32_t m_recursion = 0; // touched only by the owner
};

// Scope guard over a critical section.
class CCriticalSectionGuard {
public:
    explicit CCriticalSectionGuard(CCriticalSection& section) : m_section(section) { m_section.Enter(); }
    ~CCriticalSectionGuard() { m_section.Leave(); }
    CCriticalSectionGuard(const CCriticalSectionGuard&) = delete;
    CCriticalSectionGuard& operator=(const CCriticalSectionGuard&) = delete;

private:
    CCriticalSection& m_section;
};

} // namespace plat
