// Builds script module images and debug-information images byte for byte.
#include "testing/script/module_image_writer.h"

#include "engine/script/vm/module.h"
#include "engine/script/vm/name_hash.h"

#include <cstring>

namespace zop::test {

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutCell(std::vector<uint8_t>& out, const S_CELL& cell) {
    Put32(out, cell.m_payload);
    Put16(out, cell.m_code);
    Put16(out, cell.m_spare);
}

// Notes where the next field of the given width starts, when a field list is wanted.
void Mark(std::vector<S_IMAGE_FIELD>* fields, const std::vector<uint8_t>& out, uint32_t width,
          S_IMAGE_FIELD::E_KIND kind) {
    if (fields != nullptr) {
        fields->push_back(S_IMAGE_FIELD{static_cast<uint32_t>(out.size()), width, kind});
    }
}

void PutCount(std::vector<uint8_t>& out, size_t count, std::vector<S_IMAGE_FIELD>* fields) {
    Mark(fields, out, 2, S_IMAGE_FIELD::COUNT);
    Put16(out, static_cast<uint16_t>(count));
}

void PutIndexes(std::vector<uint8_t>& out, const std::vector<uint16_t>& values,
                std::vector<S_IMAGE_FIELD>* fields) {
    for (uint16_t value : values) {
        Mark(fields, out, 2, S_IMAGE_FIELD::INDEX);
        Put16(out, value);
    }
}

void PutName(std::vector<uint8_t>& out, const std::string& text, uint32_t hash,
             std::vector<S_IMAGE_FIELD>* fields = nullptr) {
    Mark(fields, out, 2, S_IMAGE_FIELD::TEXT_LENGTH);
    Put16(out, static_cast<uint16_t>(text.size()));
    Put32(out, hash);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

} // namespace

int CCodeBuilder::NewLabel() {
    m_labels.push_back(0);
    m_bound.push_back(false);
    return static_cast<int>(m_labels.size() - 1);
}

CCodeBuilder& CCodeBuilder::Bind(int label) {
    m_labels.at(static_cast<size_t>(label)) = Offset();
    m_bound.at(static_cast<size_t>(label)) = true;
    for (const S_FIXUP& fixup : m_fixups) {
        if (fixup.m_label == label) {
            Patch(fixup);
        }
    }
    return *this;
}

void CCodeBuilder::Patch(const S_FIXUP& fixup) {
    const uint32_t next = static_cast<uint32_t>(fixup.m_at + 4);
    const uint32_t target = m_labels[static_cast<size_t>(fixup.m_label)];
    const uint32_t offset = fixup.m_backward ? next - target : target - next;
    for (int i = 0; i < 4; ++i) {
        m_bytes[fixup.m_at + i] = static_cast<uint8_t>(offset >> (8 * i));
    }
}

CCodeBuilder& CCodeBuilder::U16(uint16_t value) {
    Put16(m_bytes, value);
    return *this;
}

CCodeBuilder& CCodeBuilder::U32(uint32_t value) {
    Put32(m_bytes, value);
    return *this;
}

CCodeBuilder& CCodeBuilder::F32(float value) {
    return U32(DecimalBits(value));
}

CCodeBuilder& CCodeBuilder::Cell(const S_CELL& cell) {
    PutCell(m_bytes, cell);
    return *this;
}

CCodeBuilder& CCodeBuilder::Raw(const std::vector<uint8_t>& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

CCodeBuilder& CCodeBuilder::Branch(uint16_t opcode, int label) {
    Op(opcode);
    const S_FIXUP fixup{m_bytes.size(), label, opcode == E_OPCODE::JUMP_BACK};
    U32(0);
    m_fixups.push_back(fixup);
    if (m_bound.at(static_cast<size_t>(label))) {
        Patch(fixup);
    }
    return *this;
}

S_CELL IntegerVar(int32_t value) {
    return S_CELL::Make(E_VARIABLE_KIND::INTEGER, static_cast<uint32_t>(value));
}
S_CELL DecimalVar(float value) {
    return S_CELL::Make(E_VARIABLE_KIND::DECIMAL, DecimalBits(value));
}
S_CELL BooleanVar(bool value) {
    return S_CELL::Make(E_VARIABLE_KIND::BOOLEAN, value ? 1 : 0);
}
S_CELL StringVar(uint16_t scope, uint16_t index) {
    return S_CELL::Make(E_VARIABLE_KIND::STRING, scope | (static_cast<uint32_t>(index) << 16));
}
S_CELL HostFunctionVar(uint16_t index) {
    return S_CELL::Make(E_VARIABLE_KIND::HOST_FUNCTION, static_cast<uint32_t>(index) << 16);
}
S_CELL ArrayVar(uint16_t count) {
    return S_CELL::Make(E_VARIABLE_KIND::ARRAY, count);
}
S_CELL StructVar(uint16_t cells) {
    return S_CELL::Make(E_VARIABLE_KIND::STRUCT, cells);
}
S_CELL ImportVar(uint16_t import) {
    return S_CELL::Make(E_VARIABLE_KIND::IMPORT, import);
}
S_CELL ReferenceVar(S_ADDRESS target) {
    return S_CELL::Make(E_VARIABLE_KIND::REFERENCE, target.m_value);
}
S_CELL AliasVar(S_ADDRESS target) {
    return S_CELL::Make(E_VARIABLE_KIND::ALIAS, target.m_value);
}
S_CELL KindVar(uint16_t kind, uint32_t payload) {
    return S_CELL::Make(kind, payload);
}

CModuleImageWriter::CModuleImageWriter() : m_stamp(kVersionStamp) {}

CModuleImageWriter& CModuleImageWriter::Stamp(const std::string& text) {
    m_stamp = text;
    return *this;
}

CModuleImageWriter& CModuleImageWriter::StampLength(uint8_t length) {
    m_stampLength = length;
    return *this;
}

uint16_t CModuleImageWriter::AddName(const std::string& text) {
    return AddNameWithHash(text, HashName(text.c_str()));
}

uint16_t CModuleImageWriter::AddNameWithHash(const std::string& text, uint32_t hash) {
    m_names.push_back({text, hash});
    return static_cast<uint16_t>(m_names.size() - 1);
}

CModuleImageWriter& CModuleImageWriter::Export(const std::string& name, uint16_t variable, uint16_t kind) {
    return ExportRaw(AddName(name), variable, kind);
}

CModuleImageWriter& CModuleImageWriter::ExportRaw(uint16_t nameIndex, uint16_t index, uint16_t kind) {
    m_exports.insert(m_exports.end(), {nameIndex, index, kind});
    return *this;
}

uint16_t CModuleImageWriter::Import(const std::string& name, uint16_t expectedKind) {
    return ImportRaw(AddName(name), expectedKind);
}

uint16_t CModuleImageWriter::ImportRaw(uint16_t nameIndex, uint16_t expectedKind) {
    m_imports.insert(m_imports.end(), {nameIndex, expectedKind});
    return static_cast<uint16_t>(m_imports.size() / 2 - 1);
}

CModuleImageWriter& CModuleImageWriter::NameListEntry(int list, uint16_t nameIndex) {
    m_lists[list - 1].push_back(nameIndex);
    return *this;
}

CModuleImageWriter& CModuleImageWriter::HostBinding(uint16_t hostFunctionIndex, uint16_t variableOffset) {
    m_bindings.insert(m_bindings.end(), {hostFunctionIndex, variableOffset});
    return *this;
}

uint16_t CModuleImageWriter::AddString(const std::string& text) {
    m_strings.push_back(text);
    return static_cast<uint16_t>(m_strings.size() - 1);
}

uint16_t CModuleImageWriter::AddVariable(const S_CELL& cell) {
    m_variables.push_back(cell);
    return static_cast<uint16_t>(m_variables.size() - 1);
}

uint16_t CModuleImageWriter::AddFunction(int label) {
    const uint16_t variable = AddVariable(S_CELL::Make(E_VARIABLE_KIND::SCRIPT_FUNCTION, 0));
    m_functions.push_back({variable, label});
    return variable;
}

uint16_t CModuleImageWriter::AddExportedVariable(const std::string& name, const S_CELL& cell) {
    const uint16_t variable = AddVariable(cell);
    Export(name, variable);
    return variable;
}

uint16_t CModuleImageWriter::AddExportedFunction(const std::string& name, int label) {
    const uint16_t variable = AddFunction(label);
    Export(name, variable);
    return variable;
}

CModuleImageWriter& CModuleImageWriter::CodeVersion(uint16_t version) {
    m_codeVersion = version;
    return *this;
}

CModuleImageWriter& CModuleImageWriter::CodeSizeOverride(uint32_t size) {
    m_codeSize = size;
    return *this;
}

CModuleImageWriter& CModuleImageWriter::VariableCountOverride(uint16_t count) {
    m_variableCount = count;
    return *this;
}

std::vector<uint8_t> CModuleImageWriter::Header(std::vector<S_IMAGE_FIELD>* fields) const {
    std::vector<uint8_t> out;
    Mark(fields, out, 1, S_IMAGE_FIELD::STAMP_LENGTH);
    out.push_back(m_stampLength >= 0 ? static_cast<uint8_t>(m_stampLength)
                                     : static_cast<uint8_t>(m_stamp.size()));
    out.insert(out.end(), m_stamp.begin(), m_stamp.end());
    PutCount(out, m_names.size(), fields);
    for (const S_NAME& name : m_names) {
        PutName(out, name.m_text, name.m_hash, fields);
    }
    PutCount(out, m_exports.size() / 3, fields);
    PutIndexes(out, m_exports, fields);
    PutCount(out, m_imports.size() / 2, fields);
    PutIndexes(out, m_imports, fields);
    for (const auto& list : m_lists) {
        PutCount(out, list.size(), fields);
        PutIndexes(out, list, fields);
    }
    PutCount(out, m_bindings.size() / 2, fields);
    PutIndexes(out, m_bindings, fields);
    PutCount(out, m_strings.size(), fields);
    for (const std::string& text : m_strings) {
        Mark(fields, out, 2, S_IMAGE_FIELD::TEXT_LENGTH);
        Put16(out, static_cast<uint16_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    const uint32_t size = m_codeSize >= 0
                              ? static_cast<uint32_t>(m_codeSize)
                              : static_cast<uint32_t>(4 + 8 * m_variables.size() + m_code.Bytes().size());
    Mark(fields, out, 4, S_IMAGE_FIELD::CODE_SIZE);
    Put32(out, size);
    if (out.size() & 1) {
        out.push_back(0xCD);
    }
    return out;
}

uint32_t CModuleImageWriter::CodeBegin() const {
    return static_cast<uint32_t>(Header().size() + 4 + 8 * m_variables.size());
}

std::vector<uint8_t> CModuleImageWriter::Build() const {
    return Write(nullptr);
}

std::vector<S_IMAGE_FIELD> CModuleImageWriter::Fields() const {
    std::vector<S_IMAGE_FIELD> fields;
    Write(&fields);
    return fields;
}

std::vector<uint8_t> CModuleImageWriter::Write(std::vector<S_IMAGE_FIELD>* fields) const {
    std::vector<uint8_t> out = Header(fields);
    const uint32_t codeBegin = static_cast<uint32_t>(out.size() + 4 + 8 * m_variables.size());
    Mark(fields, out, 2, S_IMAGE_FIELD::CODE_VERSION);
    Put16(out, m_codeVersion);
    Mark(fields, out, 2, S_IMAGE_FIELD::VARIABLE_COUNT);
    Put16(out, m_variableCount >= 0 ? static_cast<uint16_t>(m_variableCount)
                                    : static_cast<uint16_t>(m_variables.size()));
    std::vector<S_CELL> cells = m_variables;
    for (const S_FUNCTION_VAR& function : m_functions) {
        cells[function.m_variable].m_payload = codeBegin + m_code.LabelOffset(function.m_label);
    }
    for (const S_CELL& cell : cells) {
        Mark(fields, out, 8, S_IMAGE_FIELD::CELL);
        PutCell(out, cell);
    }
    Mark(fields, out, static_cast<uint32_t>(m_code.Bytes().size()), S_IMAGE_FIELD::CODE);
    out.insert(out.end(), m_code.Bytes().begin(), m_code.Bytes().end());
    return out;
}

CDebugInfoImageWriter& CDebugInfoImageWriter::File(const std::string& name) {
    m_files.push_back(name);
    return *this;
}

CDebugInfoImageWriter& CDebugInfoImageWriter::Line(uint32_t codeOffset, uint16_t file, uint16_t line) {
    m_lines.insert(m_lines.end(), {codeOffset, file, line});
    return *this;
}

CDebugInfoImageWriter& CDebugInfoImageWriter::Name(const std::string& name) {
    m_names.push_back(name);
    return *this;
}

std::vector<uint8_t> CDebugInfoImageWriter::Build() const {
    return Write(nullptr);
}

std::vector<S_IMAGE_FIELD> CDebugInfoImageWriter::Fields() const {
    std::vector<S_IMAGE_FIELD> fields;
    Write(&fields);
    return fields;
}

std::vector<uint8_t> CDebugInfoImageWriter::Write(std::vector<S_IMAGE_FIELD>* fields) const {
    std::vector<uint8_t> out;
    PutCount(out, m_files.size(), fields);
    for (const std::string& file : m_files) {
        PutName(out, file, HashName(file.c_str()), fields);
    }
    Mark(fields, out, 4, S_IMAGE_FIELD::COUNT);
    Put32(out, static_cast<uint32_t>(m_lines.size() / 3));
    for (size_t i = 0; i < m_lines.size(); i += 3) {
        Put32(out, m_lines[i]);
        Mark(fields, out, 2, S_IMAGE_FIELD::INDEX);
        Put16(out, static_cast<uint16_t>(m_lines[i + 1]));
        Put16(out, static_cast<uint16_t>(m_lines[i + 2]));
    }
    PutCount(out, m_names.size(), fields);
    for (const std::string& name : m_names) {
        PutName(out, name, HashName(name.c_str()), fields);
    }
    return out;
}

} // namespace zop::test
