// Writes the sample data set a first boot reads under the game folder given as the first argument (the
// current folder without one), through the game's own codecs. The save goes below the roaming folder
// given as the second argument ("<game folder>/config" without one), where the program looks for it when
// XDG_CONFIG_HOME points there.
#include <cstdio>
#include <string>

#include "testing/sample/boot_data.h"

int main(int argc, char** argv) {
    qhgl::test::S_SAMPLE_BOOT_DATA options;
    options.root = argc > 1 ? argv[1] : ".";
    options.configRoot = argc > 2 ? argv[2] : options.root + "/config";
    if (!qhgl::test::WriteSampleBootData(options)) {
        std::fprintf(stderr, "qh_sample_data: cannot write the sample data under %s\n", options.root.c_str());
        return 1;
    }
    std::printf(
        "qh_sample_data: wrote the resource packages under %s/data/zevra_rsc, %s/data/pd_ww/LINKDATA.BIN "
        "and a save under %s\n",
        options.root.c_str(), options.root.c_str(), options.configRoot.c_str());
    return 0;
}
