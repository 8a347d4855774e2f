// Pull reader over libxml2's text reader; the file is read whole first so a missing or oversized file is
// refused before the parser sees it.
#include "platform/xml/xml_reader.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/fs/file.h"
#include "platform/text/code_page.h"

namespace plat {
namespace {

std::mutex g_faultLock;
S_XML_FAULTS g_faults;

void InitParserOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// Errors are results here; the parser prints nothing.
void SilentErrorHandler(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

// The parser is fed a few bytes at a time, so that it reads the way a streaming reader does: every node
// before a malformed part is delivered before the error is reported.
constexpr size_t kFeedBytes = 16;

} // namespace

void SetXmlFaults(const S_XML_FAULTS& faults) {
    std::lock_guard<std::mutex> guard(g_faultLock);
    g_faults = faults;
}

namespace xml_internal {
bool TakeFault(int S_XML_FAULTS::*counter) {
    std::lock_guard<std::mutex> guard(g_faultLock);
    int& count = g_faults.*counter;
    if (count <= 0) {
        return false;
    }
    return --count == 0;
}
} // namespace xml_internal

struct CXmlReader::S_IMPL {
    std::vector<char> bytes;
    size_t fed = 0;
    xmlTextReaderPtr reader = nullptr;
    E_XML_NODE_TYPE type = E_XML_NODE_TYPE::NONE;
    bool finished = false;
    E_XML_READ finalResult = E_XML_READ::ERROR;

    ~S_IMPL() {
        if (reader != nullptr) {
            xmlFreeTextReader(reader);
        }
    }
};

CXmlReader::CXmlReader() : m_impl(std::make_unique<S_IMPL>()) {}
CXmlReader::~CXmlReader() = default;

bool CXmlReader::Open(std::string_view path) {
    m_impl = std::make_unique<S_IMPL>();
    m_openFailure = E_XML_OPEN_FAILURE::NONE;
    if (xml_internal::TakeFault(&S_XML_FAULTS::failOpen)) {
        m_openFailure = E_XML_OPEN_FAILURE::CANNOT_OPEN;
        return false;
    }
    CFile file;
    if (file.Open(path, E_FILE_ACCESS::READ, E_FILE_CREATE::OPEN_EXISTING) != E_FS_ERROR::OK) {
        m_openFailure = E_XML_OPEN_FAILURE::CANNOT_OPEN;
        return false;
    }
    const int64_t size = file.GetSize();
    if (size < 0 || static_cast<uint64_t>(size) > kMaxFileSize) {
        m_openFailure = E_XML_OPEN_FAILURE::TOO_LARGE;
        return false;
    }
    m_impl->bytes.resize(static_cast<size_t>(size));
    size_t got = 0;
    if (size > 0 && (file.Read(m_impl->bytes.data(), m_impl->bytes.size(), &got) != E_FS_ERROR::OK ||
                     got != m_impl->bytes.size())) {
        m_openFailure = E_XML_OPEN_FAILURE::READ_FAILED;
        return false;
    }
    InitParserOnce();
    // An empty file still gets a reader: its first read reports the missing root as an error.
    auto feed = [](void* context, char* buffer, int length) -> int {
        S_IMPL* impl = static_cast<S_IMPL*>(context);
        size_t count = impl->bytes.size() - impl->fed;
        count = count < kFeedBytes ? count : kFeedBytes;
        count = count < static_cast<size_t>(length) ? count : static_cast<size_t>(length);
        if (count > 0) {
            std::memcpy(buffer, impl->bytes.data() + impl->fed, count);
        }
        impl->fed += count;
        return static_cast<int>(count);
    };
    m_impl->reader = xmlReaderForIO(feed, nullptr, m_impl.get(), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (m_impl->reader == nullptr) {
        m_openFailure = E_XML_OPEN_FAILURE::PARSER;
        return false;
    }
    xmlTextReaderSetErrorHandler(m_impl->reader, &SilentErrorHandler, nullptr);
    return true;
}

E_XML_READ CXmlReader::Read(E_XML_NODE_TYPE* type) {
    S_IMPL& impl = *m_impl;
    if (impl.reader == nullptr) {
        return E_XML_READ::ERROR;
    }
    if (impl.finished) {
        return impl.finalResult;
    }
    const int rc = xmlTextReaderRead(impl.reader);
    E_XML_NODE_TYPE nodeType = E_XML_NODE_TYPE::NONE;
    if (rc == 1) {
        switch (xmlTextReaderNodeType(impl.reader)) {
        case XML_READER_TYPE_ELEMENT:
            nodeType = E_XML_NODE_TYPE::ELEMENT;
            break;
        case XML_READER_TYPE_TEXT:
            nodeType = E_XML_NODE_TYPE::TEXT;
            break;
        case XML_READER_TYPE_CDATA:
            nodeType = E_XML_NODE_TYPE::CDATA;
            break;
        case XML_READER_TYPE_PROCESSING_INSTRUCTION:
            nodeType = E_XML_NODE_TYPE::PROCESSING_INSTRUCTION;
            break;
        case XML_READER_TYPE_COMMENT:
            nodeType = E_XML_NODE_TYPE::COMMENT;
            break;
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            nodeType = E_XML_NODE_TYPE::WHITESPACE;
            break;
        case XML_READER_TYPE_END_ELEMENT:
            nodeType = E_XML_NODE_TYPE::END_ELEMENT;
            break;
        case XML_READER_TYPE_DOCUMENT_TYPE:
        default:
            // Document type declarations (and the entities they could bring) are refused outright.
            impl.finished = true;
            impl.finalResult = E_XML_READ::ERROR;
            impl.type = E_XML_NODE_TYPE::NONE;
            return E_XML_READ::ERROR;
        }
        impl.type = nodeType;
        if (type != nullptr) {
            *type = nodeType;
        }
        return E_XML_READ::NODE;
    }
    impl.finished = true;
    impl.finalResult = rc == 0 ? E_XML_READ::END : E_XML_READ::ERROR;
    impl.type = E_XML_NODE_TYPE::NONE;
    return impl.finalResult;
}

bool CXmlReader::GetLocalName(std::u16string* name) const {
    if (name == nullptr || m_impl->reader == nullptr || m_impl->type == E_XML_NODE_TYPE::NONE ||
        xml_internal::TakeFault(&S_XML_FAULTS::failGetLocalName)) {
        return false;
    }
    name->clear();
    if (m_impl->type == E_XML_NODE_TYPE::ELEMENT || m_impl->type == E_XML_NODE_TYPE::END_ELEMENT ||
        m_impl->type == E_XML_NODE_TYPE::PROCESSING_INSTRUCTION) {
        const xmlChar* local = xmlTextReaderConstLocalName(m_impl->reader);
        if (local != nullptr) {
            *name = ToUtf16(reinterpret_cast<const char*>(local));
        }
    }
    return true;
}

bool CXmlReader::GetValue(std::u16string* value) const {
    if (value == nullptr || m_impl->reader == nullptr || m_impl->type == E_XML_NODE_TYPE::NONE ||
        xml_internal::TakeFault(&S_XML_FAULTS::failGetValue)) {
        return false;
    }
    value->clear();
    const xmlChar* text = xmlTextReaderConstValue(m_impl->reader);
    if (text != nullptr) {
        *value = ToUtf16(reinterpret_cast<const char*>(text));
    }
    return true;
}

} // namespace plat
