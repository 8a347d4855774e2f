// Small routines the level, camera, screen-layout and shader host functions share: the hit test of a
// layout pane against a view ray, the renderer's shader-time accumulation, a collision visitor that skips
// one object and an allocator-owned release token.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/physics/collision/collision_query.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl::scl {
class CPane;
} // namespace qhgl::scl

namespace wexo::impl_qhgl::script {

// The eye position of the layout view with an index; false when there is no such view. The layout views
// belong to the layout manager, which installs the source; while none is installed no pane is hit.
using LayoutViewEyeSource = bool (*)(std::uint32_t viewIndex, qhgl::S_VECTOR4* eye, void* context);
void SetLayoutViewEyeSource(LayoutViewEyeSource source, void* context);

// The pane's hit box: half extents (width / 2, height / 2, 0.5), the centre the anchor offset of the
// pane's base position carried through its refreshed world matrix, the axes its rotation.
qhgl::S_ORIENTED_BOX* BuildPaneHitBox(qhgl::S_ORIENTED_BOX* out, qhgl::scl::CPane* pane);
// True when the ray from the layout view's eye through `point` meets the pane's hit box.
bool HitTestPane(qhgl::scl::CPane* pane, const qhgl::S_VECTOR4& point, std::uint32_t viewIndex);

// The renderer's shader clock: scaled frame delta, previous time and time, in seconds.
struct S_SHADER_TIME {
    float delta = 0.0f;
    float previousTime = 0.0f;
    float time = 0.0f;
};
constexpr float kShaderTimeWrap = 3600.0f;
// delta *= scaler; time = previousTime + delta, wrapped down by the hour until it is not above it.
void AccumulateShaderTime(S_SHADER_TIME* clock, float scaler);

// Accepts every collision object but the one it skips (a query must not find the asker itself).
class CExcludeCollisionObjectVisitor final : public qhgl::ICollisionObjectVisitor {
public:
    explicit CExcludeCollisionObjectVisitor(qhgl::CCollisionObject* skipped) : m_skipped(skipped) {}
    bool Test(const qhgl::CCollisionObject* object) const { return object != m_skipped; }
    qhgl::u64 Visit(qhgl::CCollisionObject* object) override { return Test(object) ? 1 : 0; }

private:
    qhgl::CCollisionObject* m_skipped;
};

// A counted token that frees itself through the allocator it came from when the last reference drops:
// handed to setters that may or may not keep a reference.
class CAllocatorReleaseToken final : public qhgl::CResource {
public:
    // Allocates a token with one reference; null when the allocator fails.
    static CAllocatorReleaseToken* Create(qhgl::IMemoryAllocator* allocator);
    void DeleteThis() override;

private:
    explicit CAllocatorReleaseToken(qhgl::IMemoryAllocator* allocator) : m_allocator(allocator) {}
    qhgl::IMemoryAllocator* m_allocator;
};

} // namespace wexo::impl_qhgl::script
