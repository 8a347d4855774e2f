// Small services of the view unit.
#include "engine/gfx/view/view_services.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"

namespace wexo::impl_qhgl {

S_BOUNDS_BOX MakeBoundsBox(const qhgl::S_VECTOR4& minimum, const qhgl::S_VECTOR4& maximum,
                           const qhgl::S_MATRIX* world) {
    S_BOUNDS_BOX box{};
    float half[3];
    float centre[4];
    for (int i = 0; i < 3; ++i) {
        half[i] = (maximum[i] - minimum[i]) * 0.5f;
        centre[i] = half[i] + minimum[i];
    }
    centre[3] = (maximum[3] - minimum[3]) * 0.5f + minimum[3];
    if (world == nullptr) {
        for (int i = 0; i < 3; ++i) {
            box.axis[i] = qhgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
            box.axis[i][i] = half[i];
        }
        box.centre = qhgl::S_VECTOR4{centre[0], centre[1], centre[2], centre[3]};
        return box;
    }
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 4; ++c) {
            box.axis[i][c] = half[i] * world->r[i][c];
        }
    }
    for (int c = 0; c < 4; ++c) {
        box.centre[c] = centre[0] * world->r[0][c] + centre[1] * world->r[1][c] + centre[2] * world->r[2][c] +
                        world->r[3][c];
    }
    box.centre[3] = 1.0f;
    return box;
}

std::uint32_t GetCodedKind(std::uint8_t kind) {
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 8:
    case 9:
    case 108:
        return kind;
    default:
        return 0;
    }
}

std::uint32_t ReadSortKeyChain(const std::uint16_t* entries, std::uint32_t entryCount, std::uint8_t* out) {
    auto active = [&](std::uint32_t i) { return entries[i] > 8191; };
    auto next = [&](std::uint32_t i) { return static_cast<std::uint32_t>((entries[i] >> 8) & 0x1F); };
    std::uint32_t activeSet = 0;
    std::uint32_t pointedTo = 0;
    std::uint32_t activeCount = 0;
    for (std::uint32_t i = 0; i < entryCount && i < 32; ++i) {
        if (active(i)) {
            activeSet |= 1u << i;
            pointedTo |= 1u << next(i);
            ++activeCount;
        }
    }
    const std::uint32_t heads = activeSet & ~pointedTo;
    if (activeCount == 0) {
        return 0;
    }
    // A chain has exactly one head; a single active key may point at itself.
    std::uint32_t current = 0;
    if (heads != 0) {
        while (((heads >> current) & 1u) == 0) {
            ++current;
        }
    } else {
        while (((activeSet >> current) & 1u) == 0) {
            ++current;
        }
    }
    std::uint32_t written = 0;
    std::uint32_t visited = 0;
    while (written < activeCount && current < entryCount && active(current) &&
           ((visited >> current) & 1u) == 0) {
        visited |= 1u << current;
        out[written++] = static_cast<std::uint8_t>(current);
        current = next(current);
    }
    return written;
}

bool AppendValueTriple(S_VALUE_TRIPLE_TABLE* table, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (table->count >= 32) {
        return false;
    }
    table->values[table->count][0] = a;
    table->values[table->count][1] = b;
    table->values[table->count][2] = c;
    ++table->count;
    return true;
}

void ProjectAlongDirection(float out[4], const float direction[3], const CWEXOCamera& camera) {
    float d[3] = {direction[0], direction[1], direction[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0.0f) {
        for (float& c : d) {
            c /= length;
        }
    }
    const float far = camera.FarDistance;
    const float point[4] = {camera.Eye[0] - far * d[0], camera.Eye[1] - far * d[1],
                            camera.Eye[2] - far * d[2], 1.0f};
    float clip[4];
    for (int c = 0; c < 4; ++c) {
        clip[c] =
            point[0] * camera.ViewProjectionMatrix.r[0][c] + point[1] * camera.ViewProjectionMatrix.r[1][c] +
            point[2] * camera.ViewProjectionMatrix.r[2][c] + point[3] * camera.ViewProjectionMatrix.r[3][c];
    }
    out[0] = clip[0] / clip[3];
    out[1] = clip[1] / clip[3];
    out[2] = clip[2] / clip[3];
    out[3] = clip[3];
}

std::uint32_t GetFrameCounter(const CRenderGraphContext* context, std::uint32_t index) {
    if (context == nullptr || index >= kViewSlotCount || context->m_views[index] == nullptr) {
        return 0;
    }
    const CViewFrame& frame = *context->m_views[index];
    if (frame.m_drawItemCounter >= 0) {
        return static_cast<std::uint32_t>(frame.m_drawItemCounter);
    }
    const auto appended = static_cast<std::uint32_t>(~frame.m_drawItemCounter);
    return appended < frame.m_drawItemCapacity ? appended : frame.m_drawItemCapacity;
}

qhgl::S_QUATERNION GetUpToDirectionRotation(const float direction[3]) {
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    const float x = direction[0] / length, y = direction[1] / length, z = direction[2] / length;
    if (y <= -1.0f + 1e-6f) {
        return {1.0f, 0.0f, 0.0f, 0.0f};
    }
    // Axis (0, 1, 0) x d and w 1 + cos: half the angle once normalised.
    qhgl::S_QUATERNION q{z, 0.0f, -x, 1.0f + y};
    const float n = std::sqrt(q.x * q.x + q.z * q.z + q.w * q.w);
    q.x /= n;
    q.z /= n;
    q.w /= n;
    return q;
}

void StoreRunningMaximum(S_RUNNING_MAXIMUM& record, std::uint32_t n, const float* values) {
    const std::uint32_t used = std::min<std::uint32_t>(n, 4);
    float maximum = 0.0f;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (i < used) {
            maximum = i == 0 ? values[0] : std::max(maximum, values[i]);
        }
        record.values[i] = maximum;
    }
    record.count = n;
}

} // namespace wexo::impl_qhgl
