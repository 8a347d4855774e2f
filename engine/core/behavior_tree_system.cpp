// Behaviour-tree system object and text buffer.
#include "engine/core/behavior_tree_system.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/core/lock_object.h"
#include "engine/core/system.h"

using namespace qhgl;

namespace {

const AllocationTag kTextTag(kBehaviorTreeAllocationTag);

constexpr S_BEHAVIOR_TREE_POOL_DESCRIPTION kDefaultPools[] = {
    {32, 1024, 4}, {64, 1536, 4}, {128, 512, 4}, {256, 256, 4}, {512, 128, 4}, {1024, 64, 4}, {4096, 32, 4},
};

} // namespace

CBehaviorTreeSystem& CBehaviorTreeSystem::GetInstance() {
    static CBehaviorTreeSystem instance;
    return instance;
}

bool CBehaviorTreeSystem::Initialize(const CBehaviorTreeSystemSettings& settings) {
    m_mainAllocator = ResolveAllocator(settings.mainAllocator);
    if (!m_mainAllocator) {
        return false;
    }
    m_secondaryAllocator = settings.secondaryAllocator ? settings.secondaryAllocator : m_mainAllocator;
    m_textAllocator = settings.textAllocator;
    if (settings.lock) {
        m_lock = settings.lock;
        AddReferenceUnderGlobalLock(m_lock);
    } else {
        m_lock = CreateCriticalSectionLock(m_mainAllocator);
        if (!m_lock) {
            m_mainAllocator = nullptr;
            m_secondaryAllocator = nullptr;
            m_textAllocator = nullptr;
            return false;
        }
    }
    m_randomCallback = settings.randomCallback;
    m_conditionCallback = settings.conditionCallback;
    m_traceCallback = settings.traceCallback;
    bool built;
    if (settings.poolCount < 1) {
        built = m_blockAllocator.Initialize(kDefaultPools, static_cast<s32>(std::size(kDefaultPools)),
                                            m_mainAllocator, true);
    } else {
        const s32 count =
            settings.poolCount < kBehaviorTreeMaxPools ? settings.poolCount : kBehaviorTreeMaxPools;
        built = m_blockAllocator.Initialize(settings.pools, count, m_mainAllocator, settings.parentFallback);
    }
    m_lockingEnabled = false;
    m_debugText = settings.debugText;
    m_scratchText[0] = nullptr;
    m_scratchText[1] = nullptr;
    m_initialized = built;
    return built;
}

void CBehaviorTreeSystem::Finalize() {
    if (m_lock) {
        ReleaseEngineObjectRef(m_lock);
        m_lock = nullptr;
    }
    m_blockAllocator.Finalize();
    m_lockingEnabled = false;
    for (char*& scratch : m_scratchText) {
        if (scratch && m_textAllocator) {
            m_textAllocator->Free(scratch);
        }
        scratch = nullptr;
    }
    m_scratchTextSize = 0;
    m_mainAllocator = nullptr;
    m_secondaryAllocator = nullptr;
    m_textAllocator = nullptr;
    m_initialized = false;
}

u32 CBehaviorTreeSystem::GetRandom() const {
    return m_randomCallback ? m_randomCallback() : static_cast<u32>(std::rand());
}

bool CBehaviorTreeSystem::EvaluateCondition(u32 condition, u8 negate, CBehaviorTreeInstance* instance,
                                            u64 argument, const void* conditionData, s32 parameter) const {
    return m_conditionCallback
               ? m_conditionCallback(condition, negate, instance, argument, conditionData, parameter)
               : false;
}

bool CBehaviorTreeSystem::IsTraceEnabled(const void* instanceTraceRecords) const {
    return instanceTraceRecords && m_debugText && m_traceCallback && m_textAllocator;
}

void CBehaviorTreeSystem::OutputTrace(u64 argument, const char* traceText) const {
    if (m_traceCallback) {
        m_traceCallback(argument, traceText ? traceText : "");
    }
}

void* CBehaviorTreeSystem::Allocate(u64 size) {
    return m_blockAllocator.Allocate(size, &kTextTag);
}

void* CBehaviorTreeSystem::AllocateAligned(u64 size, u64 alignment) {
    return m_blockAllocator.AllocateAligned(size, alignment, &kTextTag);
}

void CBehaviorTreeSystem::Free(void* block) {
    m_blockAllocator.Free(block);
}

void CBehaviorTreeSystem::SetScratchText(char* trace, char* format, s32 size) {
    m_scratchText[0] = trace;
    m_scratchText[1] = format;
    m_scratchTextSize = size > 0 ? size : 0;
}

CBehaviorTreeString::CBehaviorTreeString() {
    IMemoryAllocator* allocator = CBehaviorTreeSystem::GetInstance().GetTextAllocator();
    if (allocator) {
        m_data = static_cast<char*>(allocator->AllocateCleared(4, &kTextTag));
        m_capacity = m_data ? 4 : 0;
    }
}

CBehaviorTreeString::~CBehaviorTreeString() {
    IMemoryAllocator* allocator = CBehaviorTreeSystem::GetInstance().GetTextAllocator();
    if (allocator && m_data) {
        allocator->Free(m_data);
        m_data = nullptr;
        m_capacity = 0;
    }
}

void CBehaviorTreeString::Clear() {
    if (m_data) {
        m_data[0] = '\0';
    }
}

void CBehaviorTreeString::Store(const char* part, bool append) {
    const u64 length = (append && m_data) ? std::strlen(m_data) : 0;
    const u64 added = std::strlen(part);
    if (m_data && static_cast<u64>(m_capacity) >= length + added + 2) {
        std::memcpy(m_data + length, part, added + 1);
        return;
    }
    IMemoryAllocator* allocator = CBehaviorTreeSystem::GetInstance().GetTextAllocator();
    const u64 capacity = (static_cast<u64>(m_capacity) + added + 1) * 2;
    if (!allocator || capacity > static_cast<u64>(std::numeric_limits<s32>::max()) ||
        capacity < length + added + 1) {
        return;
    }
    auto* grown = static_cast<char*>(allocator->AllocateCleared(capacity, &kTextTag));
    if (!grown) {
        return;
    }
    if (length) {
        std::memcpy(grown, m_data, length);
    }
    std::memcpy(grown + length, part, added + 1);
    if (m_data) {
        allocator->Free(m_data);
    }
    m_data = grown;
    m_capacity = static_cast<s32>(capacity);
}

namespace {

// Formats into the system's second scratch buffer, or into `local` while it has none.
const char* FormatText(char* local, const char* format, va_list args) {
    CBehaviorTreeSystem& system = CBehaviorTreeSystem::GetInstance();
    char* target = system.GetScratchText(1);
    u64 size = static_cast<u64>(system.GetScratchTextSize());
    if (!target || size == 0) {
        target = local;
        size = kBehaviorTreeFormatBufferSize;
    }
    std::vsnprintf(target, size, format ? format : "", args);
    return target;
}

} // namespace

void CBehaviorTreeString::AppendFormat(const char* format, ...) {
    char local[kBehaviorTreeFormatBufferSize];
    va_list args;
    va_start(args, format);
    const char* part = FormatText(local, format, args);
    va_end(args);
    Store(part, true);
}

void CBehaviorTreeString::AssignFormat(const char* format, ...) {
    char local[kBehaviorTreeFormatBufferSize];
    va_list args;
    va_start(args, format);
    const char* part = FormatText(local, format, args);
    va_end(args);
    Store(part, false);
}

bool InitFixedSizeAllocators(CBehaviorTreeSystem* manager, const CBehaviorTreeSystemSettings* settings) {
    if (!manager) {
        return false;
    }
    const CBehaviorTreeSystemSettings defaults;
    return manager->Initialize(settings ? *settings : defaults);
}

u32 GetFixedSizeAllocatorState() {
    return CBehaviorTreeSystem::GetInstance().IsInitialized() ? 1u : 0u;
}

void ReleaseFixedSizeAllocators(CLockObject** holder) {
    if (holder && *holder) {
        ReleaseEngineObjectRef(*holder);
        *holder = nullptr;
    }
}
