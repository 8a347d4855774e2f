// Description parser of the blob tool: well-formed programs become interfaces, mistakes name their line.
#include "tools/shaderblobs/blob_description.h"

#include <gtest/gtest.h>

namespace qhtools {
namespace {

TEST(BlobDescription, ParsesProgramsAndWritesSource) {
    const std::string text = "# comment\n"
                             "program kA a.vs vertex\n"
                             "cbuffer C 32\n"
                             "var v 16 16 2   # an array\n"
                             "bind C cbuffer 1\n"
                             "input POSITION 0 0 0x7\n"
                             "output SV_Position 0 0 0xF sv=1\n"
                             "end\n"
                             "program kB b.cs compute\n"
                             "threads 8 8 1\n"
                             "end\n";
    std::vector<S_BLOB_PROGRAM> programs;
    std::string error;
    ASSERT_TRUE(ParseBlobDescriptions(text, programs, error)) << error;
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].shader.constantBuffers[0].variables[0].elements, 2);
    EXPECT_EQ(programs[0].shader.bindings[0].bindPoint, 1u);
    EXPECT_EQ(programs[0].shader.outputs[0].systemValueType, 1u);
    EXPECT_EQ(programs[1].shader.threadGroup[0], 8u);
    const std::string source = WriteBlobSource(programs);
    EXPECT_NE(source.find("const uint8_t kA[]"), std::string::npos);
    EXPECT_NE(source.find("const size_t kBSize"), std::string::npos);
}

TEST(BlobDescription, ErrorsNameTheLine) {
    struct {
        const char* text;
        const char* where;
    } cases[] = {
        {"var x 0 4\n", "line 1"},
        {"program a b vertex\ncbuffer C 16\nvar x 12 8\nend\n", "line 3"}, // outside its buffer
        {"program a b tessellation\nend\n", "line 1"},
        {"program a b pixel\nfrobnicate\nend\n", "line 2"},
        {"program a b pixel\ninput X 0 0 0x1F\nend\n", "line 2"},
        {"program a b pixel\n", "missing end"},
    };
    for (const auto& c : cases) {
        std::vector<S_BLOB_PROGRAM> programs;
        std::string error;
        EXPECT_FALSE(ParseBlobDescriptions(c.text, programs, error)) << c.text;
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
    }
}

} // namespace
} // namespace qhtools
