// Indenting XML writer over libxml2, committed to its file by temporary file and rename.
#include "platform/xml/xml_writer.h"

#include <libxml/xmlwriter.h>

#include "platform/fs/file.h"
#include "platform/text/code_page.h"
#include "platform/xml/xml_reader.h"

namespace plat {

struct CXmlWriter::S_IMPL {
    std::string path;
    xmlBufferPtr buffer = nullptr;
    xmlTextWriterPtr writer = nullptr;
    bool failed = false;

    ~S_IMPL() { Free(); }
    void Free() {
        if (writer != nullptr) {
            xmlFreeTextWriter(writer);
            writer = nullptr;
        }
        if (buffer != nullptr) {
            xmlBufferFree(buffer);
            buffer = nullptr;
        }
    }
    // Gate of every writing call: a failure sticks.
    bool Check(int rc) {
        if (rc < 0 || xml_internal::TakeFault(&S_XML_FAULTS::failWrite)) {
            failed = true;
        }
        return !failed;
    }
    bool Usable() const { return writer != nullptr && !failed; }
};

CXmlWriter::CXmlWriter() : m_impl(std::make_unique<S_IMPL>()) {}
CXmlWriter::~CXmlWriter() = default;

bool CXmlWriter::Open(std::string_view path) {
    m_impl = std::make_unique<S_IMPL>();
    m_impl->path = std::string(path);
    m_impl->buffer = xmlBufferCreate();
    if (m_impl->buffer == nullptr) {
        return false;
    }
    m_impl->writer = xmlNewTextWriterMemory(m_impl->buffer, 0);
    return m_impl->writer != nullptr;
}

void CXmlWriter::SetIndent(bool indent) {
    if (m_impl->writer != nullptr) {
        xmlTextWriterSetIndent(m_impl->writer, indent ? 1 : 0);
        xmlTextWriterSetIndentString(m_impl->writer, reinterpret_cast<const xmlChar*>("  "));
    }
}

bool CXmlWriter::WriteStartDocument() {
    return m_impl->Usable() &&
           m_impl->Check(xmlTextWriterStartDocument(m_impl->writer, nullptr, "UTF-8", nullptr));
}

bool CXmlWriter::WriteStartElement(std::u16string_view localName) {
    if (!m_impl->Usable() || localName.empty()) {
        return m_impl->Check(-1);
    }
    const std::string name = ToUtf8(localName);
    return m_impl->Check(
        xmlTextWriterStartElement(m_impl->writer, reinterpret_cast<const xmlChar*>(name.c_str())));
}

bool CXmlWriter::WriteString(std::u16string_view text) {
    if (!m_impl->Usable()) {
        return false;
    }
    const std::string utf8 = ToUtf8(text);
    return m_impl->Check(
        xmlTextWriterWriteString(m_impl->writer, reinterpret_cast<const xmlChar*>(utf8.c_str())));
}

bool CXmlWriter::WriteFullEndElement() {
    return m_impl->Usable() && m_impl->Check(xmlTextWriterFullEndElement(m_impl->writer));
}

bool CXmlWriter::WriteEndDocument() {
    return m_impl->Usable() && m_impl->Check(xmlTextWriterEndDocument(m_impl->writer));
}

bool CXmlWriter::Flush() {
    if (!m_impl->Usable() || !m_impl->Check(xmlTextWriterFlush(m_impl->writer))) {
        return false;
    }
    const std::string temporary = m_impl->path + ".tmp";
    CFile file;
    if (file.Open(temporary, E_FILE_ACCESS::WRITE, E_FILE_CREATE::CREATE_ALWAYS, 0) != E_FS_ERROR::OK) {
        m_impl->failed = true;
        return false;
    }
    const size_t size = static_cast<size_t>(xmlBufferLength(m_impl->buffer));
    size_t written = 0;
    const bool complete = file.Write(xmlBufferContent(m_impl->buffer), size, &written) == E_FS_ERROR::OK &&
                          written == size && file.Flush() == E_FS_ERROR::OK &&
                          !xml_internal::TakeFault(&S_XML_FAULTS::failWrite);
    file.Close();
    if (!complete || RenameFile(temporary, m_impl->path, true) != E_FS_ERROR::OK) {
        RemoveFile(temporary);
        m_impl->failed = true;
        return false;
    }
    return true;
}

} // namespace plat
