// Builds effect mesh files ("ME1G") for tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <vector>

namespace qhgl::test {

struct S_EFFECT_MESH_ELEMENT_SPEC {
    std::uint16_t stream = 0;
    std::uint16_t offset = 0;
    std::uint8_t format = 2;
    std::uint8_t method = 0;
    std::uint8_t usage = 0;
    std::uint8_t usageIndex = 0;
};

struct S_EFFECT_MESH_SPEC {
    std::vector<S_EFFECT_MESH_ELEMENT_SPEC> elements;
    std::uint32_t vertexCount = 0;
    std::uint32_t stride = 12;
    std::uint32_t indexCount = 0;
    std::uint32_t indexFormat = 1;
    // Vertex bytes, then index bytes; filled with a ramp when shorter than the counts ask.
    std::vector<std::uint8_t> data;
};

struct S_EFFECT_MESH_SUBSET_SPEC {
    std::uint32_t mesh = 0;
    std::uint32_t values[5] = {};
};

// Version "0000" writes 16-byte subsets, any later version 24-byte ones.
std::vector<std::uint8_t> WriteEffectMeshFile(const std::vector<S_EFFECT_MESH_SPEC>& meshes,
                                              const std::vector<S_EFFECT_MESH_SUBSET_SPEC>& subsets,
                                              std::uint32_t version = 0x30303031u);

} // namespace qhgl::test
