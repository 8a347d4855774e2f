// A small text assembler over the module-image writer.
#include "testing/script/code_assembler.h"

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace zop::test {

namespace {

// Operand shapes: v variable (u16), n number (u16), l local (u16), o offset (label), i integer constant,
// f decimal constant, I count and integers, F count and decimals, C count and cells.
struct S_MNEMONIC {
    const char* m_name;
    uint16_t m_opcode;
    const char* m_operands;
};

const S_MNEMONIC kMnemonics[] = {
    {"ASSIGN_N", E_OPCODE::ASSIGN_N, "n"},
    {"END_STATEMENT", E_OPCODE::END_STATEMENT, ""},
    {"ANCHOR", E_OPCODE::ANCHOR, ""},
    {"ADD", E_OPCODE::ADD, ""},
    {"AND_THEN", E_OPCODE::AND_THEN, "o"},
    {"BIT_AND", E_OPCODE::BIT_AND, ""},
    {"BIT_OR", E_OPCODE::BIT_OR, ""},
    {"BIT_XOR", E_OPCODE::BIT_XOR, ""},
    {"DIV", E_OPCODE::DIV, ""},
    {"EQ", E_OPCODE::EQ, ""},
    {"GT", E_OPCODE::GT, ""},
    {"GE", E_OPCODE::GE, ""},
    {"LT", E_OPCODE::LT, ""},
    {"LE", E_OPCODE::LE, ""},
    {"MUL", E_OPCODE::MUL, ""},
    {"NE", E_OPCODE::NE, ""},
    {"OR_ELSE", E_OPCODE::OR_ELSE, "o"},
    {"SUB", E_OPCODE::SUB, ""},
    {"MOD", E_OPCODE::MOD, ""},
    {"PUSH_FALSE", E_OPCODE::PUSH_FALSE, ""},
    {"PUSH_TRUE", E_OPCODE::PUSH_TRUE, ""},
    {"CALL_VAR", E_OPCODE::CALL_VAR, "v"},
    {"CALL_HOST_VAR", E_OPCODE::CALL_HOST_VAR, "v"},
    {"CALL_HOST_VAR_CACHED", E_OPCODE::CALL_HOST_VAR_CACHED, "vl"},
    {"CALL_HOST_LOCAL", E_OPCODE::CALL_HOST_LOCAL, "l"},
    {"CALL_SCRIPT_VAR", E_OPCODE::CALL_SCRIPT_VAR, "v"},
    {"JUMP", E_OPCODE::JUMP, "o"},
    {"JUMP_BACK", E_OPCODE::JUMP_BACK, "o"},
    {"JUMP_IF_FALSE", E_OPCODE::JUMP_IF_FALSE, "o"},
    {"BREAK", E_OPCODE::BREAK, ""},
    {"BREAK_UNWIND", E_OPCODE::BREAK_UNWIND, ""},
    {"RETURN", E_OPCODE::RETURN, ""},
    {"RETURN_UNWIND", E_OPCODE::RETURN_UNWIND, ""},
    {"PUSH_INT", E_OPCODE::PUSH_INT, "i"},
    {"PUSH_INT_0", E_OPCODE::PUSH_INT_0, ""},
    {"PUSH_INT_1", E_OPCODE::PUSH_INT_1, ""},
    {"PUSH_INTS", E_OPCODE::PUSH_INTS, "I"},
    {"PUSH_DECIMAL", E_OPCODE::PUSH_DECIMAL, "f"},
    {"PUSH_DECIMALS", E_OPCODE::PUSH_DECIMALS, "F"},
    {"PUSH_STRING", E_OPCODE::PUSH_STRING, "n"},
    {"LOOP_BEGIN", E_OPCODE::LOOP_BEGIN, "o"},
    {"LOOP_TEST", E_OPCODE::LOOP_TEST, "o"},
    {"NEG", E_OPCODE::NEG, ""},
    {"NOT", E_OPCODE::NOT, ""},
    {"BLOCK_END", E_OPCODE::BLOCK_END, ""},
    {"BLOCK_BEGIN", E_OPCODE::BLOCK_BEGIN, "C"},
    {"INT_TO_DECIMAL", E_OPCODE::INT_TO_DECIMAL, ""},
    {"DECIMAL_CEIL", E_OPCODE::DECIMAL_CEIL, ""},
    {"DECIMAL_FLOOR", E_OPCODE::DECIMAL_FLOOR, ""},
    {"DECIMAL_ROUND", E_OPCODE::DECIMAL_ROUND, ""},
    {"PUSH_REF_VAR", E_OPCODE::PUSH_REF_VAR, "v"},
    {"PUSH_VAR", E_OPCODE::PUSH_VAR, "v"},
    {"PUSH_VAR_CACHED", E_OPCODE::PUSH_VAR_CACHED, "vl"},
    {"PUSH_REF_BLOCK", E_OPCODE::PUSH_REF_BLOCK, "nn"},
    {"PUSH_BLOCK", E_OPCODE::PUSH_BLOCK, "nn"},
    {"PUSH_BLOCK_CACHED", E_OPCODE::PUSH_BLOCK_CACHED, "nnl"},
    {"PUSH_REF_VAR_RESOLVED", E_OPCODE::PUSH_REF_VAR_RESOLVED, "v"},
    {"PUSH_VAR_RESOLVED", E_OPCODE::PUSH_VAR_RESOLVED, "v"},
    {"PUSH_REF_BLOCK_RESOLVED", E_OPCODE::PUSH_REF_BLOCK_RESOLVED, "nn"},
    {"PUSH_BLOCK_RESOLVED", E_OPCODE::PUSH_BLOCK_RESOLVED, "nn"},
    {"PUSH_REF_ELEMENT", E_OPCODE::PUSH_REF_ELEMENT, ""},
    {"PUSH_ELEMENT", E_OPCODE::PUSH_ELEMENT, ""},
    {"EXPAND_ARRAY", E_OPCODE::EXPAND_ARRAY, ""},
    {"PUSH_REF_MEMBER", E_OPCODE::PUSH_REF_MEMBER, "n"},
    {"PUSH_MEMBER", E_OPCODE::PUSH_MEMBER, "n"},
    {"PUSH_LOCAL", E_OPCODE::PUSH_LOCAL, "l"},
    {"RESERVE_LOCALS", E_OPCODE::RESERVE_LOCALS, "n"},
    {"YIELD", E_OPCODE::YIELD, ""},
};

bool ParseNumber(const std::string& word, int64_t* out) {
    char* end = nullptr;
    const long long value = std::strtoll(word.c_str(), &end, 0);
    if (word.empty() || *end != '\0') {
        return false;
    }
    *out = value;
    return true;
}

bool ParseDecimal(const std::string& word, float* out) {
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    if (word.empty() || *end != '\0') {
        return false;
    }
    *out = value;
    return true;
}

// A cell written as KIND:VALUE, e.g. int:3, dec:1.5, bool:1, refslot:0.
bool ParseCell(const std::string& word, S_CELL* out) {
    const size_t colon = word.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    const std::string kind = word.substr(0, colon);
    const std::string value = word.substr(colon + 1);
    int64_t integer = 0;
    float decimal = 0;
    if (kind == "dec") {
        if (!ParseDecimal(value, &decimal)) {
            return false;
        }
        *out = DecimalVar(decimal);
        return true;
    }
    if (!ParseNumber(value, &integer)) {
        return false;
    }
    static const std::map<std::string, uint16_t> kinds = {{"int", E_VARIABLE_KIND::INTEGER},
                                                          {"bool", E_VARIABLE_KIND::BOOLEAN},
                                                          {"array", E_VARIABLE_KIND::ARRAY},
                                                          {"struct", E_VARIABLE_KIND::STRUCT},
                                                          {"refslot", E_VARIABLE_KIND::REFERENCE_SLOT},
                                                          {"aliasslot", E_VARIABLE_KIND::ALIAS_SLOT},
                                                          {"kind", 0}};
    auto found = kinds.find(kind);
    if (found == kinds.end()) {
        return false;
    }
    *out = S_CELL::Make(found->second, static_cast<uint32_t>(integer));
    return true;
}

class CAssembler {
public:
    CAssembler(CModuleImageWriter& writer) : m_writer(writer), m_code(writer.Code()) {}

    bool Line(const std::string& raw, std::string* error) {
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
        if (words.empty()) {
            return true;
        }
        if (words[0].back() == ':') {
            const std::string name = words[0].substr(0, words[0].size() - 1);
            m_code.Bind(Label(name));
            m_bound.insert(name);
            words.erase(words.begin());
            if (words.empty()) {
                return true;
            }
        }
        if (words[0][0] == '.') {
            return Directive(words, line, error);
        }
        return Instruction(words, error);
    }

    bool Finish(std::string* error) {
        for (const auto& label : m_labels) {
            if (!m_bound.count(label.first) && m_used.count(label.first)) {
                *error = "label never bound: " + label.first;
                return false;
            }
        }
        return true;
    }

private:
    int Label(const std::string& name) {
        auto found = m_labels.find(name);
        if (found != m_labels.end()) {
            return found->second;
        }
        const int label = m_code.NewLabel();
        m_labels[name] = label;
        return label;
    }

    bool Variable(const std::string& word, uint16_t* out) {
        auto found = m_variables.find(word);
        if (found != m_variables.end()) {
            *out = found->second;
            return true;
        }
        int64_t value = 0;
        if (!ParseNumber(word, &value) || value < 0 || value > 0xFFFF) {
            return false;
        }
        *out = static_cast<uint16_t>(value);
        return true;
    }

    bool Directive(const std::vector<std::string>& w, const std::string& line, std::string* error) {
        const bool exported = w.back() == "export";
        if (w[0] == ".string") {
            const size_t start = line.find(".string") + 7;
            const size_t first = line.find_first_not_of(' ', start);
            m_writer.AddString(first == std::string::npos ? "" : line.substr(first));
            return true;
        }
        if (w[0] == ".import" && w.size() == 3) {
            int64_t kind = 0;
            if (!ParseNumber(w[2], &kind)) {
                *error = "bad import kind";
                return false;
            }
            m_writer.Import(w[1], static_cast<uint16_t>(kind));
            return true;
        }
        if (w[0] == ".func" && w.size() >= 3) {
            const uint16_t index = m_writer.AddFunction(Label(w[2]));
            m_used.insert(w[2]);
            return Declare(w[1], index, exported);
        }
        if (w[0] != ".var" || w.size() < 3) {
            *error = "unknown directive";
            return false;
        }
        const std::string& kind = w[2];
        int64_t integer = 0;
        float decimal = 0;
        const std::string value = w.size() > 3 && w[3] != "export" ? w[3] : "0";
        S_CELL cell{};
        if (kind == "dec" && ParseDecimal(value, &decimal)) {
            cell = DecimalVar(decimal);
        } else if (!ParseNumber(value, &integer)) {
            *error = "bad value " + value;
            return false;
        } else if (kind == "int") {
            cell = IntegerVar(static_cast<int32_t>(integer));
        } else if (kind == "bool") {
            cell = BooleanVar(integer != 0);
        } else if (kind == "array") {
            cell = ArrayVar(static_cast<uint16_t>(integer));
        } else if (kind == "struct") {
            cell = StructVar(static_cast<uint16_t>(integer));
        } else if (kind == "host") {
            cell = HostFunctionVar(static_cast<uint16_t>(integer));
        } else if (kind == "import") {
            cell = ImportVar(static_cast<uint16_t>(integer));
        } else {
            *error = "unknown kind " + kind;
            return false;
        }
        return Declare(w[1], m_writer.AddVariable(cell), exported);
    }

    bool Declare(const std::string& name, uint16_t index, bool exported) {
        m_variables[name] = index;
        if (exported) {
            m_writer.Export(name, index);
        }
        return true;
    }

    bool Instruction(const std::vector<std::string>& w, std::string* error) {
        const S_MNEMONIC* mnemonic = nullptr;
        for (const S_MNEMONIC& candidate : kMnemonics) {
            if (w[0] == candidate.m_name) {
                mnemonic = &candidate;
            }
        }
        if (mnemonic == nullptr) {
            *error = "unknown instruction " + w[0];
            return false;
        }
        const std::string shapes = mnemonic->m_operands;
        if (shapes.find_first_of("IFC") == std::string::npos && w.size() != shapes.size() + 1) {
            *error = "wrong operand count for " + w[0];
            return false;
        }
        if (shapes == "o") {
            m_used.insert(w[1]);
            m_code.Branch(mnemonic->m_opcode, Label(w[1]));
            return true;
        }
        m_code.Op(mnemonic->m_opcode);
        for (size_t k = 0; k < shapes.size(); ++k) {
            const char shape = shapes[k];
            if (shape == 'I' || shape == 'F' || shape == 'C') {
                // The count comes first and must match the items that follow it.
                int64_t count = 0;
                if (w.size() < k + 2 || !ParseNumber(w[k + 1], &count) ||
                    count != static_cast<int64_t>(w.size() - k - 2)) {
                    *error = "item count does not match for " + w[0];
                    return false;
                }
                m_code.U16(static_cast<uint16_t>(count));
                for (size_t j = k + 2; j < w.size(); ++j) {
                    int64_t integer = 0;
                    float decimal = 0;
                    S_CELL cell{};
                    if (shape == 'I' && ParseNumber(w[j], &integer)) {
                        m_code.I32(static_cast<int32_t>(integer));
                    } else if (shape == 'F' && ParseDecimal(w[j], &decimal)) {
                        m_code.F32(decimal);
                    } else if (shape == 'C' && ParseCell(w[j], &cell)) {
                        m_code.Cell(cell);
                    } else {
                        *error = "bad operand " + w[j];
                        return false;
                    }
                }
                return true;
            }
            const std::string& word = w[k + 1];
            int64_t integer = 0;
            float decimal = 0;
            uint16_t variable = 0;
            if (shape == 'v' && Variable(word, &variable)) {
                m_code.U16(variable);
            } else if ((shape == 'n' || shape == 'l') && ParseNumber(word, &integer) && integer >= 0 &&
                       integer <= 0xFFFF) {
                m_code.U16(static_cast<uint16_t>(integer));
            } else if (shape == 'i' && ParseNumber(word, &integer)) {
                m_code.I32(static_cast<int32_t>(integer));
            } else if (shape == 'f' && ParseDecimal(word, &decimal)) {
                m_code.F32(decimal);
            } else {
                *error = "bad operand " + word;
                return false;
            }
        }
        return true;
    }

    CModuleImageWriter& m_writer;
    CCodeBuilder& m_code;
    std::map<std::string, int> m_labels;
    std::map<std::string, uint16_t> m_variables;
    std::set<std::string> m_bound;
    std::set<std::string> m_used;
};

} // namespace

bool Assemble(CModuleImageWriter& writer, const std::string& text, std::string* error) {
    CAssembler assembler(writer);
    std::istringstream in(text);
    std::string message;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!assembler.Line(line, &message)) {
            if (error != nullptr) {
                *error = "line " + std::to_string(number) + ": " + message;
            }
            return false;
        }
    }
    if (!assembler.Finish(&message)) {
        if (error != nullptr) {
            *error = message;
        }
        return false;
    }
    return true;
}

} // namespace zop::test
