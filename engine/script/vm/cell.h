// The script value model: the 8-byte cell under its two code spaces, variable addresses, the
// host-side value slot and the handle on a script variable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zop {

class CVirtualMachine;
class CHostCallContext;

// The shape of every host function: it gets the call context and gives the number of values it
// pushed, or 0xFFFF for failure.
using HostFunction = uint16_t (*)(CHostCallContext* context);
inline constexpr uint16_t kHostCallFailed = 0xFFFF;

// Codes of cells on the operand stack and in local slots.
namespace E_VALUE_TYPE {
enum : uint16_t {
    INTEGER = 1,
    DECIMAL = 2,
    BOOLEAN = 3,
    STRING = 4,
    REFERENCE = 5,
    SCRIPT_FUNCTION = 7,
    HOST_FUNCTION = 8,
};
} // namespace E_VALUE_TYPE

// Codes of cells in variable tables. The two spaces number the same ideas differently.
namespace E_VARIABLE_KIND {
enum : uint16_t {
    INTEGER = 1,
    BOOLEAN = 2,
    DECIMAL = 3,
    STRING = 4,
    SCRIPT_FUNCTION = 5,
    HOST_FUNCTION = 6,
    ARRAY = 7,
    REFERENCE_SLOT = 8,
    STRUCT = 9,
    IMPORT = 10,
    REFERENCE = 11,
    INDIRECT_13 = 13,
    ALIAS_SLOT = 14,
    ALIAS = 15,
};
} // namespace E_VARIABLE_KIND

// Kinds 10, 11, 13 and 15 are followed to reach a direct variable.
inline bool IsIndirectKind(uint16_t kind) {
    return kind < 16 && ((0xAC00u >> kind) & 1u) != 0;
}

// The type a host sees for the variable behind a handle.
enum E_HOST_TYPE : uint32_t {
    HOST_TYPE_NONE = 0,
    HOST_TYPE_INTEGER = 1,
    HOST_TYPE_DECIMAL = 2,
    HOST_TYPE_BOOLEAN = 3,
    HOST_TYPE_STRING = 4,
    HOST_TYPE_STRUCT = 5,
    HOST_TYPE_ARRAY = 6,
};

// A variable address: scope in the low 16 bits, index in the high 16 bits.
struct S_ADDRESS {
    uint32_t m_value;

    static constexpr uint16_t kNoScope = 0xFFFF;
    static constexpr S_ADDRESS Make(uint16_t scope, uint16_t index) {
        return S_ADDRESS{static_cast<uint32_t>(scope) | (static_cast<uint32_t>(index) << 16)};
    }
    static constexpr S_ADDRESS None() { return S_ADDRESS{0xFFFFFFFFu}; }
    constexpr uint16_t Scope() const { return static_cast<uint16_t>(m_value & 0xFFFF); }
    constexpr uint16_t Index() const { return static_cast<uint16_t>(m_value >> 16); }
    friend constexpr bool operator==(S_ADDRESS a, S_ADDRESS b) { return a.m_value == b.m_value; }
};
static_assert(sizeof(S_ADDRESS) == 4);

// A string constant of a module, referenced in place in the image.
struct S_STRING_CONSTANT {
    const char* m_text;
    uint16_t m_length;
};

struct S_CELL {
    uint32_t m_payload;
    uint16_t m_code;
    uint16_t m_spare;

    // Built as one 64-bit word, so a cell made in registers is stored with one write and a later 8-byte
    // copy of it is forwarded from that write instead of stalling on three partial ones.
    static S_CELL Make(uint16_t code, uint32_t payload) {
        const uint64_t bits = static_cast<uint64_t>(payload) | (static_cast<uint64_t>(code) << 32);
        S_CELL cell;
        std::memcpy(static_cast<void*>(&cell), &bits, sizeof(cell));
        return cell;
    }
    uint16_t Low() const { return static_cast<uint16_t>(m_payload & 0xFFFF); }
    uint16_t High() const { return static_cast<uint16_t>(m_payload >> 16); }
    int32_t AsInteger() const { return static_cast<int32_t>(m_payload); }
    float AsDecimal() const {
        float f;
        std::memcpy(&f, &m_payload, 4);
        return f;
    }
    uint8_t AsByte() const { return static_cast<uint8_t>(m_payload & 0xFF); }

    // Variable cells: each accepts only its own kind and converts nothing.
    bool GetInteger(int32_t* out) const;
    bool GetBoolean(uint8_t* out) const;
    bool GetDecimal(float* out) const;
    bool GetString(uint32_t* out) const;
    bool GetScriptFunction(uint32_t* out) const;
    bool GetHostFunction(uint32_t* out) const;
    bool GetArrayLength(uint16_t* out) const;
    bool GetStructSize(uint16_t* out) const;
    bool SetInteger(int32_t value);
    bool SetBoolean(uint8_t value);
    bool SetDecimal(float value);
    void MakeHostFunction(uint32_t payload);

    // Stack cells.
    bool TakeInteger(int32_t* out) const;
    bool TakeDecimal(float* out) const;
    bool TakeBoolean(uint8_t* out) const;
    bool TakeString(uint32_t* out) const;
    bool TakeReference(S_ADDRESS* out) const;
    bool TakeScriptFunction(uint32_t* out) const;
    bool TakeHostFunction(uint32_t* out) const;
    void PutInteger(int32_t value) { *this = Make(E_VALUE_TYPE::INTEGER, static_cast<uint32_t>(value)); }
    void PutDecimal(float value);
    void PutBoolean(bool value) { *this = Make(E_VALUE_TYPE::BOOLEAN, value ? 1u : 0u); }
    void PutString(uint32_t payload) { *this = Make(E_VALUE_TYPE::STRING, payload); }
    void PutReference(S_ADDRESS address) { *this = Make(E_VALUE_TYPE::REFERENCE, address.m_value); }
    void PutScriptFunction(uint32_t entry) { *this = Make(E_VALUE_TYPE::SCRIPT_FUNCTION, entry); }
    void PutHostFunction(uint32_t payload) { *this = Make(E_VALUE_TYPE::HOST_FUNCTION, payload); }
};
static_assert(sizeof(S_CELL) == 8);
static_assert(offsetof(S_CELL, m_code) == 4);

inline uint32_t DecimalBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The host-side value slot: the stack's tag numbering (2 decimal, 3 boolean), pointer-wide payload.
struct S_HANDLE;
struct S_VALUE {
    enum : uint32_t {
        TAG_NONE = 0,
        TAG_INTEGER = 1,
        TAG_DECIMAL = 2,
        TAG_BOOLEAN = 3,
        TAG_STRING = 4,
        TAG_HANDLE = 5
    };

    uint32_t m_tag;
    union {
        int32_t m_integer;
        float m_decimal;
        uint8_t m_boolean;
        const S_STRING_CONSTANT* m_string;
        uint32_t m_address;
        uint64_t m_raw;
    };

    uint32_t GetTag() const { return m_tag; }
    bool IsInteger() const { return m_tag == TAG_INTEGER; }
    bool IsDecimal() const { return m_tag == TAG_DECIMAL; }
    bool IsBoolean() const { return m_tag == TAG_BOOLEAN; }
    bool IsString() const { return m_tag == TAG_STRING; }
    bool IsHandle() const { return m_tag == TAG_HANDLE; }

    bool ReadInteger(int32_t* out) const;
    bool ReadDecimal(float* out) const;
    bool ReadBoolean(uint8_t* out) const;
    bool ReadBoolean(bool* out) const;
    bool ReadStringConstant(const S_STRING_CONSTANT** out) const;
    bool ReadStringText(const char** out) const;
    bool ReadString(const char** text, uint16_t* length) const;
    bool ReadHandle(S_HANDLE* out, const CHostCallContext* context) const;

    void SetInteger(int32_t value) {
        m_tag = TAG_INTEGER;
        m_integer = value;
    }
    void SetDecimal(float value) {
        m_tag = TAG_DECIMAL;
        m_decimal = value;
    }
    // Only the first byte of the payload is written.
    void SetBoolean(bool value) {
        m_tag = TAG_BOOLEAN;
        m_boolean = value ? 1 : 0;
    }
    void SetString(const S_STRING_CONSTANT* constant) {
        m_tag = TAG_STRING;
        m_string = constant;
    }
    void SetHandle(S_ADDRESS address) {
        m_tag = TAG_HANDLE;
        m_address = address.m_value;
    }
};
static_assert(sizeof(S_VALUE) == 16);

// A host-side handle on a script variable: an address in the scope space of a machine.
struct S_HANDLE {
    S_ADDRESS m_address = S_ADDRESS::None();
    CVirtualMachine* m_machine = nullptr;

    void Init(S_ADDRESS address, CVirtualMachine* machine) {
        m_address = address;
        m_machine = machine;
    }
    void InitFrom(const S_HANDLE& other, CVirtualMachine* machine) {
        m_address = other.m_address;
        m_machine = machine;
    }
    void Clear() { Init(S_ADDRESS::None(), nullptr); }

    uint32_t GetHostType() const;
    bool AsArray(S_HANDLE* out) const;
    bool AsStruct(S_HANDLE* out) const;
    bool ReadInteger(int32_t* out) const;
    bool ReadDecimal(float* out) const;
    bool ReadBoolean(uint8_t* out) const;
    bool ReadCell(S_CELL* out) const;
    bool WriteInteger(int32_t value) const;
    bool WriteDecimal(float value) const;
    bool WriteBoolean(uint8_t value) const;

    bool GetElement(S_HANDLE* out, int32_t index) const;
    uint32_t GetLength() const;
    bool ToSlots(S_VALUE* slots) const;
    bool ToHandles(S_HANDLE* handles) const;
    uint16_t CountMembers() const;
};

} // namespace zop
