// Single and many-object waits. A many-object waiter links one node per object into the objects' lists;
// a state change wakes the waiter through its own signal, and the waiter then checks the objects again.
#include "platform/kernel/wait_object.h"

#include <algorithm>
#include <chrono>

namespace plat {

namespace detail {
// Parks the calling thread while another thread has suspended it (defined with the threads).
void HonourSuspension();
} // namespace detail

namespace {

using Clock = std::chrono::steady_clock;

struct S_WAIT_SIGNAL {
    std::mutex mutex;
    std::condition_variable cond;
    bool notified = false;
};

Clock::time_point DeadlineFor(uint32_t timeoutMs) {
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

} // namespace

// One registration of a many-object waiter on one object; linked into that object's list.
struct S_WAIT_NODE {
    S_WAIT_SIGNAL* signal = nullptr;
    S_WAIT_NODE* prev = nullptr;
    S_WAIT_NODE* next = nullptr;

    // Both with the object's mutex held.
    void Link(CWaitObject& object) {
        prev = nullptr;
        next = object.m_nodes;
        if (next != nullptr) {
            next->prev = this;
        }
        object.m_nodes = this;
    }
    void Unlink(CWaitObject& object) {
        if (prev != nullptr) {
            prev->next = next;
        } else {
            object.m_nodes = next;
        }
        if (next != nullptr) {
            next->prev = prev;
        }
        prev = next = nullptr;
    }
};

CWaitObject::~CWaitObject() = default;

void CWaitObject::WakeLocked(bool all) {
    if (m_singleWaiters != 0) {
        if (all) {
            m_cond.notify_all();
        } else {
            m_cond.notify_one();
        }
    }
    for (S_WAIT_NODE* node = m_nodes; node != nullptr; node = node->next) {
        std::lock_guard<std::mutex> guard(node->signal->mutex);
        node->signal->notified = true;
        node->signal->cond.notify_one();
    }
}

uint32_t CWaitObject::Wait(uint32_t timeoutMs) {
    detail::HonourSuspension();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (IsSignaledLocked()) {
        TakeLocked();
        return kWaitObject0;
    }
    if (timeoutMs == 0) {
        return kWaitTimeout;
    }
    const bool infinite = timeoutMs == kInfinite;
    const Clock::time_point deadline = infinite ? Clock::time_point{} : DeadlineFor(timeoutMs);
    ++m_singleWaiters;
    uint32_t result = kWaitTimeout;
    for (;;) {
        bool timedOut = false;
        if (infinite) {
            m_cond.wait(lock);
        } else {
            timedOut = m_cond.wait_until(lock, deadline) == std::cv_status::timeout;
        }
        // Checked even after a time-out: a wake that raced the time-out must not be lost.
        if (IsSignaledLocked()) {
            TakeLocked();
            result = kWaitObject0;
            break;
        }
        if (timedOut) {
            break;
        }
    }
    --m_singleWaiters;
    return result;
}

uint32_t WaitForObject(CWaitObject* object, uint32_t timeoutMs) {
    return object != nullptr ? object->Wait(timeoutMs) : kWaitFailed;
}

uint32_t WaitForObjects(CWaitObject* const* objects, uint32_t count, bool waitAll, uint32_t timeoutMs) {
    if (objects == nullptr || count == 0 || count > kMaxWaitObjects) {
        return kWaitFailed;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (objects[i] == nullptr) {
            return kWaitFailed;
        }
    }
    // Lock order for the all-objects wait: by address, so two such waits cannot deadlock.
    CWaitObject* ordered[kMaxWaitObjects];
    std::copy(objects, objects + count, ordered);
    std::sort(ordered, ordered + count, std::less<CWaitObject*>());
    if (waitAll && std::adjacent_find(ordered, ordered + count) != ordered + count) {
        return kWaitFailed;
    }

    detail::HonourSuspension();

    S_WAIT_SIGNAL signal;
    S_WAIT_NODE nodes[kMaxWaitObjects];
    for (uint32_t i = 0; i < count; ++i) {
        nodes[i].signal = &signal;
    }
    // Nodes 0 .. linkedCount-1 are linked into their objects' lists.
    uint32_t linkedCount = 0;
    auto unlinkAllBut = [&](uint32_t skip) {
        for (uint32_t j = 0; j < linkedCount; ++j) {
            if (j != skip) {
                std::lock_guard<std::mutex> guard(objects[j]->m_mutex);
                nodes[j].Unlink(*objects[j]);
            }
        }
        linkedCount = 0;
    };

    const bool infinite = timeoutMs == kInfinite;
    const Clock::time_point deadline = infinite ? Clock::time_point{} : DeadlineFor(timeoutMs);
    bool lastPass = timeoutMs == 0;
    for (;;) {
        if (!waitAll) {
            for (uint32_t i = 0; i < count; ++i) {
                CWaitObject& object = *objects[i];
                object.m_mutex.lock();
                if (object.IsSignaledLocked()) {
                    object.TakeLocked();
                    const bool wasLinked = i < linkedCount;
                    if (wasLinked) {
                        nodes[i].Unlink(object);
                    }
                    object.m_mutex.unlock();
                    unlinkAllBut(wasLinked ? i : count);
                    return kWaitObject0 + i;
                }
                if (i == linkedCount && !lastPass) {
                    nodes[i].Link(object);
                    ++linkedCount;
                }
                object.m_mutex.unlock();
            }
        } else {
            for (uint32_t i = 0; i < count; ++i) {
                ordered[i]->m_mutex.lock();
            }
            bool all = true;
            for (uint32_t i = 0; i < count && all; ++i) {
                all = objects[i]->IsSignaledLocked();
            }
            if (all) {
                for (uint32_t i = 0; i < count; ++i) {
                    objects[i]->TakeLocked();
                    if (i < linkedCount) {
                        nodes[i].Unlink(*objects[i]);
                    }
                }
                linkedCount = 0;
            } else if (linkedCount == 0 && !lastPass) {
                for (uint32_t i = 0; i < count; ++i) {
                    nodes[i].Link(*objects[i]);
                }
                linkedCount = count;
            }
            for (uint32_t i = count; i-- > 0;) {
                ordered[i]->m_mutex.unlock();
            }
            if (all) {
                return kWaitObject0;
            }
        }
        if (lastPass) {
            unlinkAllBut(count);
            return kWaitTimeout;
        }

        std::unique_lock<std::mutex> lock(signal.mutex);
        while (!signal.notified) {
            if (infinite) {
                signal.cond.wait(lock);
            } else if (signal.cond.wait_until(lock, deadline) == std::cv_status::timeout) {
                // One more look at the objects before reporting the time-out.
                lastPass = true;
                break;
            }
        }
        signal.notified = false;
    }
}

} // namespace plat
