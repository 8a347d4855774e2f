// qh_shaderblobs <descriptions> <output.cpp>: writes the built-in shader blobs as a C++ source.
#include "tools/shaderblobs/blob_description.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qh_shaderblobs <descriptions> <output.cpp>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qh_shaderblobs: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<qhtools::S_BLOB_PROGRAM> programs;
    std::string error;
    if (!qhtools::ParseBlobDescriptions(text.str(), programs, error)) {
        std::fprintf(stderr, "qh_shaderblobs: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string source = qhtools::WriteBlobSource(programs);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << source;
    if (!out) {
        std::fprintf(stderr, "qh_shaderblobs: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
