// Indenting XML writer into a file that is replaced whole: the document is built in memory and written
// to a temporary file beside the target, which is renamed over the target only when it is complete, so
// a failure or a crash never leaves half a document.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace plat {

class CXmlWriter {
public:
    CXmlWriter();
    // Discards an uncommitted document; the target file is left as it was.
    ~CXmlWriter();
    CXmlWriter(const CXmlWriter&) = delete;
    CXmlWriter& operator=(const CXmlWriter&) = delete;

    // Sets the target file and starts an empty document; false when the writer cannot be made.
    bool Open(std::string_view path);
    void SetIndent(bool indent);

    // Each returns false on failure; later calls then fail too.
    bool WriteStartDocument(); // declaration with version and encoding, no standalone part
    bool WriteStartElement(std::u16string_view localName);
    bool WriteString(std::u16string_view text);
    bool WriteFullEndElement(); // always an end tag, never an empty-element tag
    bool WriteEndDocument();
    // Writes the document to the temporary file, flushes it to the device and renames it over the target.
    // False (the target untouched, the temporary file removed) when any step fails.
    bool Flush();

private:
    struct S_IMPL;
    std::unique_ptr<S_IMPL> m_impl;
};

} // namespace plat
