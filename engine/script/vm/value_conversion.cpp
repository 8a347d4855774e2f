// Conversions between variable cells, stack cells and host value slots, and the aggregate helpers.
#include "engine/script/vm/value_conversion.h"

#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/virtual_machine.h"

namespace zop {

namespace VT = E_VALUE_TYPE;
namespace VK = E_VARIABLE_KIND;

namespace {

// Nested structure copies follow the data; malformed counts must not recurse without bound.
constexpr int kMaxStructDepth = 64;

bool CopyStructAt(CVirtualMachine& machine, const S_CELL& reference, S_ADDRESS destination, int depth);

bool StoreValueAt(CVirtualMachine& machine, const S_CELL& value, S_ADDRESS destination, uint16_t scope,
                  int depth) {
    S_CELL target;
    if (!machine.ReadVariable(destination, &target)) {
        return false;
    }
    S_CELL written = target;
    if (StorePlainValue(&written, value)) {
        return machine.WriteVariable(destination, written);
    }
    switch (target.m_code) {
    case VK::INTEGER:
        if (value.m_code != VT::INTEGER) {
            return false;
        }
        written.m_payload = value.m_payload;
        break;
    case VK::BOOLEAN:
        if (value.m_code != VT::BOOLEAN) {
            return false;
        }
        written.m_payload = value.AsByte();
        break;
    case VK::DECIMAL:
        if (value.m_code != VT::DECIMAL) {
            return false;
        }
        written.m_payload = value.m_payload;
        break;
    case VK::STRING:
        if (value.m_code != VT::STRING) {
            return false;
        }
        written.m_payload = static_cast<uint32_t>(scope) | (value.m_payload & 0xFFFF0000u);
        break;
    case VK::SCRIPT_FUNCTION:
        if (value.m_code != VT::SCRIPT_FUNCTION) {
            return false;
        }
        written.m_payload = value.m_payload;
        break;
    case VK::HOST_FUNCTION:
        if (value.m_code != VT::HOST_FUNCTION) {
            return false;
        }
        written.m_payload = value.m_payload;
        break;
    case VK::REFERENCE_SLOT:
        if (value.m_code != VT::REFERENCE) {
            return false;
        }
        written.m_code = VK::REFERENCE;
        written.m_payload = value.m_payload;
        break;
    case VK::STRUCT:
        if (value.m_code != VT::REFERENCE) {
            return false;
        }
        return CopyStructAt(machine, value, destination, depth + 1);
    case VK::ALIAS_SLOT:
        if (value.m_code != VT::REFERENCE) {
            return false;
        }
        written.m_code = VK::ALIAS;
        written.m_payload = value.m_payload;
        break;
    default:
        return false;
    }
    return machine.WriteVariable(destination, written);
}

bool CopyStructAt(CVirtualMachine& machine, const S_CELL& reference, S_ADDRESS destination, int depth) {
    if (depth > kMaxStructDepth || reference.m_code != VT::REFERENCE) {
        return false;
    }
    const S_ADDRESS source{reference.m_payload};
    S_CELL sourceHead, destinationHead;
    if (!machine.ReadVariable(source, &sourceHead) || sourceHead.m_code != VK::STRUCT ||
        !machine.ReadVariable(destination, &destinationHead) || destinationHead.m_code != VK::STRUCT) {
        return false;
    }
    const uint32_t sourceSize = sourceHead.Low();
    const uint32_t destinationSize = destinationHead.Low();
    uint32_t sourceOffset = 0;
    uint32_t destinationOffset = 0;
    while (sourceOffset < sourceSize && destinationOffset < destinationSize) {
        S_ADDRESS sourceMember, destinationMember;
        S_CELL member, value, targetCell;
        if (!MemberAddress(machine, source, sourceOffset, &sourceMember) ||
            !machine.ReadVariable(sourceMember, &member) ||
            !LoadValue(machine, member, sourceMember, &value) ||
            !MemberAddress(machine, destination, destinationOffset, &destinationMember) ||
            !machine.ReadVariable(destinationMember, &targetCell)) {
            return false;
        }
        S_ADDRESS finalDestination = destinationMember;
        if (IsIndirectKind(targetCell.m_code)) {
            S_CELL resolved;
            if (!machine.Resolve(targetCell, destinationMember, &resolved, &finalDestination)) {
                return false;
            }
        }
        if (!StoreValueAt(machine, value, finalDestination, source.Scope(), depth)) {
            return false;
        }
        sourceOffset += MemberWidth(member);
        destinationOffset += MemberWidth(targetCell);
    }
    return true;
}

} // namespace

bool LoadValue(const CVirtualMachine& /*machine*/, const S_CELL& variable, S_ADDRESS at, S_CELL* out) {
    if (LoadPlainValue(variable, out)) {
        return true;
    }
    switch (variable.m_code) {
    case VK::INTEGER:
        out->PutInteger(variable.AsInteger());
        return true;
    case VK::BOOLEAN:
        *out = S_CELL::Make(VT::BOOLEAN, variable.AsByte());
        return true;
    case VK::DECIMAL:
        *out = S_CELL::Make(VT::DECIMAL, variable.m_payload);
        return true;
    case VK::STRING:
        out->PutString(variable.m_payload);
        return true;
    case VK::SCRIPT_FUNCTION:
        out->PutScriptFunction(variable.m_payload);
        return true;
    case VK::HOST_FUNCTION:
        out->PutHostFunction(static_cast<uint32_t>(at.Scope()) | (variable.m_payload & 0xFFFF0000u));
        return true;
    case VK::ARRAY:
    case VK::STRUCT:
        out->PutReference(at);
        return true;
    default:
        return false;
    }
}

bool StoreValue(CVirtualMachine& machine, const S_CELL& value, S_ADDRESS destination, uint16_t scope) {
    return StoreValueAt(machine, value, destination, scope, 0);
}

bool CopyStruct(CVirtualMachine& machine, const S_CELL& reference, S_ADDRESS destination,
                uint16_t /*scope*/) {
    return CopyStructAt(machine, reference, destination, 0);
}

bool VariableToSlot(const CVirtualMachine& machine, const S_CELL& variable, S_ADDRESS at, S_VALUE* out) {
    switch (variable.m_code) {
    case VK::INTEGER:
        out->SetInteger(variable.AsInteger());
        return true;
    case VK::BOOLEAN:
        out->m_tag = S_VALUE::TAG_BOOLEAN;
        out->m_raw = 0;
        out->m_boolean = variable.AsByte();
        return true;
    case VK::DECIMAL:
        out->SetDecimal(variable.AsDecimal());
        return true;
    case VK::STRING: {
        const S_STRING_CONSTANT* constant = machine.GetStringConstant(variable.m_payload);
        if (constant == nullptr) {
            return false;
        }
        out->SetString(constant);
        return true;
    }
    case VK::ARRAY:
    case VK::STRUCT:
        out->m_raw = 0;
        out->SetHandle(at);
        return true;
    default:
        return false;
    }
}

bool ValueToSlot(const CVirtualMachine& machine, const S_CELL& value, S_VALUE* out) {
    if (PlainValueToSlot(value, out)) {
        return true;
    }
    switch (value.m_code) {
    case VT::INTEGER:
        out->m_raw = 0;
        out->SetInteger(value.AsInteger());
        return true;
    case VT::DECIMAL:
        out->m_raw = 0;
        out->SetDecimal(value.AsDecimal());
        return true;
    case VT::BOOLEAN:
        out->m_tag = S_VALUE::TAG_BOOLEAN;
        out->m_raw = 0;
        out->m_boolean = value.AsByte();
        return true;
    case VT::STRING: {
        const S_STRING_CONSTANT* constant = machine.GetStringConstant(value.m_payload);
        if (constant == nullptr) {
            return false;
        }
        out->SetString(constant);
        return true;
    }
    case VT::REFERENCE: {
        const S_ADDRESS at{value.m_payload};
        S_CELL target;
        if (!machine.ReadVariable(at, &target)) {
            return false;
        }
        if (target.m_code == VK::IMPORT) {
            S_CELL resolved;
            S_ADDRESS finalAddress;
            return machine.Resolve(target, at, &resolved, &finalAddress) &&
                   VariableToSlot(machine, resolved, finalAddress, out);
        }
        if (target.m_code == VK::REFERENCE || target.m_code == VK::ALIAS) {
            S_CELL resolved;
            S_ADDRESS finalAddress;
            if (!machine.Resolve(target, at, &resolved, &finalAddress)) {
                return false;
            }
            out->m_raw = 0;
            out->SetHandle(finalAddress);
            return true;
        }
        return VariableToSlot(machine, target, at, out);
    }
    default:
        return false;
    }
}

bool WriteCellThroughHandle(CVirtualMachine& machine, const S_CELL& cell, S_ADDRESS at, S_HANDLE* out) {
    S_HANDLE handle;
    handle.Init(at, &machine);
    switch (cell.m_code) {
    case VK::INTEGER:
        if (!handle.WriteInteger(cell.AsInteger())) {
            return false;
        }
        break;
    case VK::BOOLEAN:
        if (!handle.WriteBoolean(cell.AsByte())) {
            return false;
        }
        break;
    case VK::DECIMAL:
        if (!handle.WriteDecimal(cell.AsDecimal())) {
            return false;
        }
        break;
    case VK::ARRAY:
    case VK::STRUCT:
        break;
    default:
        return false;
    }
    if (out != nullptr) {
        *out = handle;
    }
    return true;
}

bool ElementAddress(const CVirtualMachine& machine, S_ADDRESS array, uint32_t element, S_ADDRESS* out) {
    S_CELL head;
    if (array.Index() == 0xFFFF || !machine.ReadVariable(array, &head) || head.m_code != VK::ARRAY) {
        return false;
    }
    const uint16_t e = static_cast<uint16_t>(element);
    const uint32_t index = static_cast<uint32_t>(array.Index()) + 1 + e;
    // An element beyond index 0xFFFF would wrap onto unrelated variables.
    if (e >= head.Low() || index > 0xFFFF) {
        return false;
    }
    *out = S_ADDRESS::Make(array.Scope(), static_cast<uint16_t>(index));
    return true;
}

bool ReadElement(const CVirtualMachine& machine, S_ADDRESS array, uint32_t element, S_CELL* out) {
    S_ADDRESS at;
    return ElementAddress(machine, array, element, &at) && machine.ReadVariable(at, out);
}

bool MemberAddress(const CVirtualMachine& machine, S_ADDRESS structure, uint32_t offset, S_ADDRESS* out) {
    S_CELL head;
    if (structure.Index() == 0xFFFF || !machine.ReadVariable(structure, &head) || head.m_code != VK::STRUCT) {
        return false;
    }
    const uint32_t index = static_cast<uint32_t>(structure.Index()) + 1 + offset;
    if (offset >= head.Low() || index > 0xFFFF) {
        return false;
    }
    *out = S_ADDRESS::Make(structure.Scope(), static_cast<uint16_t>(index));
    return true;
}

bool ReadMember(const CVirtualMachine& machine, S_ADDRESS structure, uint32_t offset, S_CELL* out) {
    S_ADDRESS at;
    return MemberAddress(machine, structure, offset, &at) && machine.ReadVariable(at, out);
}

uint16_t CountMembers(const CVirtualMachine& machine, S_ADDRESS structure) {
    S_CELL head;
    if (!machine.ReadVariable(structure, &head) || head.m_code != VK::STRUCT) {
        return 0;
    }
    uint32_t members = 0;
    for (uint32_t offset = 0; offset < head.Low();) {
        S_CELL member;
        if (!ReadMember(machine, structure, offset, &member)) {
            return 0;
        }
        offset += MemberWidth(member);
        ++members;
    }
    return static_cast<uint16_t>(members);
}

namespace {

// Walks the top-level members of a structure. Callers size their arrays by CountMembers, which gives 0
// when a member cannot be read; the walk therefore refuses such a structure before visiting anything,
// so it never writes more entries than CountMembers promised.
template <class F> bool ForEachMember(const CVirtualMachine& machine, S_ADDRESS structure, F&& visit) {
    S_CELL head;
    if (!machine.ReadVariable(structure, &head) || head.m_code != VK::STRUCT) {
        return false;
    }
    if (head.Low() > 0 && CountMembers(machine, structure) == 0) {
        return false;
    }
    uint32_t slot = 0;
    for (uint32_t offset = 0; offset < head.Low(); ++slot) {
        S_ADDRESS at;
        S_CELL member;
        if (!MemberAddress(machine, structure, offset, &at) || !machine.ReadVariable(at, &member) ||
            !visit(slot, member, at)) {
            return false;
        }
        offset += MemberWidth(member);
    }
    return true;
}

} // namespace

bool StructToSlots(const CVirtualMachine& machine, S_ADDRESS structure, S_VALUE* slots) {
    return ForEachMember(machine, structure, [&](uint32_t slot, const S_CELL& member, S_ADDRESS at) {
        return VariableToSlot(machine, member, at, &slots[slot]);
    });
}

bool StructToHandles(CVirtualMachine& machine, S_ADDRESS structure, S_HANDLE* handles) {
    return ForEachMember(machine, structure, [&](uint32_t slot, const S_CELL&, S_ADDRESS at) {
        handles[slot].Init(at, &machine);
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// Cells, slots and handles

bool S_CELL::GetInteger(int32_t* out) const {
    if (m_code != VK::INTEGER) {
        return false;
    }
    *out = AsInteger();
    return true;
}
bool S_CELL::GetBoolean(uint8_t* out) const {
    if (m_code != VK::BOOLEAN) {
        return false;
    }
    *out = AsByte();
    return true;
}
bool S_CELL::GetDecimal(float* out) const {
    if (m_code != VK::DECIMAL) {
        return false;
    }
    *out = AsDecimal();
    return true;
}
bool S_CELL::GetString(uint32_t* out) const {
    if (m_code != VK::STRING) {
        return false;
    }
    *out = m_payload;
    return true;
}
bool S_CELL::GetScriptFunction(uint32_t* out) const {
    if (m_code != VK::SCRIPT_FUNCTION) {
        return false;
    }
    *out = m_payload;
    return true;
}
bool S_CELL::GetHostFunction(uint32_t* out) const {
    if (m_code != VK::HOST_FUNCTION) {
        return false;
    }
    *out = m_payload;
    return true;
}
bool S_CELL::GetArrayLength(uint16_t* out) const {
    if (m_code != VK::ARRAY) {
        return false;
    }
    *out = Low();
    return true;
}
bool S_CELL::GetStructSize(uint16_t* out) const {
    if (m_code != VK::STRUCT) {
        return false;
    }
    *out = Low();
    return true;
}
bool S_CELL::SetInteger(int32_t value) {
    if (m_code != VK::INTEGER) {
        return false;
    }
    m_payload = static_cast<uint32_t>(value);
    return true;
}
bool S_CELL::SetBoolean(uint8_t value) {
    if (m_code != VK::BOOLEAN) {
        return false;
    }
    m_payload = (m_payload & 0xFFFFFF00u) | value;
    return true;
}
bool S_CELL::SetDecimal(float value) {
    if (m_code != VK::DECIMAL) {
        return false;
    }
    m_payload = DecimalBits(value);
    return true;
}
void S_CELL::MakeHostFunction(uint32_t payload) {
    m_code = VK::HOST_FUNCTION;
    m_payload = payload;
}

bool S_CELL::TakeInteger(int32_t* out) const {
    if (m_code != VT::INTEGER) {
        return false;
    }
    *out = AsInteger();
    return true;
}
bool S_CELL::TakeDecimal(float* out) const {
    if (m_code != VT::DECIMAL) {
        return false;
    }
    *out = AsDecimal();
    return true;
}
bool S_CELL::TakeBoolean(uint8_t* out) const {
    if (m_code != VT::BOOLEAN) {
        return false;
    }
    *out = AsByte();
    return true;
}
bool S_CELL::TakeString(uint32_t* out) const {
    if (m_code != VT::STRING) {
        return false;
    }
    *out = m_payload;
    return true;
}
bool S_CELL::TakeReference(S_ADDRESS* out) const {
    if (m_code != VT::REFERENCE) {
        return false;
    }
    *out = S_ADDRESS{m_payload};
    return true;
}
bool S_CELL::TakeScriptFunction(uint32_t* out) const {
    if (m_code != VT::SCRIPT_FUNCTION) {
        return false;
    }
    *out = m_payload;
    return true;
}
bool S_CELL::TakeHostFunction(uint32_t* out) const {
    if (m_code != VT::HOST_FUNCTION) {
        return false;
    }
    *out = m_payload;
    return true;
}
void S_CELL::PutDecimal(float value) {
    *this = Make(VT::DECIMAL, DecimalBits(value));
}

bool S_VALUE::ReadInteger(int32_t* out) const {
    if (m_tag != TAG_INTEGER) {
        return false;
    }
    *out = m_integer;
    return true;
}
bool S_VALUE::ReadDecimal(float* out) const {
    if (m_tag != TAG_DECIMAL) {
        return false;
    }
    *out = m_decimal;
    return true;
}
bool S_VALUE::ReadBoolean(uint8_t* out) const {
    if (m_tag != TAG_BOOLEAN) {
        return false;
    }
    *out = m_boolean;
    return true;
}
bool S_VALUE::ReadBoolean(bool* out) const {
    if (m_tag != TAG_BOOLEAN) {
        return false;
    }
    *out = m_boolean != 0;
    return true;
}
bool S_VALUE::ReadStringConstant(const S_STRING_CONSTANT** out) const {
    if (m_tag != TAG_STRING || m_string == nullptr) {
        return false;
    }
    *out = m_string;
    return true;
}
bool S_VALUE::ReadStringText(const char** out) const {
    if (m_tag != TAG_STRING || m_string == nullptr) {
        return false;
    }
    *out = m_string->m_text;
    return true;
}
bool S_VALUE::ReadString(const char** text, uint16_t* length) const {
    if (m_tag != TAG_STRING || m_string == nullptr) {
        return false;
    }
    *text = m_string->m_text;
    *length = m_string->m_length;
    return true;
}
bool S_VALUE::ReadHandle(S_HANDLE* out, const CHostCallContext* context) const {
    if (m_tag != TAG_HANDLE) {
        return false;
    }
    out->Init(S_ADDRESS{m_address}, context != nullptr ? context->GetMachine() : nullptr);
    return true;
}

uint32_t S_HANDLE::GetHostType() const {
    S_CELL cell;
    if (!ReadCell(&cell)) {
        return HOST_TYPE_NONE;
    }
    switch (cell.m_code) {
    case VK::INTEGER:
        return HOST_TYPE_INTEGER;
    case VK::DECIMAL:
        return HOST_TYPE_DECIMAL;
    case VK::BOOLEAN:
        return HOST_TYPE_BOOLEAN;
    case VK::STRING:
        return HOST_TYPE_STRING;
    case VK::STRUCT:
        return HOST_TYPE_STRUCT;
    case VK::ARRAY:
        return HOST_TYPE_ARRAY;
    default:
        return HOST_TYPE_NONE;
    }
}
bool S_HANDLE::AsArray(S_HANDLE* out) const {
    if (GetHostType() != HOST_TYPE_ARRAY) {
        return false;
    }
    *out = *this;
    return true;
}
bool S_HANDLE::AsStruct(S_HANDLE* out) const {
    if (GetHostType() != HOST_TYPE_STRUCT) {
        return false;
    }
    *out = *this;
    return true;
}
bool S_HANDLE::ReadCell(S_CELL* out) const {
    return m_machine != nullptr && m_machine->ReadVariable(m_address, out);
}
bool S_HANDLE::ReadInteger(int32_t* out) const {
    S_CELL cell;
    return ReadCell(&cell) && cell.GetInteger(out);
}
bool S_HANDLE::ReadDecimal(float* out) const {
    S_CELL cell;
    return ReadCell(&cell) && cell.GetDecimal(out);
}
bool S_HANDLE::ReadBoolean(uint8_t* out) const {
    S_CELL cell;
    return ReadCell(&cell) && cell.GetBoolean(out);
}
bool S_HANDLE::WriteInteger(int32_t value) const {
    S_CELL cell;
    return ReadCell(&cell) && cell.SetInteger(value) && m_machine->WriteVariable(m_address, cell);
}
bool S_HANDLE::WriteDecimal(float value) const {
    S_CELL cell;
    return ReadCell(&cell) && cell.SetDecimal(value) && m_machine->WriteVariable(m_address, cell);
}
bool S_HANDLE::WriteBoolean(uint8_t value) const {
    S_CELL cell;
    return ReadCell(&cell) && cell.SetBoolean(value) && m_machine->WriteVariable(m_address, cell);
}
bool S_HANDLE::GetElement(S_HANDLE* out, int32_t index) const {
    S_ADDRESS at;
    if (m_machine == nullptr || !ElementAddress(*m_machine, m_address, static_cast<uint32_t>(index), &at)) {
        return false;
    }
    out->Init(at, m_machine);
    return true;
}
uint32_t S_HANDLE::GetLength() const {
    S_CELL cell;
    uint16_t length = 0;
    return ReadCell(&cell) && cell.GetArrayLength(&length) ? length : 0;
}
bool S_HANDLE::ToSlots(S_VALUE* slots) const {
    return m_machine != nullptr && StructToSlots(*m_machine, m_address, slots);
}
bool S_HANDLE::ToHandles(S_HANDLE* handles) const {
    return m_machine != nullptr && StructToHandles(*m_machine, m_address, handles);
}
uint16_t S_HANDLE::CountMembers() const {
    return m_machine != nullptr ? zop::CountMembers(*m_machine, m_address) : 0;
}

} // namespace zop
