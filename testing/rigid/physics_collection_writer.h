// Builds collision collections ("XC1G") and model collections ("XM1G") for tests, fuzz seeds and sample
// data.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math/math_types.h"

namespace qhgl::test {

struct S_G1COX_ENTRY_SPEC {
    std::int32_t kind = 0;
    S_VECTOR4 position{};
    S_QUATERNION orientation{0, 0, 0, 1};
    std::vector<std::uint8_t> chunk; // a collision data file ("OC1G")
};

std::vector<std::uint8_t> WriteCollisionCollection(const std::vector<S_G1COX_ENTRY_SPEC>& entries,
                                                   std::uint32_t flag = 0);

// Version "0000" writes the bare model count; any other version the "FXMG" totals and the "MXMG" record.
// `models` are complete model images, written one after the other.
struct S_G1MX_SPEC {
    std::uint32_t version = 0x30303031u; // "1000"
    std::uint32_t vertexBytes = 0;
    std::uint32_t indexBytes = 0;
    std::uint32_t modelCount = 0;
    std::vector<std::uint8_t> models;
};
std::vector<std::uint8_t> WriteModelCollection(const S_G1MX_SPEC& spec);

} // namespace qhgl::test
