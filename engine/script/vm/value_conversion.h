// Conversions between variable cells, stack cells and host value slots, and the aggregate helpers.
#pragma once

#include "engine/script/vm/cell.h"

namespace zop {

class CVirtualMachine;

// The plain kinds (integer, decimal, boolean) convert without looking anything up. These inline forms
// serve the run loop, the host-call arguments and the general conversions alike; false means the cell
// is of another kind, which the general conversions below handle (or refuse).
[[gnu::always_inline]] inline bool LoadPlainValue(const S_CELL& variable, S_CELL* out) {
    if (variable.m_code == E_VARIABLE_KIND::INTEGER) {
        *out = S_CELL::Make(E_VALUE_TYPE::INTEGER, variable.m_payload);
        return true;
    }
    if (variable.m_code == E_VARIABLE_KIND::DECIMAL) {
        *out = S_CELL::Make(E_VALUE_TYPE::DECIMAL, variable.m_payload);
        return true;
    }
    if (variable.m_code == E_VARIABLE_KIND::BOOLEAN) {
        *out = S_CELL::Make(E_VALUE_TYPE::BOOLEAN, variable.AsByte());
        return true;
    }
    return false;
}

// Whether a value is plain and the variable of the same plain kind, so StorePlainValue writes it.
[[gnu::always_inline]] inline bool IsPlainStore(const S_CELL& target, const S_CELL& value) {
    return (target.m_code == E_VARIABLE_KIND::INTEGER && value.m_code == E_VALUE_TYPE::INTEGER) ||
           (target.m_code == E_VARIABLE_KIND::DECIMAL && value.m_code == E_VALUE_TYPE::DECIMAL) ||
           (target.m_code == E_VARIABLE_KIND::BOOLEAN && value.m_code == E_VALUE_TYPE::BOOLEAN);
}

// Writes a plain value into a variable of the same plain kind (its kind and spare half stay).
[[gnu::always_inline]] inline bool StorePlainValue(S_CELL* target, const S_CELL& value) {
    if (!IsPlainStore(*target, value)) {
        return false;
    }
    target->m_payload = value.m_code == E_VALUE_TYPE::BOOLEAN ? value.AsByte() : value.m_payload;
    return true;
}

[[gnu::always_inline]] inline bool PlainValueToSlot(const S_CELL& value, S_VALUE* out) {
    if (value.m_code == E_VALUE_TYPE::INTEGER) {
        out->m_raw = 0;
        out->SetInteger(value.AsInteger());
        return true;
    }
    if (value.m_code == E_VALUE_TYPE::DECIMAL) {
        out->m_raw = 0;
        out->SetDecimal(value.AsDecimal());
        return true;
    }
    if (value.m_code == E_VALUE_TYPE::BOOLEAN) {
        out->m_tag = S_VALUE::TAG_BOOLEAN;
        out->m_raw = 0;
        out->m_boolean = value.AsByte();
        return true;
    }
    return false;
}

// A variable cell found at an address becomes a stack cell.
bool LoadValue(const CVirtualMachine& machine, const S_CELL& variable, S_ADDRESS at, S_CELL* out);
// A stack cell is written into the variable at the destination, under the destination's kind.
bool StoreValue(CVirtualMachine& machine, const S_CELL& value, S_ADDRESS destination, uint16_t scope);
bool CopyStruct(CVirtualMachine& machine, const S_CELL& reference, S_ADDRESS destination, uint16_t scope);
bool VariableToSlot(const CVirtualMachine& machine, const S_CELL& variable, S_ADDRESS at, S_VALUE* out);
bool ValueToSlot(const CVirtualMachine& machine, const S_CELL& value, S_VALUE* out);
bool WriteCellThroughHandle(CVirtualMachine& machine, const S_CELL& cell, S_ADDRESS at, S_HANDLE* out);

bool ElementAddress(const CVirtualMachine& machine, S_ADDRESS array, uint32_t element, S_ADDRESS* out);
bool ReadElement(const CVirtualMachine& machine, S_ADDRESS array, uint32_t element, S_CELL* out);
bool MemberAddress(const CVirtualMachine& machine, S_ADDRESS structure, uint32_t offset, S_ADDRESS* out);
bool ReadMember(const CVirtualMachine& machine, S_ADDRESS structure, uint32_t offset, S_CELL* out);
uint16_t CountMembers(const CVirtualMachine& machine, S_ADDRESS structure);
bool StructToSlots(const CVirtualMachine& machine, S_ADDRESS structure, S_VALUE* slots);
bool StructToHandles(CVirtualMachine& machine, S_ADDRESS structure, S_HANDLE* handles);

// Width in cells of a member: aggregates cover their elements too.
inline uint32_t MemberWidth(const S_CELL& cell) {
    if (cell.m_code == E_VARIABLE_KIND::ARRAY || cell.m_code == E_VARIABLE_KIND::STRUCT) {
        return static_cast<uint32_t>(cell.Low()) + 1;
    }
    return 1;
}

} // namespace zop
