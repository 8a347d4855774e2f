// The argument reader of host calls and the one range check of their array arguments.
#include "engine/script/host/host_call_arguments.h"

#include "engine/core/allocator.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/host/script_error.h"
#include "engine/script/vm/host_call_context.h"

#include <cstring>

namespace wexo {

namespace {

const zop::S_VALUE kNoValue{};

// Arrays hold at most 2^24 elements of at most 64 bytes; a count or a step at or beyond 2^40 reaches
// beyond any of them, and below it count * step cannot overflow 64 bits.
constexpr int64_t kReachLimit = int64_t{1} << 40;

} // namespace

const char* DescribeArrayRange(E_ARRAY_RANGE range) {
    switch (range) {
    case E_ARRAY_RANGE::OK:
        return "array in range";
    case E_ARRAY_RANGE::NO_ARRAY:
        return "array reference does not resolve";
    case E_ARRAY_RANGE::NEGATIVE_START:
        return "array start out of range";
    case E_ARRAY_RANGE::MISALIGNED:
        return "array storage is not aligned for its elements";
    case E_ARRAY_RANGE::TOO_FAR:
    case E_ARRAY_RANGE::OUTSIDE:
        return "array elements out of range";
    }
    return "array elements out of range";
}

E_ARRAY_RANGE ResolveArrayRange(const S_SCRIPT_CALL_ARENA* arena, int32_t offset, int32_t start,
                                const S_ARRAY_REACH& reach, void** data, uint64_t* bytesFromStart) {
    *data = nullptr;
    const S_SCRIPT_ARRAY* array = ResolveScriptArray(arena, offset);
    uint64_t size = 0, alignment = 0;
    if (array == nullptr || array->m_data == nullptr || reach.m_unitBytes <= 0 ||
        !GetScriptArraySize(array->m_typeCode, &size, &alignment)) {
        return E_ARRAY_RANGE::NO_ARRAY;
    }
    if (start < 0) {
        return E_ARRAY_RANGE::NEGATIVE_START;
    }
    if (reach.m_count <= 0) {
        // Nothing is touched: the pointer is only carried, never dereferenced.
        *data = array->m_data;
        return E_ARRAY_RANGE::OK;
    }
    const int64_t first = static_cast<int64_t>(start) * reach.m_unitBytes;
    const uintptr_t address = reinterpret_cast<uintptr_t>(array->m_data) + static_cast<uint64_t>(first);
    const int64_t boundary = reach.m_unitBytes < 16 ? reach.m_unitBytes : 16;
    if (address % static_cast<uint64_t>(boundary) != 0) {
        return E_ARRAY_RANGE::MISALIGNED;
    }
    const int64_t last = reach.m_count - 1;
    const int64_t magnitude = reach.m_stepBytes < 0 ? -reach.m_stepBytes : reach.m_stepBytes;
    // A zero step, or a loop of one element, reaches one element whatever the step.
    if (reach.m_spanBytes < 0 || reach.m_spanBytes >= kReachLimit ||
        (magnitude != 0 && last > 0 &&
         (last >= kReachLimit || magnitude >= kReachLimit || last > kReachLimit / magnitude))) {
        return E_ARRAY_RANGE::TOO_FAR;
    }
    const int64_t extent = last * reach.m_stepBytes;
    const int64_t low = first + (extent < 0 ? extent : 0);
    const int64_t high = first + (extent > 0 ? extent : 0) + reach.m_spanBytes;
    if (low < 0 || static_cast<uint64_t>(high) > size) {
        return E_ARRAY_RANGE::OUTSIDE;
    }
    *data = reinterpret_cast<void*>(address);
    if (bytesFromStart != nullptr) {
        *bytesFromStart = size - static_cast<uint64_t>(first);
    }
    return E_ARRAY_RANGE::OK;
}

CHostCallArguments::CHostCallArguments(zop::CHostCallContext* context, const char* functionName)
    : m_context(context), m_name(functionName),
      m_arena(context != nullptr ? static_cast<S_SCRIPT_CALL_ARENA*>(context->GetCallRecord()) : nullptr) {}

bool CHostCallArguments::Fetch() {
    m_ok = false;
    m_count = 0;
    if (m_context == nullptr) {
        return false;
    }
    const uint16_t count = m_context->GetArgumentCount();
    const char* reason = nullptr;
    if (m_arena == nullptr || m_arena->m_slots == nullptr) {
        reason = "no call record";
    } else if (count > m_arena->m_slotCapacity) {
        // The machine's fetch trusts the buffer to hold every argument: refuse before writing.
        reason = "more arguments than argument slots";
    } else if (!m_context->FetchArguments(m_arena->m_slots)) {
        reason = "arguments could not be read";
    }
    if (reason != nullptr) {
        // A failed call still takes its arguments off the stack.
        m_context->DiscardArguments();
        Fail(reason);
        return false;
    }
    Attach(m_arena->m_slots, count, true);
    return true;
}

const zop::S_VALUE& CHostCallArguments::Slot(int k) const {
    return Has(k) && m_slots != nullptr ? m_slots[k] : kNoValue;
}

int32_t CHostCallArguments::Integer(int k, int32_t fallback) const {
    Slot(k).ReadInteger(&fallback);
    return fallback;
}

float CHostCallArguments::Decimal(int k, float fallback) const {
    Slot(k).ReadDecimal(&fallback);
    return fallback;
}

bool CHostCallArguments::Boolean(int k, bool fallback) const {
    Slot(k).ReadBoolean(&fallback);
    return fallback;
}

float CHostCallArguments::Number(int k, float fallback) const {
    const zop::S_VALUE& slot = Slot(k);
    int32_t integer = 0;
    if (slot.ReadInteger(&integer)) {
        return static_cast<float>(integer);
    }
    slot.ReadDecimal(&fallback);
    return fallback;
}

bool CHostCallArguments::Handle(int k, zop::S_HANDLE* out) const {
    return Slot(k).ReadHandle(out, m_context);
}

bool CHostCallArguments::Read(int k, int32_t* out) const {
    return Slot(k).ReadInteger(out);
}

bool CHostCallArguments::Read(int k, float* out) const {
    return Slot(k).ReadDecimal(out);
}

bool CHostCallArguments::Read(int k, bool* out) const {
    return Slot(k).ReadBoolean(out);
}

int32_t CHostCallArguments::StrideAt(int position) const {
    return Integer(position, 1);
}

void* CHostCallArguments::Array(int k, const S_ARRAY_REACH& reach, uint64_t* bytesFromStart) {
    if (!m_ok) {
        return nullptr;
    }
    int32_t offset = 0, start = 0;
    if (!Read(k, &offset) || !Read(k + 1, &start)) {
        Fail("missing array argument");
        return nullptr;
    }
    void* data = nullptr;
    const E_ARRAY_RANGE range = ResolveArrayRange(m_arena, offset, start, reach, &data, bytesFromStart);
    if (range != E_ARRAY_RANGE::OK) {
        Fail(DescribeArrayRange(range));
        return nullptr;
    }
    return data;
}

qhgl::S_VECTOR4* CHostCallArguments::VectorBlocks(int k, int64_t count, int64_t stepVectors,
                                                  int64_t blockVectors) {
    if (blockVectors <= 0) {
        count = 0; // nothing of any block is touched
        blockVectors = 0;
    }
    return static_cast<qhgl::S_VECTOR4*>(Array(
        k, S_ARRAY_REACH{kVectorBytes, count, stepVectors * kVectorBytes, blockVectors * kVectorBytes}));
}

void* CHostCallArguments::ArrayFromStart(int k, int64_t elementBytes, int64_t* available) {
    *available = 0;
    uint64_t bytes = 0;
    // A reach of one empty element checks the start against the array without touching anything.
    void* data = Array(k, S_ARRAY_REACH{elementBytes, 1, 0, 0}, &bytes);
    if (data != nullptr) {
        *available = static_cast<int64_t>(bytes / static_cast<uint64_t>(elementBytes));
    }
    return data;
}

uint32_t CHostCallArguments::NewArray(uint32_t kind, int64_t elements, void** data) const {
    *data = nullptr;
    if (elements < 0 || elements > static_cast<int64_t>(kScriptArrayCountMask)) {
        return 0;
    }
    const uint32_t typeCode = MakeScriptArrayType(kind, static_cast<uint32_t>(elements));
    S_SCRIPT_ARRAY* array = MakeScriptArray(m_arena, S_SCRIPT_ARRAY_REF{nullptr, typeCode}, false);
    if (array == nullptr) {
        return 0;
    }
    *data = array->m_data;
    return GetScriptArrayOffset(m_arena, array);
}

uint16_t CHostCallArguments::Fail(const char* reason) {
    m_ok = false;
    if (m_name != nullptr && !m_reported) {
        m_reported = true;
        Report(m_name, reason);
    }
    return Failed();
}

uint16_t CHostCallArguments::RaiseError(const char* message) const {
    if (m_context == nullptr) {
        return Failed();
    }
    Report(message, "");
    return 0;
}

void CHostCallArguments::Report(const char* head, const char* reason) const {
    if (m_context == nullptr) {
        return;
    }
    // The machine's file name is a view into its debug information, not a terminated text.
    char file[256] = {};
    const zop::S_STRING_VIEW name = m_context->GetSourceFileName();
    if (name.m_text != nullptr) {
        const uint64_t length = name.m_length < sizeof(file) - 1 ? name.m_length : sizeof(file) - 1;
        std::memcpy(file, name.m_text, length);
    }
    RaiseScriptError(m_arena, m_context, file, m_context->GetSourceLine(), head, "%s", reason);
}

CBufferedHostCallArguments::CBufferedHostCallArguments(zop::CHostCallContext* context)
    : CHostCallArguments(context) {
    const uint16_t count = context->GetArgumentCount();
    zop::S_VALUE* slots = m_stack;
    if (count > kStackSlots) {
        const qhgl::AllocationTag tag{0x3069};
        qhgl::IMemoryAllocator* allocator = context->GetAllocator();
        m_heap = allocator != nullptr
                     ? static_cast<zop::S_VALUE*>(allocator->Allocate(count * sizeof(zop::S_VALUE), &tag))
                     : nullptr;
        slots = m_heap;
    }
    const bool fetched = slots != nullptr && context->FetchArguments(slots);
    Attach(slots, count, fetched);
}

CBufferedHostCallArguments::~CBufferedHostCallArguments() {
    if (m_heap != nullptr) {
        Context()->GetAllocator()->Free(m_heap);
    }
}

} // namespace wexo
