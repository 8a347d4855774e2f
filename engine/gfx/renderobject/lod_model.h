// The "LODModel" kind: a group of display sets, level 0 first, that a placeable draws one at a time by its
// level-of-detail index; the group itself hands out no entries.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"
#include "engine/gfx/renderobject/displayset.h"

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CLODModelDisplayset final : public CDisplayset {
public:
    CLODModelDisplayset(CObject** members, std::uint32_t count) : m_members(members), m_memberCount(count) {}

    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    // Writes neither output: a group's entries are its members'.
    void GetDrawEntries(std::uint32_t, float, const SDrawItem**, std::uint32_t*) const override {}
    // Member 0's bounds; false when it has no payload.
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;
    bool IsLevelOfDetailGroup() const override { return true; }

    CObject* Member(std::uint32_t index) const { return index < m_memberCount ? m_members[index] : nullptr; }
    std::uint32_t MemberCount() const { return m_memberCount; }

    CObject** m_members;
    std::uint32_t m_memberCount;
};

// Registers the render object kinds built so far.
ResultWord RegisterRenderObjectKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
