// Writes the sample game data under the folder given as the only argument (the current folder without
// one), through the game's own codecs.
#include <cstdio>
#include <string>

#include "testing/gamedata/sample_data.h"

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : ".";
    if (!qhgl::test::WriteSampleGameData(root)) {
        std::fprintf(stderr, "qh_sample_data: cannot write the sample data under %s\n", root.c_str());
        return 1;
    }
    std::printf("qh_sample_data: wrote %s/data/pd_ww/LINKDATA.BIN\n", root.c_str());
    return 0;
}
