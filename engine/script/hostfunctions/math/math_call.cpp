// Argument access of the maths host functions.
#include "engine/script/hostfunctions/math/math_call.h"

#include "engine/script/vm/host_call_context.h"

#include <cstring>

namespace wexo::math {

bool CMathCall::Fetch() {
    if (!CHostCallArguments::Fetch()) {
        return false;
    }
    zop::S_VALUE* slots = Slots();
    if (ArgumentCount() == 0) {
        // Begin reads slot 0; an empty call has none, so it reads a cleared slot instead.
        slots[0].m_tag = zop::S_VALUE::TAG_NONE;
        slots[0].m_raw = 0;
    }
    m_cursor.Begin(slots);
    Arena()->m_cursorContext = Context();
    Arena()->m_cursor = &m_cursor;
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

void* CMathCall::PushNew(uint32_t kind, int64_t elements) {
    void* data = nullptr;
    PushInteger(static_cast<int32_t>(NewArray(kind, elements, &data)));
    return data;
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

bool CMathCall::PushInteger(int32_t value) const {
    return Context()->PushInteger(value);
}
bool CMathCall::PushDecimal(float value) const {
    return Context()->PushDecimal(value);
}
bool CMathCall::PushBoolean(bool value) const {
    return Context()->PushBoolean(value);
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
