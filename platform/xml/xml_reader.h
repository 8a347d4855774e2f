// Pull reader of an XML file: node by node, with the node kinds, local names and values in UTF-16.
// Document type declarations are refused (they end the read like any error) and nothing is fetched
// from outside the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

// Node kinds with the numbers the settings code compares against.
enum class E_XML_NODE_TYPE : uint32_t {
    NONE = 0,
    ELEMENT = 1,
    ATTRIBUTE = 2,
    TEXT = 3,
    CDATA = 4,
    PROCESSING_INSTRUCTION = 7,
    COMMENT = 8,
    DOCUMENT_TYPE = 10,
    WHITESPACE = 13,
    END_ELEMENT = 15,
    XML_DECLARATION = 17,
};

enum class E_XML_READ : uint32_t {
    NODE = 0,  // a node was read
    END = 1,   // end of input
    ERROR = 2, // malformed input, a refused construct, or no input attached
};

// Why Open refused a file.
enum class E_XML_OPEN_FAILURE : uint32_t {
    NONE = 0,
    CANNOT_OPEN = 1,
    TOO_LARGE = 2,
    READ_FAILED = 3,
    PARSER = 4,
};

class CXmlReader {
public:
    // Files above this size are refused: settings documents are a few kilobytes.
    static constexpr uint64_t kMaxFileSize = 16u << 20;

    CXmlReader();
    ~CXmlReader();
    CXmlReader(const CXmlReader&) = delete;
    CXmlReader& operator=(const CXmlReader&) = delete;

    // Reads the file and attaches it as input; false (reason in GetOpenFailure) when it cannot be read.
    bool Open(std::string_view path);
    E_XML_OPEN_FAILURE GetOpenFailure() const { return m_openFailure; }

    // Advances to the next node. After END or ERROR every later call gives the same.
    E_XML_READ Read(E_XML_NODE_TYPE* type);
    // Local name of the current node (empty for text). False when there is no current node.
    bool GetLocalName(std::u16string* name) const;
    // Value of the current node (text of a text node). False when there is no current node.
    bool GetValue(std::u16string* value) const;

private:
    struct S_IMPL;
    std::unique_ptr<S_IMPL> m_impl;
    E_XML_OPEN_FAILURE m_openFailure = E_XML_OPEN_FAILURE::NONE;
};

// Test face: forced failures of the reader and writer, counted down across all instances. A count n > 0
// lets n - 1 calls pass and fails the n-th; 0 disables.
struct S_XML_FAULTS {
    int failOpen = 0;
    int failGetLocalName = 0;
    int failGetValue = 0;
    int failWrite = 0; // any writer call that writes or commits
};
void SetXmlFaults(const S_XML_FAULTS& faults);

namespace xml_internal {
// Consumes one call of a fault counter; true when this call must fail.
bool TakeFault(int S_XML_FAULTS::*counter);
} // namespace xml_internal

} // namespace plat
