// Binding, change-filtered and numeric helpers of the view passes.
#include "engine/gfx/view_passes/render_state_helpers.h"

#include <algorithm>
#include <cstring>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/view/view_kind_support.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kVectorConstantCount = 8;
constexpr std::uint32_t kBlobHeaderBytes = 16;

} // namespace

void ReleaseAndClear(qhgl::CResource*& slot) {
    if (slot != nullptr) {
        slot->Release();
        slot = nullptr;
    }
}

void SetConstantVectorFiltered(qhgl::CGraphicsDevice* device, std::uint32_t index, const float values[4]) {
    if (device == nullptr || index >= kVectorConstantCount) {
        return;
    }
    float* cached = device->m_clipPlanes[index];
    // Written as == so that a NaN component is always recorded.
    if (cached[0] == values[0] && cached[1] == values[1] && cached[2] == values[2] &&
        cached[3] == values[3]) {
        return;
    }
    std::uint32_t words[4];
    std::memcpy(words, values, sizeof(words));
    device->WriteCommand(qhgl::dl::SetClipPlane, index, words, 4);
    std::memcpy(cached, values, sizeof(float) * 4);
}

void SetStateValueFiltered(qhgl::CGraphicsDevice* device, std::int32_t value) {
    if (device == nullptr || device->m_cullMode == value) {
        return;
    }
    device->WriteCommand(qhgl::dl::SetCullMode, static_cast<std::uint32_t>(value) & 0xFFFF, nullptr, 0);
    device->m_cullMode = value;
}

void SetStateValue64Filtered(qhgl::CGraphicsDevice* device, std::uint64_t value) {
    if (device == nullptr) {
        return;
    }
    const auto cached = reinterpret_cast<std::uintptr_t>(device->m_boundIndexBuffer);
    if (cached == value) {
        return;
    }
    std::uint32_t words[2];
    qhgl::WriteU64(words, value);
    device->WriteCommand(qhgl::dl::SetIndexBuffer, 0, words, 2);
    device->m_boundIndexBuffer = reinterpret_cast<qhgl::CIndexBuffer*>(static_cast<std::uintptr_t>(value));
}

bool SetRenderParameterFiltered(S_RENDER_PARAMETER& parameter, std::uint32_t& dirty, std::uint32_t dirtyBit,
                                float first, float second) {
    if (parameter.mode == 1 && parameter.values[0] == first && parameter.values[1] == second) {
        return false;
    }
    dirty |= dirtyBit;
    parameter.mode = 1;
    parameter.values[0] = first;
    parameter.values[1] = second;
    return true;
}

bool SetRenderParameterTableFiltered(float* table, std::uint32_t columns, std::uint64_t* rowDirty,
                                     std::uint32_t row, std::uint32_t column, float value) {
    if (table == nullptr || rowDirty == nullptr || column >= columns || column >= 64) {
        return false;
    }
    float& stored = table[static_cast<std::size_t>(row) * columns + column];
    if (stored == value) {
        return false;
    }
    stored = value;
    rowDirty[row] |= std::uint64_t{1} << column;
    return true;
}

void SetGridOrigin(S_GRID_PLACEMENT& grid, const float point[3]) {
    grid.origin[0] = point[0] - static_cast<float>(grid.cellCount[0]) * grid.cellSize[0] * 0.5f;
    grid.origin[1] = point[2] - static_cast<float>(grid.cellCount[1]) * grid.cellSize[1] * 0.5f;
    grid.height = point[1];
}

float RescaleByRatio(S_RATIO_RECORD& record, float x) {
    const float ratio = x > 0.0f ? record.value / x : 0.0f;
    record.factor *= ratio;
    record.value = x;
    return record.factor;
}

void SetLightParameterArrays(float (&arrays)[6][kLightParameterEntries], std::uint32_t i, float a, float b,
                             float c, float d, float e, float f) {
    if (i >= kLightParameterEntries) {
        return;
    }
    arrays[0][i] = a;
    arrays[1][i] = std::clamp(b, 0.0f, 0.99f);
    arrays[2][i] = std::max(1.0f, c * 100.0f);
    arrays[3][i] = std::max(1.0f, d * 100.0f);
    arrays[4][i] = e;
    arrays[5][i] = f;
}

void SetClampedExtents(float record[4], const float values[4]) {
    constexpr float kLowest = 0.0011920929f;
    constexpr float kHighest = 3.4028235e38f;
    for (int i = 0; i < 4; ++i) {
        // Comparisons ordered so that a NaN lands on the lower bound.
        const float v = values[i];
        record[i] = v >= kLowest ? (v <= kHighest ? v : kHighest) : kLowest;
    }
}

void SetShadowFeatureParameters(S_SHADOW_FEATURE_SLOT& slot, std::int32_t level, bool compareEnabled,
                                float nearDistance, float farDistance, const float block[4], float bias,
                                const float (*cascades)[5]) {
    if (level < 1 || level > 3) {
        slot.level = -1;
        return;
    }
    slot.level = level - 1;
    if (block != nullptr) {
        std::memcpy(slot.block, block, sizeof(slot.block));
    }
    slot.nearDistance = nearDistance;
    slot.farDistance = farDistance;
    slot.compare = compareEnabled && !(nearDistance > farDistance);
    slot.bias = bias;
    if (cascades != nullptr) {
        std::memcpy(slot.cascades, cascades, sizeof(slot.cascades));
    }
}

bool PushDataBlob(S_DATA_BLOB_LIST& list, CEngine* engine, const void* data, std::uint32_t length) {
    if (engine == nullptr || engine->GetObjectAllocator() == nullptr) {
        return false;
    }
    auto* block = static_cast<std::uint8_t*>(engine->GetObjectAllocator()->Allocate(
        std::uint64_t{length} + kBlobHeaderBytes, &kViewAllocationTag));
    if (block == nullptr) {
        return false;
    }
    void* copy = nullptr;
    if (data != nullptr && length != 0) {
        copy = block + kBlobHeaderBytes;
        std::memcpy(copy, data, length);
    }
    std::memcpy(block, &copy, sizeof(copy));
    std::memcpy(block + 8, &list.head, sizeof(list.head));
    list.head = block;
    return true;
}

void FreeDataBlobs(S_DATA_BLOB_LIST& list, CEngine* engine) {
    while (list.head != nullptr) {
        auto* block = static_cast<std::uint8_t*>(list.head);
        std::memcpy(&list.head, block + 8, sizeof(list.head));
        engine->GetObjectAllocator()->Free(block);
    }
}

} // namespace wexo::impl_qhgl
