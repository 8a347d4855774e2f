// XML reader and writer: node kinds, refused constructs, replacement of the file only when complete.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/fs/file.h"
#include "platform/fs/temp_folder_test_support.h"
#include "platform/xml/xml_reader.h"
#include "platform/xml/xml_writer.h"

namespace plat {
namespace {

using testing_support::CTempFolder;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
std::string ReadText(const std::string& path) {
    std::ostringstream out;
    out << std::ifstream(path, std::ios::binary).rdbuf();
    return out.str();
}

// Element names and texts in read order, "<name>" for elements, "=text" for text nodes, "!" for an error.
std::string Trace(const std::string& path) {
    CXmlReader reader;
    if (!reader.Open(path)) {
        return "no file";
    }
    std::string trace;
    E_XML_NODE_TYPE type;
    E_XML_READ result;
    while ((result = reader.Read(&type)) == E_XML_READ::NODE) {
        std::u16string name, value;
        EXPECT_TRUE(reader.GetLocalName(&name));
        EXPECT_TRUE(reader.GetValue(&value));
        if (type == E_XML_NODE_TYPE::ELEMENT) {
            trace += "<" + std::string(name.begin(), name.end()) + ">";
        } else if (type == E_XML_NODE_TYPE::TEXT) {
            trace += "=" + std::string(value.begin(), value.end());
        }
    }
    if (result == E_XML_READ::ERROR) {
        trace += "!";
    }
    return trace;
}

TEST(Xml, ReaderReportsElementsAndTextsAndStopsAtErrors) {
    CTempFolder folder;
    struct S_CASE {
        const char* document;
        const char* trace;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<R>\n  <A>1</A>\n  <!-- c -->\n  <B> x </B>\n</R>\n", "<R><A>=1<B>= x "},
        // Cut short or broken further on: what lies well before the fault is delivered (the parser may
        // hold back the node just before it), then the error.
        {"<R>\n  <A>1</A>\n  <B>2</B>\n  <C>3", "<R><A>=1*"},
        {"<R>\n  <A>1</A>\n  <B>2</B>\n  <C>3</D>\n</R>", "<R><A>=1*"},
        {"not xml at all", "!"},
        {"", "!"},
        {"<!DOCTYPE R [<!ENTITY e \"x\">]><R><A>&e;</A></R>", "!"}, // no document types
        {"<R>\xC3\xA9</R>", "<R>=\xE9"},
    };
    for (const S_CASE& c : cases) {
        WriteText(folder / "doc.xml", c.document);
        const std::string trace = Trace(folder / "doc.xml");
        const std::string expected = c.trace;
        if (expected.ends_with('*')) {
            EXPECT_TRUE(trace.starts_with(expected.substr(0, expected.size() - 1)) && trace.ends_with('!'))
                << trace;
        } else {
            EXPECT_EQ(trace, expected) << c.document;
        }
    }
    EXPECT_EQ(Trace(folder / "missing.xml"), "no file");
}

TEST(Xml, ReaderFaultsAreCountedAcrossCalls) {
    CTempFolder folder;
    WriteText(folder / "doc.xml", "<R><A>1</A></R>");
    SetXmlFaults({.failGetValue = 2});
    CXmlReader reader;
    ASSERT_TRUE(reader.Open(folder / "doc.xml"));
    E_XML_NODE_TYPE type;
    std::u16string value;
    ASSERT_EQ(reader.Read(&type), E_XML_READ::NODE);
    EXPECT_TRUE(reader.GetValue(&value));
    ASSERT_EQ(reader.Read(&type), E_XML_READ::NODE);
    EXPECT_FALSE(reader.GetValue(&value));
    ASSERT_EQ(reader.Read(&type), E_XML_READ::NODE);
    EXPECT_TRUE(reader.GetValue(&value));
    SetXmlFaults({.failOpen = 1});
    EXPECT_FALSE(reader.Open(folder / "doc.xml"));
    EXPECT_EQ(reader.GetOpenFailure(), E_XML_OPEN_FAILURE::CANNOT_OPEN);
    SetXmlFaults({});
}

bool WriteDocument(CXmlWriter* writer, const std::string& path) {
    return writer->Open(path) && (writer->SetIndent(true), writer->WriteStartDocument()) &&
           writer->WriteStartElement(u"R") && writer->WriteStartElement(u"A") &&
           writer->WriteString(u"1 < 2") && writer->WriteFullEndElement() &&
           writer->WriteStartElement(u"B") && writer->WriteFullEndElement() &&
           writer->WriteFullEndElement() && writer->WriteEndDocument() && writer->Flush();
}

TEST(Xml, WriterReplacesTheFileWholeAndReadsBack) {
    CTempFolder folder;
    const std::string path = folder / "out.xml";
    WriteText(path, "old");
    CXmlWriter writer;
    ASSERT_TRUE(WriteDocument(&writer, path));
    const std::string text = ReadText(path);
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R>\n  <A>1 &lt; 2</A>\n  <B></B>\n</R>\n");
    EXPECT_EQ(Trace(path), "<R><A>=1 < 2<B>");
    EXPECT_FALSE(FileExists(path + ".tmp"));
}

TEST(Xml, FailedOrUnfinishedWritesLeaveTheOldFile) {
    CTempFolder folder;
    const std::string path = folder / "out.xml";
    WriteText(path, "old");
    for (int failAt = 1; failAt <= 10; ++failAt) {
        SetXmlFaults({.failWrite = failAt});
        CXmlWriter writer;
        EXPECT_FALSE(WriteDocument(&writer, path)) << failAt;
        EXPECT_EQ(ReadText(path), "old") << failAt;
        EXPECT_FALSE(FileExists(path + ".tmp"));
    }
    SetXmlFaults({});
    {
        CXmlWriter abandoned;
        ASSERT_TRUE(abandoned.Open(path));
        EXPECT_TRUE(abandoned.WriteStartDocument());
        EXPECT_TRUE(abandoned.WriteStartElement(u"R"));
    }
    EXPECT_EQ(ReadText(path), "old");
    CXmlWriter noFolder;
    EXPECT_FALSE(WriteDocument(&noFolder, folder / "missing/out.xml"));
}

} // namespace
} // namespace plat
