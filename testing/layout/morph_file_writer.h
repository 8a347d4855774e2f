// Writes morph target files for tests and sample data, with target blobs in a small test form that
// CTestMorphModelReader reads back (the model-data blobs proper belong to the model loader).
#pragma once

#include <vector>

#include "engine/layout/morph_target.h"

namespace qhgl::testing {

struct SMorphMeshSpec {
    u16 meshIndex = 0;
    std::vector<SMorphTargetData> targets;
};

// Test blob: vertex count (32-bit, at most kTestMorphVertexLimit), flags (32-bit), then the positions and
// the normals present, 16 bytes per vertex.
inline constexpr u32 kTestMorphVertexLimit = 65536;

std::vector<u8> WriteMorphFile(u32 version, const std::vector<SMorphMeshSpec>& meshes,
                               const std::vector<u16>& groupCounts = {});

class CTestMorphModelReader final : public IMorphModelReader {
public:
    bool ReadTarget(IInputStream* stream, u32 meshIndex, SMorphTargetData* out) override;
};

} // namespace qhgl::testing
