// Argument access shared by the rig and pose host functions.
#include "engine/script/hostfunctions/pose/call_arguments.h"

#include "engine/script/host/script_call_arena.h"
#include "engine/script/host/script_error.h"
#include "engine/script/vm/host_call_context.h"

#include <cstring>

namespace wexo::pose::detail {

const S_SCRIPT_ARRAY* ResolveListedArray(const S_SCRIPT_CALL_ARENA* arena, int32_t offset) {
    return ResolveScriptArray(arena, offset);
}

bool CCallArguments::Fetch() {
    m_arena = m_context != nullptr ? static_cast<S_SCRIPT_CALL_ARENA*>(m_context->GetCallRecord()) : nullptr;
    if (m_context == nullptr) {
        return false;
    }
    m_count = m_context->GetArgumentCount();
    if (m_arena == nullptr || m_arena->m_slots == nullptr) {
        m_context->DiscardArguments();
        m_count = 0;
        Fail("no call record");
        return false;
    }
    // FetchArguments trusts the buffer to hold every argument; check it here.
    if (m_count > m_arena->m_slotCapacity) {
        m_context->DiscardArguments();
        m_count = 0;
        Fail("more arguments than argument slots");
        return false;
    }
    m_slots = m_arena->m_slots;
    if (!m_context->FetchArguments(m_slots)) {
        m_context->DiscardArguments();
        m_count = 0;
        Fail("arguments could not be read");
        return false;
    }
    return true;
}

int32_t CCallArguments::Integer(int k, int32_t fallback) const {
    int32_t value = fallback;
    if (Has(k)) {
        m_slots[k].ReadInteger(&value);
    }
    return value;
}

float CCallArguments::Decimal(int k, float fallback) const {
    float value = fallback;
    if (Has(k)) {
        m_slots[k].ReadDecimal(&value);
    }
    return value;
}

bool CCallArguments::Boolean(int k, bool fallback) const {
    uint8_t value = fallback ? 1 : 0;
    if (Has(k)) {
        m_slots[k].ReadBoolean(&value);
    }
    return value != 0;
}

void* CCallArguments::Pair(int k, uint32_t unitBytes, int64_t count, int64_t stride) {
    int32_t offset = 0;
    int32_t start = 0;
    if (!Has(k) || !Has(k + 1) || !m_slots[k].ReadInteger(&offset) || !m_slots[k + 1].ReadInteger(&start)) {
        Fail("missing array argument");
        return nullptr;
    }
    const S_SCRIPT_ARRAY* array = ResolveListedArray(m_arena, offset);
    if (array == nullptr || array->m_data == nullptr) {
        Fail("array reference does not resolve");
        return nullptr;
    }
    // Elements are read as whole floats or vectors, so the storage must be aligned for them.
    if (reinterpret_cast<uintptr_t>(array->m_data) % (unitBytes >= 16 ? 16 : unitBytes) != 0) {
        Fail("array storage is not aligned for its elements");
        return nullptr;
    }
    const int64_t capacity = static_cast<int64_t>(GetScriptArrayCapacity(array, unitBytes));
    int64_t low = start;
    int64_t high = start;
    if (count > 0) {
        const int64_t last = (count - 1) * stride;
        low = start + (last < 0 ? last : 0);
        high = start + (last > 0 ? last : 0);
        if (low < 0 || high >= capacity) {
            Fail("array elements out of range");
            return nullptr;
        }
    } else if (start < 0 || start > capacity) {
        Fail("array start out of range");
        return nullptr;
    }
    return static_cast<uint8_t*>(array->m_data) + static_cast<uint64_t>(start) * unitBytes;
}

uint16_t CCallArguments::Fail(const char* reason) {
    if (m_failed || m_context == nullptr) {
        return Failed();
    }
    m_failed = true;
    // The machine's source position, cut to a terminated copy for the message.
    char file[256] = {};
    const zop::S_STRING_VIEW view = m_context->GetSourceFileName();
    if (view.m_text != nullptr) {
        const uint64_t length = view.m_length < sizeof(file) - 1 ? view.m_length : sizeof(file) - 1;
        std::memcpy(file, view.m_text, length);
    }
    RaiseScriptError(m_arena, m_context, file, m_context->GetSourceLine(), m_name, "%s", reason);
    return Failed();
}

uint32_t NewVectorArray(S_SCRIPT_CALL_ARENA* arena, int32_t n, qhgl::S_VECTOR4** data) {
    *data = nullptr;
    if (arena == nullptr || n < 0 || static_cast<uint32_t>(n) > kScriptArrayCountMask) {
        return 0;
    }
    S_SCRIPT_ARRAY* array = MakeScriptArray(
        arena, S_SCRIPT_ARRAY_REF{nullptr, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, n)}, false);
    if (array == nullptr) {
        return 0;
    }
    *data = static_cast<qhgl::S_VECTOR4*>(array->m_data);
    return GetScriptArrayOffset(arena, array);
}

} // namespace wexo::pose::detail
