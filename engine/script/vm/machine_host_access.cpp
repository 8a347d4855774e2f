// Host-side typed access to script variables, and the arguments and results of host calls.
#include "engine/script/vm/name_hash.h"
#include "engine/script/vm/value_conversion.h"
#include "engine/script/vm/virtual_machine.h"

#include <cstring>

namespace zop {

namespace VK = E_VARIABLE_KIND;

namespace {

// Sets the payload of a variable cell found by the host-side access, when it has the expected kind.
bool WritePayload(CVirtualMachine& machine, S_CELL cell, S_ADDRESS at, uint16_t kind, uint32_t payload,
                  bool byteOnly) {
    if (cell.m_code != kind) {
        return false;
    }
    cell.m_payload = byteOnly ? (cell.m_payload & 0xFFFFFF00u) | (payload & 0xFF) : payload;
    return machine.WriteVariable(at, cell);
}

} // namespace

bool CVirtualMachine::LookupExportIndex(const char* name, uint32_t hash, uint16_t* index) const {
    if (name == nullptr || m_module == nullptr) {
        return false;
    }
    S_EXPORT found;
    if (!m_module->FindExport(name, std::strlen(name), hash, &found)) {
        return false;
    }
    *index = found.m_index;
    return true;
}

bool CVirtualMachine::FindHostVariable(uint16_t index, S_CELL* cell, S_ADDRESS* address) const {
    const S_ADDRESS at = S_ADDRESS::Make(0, index);
    if (!ReadOwnVariable(index, cell)) {
        return false;
    }
    *address = at;
    if (IsIndirectKind(cell->m_code)) {
        return Resolve(*cell, at, cell, address);
    }
    return true;
}

bool CVirtualMachine::ElementOf(uint16_t index, uint16_t element, S_CELL* cell, S_ADDRESS* address) const {
    S_CELL array;
    S_ADDRESS arrayAddress;
    if (IsHalted() || !FindHostVariable(index, &array, &arrayAddress) || array.m_code != VK::ARRAY ||
        element >= array.Low()) {
        return false;
    }
    const uint32_t elementIndex = static_cast<uint32_t>(arrayAddress.Index()) + 1 + element;
    if (elementIndex > 0xFFFF) {
        return false;
    }
    *address = S_ADDRESS::Make(arrayAddress.Scope(), static_cast<uint16_t>(elementIndex));
    if (!ReadVariable(*address, cell)) {
        return false;
    }
    if (IsIndirectKind(cell->m_code)) {
        return Resolve(*cell, *address, cell, address);
    }
    return true;
}

bool CVirtualMachine::GetElementAt(uint16_t index, uint16_t element, uint16_t kind, uint32_t* payload) const {
    S_CELL cell;
    S_ADDRESS at;
    if (!ElementOf(index, element, &cell, &at) || cell.m_code != kind) {
        return false;
    }
    *payload = cell.m_payload;
    return true;
}

bool CVirtualMachine::SetElementAt(uint16_t index, uint16_t element, uint16_t kind, uint32_t payload,
                                   bool byteOnly) {
    S_CELL cell;
    S_ADDRESS at;
    return ElementOf(index, element, &cell, &at) && WritePayload(*this, cell, at, kind, payload, byteOnly);
}

bool CVirtualMachine::GetArrayLengthAt(uint16_t index, uint16_t* out) const {
    S_CELL cell;
    S_ADDRESS at;
    if (IsHalted() || !FindHostVariable(index, &cell, &at) || cell.m_code != VK::ARRAY) {
        return false;
    }
    *out = cell.Low();
    return true;
}

bool CVirtualMachine::GetArrayAt(uint16_t index, uint16_t kind, void* out, size_t elementSize) const {
    uint16_t length = 0;
    if (!GetArrayLengthAt(index, &length)) {
        return false;
    }
    for (uint16_t e = 0; e < length; ++e) {
        uint32_t payload = 0;
        if (!GetElementAt(index, e, kind, &payload)) {
            return false;
        }
        std::memcpy(static_cast<uint8_t*>(out) + e * elementSize, &payload, elementSize);
    }
    return true;
}

bool CVirtualMachine::SetArrayAt(uint16_t index, uint16_t kind, const void* values, size_t elementSize) {
    uint16_t length = 0;
    if (!GetArrayLengthAt(index, &length)) {
        return false;
    }
    for (uint16_t e = 0; e < length; ++e) {
        uint32_t payload = 0;
        std::memcpy(&payload, static_cast<const uint8_t*>(values) + e * elementSize, elementSize);
        if (!SetElementAt(index, e, kind, payload, elementSize == 1)) {
            return false;
        }
    }
    return true;
}

bool CVirtualMachine::SetScalarAt(uint16_t index, uint16_t kind, uint32_t payload, bool byteOnly) {
    S_CELL cell;
    S_ADDRESS at;
    return !IsHalted() && FindHostVariable(index, &cell, &at) &&
           WritePayload(*this, cell, at, kind, payload, byteOnly);
}

bool CVirtualMachine::GetValueAt(uint16_t index, S_VALUE* out) const {
    S_CELL cell;
    S_ADDRESS at;
    return !IsHalted() && FindHostVariable(index, &cell, &at) && VariableToSlot(*this, cell, at, out);
}

// Each family exists by call target, by name, and by name and hash.
#define ZOP_FORMS(Name, Params, Call)                                                                        \
    bool CVirtualMachine::Name(ZOP_UNWRAP Params, const S_CALL_TARGET& target) {                             \
        const uint16_t index = target.m_address.Index();                                                     \
        return Call;                                                                                         \
    }                                                                                                        \
    bool CVirtualMachine::Name(ZOP_UNWRAP Params, const char* name) {                                        \
        return name != nullptr && Name(ZOP_ARGS_##Name, name, HashName(name));                               \
    }                                                                                                        \
    bool CVirtualMachine::Name(ZOP_UNWRAP Params, const char* name, uint32_t hash) {                         \
        uint16_t index = 0;                                                                                  \
        return LookupExportIndex(name, hash, &index) && (Call);                                              \
    }
#define ZOP_UNWRAP(...) __VA_ARGS__

#define ZOP_ARGS_GetIntegerElement out, element
ZOP_FORMS(GetIntegerElement, (int32_t * out, uint16_t element),
          GetElementAt(index, element, VK::INTEGER, reinterpret_cast<uint32_t*>(out)))
#define ZOP_ARGS_GetDecimalElement out, element
ZOP_FORMS(GetDecimalElement, (float* out, uint16_t element), [&] {
    uint32_t payload = 0;
    if (!GetElementAt(index, element, VK::DECIMAL, &payload)) {
        return false;
    }
    std::memcpy(out, &payload, 4);
    return true;
}())
#define ZOP_ARGS_GetBooleanElement out, element
ZOP_FORMS(GetBooleanElement, (uint8_t * out, uint16_t element), [&] {
    uint32_t payload = 0;
    if (!GetElementAt(index, element, VK::BOOLEAN, &payload)) {
        return false;
    }
    *out = static_cast<uint8_t>(payload);
    return true;
}())
#define ZOP_ARGS_GetIntegerArray out
ZOP_FORMS(GetIntegerArray, (int32_t * out), GetArrayAt(index, VK::INTEGER, out, 4))
#define ZOP_ARGS_GetDecimalArray out
ZOP_FORMS(GetDecimalArray, (float* out), GetArrayAt(index, VK::DECIMAL, out, 4))
#define ZOP_ARGS_GetBooleanArray out
ZOP_FORMS(GetBooleanArray, (uint8_t * out), GetArrayAt(index, VK::BOOLEAN, out, 1))
#define ZOP_ARGS_GetArrayLength out
ZOP_FORMS(GetArrayLength, (uint16_t * out), GetArrayLengthAt(index, out))
#define ZOP_ARGS_SetIntegerElement value, element
ZOP_FORMS(SetIntegerElement, (int32_t value, uint16_t element),
          SetElementAt(index, element, VK::INTEGER, static_cast<uint32_t>(value), false))
#define ZOP_ARGS_SetDecimalElement value, element
ZOP_FORMS(SetDecimalElement, (float value, uint16_t element),
          SetElementAt(index, element, VK::DECIMAL, DecimalBits(value), false))
#define ZOP_ARGS_SetBooleanElement value, element
ZOP_FORMS(SetBooleanElement, (uint8_t value, uint16_t element),
          SetElementAt(index, element, VK::BOOLEAN, value, true))
#define ZOP_ARGS_SetIntegerArray values
ZOP_FORMS(SetIntegerArray, (const int32_t* values), SetArrayAt(index, VK::INTEGER, values, 4))
#define ZOP_ARGS_SetDecimalArray values
ZOP_FORMS(SetDecimalArray, (const float* values), SetArrayAt(index, VK::DECIMAL, values, 4))
#define ZOP_ARGS_SetBooleanArray values
ZOP_FORMS(SetBooleanArray, (const uint8_t* values), SetArrayAt(index, VK::BOOLEAN, values, 1))
#define ZOP_ARGS_SetInteger value
ZOP_FORMS(SetInteger, (int32_t value), SetScalarAt(index, VK::INTEGER, static_cast<uint32_t>(value), false))
#define ZOP_ARGS_SetDecimal value
ZOP_FORMS(SetDecimal, (float value), SetScalarAt(index, VK::DECIMAL, DecimalBits(value), false))
#define ZOP_ARGS_SetBoolean value
ZOP_FORMS(SetBoolean, (uint8_t value), SetScalarAt(index, VK::BOOLEAN, value, true))
#define ZOP_ARGS_GetValue out
ZOP_FORMS(GetValue, (S_VALUE * out), GetValueAt(index, out))
#define ZOP_ARGS_GetInteger out
ZOP_FORMS(GetInteger, (int32_t * out), [&] {
    S_VALUE value{};
    return GetValueAt(index, &value) && value.ReadInteger(out);
}())
#define ZOP_ARGS_GetDecimal out
ZOP_FORMS(GetDecimal, (float* out), [&] {
    S_VALUE value{};
    return GetValueAt(index, &value) && value.ReadDecimal(out);
}())
#define ZOP_ARGS_GetBoolean out
ZOP_FORMS(GetBoolean, (uint8_t * out), [&] {
    S_VALUE value{};
    return GetValueAt(index, &value) && value.ReadBoolean(out);
}())
#define ZOP_ARGS_GetString out
ZOP_FORMS(GetString, (const S_STRING_CONSTANT** out), [&] {
    S_VALUE value{};
    return GetValueAt(index, &value) && value.ReadStringConstant(out);
}())
#define ZOP_ARGS_GetStringText out
ZOP_FORMS(GetStringText, (const char** out), [&] {
    S_VALUE value{};
    return GetValueAt(index, &value) && value.ReadStringText(out);
}())

#undef ZOP_FORMS
#undef ZOP_UNWRAP

bool CVirtualMachine::IsHostFunction(const char* name) {
    return name != nullptr && IsHostFunction(name, HashName(name));
}

bool CVirtualMachine::IsHostFunction(const char* name, uint32_t hash) {
    uint16_t index = 0;
    S_CELL cell;
    S_ADDRESS at;
    return LookupExportIndex(name, hash, &index) && FindHostVariable(index, &cell, &at) &&
           cell.m_code == VK::HOST_FUNCTION;
}

bool CVirtualMachine::HasValue(const char* name) {
    return name != nullptr && HasValue(name, HashName(name));
}

bool CVirtualMachine::HasValue(const char* name, uint32_t hash) {
    uint16_t index = 0;
    S_CELL cell;
    S_ADDRESS at;
    S_VALUE value{};
    return LookupExportIndex(name, hash, &index) && FindHostVariable(index, &cell, &at) &&
           VariableToSlot(*this, cell, at, &value);
}

// ---------------------------------------------------------------------------------------------
// Host-call arguments and pushed values

bool CVirtualMachine::ConvertTopValues(uint16_t count, S_VALUE* slots) const {
    const uint64_t depth = m_operands.Count();
    if (depth < count) {
        return false;
    }
    const S_CELL* values = m_operands.Data() + (depth - count);
    for (uint16_t i = 0; i < count; ++i) {
        if (!PlainValueToSlot(values[i], &slots[i]) && !ValueToSlot(*this, values[i], &slots[i])) {
            return false;
        }
    }
    return true;
}

bool CVirtualMachine::FetchHostArguments(S_VALUE* slots) {
    const uint16_t count = m_state->m_argumentCount;
    if (!ConvertTopValues(count, slots)) {
        return false;
    }
    m_operands.SetCount(m_operands.Count() - count);
    return true;
}

bool CVirtualMachine::DiscardHostArguments() {
    const uint16_t count = m_state->m_argumentCount;
    if (m_operands.Count() < count) {
        return false;
    }
    m_operands.SetCount(m_operands.Count() - count);
    return true;
}

uint16_t CVirtualMachine::GetPushedValueCount() const {
    uint16_t anchor = 0;
    if (IsHalted() || !GetTopAnchor(&anchor) || m_operands.Count() < anchor) {
        return 0;
    }
    return static_cast<uint16_t>(m_operands.Count() - anchor);
}

bool CVirtualMachine::FetchPushedValues(S_VALUE* slots) {
    uint16_t anchor = 0;
    if (IsHalted() || !GetTopAnchor(&anchor) || m_operands.Count() < anchor) {
        return false;
    }
    const uint16_t count = static_cast<uint16_t>(m_operands.Count() - anchor);
    if (!ConvertTopValues(count, slots)) {
        return false;
    }
    m_anchors.SetCount(m_anchors.Count() - 1);
    m_operands.SetCount(anchor);
    return true;
}

bool CVirtualMachine::DiscardPushedValues() {
    uint16_t anchor = 0;
    if (IsHalted() || !GetTopAnchor(&anchor)) {
        return false;
    }
    m_anchors.SetCount(m_anchors.Count() - 1);
    if (m_operands.Count() > anchor) {
        m_operands.SetCount(anchor);
    }
    return true;
}

} // namespace zop
