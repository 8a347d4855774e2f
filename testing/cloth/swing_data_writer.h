// Writes "SwingData" images: the header of a given version and size, then one 72-byte record per joint.
#pragma once

#include <vector>

#include "engine/core/types.h"
#include "engine/physics/cloth/swing_joint.h"

namespace qhgl::test {

// The 72 bytes of one joint record, little-endian.
std::vector<u8> EncodeSwingJointRecord(const S_SWING_JOINT_PARAM& param);

// A whole image. `version` is written as the three digits at bytes 15 to 17; headers of 32 bytes or more
// carry `windPercent` at byte 20. `headerSize` is written as given (tests write bad ones too).
std::vector<u8> WriteSwingDataFile(u32 version, u32 headerSize, float windPercent,
                                   const std::vector<S_SWING_JOINT_PARAM>& joints);

} // namespace qhgl::test
