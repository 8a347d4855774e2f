// Framework-camera queries of the render passes, blend helpers and the keyed-record radix sort.
#include "engine/scene/camera/camera_queries.h"

#include <utility>

#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {
namespace {

// Size class of a cubic shadow-map resolution, or -1.
std::int32_t CubicShadowClass(std::int32_t r) {
    if (r <= 0) {
        return -1;
    }
    if (r < 256) {
        return 0;
    }
    if (r < 512) {
        return 1;
    }
    if (r < 1024) {
        return 2;
    }
    if (r < 2048) {
        return 3;
    }
    if (r < 4096) {
        return 4;
    }
    return 5;
}

template <typename T> bool SortByKey(T* records, T* scratch, std::uint32_t count) {
    if (scratch == nullptr) {
        return false;
    }
    T* from = records;
    T* to = scratch;
    for (std::uint32_t shift = 0; shift < 32; shift += 8) {
        std::uint32_t positions[256] = {};
        for (std::uint32_t i = 0; i < count; ++i) {
            ++positions[(from[i].key >> shift) & 0xFFu];
        }
        std::uint32_t sum = 0;
        for (std::uint32_t& p : positions) {
            const std::uint32_t c = p;
            p = sum;
            sum += c;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            to[positions[(from[i].key >> shift) & 0xFFu]++] = from[i];
        }
        std::swap(from, to);
    }
    return true;
}

} // namespace

std::int32_t GetCubicShadowClassBase(const CWEXOCamera& camera, std::int32_t stride) {
    const std::int32_t c = CubicShadowClass(camera.Params.ShadowmapCubicResolution);
    return c < 0 ? -1
                 : static_cast<std::int32_t>(static_cast<std::uint32_t>(c) *
                                             static_cast<std::uint32_t>(stride));
}

std::uint32_t GetActiveSubPointLightShadowCount() {
    return 0;
}

std::int32_t ComputeCubicShadowArrayIndex(std::int32_t resolution, std::uint32_t stride,
                                          std::uint32_t activeShadows) {
    if (activeShadows == 0) {
        return -1;
    }
    const std::int32_t c = CubicShadowClass(resolution);
    const auto base = static_cast<std::int32_t>(static_cast<std::uint32_t>(c) * stride);
    if (c < 0 || base < 0 || stride == 0) {
        return -1;
    }
    return static_cast<std::int32_t>((activeShadows - 1) / stride) + base;
}

std::int32_t GetCubicShadowArrayIndex(const CWEXOCamera& camera, std::uint32_t stride,
                                      std::uint32_t viewNumber) {
    const std::uint32_t n = viewNumber == 0 ? GetActiveSubPointLightShadowCount() : 0u;
    return ComputeCubicShadowArrayIndex(camera.Params.ShadowmapCubicResolution, stride, n);
}

std::uint32_t GetDOFType(const CWEXOCamera& camera) {
    const auto type = static_cast<std::uint32_t>(camera.Params.DOFType);
    return type <= 2 ? type : 0u;
}

qhgl::S_VECTOR4* MakeVector4(qhgl::S_VECTOR4* out, float x, float y, float z, float w) {
    *out = qhgl::S_VECTOR4{x, y, z, w};
    return out;
}

qhgl::S_VECTOR4* LerpVector3KeepW(qhgl::S_VECTOR4* out, const qhgl::S_VECTOR4* a, const qhgl::S_VECTOR4* b,
                                  float t) {
    const qhgl::S_VECTOR4 r{(1.0f - t) * a->x + t * b->x, (1.0f - t) * a->y + t * b->y,
                            (1.0f - t) * a->z + t * b->z, a->w};
    *out = r;
    return out;
}

bool RadixSortByKey(S_KEYED_BYTE_RECORD* records, S_KEYED_BYTE_RECORD* scratch, std::uint32_t count) {
    return SortByKey(records, scratch, count);
}

bool RadixSortByKey(S_KEYED_BLOCK_RECORD* records, S_KEYED_BLOCK_RECORD* scratch, std::uint32_t count) {
    return SortByKey(records, scratch, count);
}

} // namespace wexo::impl_qhgl
