// The upload of a view's point- and spot-light lists into their GPU buffers before the light culling: the
// shadow-casting lights registered as light nodes first, then the lights the registrations collected.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

class CViewItemList;
// The point- and spot-light lists are item lists of the light pools (bounds, parameters, shadow data and
// shadow selection arrays).
using CPointLightList = CViewItemList;
using CSpotLightList = CViewItemList;

inline constexpr std::uint32_t kLightNodePoint = 2;
inline constexpr std::uint32_t kLightNodeSpot = 3;
// Flag of a light node whose light writes its own GPU records (a shadow-casting light).
inline constexpr std::uint8_t kLightNodeOwnRecords = 1u << 4;

// A light registered with a view: its kind, flags and the light state the record packers read.
struct S_VIEW_LIGHT_NODE {
    std::uint32_t kind;
    std::uint8_t flags;
    const std::uint8_t* state;
    const S_VIEW_LIGHT_NODE* next;
};

// Writes the lights into the list's four GPU buffers (bounds, parameters, shadow data, shadow selection),
// clears the list's CPU arrays and stores the uploaded light count in the list. A colour stored with a
// negative component sum is not scaled yet: it is negated and multiplied by `intensityScale`. Lights that
// do not fit the buffers are left out of the count; without buffers the count is 0.
void UploadPointLightList(CPointLightList& list, const S_VIEW_LIGHT_NODE* first, float intensityScale);
void UploadSpotLightList(CSpotLightList& list, const S_VIEW_LIGHT_NODE* first, float intensityScale);

} // namespace wexo::impl_qhgl
