// Conversions between variable cells, stack cells and host value slots, and the aggregate helpers.
#pragma once

#include "engine/script/vm/cell.h"

namespace zop {

class CVirtualMachine;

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
