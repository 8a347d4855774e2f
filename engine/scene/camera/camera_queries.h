// Small queries on a framework camera that the render passes make, the two vector helpers of camera
// blending, and the keyed-record radix sort the resource type infos use.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace wexo::impl_qhgl {

struct CWEXOCamera;

// Size class (times stride) of the camera's cubic shadow-map resolution; -1 without a class.
std::int32_t GetCubicShadowClassBase(const CWEXOCamera& camera, std::int32_t stride);
// Entry of the cubic shadow-map table for a view: (n - 1) / stride + class x stride with n the active sub
// point-light shadows (counted for view 0 only); -1 without shadows or class.
std::int32_t GetCubicShadowArrayIndex(const CWEXOCamera& camera, std::uint32_t stride,
                                      std::uint32_t viewNumber);
// The same with the shadow count given.
std::int32_t ComputeCubicShadowArrayIndex(std::int32_t resolution, std::uint32_t stride,
                                          std::uint32_t activeShadows);
// The number of active sub point-light shadows of the shared point-light shadow resource. That resource
// belongs to the standard material features, which do not exist yet: 0.
std::uint32_t GetActiveSubPointLightShadowCount();
// DOFType when it is 0, 1 or 2, else 0.
std::uint32_t GetDOFType(const CWEXOCamera& camera);
constexpr std::uint32_t GetDefaultEntryIndex() {
    return 0;
}

qhgl::S_VECTOR4* MakeVector4(qhgl::S_VECTOR4* out, float x, float y, float z, float w);
// x, y, z blended, w taken from a.
qhgl::S_VECTOR4* LerpVector3KeepW(qhgl::S_VECTOR4* out, const qhgl::S_VECTOR4* a, const qhgl::S_VECTOR4* b,
                                  float t);

// Keyed records of the resource type infos.
struct S_KEYED_BYTE_RECORD {
    std::uint32_t inputPosition;
    std::uint32_t key;
    std::uint8_t payload;
};
struct S_KEYED_BLOCK_RECORD {
    std::uint32_t inputPosition;
    std::uint32_t key;
    std::uint8_t payload[32];
};
// Stable sort by the unsigned key in four byte passes; false (records untouched) without scratch.
bool RadixSortByKey(S_KEYED_BYTE_RECORD* records, S_KEYED_BYTE_RECORD* scratch, std::uint32_t count);
bool RadixSortByKey(S_KEYED_BLOCK_RECORD* records, S_KEYED_BLOCK_RECORD* scratch, std::uint32_t count);

} // namespace wexo::impl_qhgl
