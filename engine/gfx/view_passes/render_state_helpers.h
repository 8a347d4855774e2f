// Small helpers the view passes change bindings and render state through: reference-keeping slot setters,
// setters that record or flag only what changed, and the numeric helpers of the shadow and grid records.
#pragma once

#include <cstdint>

#include "engine/core/resource.h"
#include "engine/gfx/view/view_services.h"

namespace qhgl {
class CGraphicsDevice;
}
namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

// Stores `object` in `slot`: the new one gains its reference before the old one loses its own, so setting
// the object already held keeps it alive.
template <class T> void SetReferencedSlot(T*& slot, T* object) {
    if (object != nullptr) {
        object->AddReference();
    }
    if (slot != nullptr) {
        slot->Release();
    }
    slot = object;
}

// Drops the slot's reference (the object deletes itself at 0) and clears the slot.
void ReleaseAndClear(qhgl::CResource*& slot);

// Record the vector constant `index` (0..7; command 37) only when one of its four floats differs from the
// cached one (NaN never compares equal).
void SetConstantVectorFiltered(qhgl::CGraphicsDevice* device, std::uint32_t index, const float values[4]);
// Command 29 with the value as argument, only when it differs from the cached value.
void SetStateValueFiltered(qhgl::CGraphicsDevice* device, std::int32_t value);
// Command 41 with the 64-bit value as its two halves, only when it differs from the cached value.
void SetStateValue64Filtered(qhgl::CGraphicsDevice* device, std::uint64_t value);

// A render-state parameter: its mode word (1 once set), one or two floats and the owner's dirty word.
struct S_RENDER_PARAMETER {
    std::uint32_t mode = 0;
    float values[2] = {0.0f, 0.0f};
};
// Stores the floats, sets mode 1 and `dirtyBit` in `dirty`, unless the mode is already 1 with equal floats.
// Answers true when it changed something.
bool SetRenderParameterFiltered(S_RENDER_PARAMETER& parameter, std::uint32_t& dirty, std::uint32_t dirtyBit,
                                float first, float second);
// The table form: row `row`, column `column` of a table of single floats; the column's bit of the row's
// 64-bit dirty mask marks the change.
bool SetRenderParameterTableFiltered(float* table, std::uint32_t columns, std::uint64_t* rowDirty,
                                     std::uint32_t row, std::uint32_t column, float value);

// A square-celled grid placed around a point (x and z), with its height.
struct S_GRID_PLACEMENT {
    std::uint32_t cellCount[2] = {0, 0};
    float cellSize[2] = {0.0f, 0.0f};
    float origin[2] = {0.0f, 0.0f};
    float height = 0.0f;
};
void SetGridOrigin(S_GRID_PLACEMENT& grid, const float point[3]);

// A value and the factor that follows its ratio.
struct S_RATIO_RECORD {
    float value = 0.0f;
    float factor = 1.0f;
};
// factor *= old value / x (0 when x is not above 0); value = x; answers the new factor.
float RescaleByRatio(S_RATIO_RECORD& record, float x);

inline constexpr std::uint32_t kLightParameterEntries = 255;
// Entry i (nothing above 254) of six arrays: a; b clamped to 0..0.99; max(1, c x 100); max(1, d x 100); e; f.
void SetLightParameterArrays(float (&arrays)[6][kLightParameterEntries], std::uint32_t i, float a, float b,
                             float c, float d, float e, float f);

// Each value clamped to 0.0011920929 .. 3.4028235e38 (NaN becomes the lower bound).
void SetClampedExtents(float record[4], const float values[4]);

// One shadow map's settings as the standard material's shadow feature holds them.
struct S_SHADOW_FEATURE_SLOT {
    std::int32_t level = -1;
    float block[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    bool compare = false;
    float bias = 0.0f;
    float cascades[4][5] = {};
    // The height the levels are measured from (the view camera's y).
    float offset = 0.0f;
};
// Level 1, 2 or 3 becomes 0, 1 or 2; any other level stores -1 and nothing else. Compare is on when asked
// and near is not above far.
void SetShadowFeatureParameters(S_SHADOW_FEATURE_SLOT& slot, std::int32_t level, bool compareEnabled,
                                float nearDistance, float farDistance, const float block[4], float bias,
                                const float (*cascades)[5]);

// A list of data copies: each block is {copy pointer, previous head} followed by the copy.
struct S_DATA_BLOB_LIST {
    void* head = nullptr;
};
// Pushes a copy of `length` bytes (the copy pointer is null when data or length is missing); false when the
// allocation fails.
bool PushDataBlob(S_DATA_BLOB_LIST& list, CEngine* engine, const void* data, std::uint32_t length);
// Frees every block of the list.
void FreeDataBlobs(S_DATA_BLOB_LIST& list, CEngine* engine);

} // namespace wexo::impl_qhgl
