// The file cacher: an image or ring cache over a slow source, filled by a worker thread that reads outside
// the lock and discards any read that raced with a change of the range, position or request.
#include "engine/sound/codecs/file_cacher.h"

#include <algorithm>
#include <new>

namespace qhgl {
QHSLResult CQHSLFileCacher::Create(const QHSLThreadDesc* settings, void* block, std::uint32_t blockSize,
                                   void* buffer, std::uint32_t bufferSize, CQHSLFileCacher** out) {
    return PlaceAndStart(settings, block, blockSize, buffer, bufferSize, out);
}

QHSLResult CQHSLFileCacher::Destroy(CQHSLFileCacher* cacher, void** block) {
    if (cacher == nullptr) {
        return kQHSLBadArgument;
    }
    const QHSLResult result = cacher->Stop();
    if (result != kQHSLOk) {
        return result;
    }
    void* own = cacher->m_block;
    // The destructor is virtual: a derived cacher ends whole through its base.
    cacher->~CQHSLFileCacher();
    if (block != nullptr) {
        *block = own;
    }
    return kQHSLOk;
}

bool CQHSLFileCacher::PlacementOf(const QHSLThreadDesc* settings, void* block, std::uint32_t blockSize,
                                  void* buffer, std::uint32_t bufferSize, SPlacement* out) {
    if (settings == nullptr || block == nullptr || blockSize == 0 || buffer == nullptr || bufferSize == 0) {
        return false;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t aligned = (start + 15) & ~static_cast<std::uintptr_t>(15);
    const std::uintptr_t end = start + bufferSize;
    if (aligned >= end || (end - aligned) / 16 * 16 == 0) {
        return false;
    }
    out->place = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(block) + 7) & ~std::uintptr_t{7});
    out->buffer = reinterpret_cast<std::uint8_t*>(aligned);
    out->capacity = static_cast<std::uint32_t>((end - aligned) / 16 * 16);
    return true;
}

CQHSLFileCacher::CQHSLFileCacher(void* block, std::uint8_t* buffer, std::uint32_t capacity)
    : m_block(block), m_buffer(buffer), m_capacity(capacity) {
    QHSLCreateEvent(&m_requestEvent, false, false, "SFCReq");
    QHSLCreateEvent(&m_doneEvent, true, true, "SFCDone");
}

CQHSLFileCacher::~CQHSLFileCacher() {
    Stop();
    QHSLCloseHandle(&m_requestEvent);
    QHSLCloseHandle(&m_doneEvent);
}

void CQHSLFileCacher::ClearState() {
    m_base = 0;
    m_length = 0;
    m_start = 0;
    m_end = 0;
    m_loop = kQHSLStreamNoLoop;
    m_window = 0;
    m_head = 0;
    m_count = 0;
    m_position = 0;
    m_fetch = 0;
    m_pending = 0;
    m_chunk = 0;
}

QHSLResult CQHSLFileCacher::Start(const QHSLThreadDesc& settings) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_requestEvent == nullptr || m_doneEvent == nullptr) {
        return kQHSLPlatformFailed;
    }
    const QHSLResult result =
        m_worker.Create(&CQHSLFileCacher::WorkerEntry, this, settings.flags | kQHSLThreadSuspended,
                        settings.priority, settings.stackSize, u"Qhsl2FileCacher");
    if (result != kQHSLOk) {
        return result;
    }
    m_stop = false;
    ClearState();
    m_status = kQHSLOk;
    QHSLSetEvent(&m_doneEvent);
    m_workerStarted = true;
    m_worker.Resume();
    return kQHSLOk;
}

QHSLResult CQHSLFileCacher::Stop() {
    m_lock.Enter();
    if (m_workerStarted) {
        m_stop = true;
        m_lock.Leave();
        QHSLSetEvent(&m_requestEvent);
        m_worker.Join(nullptr);
        m_lock.Enter();
        m_workerStarted = false;
    }
    ClearState();
    m_lock.Leave();
    return kQHSLOk;
}

QHSLResult CQHSLFileCacher::Attach(IQHSLStreamSource* source, std::uint64_t offset, std::uint64_t length) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_source != nullptr) {
        return kQHSLAlreadyAttached;
    }
    if (source == nullptr) {
        return kQHSLBadArgument;
    }
    const std::uint64_t size = source->GetSize();
    if (offset >= size) {
        return kQHSLBadArgument;
    }
    if (length == 0) {
        length = size - offset;
    }
    if (length > size - offset) {
        return kQHSLBadArgument;
    }
    m_source = source;
    ClearState();
    m_base = offset;
    m_length = length;
    m_end = length;
    m_window = m_capacity;
    m_status = kQHSLOk;
    OnAttached();
    return kQHSLOk;
}

IQHSLStreamSource* CQHSLFileCacher::Detach() {
    m_lock.Enter();
    IQHSLStreamSource* source = m_source;
    if (source != nullptr) {
        if (QHSLPollEvent(&m_doneEvent) != kQHSLOk) {
            // A fetch is in flight: let the worker finish or discard its read first.
            m_pending = 0;
            m_lock.Leave();
            QHSLWaitEvent(&m_doneEvent, 0);
            m_lock.Enter();
        }
        m_source = nullptr;
        ClearState();
        OnDetached();
    }
    m_lock.Leave();
    return source;
}

std::uint64_t CQHSLFileCacher::WrappedEnd() const {
    const std::uint64_t runEnd = static_cast<std::uint64_t>(m_head) + m_count;
    if (runEnd < m_end || !HasLoop()) {
        return runEnd;
    }
    return m_loop + (runEnd - m_loop) % LoopLength();
}

std::uint64_t CQHSLFileCacher::CacheEnd() const {
    if (IsRingMode()) {
        const std::uint64_t x = m_position + m_count;
        if (x >= RangeLength() && HasLoop()) {
            const std::uint64_t lr = m_loop - m_start;
            return lr + (x - lr) % LoopLength();
        }
        return x;
    }
    const std::uint64_t runEnd = static_cast<std::uint64_t>(m_head) + m_count;
    if (runEnd >= m_end && HasLoop()) {
        return (m_loop - m_start) + (runEnd - m_loop) % LoopLength();
    }
    return runEnd - m_start;
}

QHSLResult CQHSLFileCacher::SetRange(std::uint64_t start, std::uint64_t end, std::uint64_t loopStart) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_source == nullptr) {
        return kQHSLNotAttached;
    }
    if (start >= m_length || end > m_length || start >= end ||
        (loopStart != kQHSLStreamNoLoop && (loopStart < start || loopStart >= end))) {
        return kQHSLBadArgument;
    }
    if (start == m_start && end == m_end && loopStart == m_loop) {
        return kQHSLOk;
    }
    const bool wasRing = IsRingMode();
    const std::uint64_t runStart = wasRing ? m_start + m_position : m_head;
    const std::uint64_t runEnd = std::min(runStart + m_count, m_end);
    if (end > m_window) {
        if (wasRing && start >= runStart && start < runEnd) {
            m_head = static_cast<std::uint32_t>((m_head + (start - runStart)) % m_window);
            m_count = static_cast<std::uint32_t>(std::min(runEnd, end) - start);
        } else {
            m_head = 0;
            m_count = 0;
        }
    } else {
        if (!wasRing && start >= runStart && start < runEnd) {
            m_count = static_cast<std::uint32_t>(std::min(runEnd, end) - start);
        } else {
            m_count = 0;
        }
        m_head = static_cast<std::uint32_t>(start);
    }
    m_start = start;
    m_end = end;
    m_loop = loopStart;
    m_position = 0;
    m_fetch = 0;
    m_pending = 0;
    m_chunk = 0;
    m_status = kQHSLOk;
    return kQHSLOk;
}

QHSLResult CQHSLFileCacher::GetRange(std::uint64_t* start, std::uint64_t* end, std::uint64_t* loopStart) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_source == nullptr) {
        return kQHSLNotAttached;
    }
    if (start != nullptr) {
        *start = m_start;
    }
    if (end != nullptr) {
        *end = m_end;
    }
    if (loopStart != nullptr) {
        *loopStart = m_loop;
    }
    return kQHSLOk;
}

QHSLResult CQHSLFileCacher::SetBlockSize(std::uint32_t blockSize) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_source == nullptr) {
        return kQHSLNotAttached;
    }
    // A block size of 0 keeps the whole buffer as the window.
    m_window = blockSize != 0 ? m_capacity / blockSize * blockSize : m_capacity;
    m_head = IsRingMode() ? 0 : static_cast<std::uint32_t>(m_start + m_position);
    m_count = 0;
    m_fetch = 0;
    m_pending = 0;
    m_chunk = 0;
    m_status = kQHSLOk;
    return kQHSLOk;
}

bool CQHSLFileCacher::IsFullyBuffered() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_source == nullptr) {
        return false;
    }
    if (IsRingMode()) {
        return !HasLoop() && m_start + m_position + m_count >= m_end;
    }
    const std::uint64_t at = m_start + m_position;
    if (!HasLoop() || m_head < m_loop) {
        return at >= m_head && static_cast<std::uint64_t>(m_head) + m_count >= m_end;
    }
    return at >= m_loop && m_count >= LoopLength();
}

bool CQHSLFileCacher::IsAtEnd() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_source == nullptr || (!HasLoop() && m_position >= RangeLength());
}

std::uint64_t CQHSLFileCacher::GetTotalSize() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_length;
}

std::uint64_t CQHSLFileCacher::GetPosition() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_position;
}

std::uint64_t CQHSLFileCacher::GetCapacity() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_window;
}

void CQHSLFileCacher::DropCache(std::uint64_t target) {
    m_head = IsRingMode() ? 0 : static_cast<std::uint32_t>(m_start + target);
    m_count = 0;
    m_status = kQHSLOk;
    m_fetch = 0;
    m_pending = 0;
    m_chunk = 0;
}

QHSLResult CQHSLFileCacher::MoveTo(std::uint64_t t) {
    const std::uint64_t lr = HasLoop() ? m_loop - m_start : 0;
    if (IsRingMode()) {
        bool keep = false;
        std::uint64_t d = 0;
        if (t >= m_position && t - m_position <= m_count) {
            keep = true;
            d = t - m_position;
        } else if (t < m_position && HasLoop() && m_position + m_count > RangeLength() && t >= lr &&
                   t <= lr + (m_position + m_count - lr) % LoopLength()) {
            keep = true;
            d = t - m_position + RangeLength() - lr;
        }
        if (keep && d <= m_count) {
            m_count -= static_cast<std::uint32_t>(d);
            m_head = static_cast<std::uint32_t>((m_head + d) % m_window);
        } else {
            DropCache(t);
        }
    } else {
        const std::uint64_t cs = m_head - m_start;
        bool keep = t >= cs && t <= cs + m_count;
        if (!keep && HasLoop() && t < cs && m_start + t >= m_loop &&
            static_cast<std::uint64_t>(m_head) + m_count > m_end && m_start + t <= WrappedEnd()) {
            keep = true;
        }
        if (!keep) {
            DropCache(t);
        }
    }
    m_position = t;
    return kQHSLOk;
}

QHSLResult CQHSLFileCacher::Seek(std::uint64_t position) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (position == m_position) {
        return kQHSLOk;
    }
    if (position >= RangeLength()) {
        return kQHSLPositionRange;
    }
    return MoveTo(position);
}

QHSLResult CQHSLFileCacher::Consume(std::uint64_t count) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (count == 0) {
        return kQHSLOk;
    }
    std::uint64_t t = m_position + count;
    const std::uint64_t r = RangeLength();
    if (t > r || t < m_position) {
        if (!HasLoop()) {
            return kQHSLPositionRange;
        }
        const std::uint64_t lr = m_loop - m_start;
        const std::uint64_t beyond = t < m_position ? count - (r - m_position) : t - r;
        t = lr + ((r - lr) + beyond) % LoopLength();
    } else if (t == r && HasLoop()) {
        t = m_loop - m_start;
    }
    return MoveTo(t);
}

std::uint64_t CQHSLFileCacher::GetAvailable() {
    plat::CCriticalSectionGuard guard(m_lock);
    const std::uint64_t r = RangeLength();
    const std::uint64_t p = m_position;
    if (m_count == 0 || p > r) {
        return 0;
    }
    if (IsRingMode()) {
        return m_count;
    }
    const std::uint64_t cs = m_head - m_start;
    const std::uint64_t n = m_count;
    auto linear = [&]() -> std::uint64_t { return p >= cs && p <= cs + n ? cs + n - p : 0; };
    if (!HasLoop()) {
        return linear();
    }
    const std::uint64_t lr = m_loop - m_start;
    const bool reachedEnd = static_cast<std::uint64_t>(m_head) + n >= m_end;
    if (cs < lr) {
        if (!reachedEnd) {
            return linear();
        }
        if (p < cs) {
            return 0;
        }
        return p < lr ? r - p : LoopLength();
    }
    if (n >= LoopLength()) {
        return p >= lr ? LoopLength() : 0;
    }
    if (p >= cs && p <= cs + n) {
        return cs + n - p;
    }
    const std::uint64_t wrapped = WrappedEnd();
    if (p < cs && reachedEnd && p >= lr && m_start + p <= wrapped) {
        return wrapped - (m_start + p);
    }
    return 0;
}

const std::uint8_t* CQHSLFileCacher::GetData(std::uint32_t* count) {
    plat::CCriticalSectionGuard guard(m_lock);
    std::uint32_t n = 0;
    const std::uint8_t* data = nullptr;
    if (m_count != 0 && m_position < RangeLength()) {
        if (IsRingMode()) {
            n = std::min(m_count, m_window - m_head);
            data = n != 0 ? m_buffer + m_head : nullptr;
        } else {
            const std::uint64_t at = m_start + m_position;
            if (at >= m_head && at - m_head <= m_count) {
                const std::uint64_t before = std::min<std::uint64_t>(m_count, m_end - m_head);
                n = before > at - m_head ? static_cast<std::uint32_t>(before - (at - m_head)) : 0;
            } else if (HasLoop() && at < m_head && at >= m_loop && at <= WrappedEnd() &&
                       static_cast<std::uint64_t>(m_head) + m_count > m_end) {
                n = static_cast<std::uint32_t>(WrappedEnd() - at);
            }
            data = n != 0 ? m_buffer + at : nullptr;
        }
    }
    if (count != nullptr) {
        *count = data != nullptr ? n : 0;
    }
    return data;
}

QHSLResult CQHSLFileCacher::Request(std::uint32_t n, std::uint32_t chunk) {
    plat::CCriticalSectionGuard guard(m_lock);
    const std::uint64_t r = RangeLength();
    if (m_source == nullptr || m_position >= r) {
        return kQHSLWrongState;
    }
    auto haveAll = [&] {
        if (m_callback != nullptr) {
            m_callback(kQHSLOk, m_user);
        }
        return kQHSLOk;
    };
    std::uint64_t fetch = 0;
    std::uint64_t amount = 0;
    if (IsRingMode()) {
        if (m_count >= n) {
            return haveAll();
        }
        const std::uint64_t need = n - m_count;
        const std::uint64_t from = m_position + m_count;
        if (HasLoop()) {
            const std::uint64_t lr = m_loop - m_start;
            fetch = from >= r ? lr + (from - lr) % LoopLength() : from;
            amount = std::min<std::uint64_t>(m_window - m_count, need);
        } else {
            if (from >= r) {
                return kQHSLOk;
            }
            fetch = from;
            amount = std::min({r - from, static_cast<std::uint64_t>(m_window - m_count), need});
        }
    } else {
        const std::uint64_t a = m_start + m_position;
        const std::uint64_t h = m_head;
        if (!HasLoop()) {
            if (a < h || a > h + m_count) {
                m_head = static_cast<std::uint32_t>(a);
                m_count = 0;
                fetch = m_position;
                amount = std::min<std::uint64_t>(m_end - a, n);
            } else {
                const std::uint64_t have = h + m_count - a;
                if (n <= have) {
                    return haveAll();
                }
                fetch = h + m_count - m_start;
                amount = std::min<std::uint64_t>(r - fetch, n - have);
            }
        } else {
            const std::uint64_t w = WrappedEnd();
            std::uint64_t have = 0;
            bool inRun = false;
            if (a >= h && a - h <= m_count) {
                have = m_count - (a - h);
                inRun = true;
            } else if (a < h && a >= m_loop && a <= w) {
                have = w - a;
                inRun = true;
            }
            if (inRun) {
                if (n <= have) {
                    return haveAll();
                }
                const std::uint64_t room = h >= m_loop
                                               ? LoopLength() - std::min<std::uint64_t>(m_count, LoopLength())
                                               : (m_end > h + m_count ? m_end - h - m_count : 0);
                fetch = w - m_start;
                amount = std::min<std::uint64_t>(room, n - have);
            } else {
                m_head = static_cast<std::uint32_t>(a);
                m_count = 0;
                fetch = m_position;
                amount = std::min<std::uint64_t>(a >= m_loop ? m_end - m_loop : m_end - a, n);
            }
        }
    }
    m_fetch = fetch;
    m_pending = static_cast<std::uint32_t>(amount);
    if (m_pending > 0) {
        m_status = kQHSLBusy;
        m_chunk = chunk;
        QHSLResetEvent(&m_doneEvent);
        QHSLSetEvent(&m_requestEvent);
    }
    return kQHSLOk;
}

void CQHSLFileCacher::Cancel() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_pending > 0) {
        m_fetch = 0;
        m_pending = 0;
        m_chunk = 0;
        m_status = kQHSLFetchCancelled;
    }
}

QHSLResult CQHSLFileCacher::Wait(std::uint32_t timeoutMs) {
    m_lock.Enter();
    if (m_pending > 0) {
        QHSLResetEvent(&m_doneEvent);
    }
    m_lock.Leave();
    const QHSLResult waited = QHSLWaitEvent(&m_doneEvent, timeoutMs);
    if (waited != kQHSLOk) {
        return waited;
    }
    plat::CCriticalSectionGuard guard(m_lock);
    return m_status;
}

QHSLResult CQHSLFileCacher::GetStatus() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_pending > 0) {
        return kQHSLBusy;
    }
    const QHSLResult poll = QHSLPollEvent(&m_doneEvent);
    return poll == kQHSLOk ? m_status : poll;
}

void CQHSLFileCacher::SetCallback(QHSLStreamCallback callback, void* user) {
    plat::CCriticalSectionGuard guard(m_lock);
    m_callback = callback;
    m_user = user;
}

QHSLResult CQHSLFileCacher::ReadSource(std::uint64_t offset, void* dest, std::uint32_t count,
                                       std::uint64_t* read) {
    return m_source->ReadAt(offset, dest, count, read);
}

void CQHSLFileCacher::EndBurst() {
    if (m_burstOpen && m_source != nullptr) {
        m_source->EndAccess();
    }
    m_burstOpen = false;
}

void CQHSLFileCacher::FinishFetch(QHSLResult status, bool notify) {
    m_status = status;
    m_fetch = 0;
    m_pending = 0;
    m_chunk = 0;
    EndBurst();
    QHSLSetEvent(&m_doneEvent);
    if (notify && m_callback != nullptr) {
        m_callback(status, m_user);
    }
}

std::int32_t CQHSLFileCacher::WorkerEntry(void* self) {
    return static_cast<CQHSLFileCacher*>(self)->WorkerLoop();
}

std::int32_t CQHSLFileCacher::WorkerLoop() {
    for (;;) {
        QHSLWaitEvent(&m_requestEvent, 0);
        m_lock.Enter();
        auto stopNow = [&] {
            if (m_pending > 0) {
                m_fetch = 0;
                m_pending = 0;
                m_chunk = 0;
                m_status = kQHSLFetchCancelled;
            }
            EndBurst();
            QHSLSetEvent(&m_doneEvent);
            m_lock.Leave();
        };
        if (m_stop) {
            stopNow();
            return 0;
        }
        bool lockHeld = true;
        OnWorkerStep(&lockHeld);
        if (!lockHeld) {
            m_lock.Enter();
        }
        if (m_pending == 0 || m_source == nullptr) {
            EndBurst();
            QHSLSetEvent(&m_doneEvent);
            m_lock.Leave();
            continue;
        }
        const bool ring = IsRingMode();
        const std::uint64_t room =
            ring ? m_window - m_count : RangeLength() - std::min<std::uint64_t>(m_count, RangeLength());
        if (m_fetch != CacheEnd() || m_pending > room) {
            FinishFetch(kQHSLWrongState, true);
            m_lock.Leave();
            continue;
        }
        // Plan one read at the write spot.
        std::uint64_t amount =
            std::min<std::uint64_t>({m_pending, RangeLength() - std::min(m_fetch, RangeLength()),
                                     m_chunk != 0 ? m_chunk : m_pending});
        const std::uint64_t runEnd = static_cast<std::uint64_t>(m_head) + m_count;
        std::uint64_t spot;
        std::uint64_t spotRoom;
        if (ring || !HasLoop()) {
            spot = runEnd % m_window;
            spotRoom = m_window - spot;
        } else if (runEnd < m_end) {
            spot = runEnd;
            spotRoom = m_end - spot;
        } else {
            spot = m_loop + (runEnd - m_end);
            const std::uint64_t limit = m_head >= m_loop ? m_head - m_loop : 0;
            spotRoom = limit > runEnd - m_end ? limit - (runEnd - m_end) : 0;
        }
        amount = std::min(amount, spotRoom);
        const std::uint64_t snapshot[6] = {m_start, m_end, m_loop, m_fetch, m_pending, m_base};
        const std::uint64_t offset = m_base + m_start + m_fetch;
        const std::uint64_t cacheEnd = CacheEnd();
        m_lock.Leave();

        if (!m_burstOpen) {
            m_source->BeginAccess();
            m_burstOpen = true;
        }
        std::uint64_t got = 0;
        const bool failed =
            amount == 0 ||
            ReadSource(offset, m_buffer + spot, static_cast<std::uint32_t>(amount), &got) != kQHSLOk ||
            got != amount;

        m_lock.Enter();
        if (m_stop) {
            stopNow();
            return 0;
        }
        const std::uint64_t now[6] = {m_start, m_end, m_loop, m_fetch, m_pending, m_base};
        if (!std::equal(now, now + 6, snapshot) || CacheEnd() != cacheEnd || m_source == nullptr) {
            // The state moved while reading: the bytes may belong elsewhere.
            if (m_pending > 0) {
                QHSLSetEvent(&m_requestEvent);
            } else {
                EndBurst();
                QHSLSetEvent(&m_doneEvent);
            }
            m_lock.Leave();
            continue;
        }
        if (failed) {
            FinishFetch(kQHSLReadFailed, true);
            m_lock.Leave();
            continue;
        }
        m_count += static_cast<std::uint32_t>(amount);
        m_pending -= static_cast<std::uint32_t>(amount);
        m_fetch += amount;
        if (m_fetch >= RangeLength() && HasLoop()) {
            const std::uint64_t lr = m_loop - m_start;
            m_fetch = lr + (m_fetch - lr) % LoopLength();
        }
        if (m_pending > 0) {
            QHSLSetEvent(&m_requestEvent);
        } else {
            FinishFetch(kQHSLOk, true);
            if (m_pending > 0) {
                QHSLSetEvent(&m_requestEvent);
            }
        }
        m_lock.Leave();
    }
}

} // namespace qhgl
