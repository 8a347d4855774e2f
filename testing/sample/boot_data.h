// The data set a first boot reads, written through the project's own codecs: the eight resource packages
// under "data/zevra_rsc" with every database the start-up pushes, the frame's task and render graphs,
// "data/pd_ww/LINKDATA.BIN" and a valid save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/hash.h"

namespace qhgl::test {

// Name hashes of the two frame graphs the main loop looks up.
inline constexpr std::uint32_t kSampleTaskGraphName = 0xBD13A52E;
inline constexpr std::uint32_t kSampleRenderGraphName = 0x024496EE;

// Names of the objects the frame's task-graph nodes hold.
inline constexpr std::uint32_t kSampleUserInterfaceManagerName = qhgl::ComputeNameHash("StandardManager");
inline constexpr std::uint32_t kSampleFrameParamName = qhgl::ComputeNameHash("Frame");
inline constexpr std::uint32_t kSampleParallelParamName = qhgl::ComputeNameHash("Parallel");
inline constexpr std::uint32_t kSampleViewName = qhgl::ComputeNameHash("MainView");
inline constexpr std::uint32_t kSampleViewParamName = qhgl::ComputeNameHash("MainViewParam");

// The database holding the frame objects.
inline constexpr const char* kSampleFrameDatabase = "ProjectCommonResource.zevra.wexoscndb";

enum class E_SAMPLE_SAVE : std::uint8_t {
    VALID,   // a fresh save image, masked for the account without a store user
    ABSENT,  // no save file
    EMPTY,   // a file of 0 bytes
    DAMAGED, // a valid file with one checksum bit flipped
};

struct S_SAMPLE_BOOT_DATA {
    std::string root;       // the game folder: "data/..." lands below it
    std::string configRoot; // the roaming folder: the save lands in "Dorvane/Steam/R7T/0/" below it
    E_SAMPLE_SAVE save = E_SAMPLE_SAVE::VALID;
    bool writeArchive = true; // "data/pd_ww/LINKDATA.BIN"
};

// The resource packages in the order the start-up opens them.
const std::vector<std::string>& SamplePackageNames();
// Every database the start-up pushes, each a record of "system.rdb".
const std::vector<std::string>& SampleDatabaseNames();

// Writes the data set; false (with the failing path on stderr) when a file cannot be written.
bool WriteSampleBootData(const S_SAMPLE_BOOT_DATA& options);

// The two frame graph files as they are stored in "system.rdb".
std::vector<std::uint8_t> BuildSampleTaskGraphFile();
std::vector<std::uint8_t> BuildSampleRenderGraphFile();

} // namespace qhgl::test
