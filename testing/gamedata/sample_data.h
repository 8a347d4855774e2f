// The smallest game data tree the start-up reads: "data/pd_ww/LINKDATA.BIN" with system texts, the
// common text tables, the growth tables, the game parameter blocks and a few in-place tables, built
// through the game's codecs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qhgl::test {

// The stick dead-zone radius the sample parameter blocks give.
inline constexpr int32_t kSampleDeadZoneRadius = 24;

// Writes "<root>/data/pd_ww/LINKDATA.BIN" (folders made as needed); false on failure.
bool WriteSampleGameData(const std::string& root);
// The archive's bytes.
std::vector<uint8_t> BuildSampleArchive();

} // namespace qhgl::test
