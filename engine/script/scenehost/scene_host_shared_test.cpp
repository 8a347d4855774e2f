// Shared host routines: pane hit boxes and view-ray hit tests, shader-time wrap, the excluding visitor and
// the release token.
#include "engine/script/scenehost/scene_host_shared.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine_heap.h"
#include "engine/layout/pane.h"
#include "engine/layout/pane_kinds.h"

namespace wexo::impl_qhgl::script {
namespace {

using qhgl::S_VECTOR4;

struct SPane {
    qhgl::scl::CPane* pane;
    SPane(qhgl::s16 w, qhgl::s16 h, qhgl::u8 origin) {
        qhgl::scl::SPaneCreateParameters params;
        params.width = w;
        params.height = h;
        pane = qhgl::scl::CPaneFactory::CreatePane(qhgl::scl::E_PANE_KIND_PICTURE, "p", nullptr, params);
        pane->SetOrigin(origin);
    }
    ~SPane() { pane->Release(); }
};

TEST(PaneHitBox, AnchorsMoveTheCentreByHalfTheExtent) {
    struct SCase {
        qhgl::u8 origin;
        float x, y;
    } const kCases[] = {
        {0x00, 50.0f, -25.0f},  {0x11, 0.0f, 0.0f},   {0x22, -50.0f, 25.0f},
        {0x20, -50.0f, -25.0f}, {0x02, 50.0f, 25.0f},
    };
    for (const SCase& c : kCases) {
        SPane p(100, 50, c.origin);
        qhgl::S_ORIENTED_BOX box{};
        BuildPaneHitBox(&box, p.pane);
        EXPECT_NEAR(box.centre.x, c.x, 1e-4f) << int(c.origin);
        EXPECT_NEAR(box.centre.y, c.y, 1e-4f) << int(c.origin);
        EXPECT_FLOAT_EQ(box.halfExtents.x, 50.0f);
        EXPECT_FLOAT_EQ(box.halfExtents.y, 25.0f);
        EXPECT_FLOAT_EQ(box.halfExtents.z, 0.5f);
    }
}

TEST(PaneHitBox, RotationAndTranslationCarryTheOffset) {
    SPane p(100, 50, 0x00);
    p.pane->SetTranslation(10.0f, 20.0f, 0.0f);
    p.pane->SetRotation(0.0f, 0.0f, 90.0f);
    qhgl::S_ORIENTED_BOX box{};
    BuildPaneHitBox(&box, p.pane);
    // (50, -25) turned a quarter about z lands on (+-25, +-50) around the translation.
    EXPECT_NEAR(std::abs(box.centre.x - 10.0f), 25.0f, 1e-3f);
    EXPECT_NEAR(std::abs(box.centre.y - 20.0f), 50.0f, 1e-3f);
    EXPECT_NEAR(std::abs(box.axis[0].y), 1.0f, 1e-4f); // the x axis now runs along y
}

bool EyeAtMinus100(std::uint32_t index, S_VECTOR4* eye, void*) {
    if (index != 0) {
        return false;
    }
    *eye = {0.0f, 0.0f, -100.0f, 1.0f};
    return true;
}

TEST(PaneHitTest, RayFromTheEyeThroughThePoint) {
    SPane p(100, 50, 0x11);
    EXPECT_FALSE(HitTestPane(p.pane, {0.0f, 0.0f, 0.0f, 1.0f}, 0)); // no layout views yet
    SetLayoutViewEyeSource(&EyeAtMinus100, nullptr);
    EXPECT_TRUE(HitTestPane(p.pane, {10.0f, 10.0f, 0.0f, 1.0f}, 0));
    EXPECT_TRUE(HitTestPane(p.pane, {-49.0f, 24.0f, 0.0f, 1.0f}, 0));
    EXPECT_FALSE(HitTestPane(p.pane, {60.0f, 0.0f, 0.0f, 1.0f}, 0));
    EXPECT_FALSE(HitTestPane(p.pane, {0.0f, 30.0f, 0.0f, 1.0f}, 0));
    EXPECT_FALSE(HitTestPane(p.pane, {0.0f, 0.0f, 0.0f, 1.0f}, 3));    // no such view
    EXPECT_FALSE(HitTestPane(p.pane, {0.0f, 0.0f, -100.0f, 1.0f}, 0)); // the eye itself gives no ray
    SetLayoutViewEyeSource(nullptr, nullptr);
}

TEST(ShaderTime, ScalesTheDeltaAndWrapsByTheHour) {
    struct SCase {
        float t0, d, s, time, delta;
    } const kCases[] = {
        {3599.0f, 1.0f, 2.0f, 1.0f, 2.0f},
        {10.0f, 0.5f, 1.0f, 10.5f, 0.5f},
        {3599.0f, 1.0f, 1.0f, 3600.0f, 1.0f}, // exactly the hour stays
        {0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const SCase& c : kCases) {
        S_SHADER_TIME clock{c.d, c.t0, 0.0f};
        AccumulateShaderTime(&clock, c.s);
        EXPECT_FLOAT_EQ(clock.time, c.time);
        EXPECT_FLOAT_EQ(clock.delta, c.delta);
        EXPECT_FLOAT_EQ(clock.previousTime, c.t0);
    }
}

TEST(ExcludeCollisionObjectVisitor, SkipsOnlyItsObject) {
    auto* skipped = reinterpret_cast<qhgl::CCollisionObject*>(0x1000);
    auto* other = reinterpret_cast<qhgl::CCollisionObject*>(0x2000);
    CExcludeCollisionObjectVisitor visitor(skipped);
    EXPECT_FALSE(visitor.Test(skipped));
    EXPECT_TRUE(visitor.Test(other));
    EXPECT_EQ(visitor.Visit(skipped), 0u);
    EXPECT_NE(visitor.Visit(other), 0u);
}

TEST(AllocatorReleaseToken, FreesItselfThroughItsAllocatorAtTheLastReference) {
    qhgl::CEngineHeap heap;
    const qhgl::u64 before = heap.GetUsedBlockCount();
    CAllocatorReleaseToken* token = CAllocatorReleaseToken::Create(&heap);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->GetReferenceCount(), 1);
    EXPECT_EQ(heap.GetUsedBlockCount(), before + 1);
    token->AddReference(); // a setter that keeps it
    token->Release();
    EXPECT_EQ(heap.GetUsedBlockCount(), before + 1);
    token->Release();
    EXPECT_EQ(heap.GetUsedBlockCount(), before);
    EXPECT_EQ(CAllocatorReleaseToken::Create(nullptr), nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl::script
