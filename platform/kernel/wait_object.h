// Base of every kernel object a thread can wait on (events, semaphores, mutexes, threads), and the
// waits over one or several of them, with the result words callers compare against.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

// Waits without a limit when given this time-out.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Results of the waits: object 0 (+ index for the many-object wait), time-out, failure.
inline constexpr uint32_t kWaitObject0 = 0x00000000u;
inline constexpr uint32_t kWaitTimeout = 0x00000102u;
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;

// Most objects a single many-object wait accepts.
inline constexpr uint32_t kMaxWaitObjects = 64;

struct S_WAIT_NODE;

// A kernel object with a signalled state. Derived kinds say when they are signalled and what a
// successful wait takes away (an auto-reset event resets, a semaphore count drops, a mutex is owned).
// Objects are neither copied nor moved: waiters hold their address.
class CWaitObject {
public:
    CWaitObject() noexcept = default;
    CWaitObject(const CWaitObject&) = delete;
    CWaitObject& operator=(const CWaitObject&) = delete;
    virtual ~CWaitObject();

    // Waits until the object is signalled and takes it: kWaitObject0, kWaitTimeout or kWaitFailed.
    // 0 polls; kInfinite waits without limit.
    uint32_t Wait(uint32_t timeoutMs);

protected:
    // Both are called with m_mutex held.
    virtual bool IsSignaledLocked() const = 0;
    virtual void TakeLocked() = 0;

    // Called with m_mutex held after the state changed: wakes single waiters (one or all) and every
    // many-object waiter registered on this object.
    void WakeLocked(bool all);

    mutable std::mutex m_mutex;

private:
    friend uint32_t WaitForObjects(CWaitObject* const* objects, uint32_t count, bool waitAll,
                                   uint32_t timeoutMs);
    friend struct S_WAIT_NODE;

    std::condition_variable m_cond;
    uint32_t m_singleWaiters = 0;
    S_WAIT_NODE* m_nodes = nullptr;
};

// Waits on up to kMaxWaitObjects objects. waitAll false: returns kWaitObject0 + index of the first
// signalled object (lowest index wins), taking only that one. waitAll true: returns kWaitObject0 when
// every object was signalled at one moment, taking all of them together. kWaitTimeout on time-out;
// kWaitFailed for no objects, more than kMaxWaitObjects, a null entry, or (waitAll) a duplicate.
uint32_t WaitForObjects(CWaitObject* const* objects, uint32_t count, bool waitAll, uint32_t timeoutMs);

// Same as objects[0]->Wait(timeoutMs), accepting null (kWaitFailed).
uint32_t WaitForObject(CWaitObject* object, uint32_t timeoutMs);

} // namespace plat
