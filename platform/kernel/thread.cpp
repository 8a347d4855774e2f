// Threads over pthreads: a start gate for suspended creation, a suspend count honoured cooperatively at
// kernel-object waits, best-effort priorities and affinity, names cut for the system and kept whole.
#include "platform/kernel/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>

namespace plat {

namespace {

// Suspending more often than this fails, as a bound against runaway counts.
constexpr uint32_t kMaxSuspendCount = 127;

// Callers size stacks for code measured with a large reserve behind a small committed size, so no thread
// gets less than this.
constexpr uint32_t kMinimumStackSize = 1024 * 1024;

// Nice values standing in for the seven priority values (idle .. time-critical).
constexpr int kNiceValues[kPriorityLevelCount] = {19, 10, 5, 0, -5, -10, -20};

thread_local CThread* t_currentThread = nullptr;
thread_local CThread::S_STATE* t_currentState = nullptr;
thread_local std::string t_currentName;

uint32_t RoundStackSize(uint32_t requested) {
    const long page = sysconf(_SC_PAGESIZE);
    const uint64_t pageSize = page > 0 ? static_cast<uint64_t>(page) : 4096;
    uint64_t size = std::max<uint64_t>(requested, kMinimumStackSize);
    size = std::max<uint64_t>(size, PTHREAD_STACK_MIN);
    size = (size + pageSize - 1) / pageSize * pageSize;
    return static_cast<uint32_t>(std::min<uint64_t>(size, 0x80000000u));
}

void ApplyNice(uint32_t tid, int32_t level) {
    // Best effort: an unprivileged process cannot raise priority; that is not an error here.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kNiceValues[level]);
}

bool ApplyAffinity(pthread_t handle, uint64_t mask) {
    if (mask == 0) {
        return true;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int bit = 0; bit < 64 && bit < CPU_SETSIZE; ++bit) {
        if ((mask >> bit) & 1u) {
            CPU_SET(bit, &set);
        }
    }
    return pthread_setaffinity_np(handle, sizeof(set), &set) == 0;
}

} // namespace

struct CThread::S_STATE {
    ThreadEntry entry = nullptr;
    void* argument = nullptr;
    pthread_t handle{};

    // Guards everything below (the exit state is guarded by the owner's wait-object mutex instead).
    std::mutex mutex;
    std::condition_variable cond;
    uint32_t suspendCount = 0;
    bool idKnown = false;
    uint32_t osId = 0;
    bool started = false;   // the entry has been (or is being) called
    bool cancelled = false; // released before it ever ran
    int32_t level = kPriorityLevelNormal;
    std::string name;
    // Null once the object is gone: a thread may destroy its own object while it runs.
    CThread* owner = nullptr;

    // Guarded by the owner's wait-object mutex.
    bool ended = false;
    uint32_t exitCode = kStillActive;
};

namespace detail {

void HonourSuspension() {
    CThread::S_STATE* state = t_currentState;
    if (state == nullptr) {
        return;
    }
    std::unique_lock<std::mutex> lock(state->mutex);
    state->cond.wait(lock, [&] { return state->suspendCount == 0; });
}

} // namespace detail

void* CThread::Main(void* parameter) {
    // The thread keeps the state alive on its own, so it may outlive the object.
    std::shared_ptr<S_STATE> keep = std::move(*static_cast<std::shared_ptr<S_STATE>*>(parameter));
    delete static_cast<std::shared_ptr<S_STATE>*>(parameter);
    S_STATE* state = keep.get();
    t_currentState = state;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        t_currentThread = state->owner;
        state->osId = CurrentThreadId();
        state->idKnown = true;
        state->cond.notify_all();
        // The start gate: a suspended thread waits here until resumed (or released unstarted).
        state->cond.wait(lock, [&] { return state->suspendCount == 0 || state->cancelled; });
        if (state->cancelled) {
            return nullptr;
        }
        state->started = true;
        t_currentName = state->name;
    }
    const uint32_t exitCode = state->entry(state->argument);
    CThread* owner;
    {
        std::lock_guard<std::mutex> guard(state->mutex);
        owner = state->owner;
    }
    // Only this thread can have cleared the owner (by destroying its own object), so a non-null owner
    // stays valid here: any other destroyer first waits for this thread to end.
    if (owner != nullptr) {
        owner->MarkEnded(exitCode);
    }
    t_currentThread = nullptr;
    t_currentState = nullptr;
    return nullptr;
}

int32_t PriorityValueFromLevel(int32_t level) {
    return kPriorityValues[std::clamp(level, 0, kPriorityLevelCount - 1)];
}

int32_t PriorityLevelFromValue(int32_t value) {
    for (int32_t level = 0; level < kPriorityLevelCount; ++level) {
        if (kPriorityValues[level] == value) {
            return level;
        }
    }
    return -1;
}

std::unique_ptr<CThread> CThread::Create(ThreadEntry entry, void* argument, uint32_t stackSize,
                                         bool suspended) {
    S_THREAD_START start;
    start.entry = entry;
    start.argument = argument;
    start.stackSize = stackSize;
    start.suspended = suspended;
    return Create(start);
}

std::unique_ptr<CThread> CThread::Create(const S_THREAD_START& start) {
    if (start.entry == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CThread> thread(new CThread());
    thread->m_state = std::make_shared<S_STATE>();
    S_STATE& state = *thread->m_state;
    state.entry = start.entry;
    state.argument = start.argument;
    state.owner = thread.get();
    state.level = std::clamp(start.priorityLevel, 0, kPriorityLevelCount - 1);
    if (start.name != nullptr) {
        state.name = start.name;
    }
    // Held at the gate until the id is known and the name, priority and affinity are applied.
    state.suspendCount = 1;
    thread->m_stackSize = RoundStackSize(start.stackSize);

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return nullptr;
    }
    auto* handOver = new std::shared_ptr<S_STATE>(thread->m_state);
    bool created = pthread_attr_setstacksize(&attributes, thread->m_stackSize) == 0 &&
                   pthread_create(&state.handle, &attributes, &CThread::Main, handOver) == 0;
    pthread_attr_destroy(&attributes);
    if (!created) {
        delete handOver;
        return nullptr;
    }
    thread->m_joinable = true;

    {
        std::unique_lock<std::mutex> lock(state.mutex);
        state.cond.wait(lock, [&] { return state.idKnown; });
    }
    thread->m_id = state.osId;
    if (!state.name.empty()) {
        (void)pthread_setname_np(state.handle, CutUtf8(state.name, kMaxOsThreadNameLength).c_str());
    }
    ApplyNice(thread->m_id, state.level);
    (void)ApplyAffinity(state.handle, start.affinityMask);

    if (!start.suspended) {
        thread->Resume();
    }
    return thread;
}

CThread::~CThread() {
    if (!m_joinable) {
        return;
    }
    const bool fromItself = t_currentState == m_state.get();
    {
        std::lock_guard<std::mutex> guard(m_state->mutex);
        m_state->owner = nullptr;
        if (!m_state->started) {
            m_state->cancelled = true;
        }
        // A thread parked by a cooperative suspension would never end: let it go.
        m_state->suspendCount = 0;
        m_state->cond.notify_all();
    }
    if (fromItself) {
        // A thread cannot wait for its own end: it is left to finish on its own, touching only the state
        // it shares, which it keeps alive itself.
        t_currentThread = nullptr;
        pthread_detach(m_state->handle);
        return;
    }
    pthread_join(m_state->handle, nullptr);
}

uint32_t CThread::Resume() {
    if (HasEnded()) {
        return kSuspendFailed;
    }
    std::lock_guard<std::mutex> guard(m_state->mutex);
    const uint32_t previous = m_state->suspendCount;
    if (previous > 0 && --m_state->suspendCount == 0) {
        m_state->cond.notify_all();
    }
    return previous;
}

uint32_t CThread::Suspend() {
    if (HasEnded()) {
        return kSuspendFailed;
    }
    uint32_t previous;
    {
        std::lock_guard<std::mutex> guard(m_state->mutex);
        previous = m_state->suspendCount;
        if (previous >= kMaxSuspendCount) {
            return kSuspendFailed;
        }
        ++m_state->suspendCount;
    }
    if (t_currentState == m_state.get()) {
        detail::HonourSuspension();
    }
    return previous;
}

uint32_t CThread::GetSuspendCount() const {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    return m_state->suspendCount;
}

uint32_t CThread::Join() {
    Wait(kInfinite);
    return GetExitCode();
}

bool CThread::Join(uint32_t timeoutMs, uint32_t* exitCode) {
    if (Wait(timeoutMs) != kWaitObject0) {
        return false;
    }
    if (exitCode != nullptr) {
        *exitCode = GetExitCode();
    }
    return true;
}

uint32_t CThread::GetExitCode() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_state->exitCode;
}

bool CThread::HasEnded() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_state->ended;
}

void CThread::MarkEnded(uint32_t exitCode) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_state->exitCode = exitCode;
    m_state->ended = true;
    WakeLocked(true);
}

bool CThread::SetPriorityLevel(int32_t level) {
    if (level < 0 || level >= kPriorityLevelCount) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_state->mutex);
        m_state->level = level;
    }
    if (!HasEnded()) {
        ApplyNice(m_id, level);
    }
    return true;
}

bool CThread::SetPriority(int32_t value) {
    const int32_t level = PriorityLevelFromValue(value);
    return level >= 0 && SetPriorityLevel(level);
}

int32_t CThread::GetPriorityLevel() const {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    return m_state->level;
}

int32_t CThread::GetPriority() const {
    return PriorityValueFromLevel(GetPriorityLevel());
}

void CThread::SetName(std::string_view name) {
    {
        std::lock_guard<std::mutex> guard(m_state->mutex);
        m_state->name.assign(name);
    }
    if (t_currentState == m_state.get()) {
        t_currentName.assign(name);
    }
    if (!HasEnded()) {
        (void)pthread_setname_np(m_state->handle, CutUtf8(name, kMaxOsThreadNameLength).c_str());
    }
}

void CThread::SetName(std::u16string_view name) {
    SetName(Utf16ToUtf8(name));
}

std::string CThread::GetName() const {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    return m_state->name;
}

std::string CThread::GetOsName() const {
    if (HasEnded()) {
        return std::string();
    }
    char buffer[64] = {};
    if (pthread_getname_np(m_state->handle, buffer, sizeof(buffer)) != 0) {
        return std::string();
    }
    return std::string(buffer);
}

bool CThread::SetAffinityMask(uint64_t mask) {
    if (HasEnded()) {
        return false;
    }
    return ApplyAffinity(m_state->handle, mask);
}

bool CThread::IsSignaledLocked() const {
    return m_state->ended;
}

void CThread::TakeLocked() {}

uint32_t CurrentThreadId() {
    thread_local const uint32_t tid = static_cast<uint32_t>(syscall(SYS_gettid));
    return tid;
}

CThread* CurrentThread() {
    return t_currentThread;
}

void SetCurrentThreadName(std::string_view name) {
    if (t_currentThread != nullptr) {
        t_currentThread->SetName(name);
        return;
    }
    t_currentName.assign(name);
    (void)pthread_setname_np(pthread_self(), CutUtf8(name, kMaxOsThreadNameLength).c_str());
}

std::string CurrentThreadName() {
    return t_currentName;
}

uint32_t ProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<uint32_t>(count);
        }
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 1u;
}

std::string CutUtf8(std::string_view text, uint32_t maxBytes) {
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    size_t cut = maxBytes;
    // Back off over continuation bytes so the cut falls before a character's lead byte.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) {
        --cut;
    }
    return std::string(text.substr(0, cut));
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

} // namespace plat
