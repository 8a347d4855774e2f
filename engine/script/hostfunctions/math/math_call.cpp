// Argument access of the maths host functions.
#include "engine/script/hostfunctions/math/math_call.h"

#include "engine/script/host/script_error.h"
#include "engine/script/vm/host_call_context.h"

#include <cstring>

namespace wexo::math {

namespace {

const zop::S_VALUE kNoValue{};

// The reach of the loop fits in 63 bits only below these bounds; arrays are far smaller.
constexpr int64_t kReachLimit = int64_t{1} << 40;

} // namespace

CMathCall::CMathCall(zop::CHostCallContext* context) : m_context(context) {}

bool CMathCall::Fetch() {
    m_ok = false;
    if (m_context == nullptr) {
        return false;
    }
    m_arena = static_cast<S_SCRIPT_CALL_ARENA*>(m_context->GetCallRecord());
    m_argumentCount = m_context->GetArgumentCount();
    // The slot buffer has a fixed capacity that the machine's fetch does not know; a longer call is
    // refused before anything is written.
    if (m_arena == nullptr || m_arena->m_slots == nullptr || m_argumentCount > m_arena->m_slotCapacity) {
        m_context->DiscardArguments();
        return false;
    }
    if (!m_context->FetchArguments(m_arena->m_slots)) {
        return false;
    }
    zop::S_VALUE* slots = m_arena->m_slots;
    if (m_argumentCount == 0) {
        // Begin reads slot 0; an empty call has none, so it reads a cleared slot instead.
        slots[0].m_tag = zop::S_VALUE::TAG_NONE;
        slots[0].m_raw = 0;
    }
    m_cursor.Begin(slots);
    m_arena->m_cursorContext = m_context;
    m_arena->m_cursor = &m_cursor;
    m_ok = true;
    return true;
}

int64_t CMathCall::FetchPerElementLoop() {
    if (!Fetch()) {
        return -1;
    }
    // Each result takes a stack slot and the machine's result count is 16 bits with one value reserved.
    const int64_t n = Loop();
    return n > 0xFFFE ? -1 : n;
}

const zop::S_VALUE& CMathCall::Slot(int k) const {
    if (m_arena == nullptr || k < 0 || k >= m_argumentCount) {
        return kNoValue;
    }
    return m_arena->m_slots[k];
}

int32_t CMathCall::Integer(int k, int32_t fallback) const {
    Slot(k).ReadInteger(&fallback);
    return fallback;
}

float CMathCall::Decimal(int k, float fallback) const {
    Slot(k).ReadDecimal(&fallback);
    return fallback;
}

bool CMathCall::Boolean(int k, bool fallback) const {
    Slot(k).ReadBoolean(&fallback);
    return fallback;
}

float CMathCall::Number(int k, float fallback) const {
    const zop::S_VALUE& slot = Slot(k);
    int32_t integer = 0;
    if (slot.ReadInteger(&integer)) {
        return static_cast<float>(integer);
    }
    slot.ReadDecimal(&fallback);
    return fallback;
}

bool CMathCall::Handle(int k, zop::S_HANDLE* out) const {
    return Slot(k).ReadHandle(out, m_context);
}

int32_t CMathCall::StrideAt(int position) const {
    int32_t stride = 1;
    if (position < m_argumentCount) {
        Slot(position).ReadInteger(&stride);
    }
    return stride;
}

void* CMathCall::Array(int k, int64_t unitBytes, int64_t count, int64_t stepBytes, int64_t spanBytes) {
    if (!m_ok) {
        return nullptr;
    }
    int32_t offset = 0, start = 0;
    const bool read = Slot(k).ReadInteger(&offset) && Slot(k + 1).ReadInteger(&start);
    S_SCRIPT_ARRAY* array = read ? ResolveScriptArray(m_arena, offset) : nullptr;
    uint64_t size = 0, alignment = 0;
    if (array == nullptr || array->m_data == nullptr || start < 0 ||
        !GetScriptArraySize(array->m_typeCode, &size, &alignment)) {
        m_ok = false;
        return nullptr;
    }
    if (count <= 0) {
        // Nothing is touched: the pointer is only carried, never dereferenced.
        return static_cast<uint8_t*>(array->m_data);
    }
    // Vector and matrix views need their lanes on a 16-byte boundary, decimals on a 4-byte one.
    const uintptr_t address =
        reinterpret_cast<uintptr_t>(array->m_data) + static_cast<uint64_t>(start) * unitBytes;
    const uintptr_t needed = unitBytes >= kVectorBytes ? 16 : 4;
    if (address % needed != 0) {
        m_ok = false;
        return nullptr;
    }
    const int64_t first = static_cast<int64_t>(start) * unitBytes;
    const int64_t last = count - 1;
    const int64_t magnitude = stepBytes < 0 ? -stepBytes : stepBytes;
    if (magnitude != 0 && last > 0 &&
        (last >= kReachLimit || magnitude >= kReachLimit || last > kReachLimit / magnitude)) {
        m_ok = false;
        return nullptr;
    }
    const int64_t reach = last * stepBytes;
    const int64_t low = first + (reach < 0 ? reach : 0);
    const int64_t high = first + (reach > 0 ? reach : 0) + spanBytes;
    if (low < 0 || static_cast<uint64_t>(high) > size) {
        m_ok = false;
        return nullptr;
    }
    return reinterpret_cast<void*>(address);
}

qhgl::S_VECTOR4* CMathCall::Vectors(int k, int64_t count, int64_t stride) {
    return static_cast<qhgl::S_VECTOR4*>(Array(k, kVectorBytes, count, stride * kVectorBytes, kVectorBytes));
}

float* CMathCall::Decimals(int k, int64_t count, int64_t stride) {
    return static_cast<float*>(Array(k, kDecimalBytes, count, stride * kDecimalBytes, kDecimalBytes));
}

qhgl::S_MATRIX* CMathCall::Matrices(int k, int64_t count, int64_t stride) {
    return static_cast<qhgl::S_MATRIX*>(Array(k, kVectorBytes, count, stride * kMatrixBytes, kMatrixBytes));
}

qhgl::S_VECTOR4* CMathCall::VectorBlocks(int k, int64_t count, int64_t stepVectors, int64_t blockVectors) {
    if (blockVectors <= 0) {
        count = 0; // nothing of any block is touched
        blockVectors = 0;
    }
    return static_cast<qhgl::S_VECTOR4*>(
        Array(k, kVectorBytes, count, stepVectors * kVectorBytes, blockVectors * kVectorBytes));
}

void* CMathCall::ArrayFromStart(int k, int64_t elementBytes, int64_t* available) {
    *available = 0;
    // A zero-length reach checks the start against the array without touching an element.
    void* data = Array(k, elementBytes, 1, 0, 0);
    if (data == nullptr) {
        return nullptr;
    }
    int32_t offset = 0, start = 0;
    Slot(k).ReadInteger(&offset);
    Slot(k + 1).ReadInteger(&start);
    const S_SCRIPT_ARRAY* array = ResolveScriptArray(m_arena, offset);
    uint64_t size = 0, alignment = 0;
    GetScriptArraySize(array->m_typeCode, &size, &alignment);
    *available = static_cast<int64_t>((size - static_cast<uint64_t>(start) * elementBytes) / elementBytes);
    return data;
}

void* CMathCall::PushNew(uint32_t kind, int64_t elements) {
    S_SCRIPT_ARRAY* array = nullptr;
    if (elements >= 0 && elements <= static_cast<int64_t>(kScriptArrayCountMask)) {
        const uint32_t typeCode = MakeScriptArrayType(kind, static_cast<uint32_t>(elements));
        array = MakeScriptArray(m_arena, S_SCRIPT_ARRAY_REF{nullptr, typeCode}, false);
    }
    PushInteger(array != nullptr ? static_cast<int32_t>(GetScriptArrayOffset(m_arena, array)) : 0);
    return array != nullptr ? array->m_data : nullptr;
}

qhgl::S_VECTOR4* CMathCall::PushNewVectors(int64_t n) {
    return static_cast<qhgl::S_VECTOR4*>(PushNew(SCRIPT_ARRAY_VECTOR, n < 0 ? 0 : n));
}

float* CMathCall::PushNewDecimals(int64_t n) {
    return static_cast<float*>(PushNew(SCRIPT_ARRAY_DECIMAL, n < 0 ? 0 : n));
}

qhgl::S_MATRIX* CMathCall::PushNewMatrices(int64_t n) {
    return static_cast<qhgl::S_MATRIX*>(PushNew(SCRIPT_ARRAY_VECTOR, n < 0 ? 0 : 4 * n));
}

uint16_t CMathCall::RaiseError(const char* message) const {
    if (m_context == nullptr) {
        return zop::kHostCallFailed;
    }
    // The machine's file name is a view into its debug information, not a terminated text.
    char file[256] = {};
    const zop::S_STRING_VIEW name = m_context->GetSourceFileName();
    if (name.m_text != nullptr) {
        const uint64_t length = name.m_length < sizeof(file) - 1 ? name.m_length : sizeof(file) - 1;
        std::memcpy(file, name.m_text, length);
    }
    RaiseScriptError(m_arena, m_context, file, m_context->GetSourceLine(), message, "%s", "");
    return 0;
}

bool CMathCall::PushInteger(int32_t value) const {
    return m_context->PushInteger(value);
}
bool CMathCall::PushDecimal(float value) const {
    return m_context->PushDecimal(value);
}
bool CMathCall::PushBoolean(bool value) const {
    return m_context->PushBoolean(value);
}

bool ReadArrayComposition(const zop::S_HANDLE& reference, S_ARRAY_COMPOSITION* out) {
    zop::S_HANDLE members[2];
    uint16_t count = 0;
    if (!ListMembers(reference, members, 2, &count) || count != 2) {
        return false;
    }
    return members[0].ReadInteger(&out->m_count) && members[1].AsArray(&out->m_array);
}

bool ReadIntegerElement(const S_ARRAY_COMPOSITION& array, int32_t i, int32_t* out) {
    zop::S_HANDLE element;
    return i >= 0 && array.m_array.GetElement(&element, i) && element.ReadInteger(out);
}

bool ReadBooleanElement(const S_ARRAY_COMPOSITION& array, int32_t i, bool* out) {
    zop::S_HANDLE element;
    uint8_t value = 0;
    if (i < 0 || !array.m_array.GetElement(&element, i) || !element.ReadBoolean(&value)) {
        return false;
    }
    *out = value != 0;
    return true;
}

bool ReadDecimalElement(const S_ARRAY_COMPOSITION& array, int32_t i, float* out) {
    zop::S_HANDLE element;
    return i >= 0 && array.m_array.GetElement(&element, i) && element.ReadDecimal(out);
}

bool WriteIntegerElement(const S_ARRAY_COMPOSITION& array, int32_t i, int32_t value) {
    zop::S_HANDLE element;
    return i >= 0 && array.m_array.GetElement(&element, i) && element.WriteInteger(value);
}

bool WriteBooleanElement(const S_ARRAY_COMPOSITION& array, int32_t i, bool value) {
    zop::S_HANDLE element;
    return i >= 0 && array.m_array.GetElement(&element, i) && element.WriteBoolean(value ? 1 : 0);
}

bool WriteDecimalElement(const S_ARRAY_COMPOSITION& array, int32_t i, float value) {
    zop::S_HANDLE element;
    return i >= 0 && array.m_array.GetElement(&element, i) && element.WriteDecimal(value);
}

bool ListMembers(const zop::S_HANDLE& structure, zop::S_HANDLE* out, uint16_t capacity, uint16_t* count) {
    zop::S_HANDLE as;
    if (!structure.AsStruct(&as)) {
        return false;
    }
    const uint16_t members = as.CountMembers();
    if (members == 0 || members > capacity || !as.ToHandles(out)) {
        return false;
    }
    *count = members;
    return true;
}

} // namespace wexo::math
