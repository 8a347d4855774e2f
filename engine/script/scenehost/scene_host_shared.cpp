// Pane hit tests, shader time, the excluding collision visitor and the release token.
#include "engine/script/scenehost/scene_host_shared.h"

#include <atomic>
#include <new>

#include "engine/core/math/matrix.h"
#include "engine/core/math/scalar.h"
#include "engine/core/math/vector.h"
#include "engine/layout/pane.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/ray_queries.h"

namespace wexo::impl_qhgl::script {

namespace {

struct S_EYE_SOURCE {
    LayoutViewEyeSource source;
    void* context;
};
std::atomic<const S_EYE_SOURCE*> g_eyeSource{nullptr};

// Anchor offset along one axis: left/top edge, centre, right/bottom edge of the pane's extent.
float AnchorOffset(std::uint32_t anchor, float extent, float sign) {
    switch (anchor) {
    case 0:
        return sign * extent * 0.5f;
    case 2:
        return -sign * extent * 0.5f;
    default:
        return 0.0f;
    }
}

} // namespace

void SetLayoutViewEyeSource(LayoutViewEyeSource source, void* context) {
    // The installed record lives until the next install; installs happen at start-up and shut-down, so a
    // small table of slots avoids freeing a record another thread may still read.
    static S_EYE_SOURCE slots[2];
    static std::atomic<std::uint32_t> next{0};
    if (source == nullptr) {
        g_eyeSource.store(nullptr, std::memory_order_release);
        return;
    }
    S_EYE_SOURCE* slot = &slots[next.fetch_add(1, std::memory_order_relaxed) & 1u];
    slot->source = source;
    slot->context = context;
    g_eyeSource.store(slot, std::memory_order_release);
}

qhgl::S_ORIENTED_BOX* BuildPaneHitBox(qhgl::S_ORIENTED_BOX* out, qhgl::scl::CPane* pane) {
    pane->UpdateMatrix(nullptr, false);
    const qhgl::S_MATRIX& world = pane->GetWorldMatrix();
    const float width = pane->GetWidth();
    const float height = pane->GetHeight();
    const std::uint32_t base = pane->GetOrigin();
    const qhgl::S_VECTOR4 half = {width * 0.5f, height * 0.5f, 0.5f, 0.0f};
    const qhgl::S_VECTOR4 offset = {AnchorOffset(base >> 4, width, 1.0f),
                                    AnchorOffset(base & 0xFu, height, -1.0f), 0.0f, 1.0f};
    const qhgl::S_VECTOR4 centre = qhgl::Vector4Transform(offset, &world);
    // Only the rotation of the world matrix orients the box: scale is dropped by going through the Euler
    // angles (in degrees, as the box builder takes them).
    qhgl::S_VECTOR4 euler{};
    qhgl::MatrixToEulerAngles(&euler, &world);
    const qhgl::S_VECTOR4 degrees = {euler.x * qhgl::kRadiansToDegrees, euler.y * qhgl::kRadiansToDegrees,
                                     euler.z * qhgl::kRadiansToDegrees, 0.0f};
    qhgl::S_MATRIX rotation{};
    qhgl::MatrixFromEulerAngles(&rotation, degrees.x * qhgl::kDegreesToRadians,
                                degrees.y * qhgl::kDegreesToRadians, degrees.z * qhgl::kDegreesToRadians);
    return qhgl::MakeOrientedBoxFromRows(out, &centre, rotation.r, &half);
}

bool HitTestPane(qhgl::scl::CPane* pane, const qhgl::S_VECTOR4& point, std::uint32_t viewIndex) {
    const S_EYE_SOURCE* source = g_eyeSource.load(std::memory_order_acquire);
    if (pane == nullptr || source == nullptr) {
        return false;
    }
    qhgl::S_VECTOR4 eye{};
    if (!source->source(viewIndex, &eye, source->context)) {
        return false;
    }
    qhgl::S_ORIENTED_BOX box{};
    BuildPaneHitBox(&box, pane);
    const qhgl::S_VECTOR4 toPoint = {point.x - eye.x, point.y - eye.y, point.z - eye.z, point.w - eye.w};
    const float length = qhgl::Vector4Length(toPoint);
    if (!(length > 0.0f)) {
        return false; // the point is the eye: no ray
    }
    qhgl::S_RAY ray{};
    ray.origin = eye;
    ray.direction = {toPoint.x / length, toPoint.y / length, toPoint.z / length, toPoint.w / length};
    return qhgl::RayHitsOrientedBox(&box, &ray);
}

void AccumulateShaderTime(S_SHADER_TIME* clock, float scaler) {
    clock->delta *= scaler;
    float time = clock->previousTime + clock->delta;
    while (time > kShaderTimeWrap) {
        time -= kShaderTimeWrap;
    }
    clock->time = time;
}

CAllocatorReleaseToken* CAllocatorReleaseToken::Create(qhgl::IMemoryAllocator* allocator) {
    static constexpr qhgl::AllocationTag kTag{0x3069};
    if (allocator == nullptr) {
        return nullptr;
    }
    void* block = allocator->Allocate(sizeof(CAllocatorReleaseToken), &kTag);
    if (block == nullptr) {
        return nullptr;
    }
    auto* token = new (block) CAllocatorReleaseToken(allocator);
    token->SetReferenceCount(1);
    return token;
}

void CAllocatorReleaseToken::DeleteThis() {
    qhgl::IMemoryAllocator* allocator = m_allocator;
    m_allocator = nullptr;
    this->~CAllocatorReleaseToken();
    allocator->Free(this);
}

} // namespace wexo::impl_qhgl::script
