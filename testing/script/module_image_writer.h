// Builds script module images and debug-information images byte for byte, so tests can describe
// modules (names, exports, imports, variables, byte code with labels) instead of shipping blobs.
#pragma once

#include "engine/script/vm/cell.h"
#include "engine/script/vm/opcodes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zop::test {

// Byte code with labels. Offsets are relative to the first byte of the code; relative jumps are
// resolved when the label is bound, absolute entries (function cells) when the image is built.
class CCodeBuilder {
public:
    int NewLabel();
    CCodeBuilder& Bind(int label);
    uint32_t LabelOffset(int label) const { return m_labels.at(static_cast<size_t>(label)); }
    uint32_t Offset() const { return static_cast<uint32_t>(m_bytes.size()); }

    CCodeBuilder& Op(uint16_t opcode) { return U16(opcode); }
    CCodeBuilder& U16(uint16_t value);
    CCodeBuilder& U32(uint32_t value);
    CCodeBuilder& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    CCodeBuilder& F32(float value);
    CCodeBuilder& Cell(const S_CELL& cell);
    CCodeBuilder& Raw(const std::vector<uint8_t>& bytes);

    // An instruction with one offset operand that reaches the label (forward: next + offset,
    // JUMP_BACK: next - offset).
    CCodeBuilder& Branch(uint16_t opcode, int label);

    // Shorthands for the common instructions.
    CCodeBuilder& Anchor() { return Op(E_OPCODE::ANCHOR); }
    CCodeBuilder& EndStatement() { return Op(E_OPCODE::END_STATEMENT); }
    CCodeBuilder& PushInt(int32_t value) { return Op(E_OPCODE::PUSH_INT).I32(value); }
    CCodeBuilder& PushDecimal(float value) { return Op(E_OPCODE::PUSH_DECIMAL).F32(value); }
    CCodeBuilder& PushVar(uint16_t v) { return Op(E_OPCODE::PUSH_VAR).U16(v); }
    CCodeBuilder& PushRefVar(uint16_t v) { return Op(E_OPCODE::PUSH_REF_VAR).U16(v); }
    CCodeBuilder& Return() { return Op(E_OPCODE::RETURN); }
    CCodeBuilder& Yield() { return Op(E_OPCODE::YIELD); }
    // ANCHOR, value code, PUSH_REF_VAR v, END_STATEMENT: v = value.
    CCodeBuilder& AssignVar(uint16_t v, int32_t value) {
        return Anchor().PushInt(value).PushRefVar(v).EndStatement();
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    struct S_FIXUP {
        size_t m_at;
        int m_label;
        bool m_backward;
    };
    void Patch(const S_FIXUP& fixup);

    std::vector<uint8_t> m_bytes;
    std::vector<uint32_t> m_labels;
    std::vector<bool> m_bound;
    std::vector<S_FIXUP> m_fixups;
};

// Cells in variable-table (kind) form.
S_CELL IntegerVar(int32_t value);
S_CELL DecimalVar(float value);
S_CELL BooleanVar(bool value);
S_CELL StringVar(uint16_t scope, uint16_t index);
S_CELL HostFunctionVar(uint16_t index = 0);
S_CELL ArrayVar(uint16_t count);
S_CELL StructVar(uint16_t cells);
S_CELL ImportVar(uint16_t import);
S_CELL ReferenceVar(S_ADDRESS target);
S_CELL AliasVar(S_ADDRESS target);
S_CELL KindVar(uint16_t kind, uint32_t payload = 0);

// Where a counted or sized field of a built image lies, so tests can aim mutations at them.
struct S_IMAGE_FIELD {
    enum E_KIND : uint8_t {
        STAMP_LENGTH,   // 8-bit length of the version stamp
        COUNT,          // 16-bit (32-bit for debug line tables) count of a table
        TEXT_LENGTH,    // 16-bit length of a name or string
        INDEX,          // 16-bit index inside a table entry (names, variables, host functions, kinds)
        CODE_SIZE,      // 32-bit size of the code section
        CODE_VERSION,   // 16-bit code version
        VARIABLE_COUNT, // 16-bit variable count of the code section
        CELL,           // 8-byte variable cell
        CODE,           // first byte of the byte code (width: the code's size)
    };
    uint32_t m_offset;
    uint32_t m_width;
    E_KIND m_kind;
};

class CModuleImageWriter {
public:
    CModuleImageWriter();

    // Version stamp: the text written after its 8-bit length (the length may be overridden).
    CModuleImageWriter& Stamp(const std::string& text);
    CModuleImageWriter& StampLength(uint8_t length);

    uint16_t AddName(const std::string& text);
    uint16_t AddNameWithHash(const std::string& text, uint32_t hash);
    // Exports kind 1 (a module variable) under a new name.
    CModuleImageWriter& Export(const std::string& name, uint16_t variable, uint16_t kind = 1);
    CModuleImageWriter& ExportRaw(uint16_t nameIndex, uint16_t index, uint16_t kind);
    uint16_t Import(const std::string& name, uint16_t expectedKind);
    uint16_t ImportRaw(uint16_t nameIndex, uint16_t expectedKind);
    CModuleImageWriter& NameListEntry(int list, uint16_t nameIndex);
    CModuleImageWriter& HostBinding(uint16_t hostFunctionIndex, uint16_t variableOffset);
    uint16_t AddString(const std::string& text);

    // Variables; the returned index is the variable's position in the table.
    uint16_t AddVariable(const S_CELL& cell);
    // A script-function variable whose entry is a label of the code.
    uint16_t AddFunction(int label);
    // Adds a variable and exports it by name.
    uint16_t AddExportedVariable(const std::string& name, const S_CELL& cell);
    uint16_t AddExportedFunction(const std::string& name, int label);
    uint16_t VariableCount() const { return static_cast<uint16_t>(m_variables.size()); }

    CCodeBuilder& Code() { return m_code; }

    // Deliberate faults for loader tests.
    CModuleImageWriter& CodeVersion(uint16_t version);
    CModuleImageWriter& CodeSizeOverride(uint32_t size);
    CModuleImageWriter& VariableCountOverride(uint16_t count);

    // Offset of the code's first byte inside the built image.
    uint32_t CodeBegin() const;
    std::vector<uint8_t> Build() const;
    // The counted and sized fields of the image Build() writes, in file order.
    std::vector<S_IMAGE_FIELD> Fields() const;

private:
    struct S_NAME {
        std::string m_text;
        uint32_t m_hash;
    };
    struct S_FUNCTION_VAR {
        uint16_t m_variable;
        int m_label;
    };
    std::vector<uint8_t> Header(std::vector<S_IMAGE_FIELD>* fields = nullptr) const;
    std::vector<uint8_t> Write(std::vector<S_IMAGE_FIELD>* fields) const;

    std::string m_stamp;
    int m_stampLength = -1;
    std::vector<S_NAME> m_names;
    std::vector<uint16_t> m_exports; // triples: name, index, kind
    std::vector<uint16_t> m_imports; // pairs: name, kind
    std::vector<uint16_t> m_lists[3];
    std::vector<uint16_t> m_bindings; // pairs: function, offset
    std::vector<std::string> m_strings;
    std::vector<S_CELL> m_variables;
    std::vector<S_FUNCTION_VAR> m_functions;
    CCodeBuilder m_code;
    uint16_t m_codeVersion = 0x0035;
    int64_t m_codeSize = -1;
    int32_t m_variableCount = -1;
};

class CDebugInfoImageWriter {
public:
    CDebugInfoImageWriter& File(const std::string& name);
    CDebugInfoImageWriter& Line(uint32_t codeOffset, uint16_t file, uint16_t line);
    CDebugInfoImageWriter& Name(const std::string& name);
    std::vector<uint8_t> Build() const;
    // The counted fields of the image Build() writes, in file order.
    std::vector<S_IMAGE_FIELD> Fields() const;

private:
    std::vector<uint8_t> Write(std::vector<S_IMAGE_FIELD>* fields) const;

    std::vector<std::string> m_files;
    std::vector<uint32_t> m_lines; // triples: offset, file, line
    std::vector<std::string> m_names;
};

} // namespace zop::test
